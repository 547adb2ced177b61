// Writes a picture of every effect dialog, opened with its start-up values, and of the effect
// list into the folder given as the first argument (for people to look at;
// scripts/screenshots.sh runs it).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/effect_list_panel.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/ui_prompts.h"

namespace {

bool Save(QWidget* widget, const QDir& folder, const QString& name) {
  widget->show();
  QApplication::processEvents();
  const QString file = folder.filePath(name + ".png");
  if (!widget->grab().save(file)) {
    std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
    return false;
  }
  widget->hide();
  return true;
}

// Answers the colour dialog with one colour, so that the Add Text preview can be shown.
class OneColour : public QtPrompts {
 public:
  std::optional<QColor> Color(QWidget*, const QColor&) override { return QColor(255, 230, 120); }
};

}  // namespace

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
    if (!Save(dialog, folder, dialog->objectName())) return 1;
  }
  // Add Text with a text, a chosen font and a box colour: the text box previews them.
  ConversionSettings text;
  text.TextText = "Hello, Tessaly";
  text.TextAddBackground = true;
  text.TextFont = {"DejaVu Serif", 14, true, true, false, 0x00A00000};
  EffectDialog* addText = dialogs.Dialog(EffectKind::AddText);
  addText->SetHeld(text);
  addText->FormActivate();
  OneColour colour;
  SetPrompts(&colour);
  addText->findChild<QPushButton*>("ColorButton")->click();
  SetPrompts(nullptr);
  // Without the selection that focusing the box puts over the text.
  addText->show();
  QApplication::processEvents();
  addText->findChild<QLineEdit*>("TextEditbox")->deselect();
  if (!Save(addText, folder, "TTextForm-preview")) return 1;

  // The font dialog that the "Font" button opens, with its colour button.
  bool fontSaved = false;
  QTimer grabber;
  grabber.setInterval(0);
  QObject::connect(&grabber, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == addText) return;
    grabber.stop();
    fontSaved = modal->grab().save(folder.filePath("FontDialog.png"));
    static_cast<QDialog*>(modal)->reject();
  });
  grabber.start();
  addText->findChild<QPushButton*>("FontButton")->click();
  grabber.stop();
  if (!fontSaved) {
    std::fprintf(stderr, "the font dialog was not shown\n");
    return 1;
  }

  // The list with two effects checked, the chain Rotate then Resize, Gamma selected.
  EffectListPanel panel;
  ConversionSettings chain;
  chain.Do[int(EffectKind::Rotate)] = chain.Do[int(EffectKind::Resize)] = true;
  chain.Place[int(EffectKind::Rotate)] = -1;
  panel.ShowChain(chain);
  panel.EffectList()->setCurrentRow(int(EffectKind::Gamma));
  panel.resize(200, 520);
  return Save(&panel, folder, "EffectListPanel") ? 0 : 1;
}
