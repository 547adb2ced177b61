// main() of a desktop test program: the program's own application object (so that errors
// escaping a handler reach its error box), then the Qt Test class.
#pragma once

#include <QTest>

#include "app/application.h"

#define TESSALY_QT_TEST_MAIN(TestClass)          \
  int main(int argc, char** argv) {              \
    TessalyApplication app(argc, argv);          \
    TestClass test;                              \
    return QTest::qExec(&test, argc, argv);      \
  }
