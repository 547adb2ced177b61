// The preset chooser of the Settings page: Save As, loading, "(modified)", Rename and Delete,
// the shipped presets read-only, and a preset saved in the window read by tessaly-batch.
#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "app/effect_list_panel.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/preset_chooser.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "convert/presets.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/number_box.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

const QString kWeb = QStringLiteral("Web — JPEG 1600 px");

std::unique_ptr<TMainForm> StartWindow(const QTemporaryDir& program) {
  auto form = std::make_unique<TMainForm>(program.path());
  form->show();
  if (!QTest::qWaitFor([&] { return form->FirstActivationDone(); })) return nullptr;
  return form;
}

PresetChooser* Chooser(TMainForm& form) { return form.Settings()->Presets(); }
OutputOptionsPanel* Output(TMainForm& form) { return form.Settings()->Output(); }

// Chooses a preset in the list as a click does; false when the list does not hold it.
bool Choose(TMainForm& form, const QString& name) {
  QComboBox* combo = Chooser(form)->Combo();
  const int index = combo->findData(name);
  if (index < 0) return false;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
  return true;
}

QString Shown(TMainForm& form) { return Chooser(form)->Combo()->currentText(); }

bool Checked(TMainForm& form, EffectKind kind) {
  for (const EffectListPanel::Row& row : form.Settings()->Effects()->Rows())
    if (row.kind == kind) return row.checked;
  return false;
}

void Tick(TMainForm& form, EffectKind kind, bool on) {
  EffectListPanel* effects = form.Settings()->Effects();
  ConversionSettings chain;
  effects->FillChain(chain);
  chain.Do[int(kind)] = on;
  effects->ShowChain(chain);
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString UserPresetPath(const QString& name) {
  return QString::fromStdString(UserPresetFolder()) + "/" + name + ".reg";
}

}  // namespace

class PresetsTest : public QObject {
  Q_OBJECT

  ScratchConfig config_;
  QTemporaryDir program_;

 private slots:
  void init() { config_.Renew(); }

