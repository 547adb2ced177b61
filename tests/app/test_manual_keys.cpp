// The KEYS section of the tessaly(1) manual page against the main window's actions: every
// shortcut the window has is listed, and every key listed is a shortcut the window has.
#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QSet>

#include "app/main_form.h"
#include "tests/support/app_test_main.h"

namespace {

// The keys of the page's KEYS section: the ".B" line after each ".TP".
QSet<QString> ManualKeys() {
  QFile page(QStringLiteral(TESSALY_SOURCE_DIR "/data/tessaly.1.in"));
  if (!page.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QSet<QString> keys;
  bool inKeys = false, afterTp = false;
  for (const QString& line : QString::fromUtf8(page.readAll()).split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String(".SH "))) inKeys = line == QLatin1String(".SH KEYS");
    if (!inKeys) continue;
    if (afterTp && line.startsWith(QLatin1String(".B "))) keys.insert(line.mid(3));
    afterTp = line == QLatin1String(".TP");
  }
  return keys;
}

}  // namespace

class TestManualKeys : public QObject {
  Q_OBJECT
 private slots:
  void pageListsEveryShortcut() {
    TMainForm form;
    QSet<QString> shortcuts;
    for (QAction* action : form.findChildren<QAction*>())
      for (const QKeySequence& key : action->shortcuts())
        shortcuts.insert(key.toString(QKeySequence::PortableText));
    QVERIFY(!shortcuts.isEmpty());
    const QSet<QString> listed = ManualKeys();
    QVERIFY2(!listed.isEmpty(), "no KEYS section in data/tessaly.1.in");
    for (const QString& key : shortcuts)
      QVERIFY2(listed.contains(key), qPrintable(key + " is not in tessaly(1)"));
    for (const QString& key : listed)
      QVERIFY2(shortcuts.contains(key), qPrintable(key + " in tessaly(1) is no shortcut"));
  }
};

TESSALY_QT_TEST_MAIN(TestManualKeys)
#include "test_manual_keys.moc"
