// Writes a picture of every effect dialog, opened with its start-up values, into the folder
// given as the first argument (for people to look at; scripts/screenshots.sh runs it).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "dialogs/effect_dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "%s: cannot create the folder\n", argv[1]);
    return 1;
  }
  EffectDialogs dialogs;
  for (EffectDialog* dialog : dialogs.All()) {
    dialog->FormActivate();
    dialog->show();
    QApplication::processEvents();
    const QString file = folder.filePath(dialog->objectName() + ".png");
    if (!dialog->grab().save(file)) {
      std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
      return 1;
    }
    dialog->hide();
  }
  return 0;
}
