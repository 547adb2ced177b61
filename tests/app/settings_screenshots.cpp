// Writes pictures of the Settings page for each join type and of the conversion window during
// and after a run over real pictures into the folder given as the first argument (for people
// to look at; scripts/screenshots.sh runs it). The second argument is a folder of pictures to
// convert; the run writes its PNG files into a temporary folder.
#include <QApplication>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/convert_form.h"
#include "app/effect_list_panel.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/ui_prompts.h"

namespace {

bool Save(QWidget* widget, const QDir& folder, const QString& name) {
  QApplication::processEvents();
  const QString file = folder.filePath(name + ".png");
  if (!widget->window()->grab().save(file)) {
    std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
    return false;
  }
  return true;
}

// Answers "Start Conversion" with OK and names the output folder and files without asking.
class Answers : public QtPrompts {
 public:
  QString output;
  QMessageBox::StandardButton Message(QWidget*, Icon, const QString&, const QString&,
                                      QMessageBox::StandardButtons,
                                      QMessageBox::StandardButton defaultButton) override {
    return defaultButton;
  }
  // The load-error question ("Continue?", Skip All Errors): its default goes on.
  QMessageBox::StandardButton LabelledMessage(
      QWidget*, Icon, const QString&, const QString&, QMessageBox::StandardButtons,
      QMessageBox::StandardButton defaultButton,
      const QList<QPair<QMessageBox::StandardButton, QString>>&) override {
    return defaultButton;
  }
  QString ExistingFolder(QWidget*, const QString&, const QString&) override { return output; }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&,
                   const QString& suffix) override {
    return output + "/joined." + suffix;
  }
  std::optional<QColor> Color(QWidget*, const QColor&) override { return QColor(255, 0, 255); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER PICTURE-FOLDER\n", argv[0]);
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  folder.mkpath(QStringLiteral("."));
  QTemporaryDir config, work;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  Answers answers;
  answers.output = work.path();
  SetPrompts(&answers);

  TMainForm form;
  TConvertForm convert(&form);
  // This program is not beside the clip; the source tree has it.
  convert.SetClipPath(QStringLiteral(TESSALY_SOURCE_DIR "/data/convert.gif"));
  form.SetConvertForm(&convert);
  EffectDialogs dialogs(&form);
  form.SetEffectDialogs(&dialogs);
  form.show();
  form.Pages()->setCurrentWidget(form.Settings());
  OutputOptionsPanel* out = form.Settings()->Output();
  bool ok = true;

  const char* names[] = {"settings-none", "settings-horizontal", "settings-vertical",
                         "settings-animation"};
  for (int join = 3; join >= 0; --join) {
    out->JoinTypeRadio()->button(join)->click();
    if (join == 1) out->InlineCheck()->click();  // a grid: Images Per Row/Col applies
    if (join == 3) out->LoopForeverCheck()->click();
    ok = Save(&form, folder, names[join]) && ok;
  }

  // A dozen pictures to PNG with Resize and Negative; transparency shown on the page.
  QComboBox* type = out->OutputTypeCombo();
  type->setCurrentIndex(type->findText(QStringLiteral("PNG")));
  emit type->activated(type->currentIndex());
  out->UseTransCheck()->click();
  out->ColorButton()->click();
  ConversionSettings chain;
  form.Settings()->Effects()->FillChain(chain);
  EnableEffectNext(chain, EffectKind::Resize);
  EnableEffectNext(chain, EffectKind::Negative);
  form.Settings()->Effects()->ShowChain(chain);
  form.Settings()->Effects()->EffectList()->setCurrentRow(0);
  ok = Save(&form, folder, QStringLiteral("settings-page")) && ok;

  QStringList files;
  for (const QFileInfo& info : QDir(QString::fromLocal8Bit(argv[2]))
                                   .entryInfoList({"*.jpg", "*.png", "*.bmp"}, QDir::Files,
                                                  QDir::Name))
    files << info.absoluteFilePath();
  files = files.mid(0, 12);
  files.insert(3, QDir(work.path()).filePath(QStringLiteral("missing.png")));
  form.AppendDropped(files);
  bool during = false;
  QObject::connect(&convert, &TConvertForm::StatusShown, &convert, [&](const QString& text) {
    if (!during && text.startsWith(QStringLiteral("Converting...")) &&
        text.endsWith(files.value(6))) {
      during = true;
      ok = Save(&convert, folder, QStringLiteral("conversion-window")) && ok;
    }
  });
  QObject::connect(&convert, &TConvertForm::RunFinished, &convert, [&] {
    ok = Save(&convert, folder, QStringLiteral("conversion-finished")) && ok;
    convert.CancelButton()->click();
  });
  form.Action(QStringLiteral("ConvertAction"))->trigger();
  if (!during) {
    std::fprintf(stderr, "the run ended before its seventh file was shown\n");
    ok = false;
  }
  SetPrompts(nullptr);
  return ok ? 0 : 1;
}
