// The Settings page's name template box: its live example for the selected picture (numbered
// at its place, sized after the effect chain), a fault marked in place that stops a start, and
// "Next to Each Picture", which needs no output folder and writes beside each input.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/convert_form.h"
#include "app/effect_list_panel.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/number_box.h"
#include "tests/support/app_test_main.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

OutputOptionsPanel* Output(TMainForm& form) { return form.Settings()->Output(); }

// Types the template as a user does and waits for the text under the box.
QString TypeTemplate(TMainForm& form, const QString& text) {
  OutputOptionsPanel* out = Output(form);
  QSignalSpy shown(out, &OutputOptionsPanel::NameExampleShown);
  out->NameTemplateEdit()->setText(text);
  if (shown.isEmpty() && !shown.wait(5000)) return QStringLiteral("(nothing shown)");
  return out->NameExampleLabel()->text();
}

// Waits for the next example after something other than the template changed.
QString NextExample(TMainForm& form, const std::function<void()>& change) {
  QSignalSpy shown(Output(form), &OutputOptionsPanel::NameExampleShown);
  change();
  if (shown.isEmpty() && !shown.wait(5000)) return QStringLiteral("(nothing shown)");
  return shown.last().at(0).toString();
}

}  // namespace

class NameTemplateBoxTest : public QObject {
  Q_OBJECT

  ScratchConfig config_;
  QTemporaryDir program_;

 private slots:
  void init() { config_.Renew(); }

  void liveExampleOfTheSelectedPicture() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    form.AppendDropped({QString::fromStdString(WritePicture(dir, "Alpha.png", Qt::red, 8, 6)),
                        QString::fromStdString(WritePicture(dir, "beta.png", Qt::blue, 13, 9))});
    Output(form)->OutputDirectoryEdit()->setText(dir.filePath(QStringLiteral("out")));
    form.Files()->setCurrentRow(1);
    QCOMPARE(TypeTemplate(form, QStringLiteral("{n:03}_{name:upper}-{width}x{height}")),
             QStringLiteral("Example: 002_BETA-13x9.bmp"));
    // The counter's start and step, and the other picture at its own place.
    Output(form)->Control("counterstart").box->SetText(QStringLiteral("10"));
    QCOMPARE(NextExample(form, [&] { Output(form)->Control("counterstep").box->SetText("5"); }),
             QStringLiteral("Example: 015_BETA-13x9.bmp"));
    QCOMPARE(NextExample(form, [&] { form.Files()->setCurrentRow(0); }),
             QStringLiteral("Example: 010_ALPHA-8x6.bmp"));
    // The size after the effect chain: half of each side, rounded.
    ConversionSettings held;
    form.Dialogs()->CopyHeldTo(held);
    held.ResizeMode = ResizeKind::Percent;
    held.ResizeWidth = 50;
    held.ResizeHeight = 50;
    form.Dialogs()->SetHeld(held);
    QCOMPARE(NextExample(form,
                         [&] {
                           EffectListPanel* effects = form.Settings()->Effects();
                           ConversionSettings chain;
                           effects->FillChain(chain);
                           EnableEffectNext(chain, EffectKind::Resize);
                           effects->ShowChain(chain);
                         }),
             QStringLiteral("Example: 010_ALPHA-4x3.bmp"));
    // An empty box: the plain rule.
    QCOMPARE(TypeTemplate(form, QString()), QStringLiteral("Example: Alpha.bmp"));
  }

  void faultMarkedInPlaceStopsTheStart() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    form.AppendDropped({QString::fromStdString(WritePicture(dir, "a.png", Qt::red))});
    Output(form)->OutputDirectoryEdit()->setText(dir.filePath(QStringLiteral("out")));
    QLineEdit* box = Output(form)->NameTemplateEdit();
    const QString shown = TypeTemplate(form, QStringLiteral("é_{nme}"));
    QVERIFY2(shown.startsWith(QStringLiteral("unknown token {nme} at 3")), qPrintable(shown));
    QCOMPARE(box->property("faultStart").toInt(), 2);
    QCOMPARE(box->property("faultLength").toInt(), 5);
    QCOMPARE(box->accessibleDescription(), shown);
    QCOMPARE(box->text(), QStringLiteral("é_{nme}"));  // the text as typed

    form.Action("ConvertAction")->trigger();
    QCOMPARE(prompts.MessageTexts().size(), 1);
    QVERIFY(prompts.MessageTexts()[0].startsWith(QStringLiteral("Name Template: unknown token")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out"))));

    QCOMPARE(TypeTemplate(form, QStringLiteral("é_{name}")), QStringLiteral("Example: é_a.bmp"));
    QCOMPARE(box->property("faultLength").toInt(), 0);
    QVERIFY(box->accessibleDescription().isEmpty());
  }

  void nextToEachPictureNeedsNoFolder() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    QDir(dir.path()).mkpath(QStringLiteral("one"));
    QDir(dir.path()).mkpath(QStringLiteral("two"));
    form.AppendDropped({QString::fromStdString(WritePicture(dir, "one/a.png", Qt::red, 5, 4)),
                        QString::fromStdString(WritePicture(dir, "two/b.png", Qt::blue, 3, 2))});
    OutputOptionsPanel* out = Output(form);
    QCheckBox* next = out->Control("nexttoinput").check;
    QVERIFY(next != nullptr && !next->accessibleName().isEmpty());
    QVERIFY(out->OutputDirectoryEdit()->isEnabled() && out->SaveButton()->isEnabled());
    next->click();
    QVERIFY(!out->OutputDirectoryEdit()->isEnabled());
    QVERIFY(!out->SaveButton()->isEnabled());

    TConvertForm* convert = form.ConvertForm();
    connect(convert, &TConvertForm::RunFinished, convert, [&] { convert->CancelButton()->click(); });
    QSignalSpy runs(convert, &TConvertForm::RunFinished);
    form.Action("ConvertAction")->trigger();
    QCOMPARE(prompts.folderRequests.size(), 0);  // no folder asked for
    QCOMPARE(runs.size(), 1);
    QCOMPARE(QImage(dir.filePath(QStringLiteral("one/a.bmp"))).size(), QSize(5, 4));
    QCOMPARE(QImage(dir.filePath(QStringLiteral("two/b.bmp"))).size(), QSize(3, 2));
  }
};

TESSALY_QT_TEST_MAIN(NameTemplateBoxTest)
#include "test_name_template_box.moc"