  // Saved in the window, the window closed and started again, loaded: the values come back,
  // a change shows "(modified)" and undoing it takes the mark away; tessaly-batch reads the
  // same preset and writes it back byte for byte.
  void saveRestartLoadAndModify() {
    ScriptedPrompts prompts;
    {
      auto form = StartWindow(program_);
      QVERIFY(form);
      OutputOptionsPanel* out = Output(*form);
      out->QualityEditbox()->SetText("77");
      out->TifCompRadio()->button(1)->click();
      Tick(*form, EffectKind::Negative, true);
      ConversionSettings held;
      form->Dialogs()->CopyHeldTo(held);
      held.LightBrightness = -15;
      form->Dialogs()->SetHeld(held);
      prompts.texts.push_back(QStringLiteral("  my job  "));
      Chooser(*form)->SaveAsButton()->click();
      QCOMPARE(prompts.textsAsked.size(), 1);
      QVERIFY(prompts.messages.isEmpty());
      QCOMPARE(Shown(*form), QStringLiteral("my job"));  // blanks around the name trimmed
      QVERIFY(QFile::exists(UserPresetPath("my job")));
      out->QualityEditbox()->SetText("78");
      QCOMPARE(Shown(*form), QStringLiteral("my job (modified)"));
      out->QualityEditbox()->SetText("77");
      QCOMPARE(Shown(*form), QStringLiteral("my job"));
    }

    auto form = StartWindow(program_);
    QVERIFY(form);
    OutputOptionsPanel* out = Output(*form);
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("75"));  // the factory value
    QVERIFY(Choose(*form, "my job"));
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("77"));
    QCOMPARE(out->TifCompRadio()->checkedId(), 1);
    QVERIFY(Checked(*form, EffectKind::Negative));
    ConversionSettings held;
    form->Dialogs()->CopyHeldTo(held);
    QCOMPARE(held.LightBrightness, -15);
    QCOMPARE(Shown(*form), QStringLiteral("my job"));
    QVERIFY(!Chooser(*form)->Modified());
    // Each place of the settings counts: the page, the effect list, the dialogs.
    out->TifCompRadio()->button(2)->click();
    QCOMPARE(Shown(*form), QStringLiteral("my job (modified)"));
    out->TifCompRadio()->button(1)->click();
    QCOMPARE(Shown(*form), QStringLiteral("my job"));
    Tick(*form, EffectKind::Negative, false);
    QCOMPARE(Shown(*form), QStringLiteral("my job (modified)"));
    Tick(*form, EffectKind::Negative, true);
    QCOMPARE(Shown(*form), QStringLiteral("my job"));

    QTemporaryDir dir;
    QProcess batch;
    batch.start(TESSALY_BINARY_DIR "/cli/tessaly-batch",
                {"--preset", "my job", "--save-settings", dir.filePath("batch.reg")});
    QVERIFY(batch.waitForFinished(60000));
    QCOMPARE(batch.exitCode(), 0);
    const QByteArray saved = Bytes(UserPresetPath("my job"));
    QVERIFY(saved.contains("\"ImageQuality\"=dword:0000004d"));
    QCOMPARE(Bytes(dir.filePath("batch.reg")), saved);
  }

  // A shipped preset loads (keeping the output box when it names no place) and can be neither
  // renamed nor deleted; Save As makes the user's own copy.
  void shippedPresetsAreReadOnly() {
    ScriptedPrompts prompts;
    auto form = StartWindow(program_);
    QVERIFY(form);
    OutputOptionsPanel* out = Output(*form);
    out->OutputDirectoryEdit()->setText("/tmp/out here");
    QVERIFY(Choose(*form, kWeb));
    QCOMPARE(out->OutputTypeCombo()->currentText(), QStringLiteral("JPG"));
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("82"));
    QVERIFY(Checked(*form, EffectKind::Resize));
    QCOMPARE(out->OutputDirectoryEdit()->text(), QStringLiteral("/tmp/out here"));
    QCOMPARE(Shown(*form), kWeb);

    PresetInfo web;
    QVERIFY(FindPreset(kWeb.toStdString(), web) && web.shipped);
    const QByteArray before = Bytes(QString::fromStdString(web.path));
    Chooser(*form)->RenameButton()->click();
    Chooser(*form)->DeleteButton()->click();
    QCOMPARE(prompts.messages.size(), 2);
    QVERIFY(prompts.messages[0].text.contains("cannot be renamed"));
    QVERIFY(prompts.messages[1].text.contains("cannot be deleted"));
    QVERIFY(prompts.textsAsked.isEmpty());
    QCOMPARE(Bytes(QString::fromStdString(web.path)), before);
    QCOMPARE(Shown(*form), kWeb);

    // Save As does not offer the shipped name; a copy under its own name is the user's.
    prompts.texts.push_back(QStringLiteral("web mine"));
    Chooser(*form)->SaveAsButton()->click();
    QCOMPARE(prompts.textsAsked.last().second, QString());
    PresetInfo mine;
    QVERIFY(FindPreset("web mine", mine) && !mine.shipped);
    QCOMPARE(Shown(*form), QStringLiteral("web mine"));
  }

  // `tessaly --preset NAME FILES` (the desktop entry's and the file managers' actions): the
  // preset is loaded and the files are listed; a preset that cannot be read is told and the
  // files are still listed.
  void commandLinePresetThenFiles() {
    ScriptedPrompts prompts;
    QTemporaryDir pictures;
    const QString picture = QString::fromStdString(WritePicture(pictures, "a.png", Qt::red));
    auto form = StartWindow(program_);
    QVERIFY(form);
    QVERIFY(form->OpenFromCommandLine(kWeb, {picture}));
    QCOMPARE(Chooser(*form)->LoadedName(), kWeb);
    QCOMPARE(Output(*form)->QualityEditbox()->Text(), QStringLiteral("82"));
    QCOMPARE(form->Files()->Paths(), QStringList{picture});
    QVERIFY(prompts.messages.isEmpty());

    QVERIFY(!form->OpenFromCommandLine(QStringLiteral("no such preset"), {picture}));
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(form->Files()->Paths().size(), 2);
  }

  // Names are checked, an existing preset is replaced only when the user says so, and a user
  // preset is renamed and deleted.
  void namesRenameAndDelete() {
    ScriptedPrompts prompts;
    auto form = StartWindow(program_);
    QVERIFY(form);
    OutputOptionsPanel* out = Output(*form);
    PresetChooser* chooser = Chooser(*form);
    prompts.texts = {"a/b", "..", QString()};
    chooser->SaveAsButton()->click();
    chooser->SaveAsButton()->click();
    chooser->SaveAsButton()->click();  // cancelled: nothing said
    QCOMPARE(prompts.messages.size(), 2);
    QVERIFY(prompts.messages[0].text.contains("no '/'"));
    QVERIFY(prompts.messages[1].text.contains("needs a name"));
    const std::vector<PresetInfo> left = ListPresets();  // the shipped ones only
    QVERIFY(!left.empty() && std::all_of(left.begin(), left.end(),
                                         [](const PresetInfo& p) { return p.shipped; }));
    QCOMPARE(chooser->LoadedName(), QString());

    prompts.messages.clear();
    prompts.texts = {"one"};
    chooser->SaveAsButton()->click();
    const QByteArray first = Bytes(UserPresetPath("one"));
    out->QualityEditbox()->SetText("40");
    // "No" keeps the file as it was.
    prompts.texts = {"one"};
    prompts.replies = {QMessageBox::No};
    chooser->SaveAsButton()->click();
    QCOMPARE(prompts.MessageTexts(),
             QStringList({"A preset named \"one\" exists already. Replace it?"}));
    QCOMPARE(Bytes(UserPresetPath("one")), first);
    QCOMPARE(Shown(*form), QStringLiteral("one (modified)"));
    prompts.texts = {"one"};
    prompts.replies = {QMessageBox::Yes};
    chooser->SaveAsButton()->click();
    QVERIFY(Bytes(UserPresetPath("one")).contains("\"ImageQuality\"=dword:00000028"));
    QCOMPARE(Shown(*form), QStringLiteral("one"));

    prompts.messages.clear();
    prompts.texts = {"two"};
    chooser->RenameButton()->click();
    QCOMPARE(prompts.textsAsked.last().second, QStringLiteral("one"));
    QVERIFY(!QFile::exists(UserPresetPath("one")));
    QVERIFY(QFile::exists(UserPresetPath("two")));
    QCOMPARE(Shown(*form), QStringLiteral("two"));

    prompts.replies = {QMessageBox::No, QMessageBox::Yes};
    chooser->DeleteButton()->click();
    QVERIFY(QFile::exists(UserPresetPath("two")));
    chooser->DeleteButton()->click();
    QVERIFY(!QFile::exists(UserPresetPath("two")));
    QCOMPARE(chooser->LoadedName(), QString());
    QCOMPARE(chooser->Combo()->currentIndex(), -1);
    QVERIFY(!chooser->DeleteButton()->isEnabled());
  }

  // A damaged preset file is reported and changes nothing in the window.
  void damagedPresetChangesNothing() {
    ScriptedPrompts prompts;
    auto form = StartWindow(program_);
    QVERIFY(form);
    OutputOptionsPanel* out = Output(*form);
    prompts.texts = {"bad"};
    Chooser(*form)->SaveAsButton()->click();
    {
      QFile f(UserPresetPath("bad"));
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tessaly"
              "\\Settings]\n\"ImageQuality\"=dword:0000001e\n\"OutputType\"=\"oops\"\n");
    }
    QVERIFY(Choose(*form, kWeb));
    QVERIFY(Choose(*form, "bad"));
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("82"));
    QCOMPARE(Shown(*form), kWeb);
  }
};

TESSALY_QT_TEST_MAIN(PresetsTest)
#include "test_presets.moc"
