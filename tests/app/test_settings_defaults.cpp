// The stored defaults in the window: Save Defaults, the load at the first activation and Reset
// Defaults, with their questions, messages and errors, into a temporary XDG_CONFIG_HOME.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <memory>

#include "app/effect_list_panel.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "convert/stored_defaults.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/number_box.h"
#include "platform/registry_store.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

const char* const kSaveQuestion = "Save your current settings as defaults?";
const char* const kResetQuestion =
    "Are you sure you want to reset your settings to the factory defaults?";

// A main window whose first activation has run (and loaded what the store holds).
std::unique_ptr<TMainForm> StartWindow(const QTemporaryDir& program) {
  auto form = std::make_unique<TMainForm>(program.path());
  form->show();
  if (!QTest::qWaitFor([&] { return form->FirstActivationDone(); })) return nullptr;
  return form;
}

OutputOptionsPanel* Output(TMainForm& form) { return form.Settings()->Output(); }

ConversionSettings Held(TMainForm& form) {
  ConversionSettings s;
  form.Dialogs()->CopyHeldTo(s);
  return s;
}

RegistryStore StoredFile() {
  RegistryStore store;
  std::string error;
  store.Load(RegistryStore::DefaultPath(), error);
  return store;
}

int32_t StoredInt(const RegistryStore& store, const char* name) {
  int32_t v = INT32_MIN;
  store.ReadDword(kSettingsKey, name, v);
  return v;
}

}  // namespace

class SettingsDefaultsTest : public QObject {
  Q_OBJECT

  ScratchConfig config_;
  QTemporaryDir program_;

 private slots:
  void init() { config_.Renew(); }

  // Saved, closed, started again: the same page, the same dialogs' values and effect rows.
  void saveAndLoadRoundTrip() {
    ScriptedPrompts prompts;
    {
      auto form = StartWindow(program_);
      QVERIFY(form);
      OutputOptionsPanel* out = Output(*form);
      out->TifCompRadio()->button(1)->click();
      out->GIFCompRadio()->button(2)->click();
      out->QualityEditbox()->SetText("90");
      out->CopyFolderStructureCheck()->click();
      out->IncludeSubfoldersCheck()->click();
      QCheckBox* autoOrient = out->findChild<QCheckBox*>("AutoOrientCheck");
      QVERIFY(autoOrient->isChecked());  // on for a new user
      autoOrient->click();
      prompts.folders.push_back("/tmp/pictures out");
      out->SaveButton()->click();
      ConversionSettings held = Held(*form);
      held.GammaGamma = 2.7;
      held.LightBrightness = -20;
      held.TextFont.bold = true;
      held.TextFont.italic = true;
      held.TextFont.name = "DejaVu Serif";
      held.RotateOptimizeRightAngles = true;  // not stored
      form->Dialogs()->SetHeld(held);
      EffectListPanel* effects = form->Settings()->Effects();
      ConversionSettings chain;
      effects->FillChain(chain);
      EnableEffectNext(chain, EffectKind::Light);
      EnableEffectNext(chain, EffectKind::Gamma);
      effects->ShowChain(chain);

      form->Settings()->SaveDefaultButton()->click();
      QCOMPARE(prompts.MessageTexts(),
               QStringList({kSaveQuestion, "Defaults have been saved"}));
      QCOMPARE(prompts.messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
      QCOMPARE(prompts.messages[1].icon, UiPrompts::Icon::Information);
    }
    RegistryStore stored = StoredFile();
    QCOMPARE(uint32_t(StoredInt(stored, "LightBrightness")), 0xFFFFFFECu);
    QCOMPARE(StoredInt(stored, "GammaGamma"), 2);
    QCOMPARE(StoredInt(stored, "TifCompression"), 1);
    QCOMPARE(StoredInt(stored, "ImageQuality"), 90);
    QCOMPARE(StoredInt(stored, "PlaceLight"), 0);
    QCOMPARE(StoredInt(stored, "DoGamma"), 1);
    QCOMPARE(StoredInt(stored, "TextFontBold"), 1);
    QCOMPARE(StoredInt(stored, "AutoOrient"), 0);

    prompts.messages.clear();
    auto form = StartWindow(program_);
    QVERIFY(form);
    QVERIFY(prompts.messages.isEmpty());
    OutputOptionsPanel* out = Output(*form);
    QCOMPARE(out->TifCompRadio()->checkedId(), 1);
    QCOMPARE(out->GIFCompRadio()->checkedId(), 2);
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("90"));
    QCOMPARE(out->OutputDirectoryEdit()->text(), QStringLiteral("/tmp/pictures out"));
    QVERIFY(out->CopyFolderStructureCheck()->isChecked());
    QVERIFY(out->IncludeSubfoldersCheck()->isChecked());
    QVERIFY(!out->findChild<QCheckBox*>("AutoOrientCheck")->isChecked());
    ConversionSettings held = Held(*form);
    QCOMPARE(held.GammaGamma, 2.7);  // the exact value beside the whole number
    QCOMPARE(held.LightBrightness, -20);
    QVERIFY(held.TextFont.bold && held.TextFont.italic && !held.TextFont.underline);
    QCOMPARE(held.TextFont.name, std::string("DejaVu Serif"));
    QVERIFY(!held.RotateOptimizeRightAngles);
    std::vector<EffectListPanel::Row> rows = form->Settings()->Effects()->Rows();
    QCOMPARE(rows.size(), size_t(EffectKindCount));
    QVERIFY((rows[0] == EffectListPanel::Row{EffectKind::Light, true}));
    QVERIFY((rows[1] == EffectListPanel::Row{EffectKind::Gamma, true}));
    QVERIFY((rows[2] == EffectListPanel::Row{EffectKind::Resize, false}));
  }

  void saveAsksAndStopsOnABadNumber() {
    ScriptedPrompts prompts;
    auto form = StartWindow(program_);
    QVERIFY(form);
    prompts.replies = {QMessageBox::Cancel};
    form->Settings()->SaveDefaultButton()->click();
    QCOMPARE(prompts.MessageTexts(), QStringList({kSaveQuestion}));
    QVERIFY(!QFile::exists(QString::fromStdString(RegistryStore::DefaultPath())));

    Output(*form)->GifLoopsEditbox()->SetText("12a");
    form->Settings()->SaveDefaultButton()->click();
    QCOMPARE(prompts.MessageTexts().mid(1),
             QStringList({kSaveQuestion, "'12a' is not a valid integer value"}));
    QCOMPARE(prompts.messages.last().icon, UiPrompts::Icon::Error);
    QVERIFY(!QFile::exists(QString::fromStdString(RegistryStore::DefaultPath())));
  }

  // An animation is stored without an output type, and loads as an empty, disabled type list;
  // "Use Transparency" saved with BMP loads checked but unusable, and a run does not use it.
  void joinTypeAndTransparencyAfterLoading() {
    ScriptedPrompts prompts;
    {
      auto form = StartWindow(program_);
      QVERIFY(form);
      OutputOptionsPanel* out = Output(*form);
      out->JoinTypeRadio()->button(3)->click();
      prompts.saves.push_back("/tmp/anim.gif");
      out->SaveButton()->click();
      out->UseTransCheck()->click();
      form->Settings()->SaveDefaultButton()->click();
    }
    QCOMPARE(StoredInt(StoredFile(), "OutputType"), -1);
    {
      auto form = StartWindow(program_);
      QVERIFY(form);
      OutputOptionsPanel* out = Output(*form);
      QCOMPARE(out->JoinTypeRadio()->checkedId(), 3);
      QCOMPARE(out->OutputTypeCombo()->currentIndex(), -1);
      QVERIFY(!out->OutputTypeCombo()->isEnabled());
      QVERIFY(out->GifTimeEditbox()->isEnabled());
      // The join type of the stored defaults keeps the file name when the rule runs again.
      QCOMPARE(out->StoredJoinType(), 3);
      out->LoopForeverCheck()->click();
      QCOMPARE(out->OutputDirectoryEdit()->text(), QStringLiteral("/tmp/anim.gif"));
      out->JoinTypeRadio()->button(0)->click();
      QCOMPARE(out->OutputTypeCombo()->currentText(), QStringLiteral("BMP"));
      QVERIFY(out->OutputDirectoryEdit()->text().isEmpty());
      form->Settings()->SaveDefaultButton()->click();
    }
    QCOMPARE(StoredInt(StoredFile(), "UseTrans"), 1);
    auto form = StartWindow(program_);
    QVERIFY(form);
    OutputOptionsPanel* out = Output(*form);
    QVERIFY(out->UseTransCheck()->isChecked());
    QVERIFY(!out->UseTransCheck()->isEnabled());
    prompts.folders.push_back("/tmp/out");
    ConversionSettings run;
    QVERIFY(out->FillRunSettings(run));
    QVERIFY(!run.UseTrans);
  }

  // A stored file with a missing int value: the load stops there, the error reaches the
  // application's error box, what came before stays, and the rules still run.
  void missingValueStopsTheLoad() {
    ConversionSettings s = FactorySettings();
    s.OutputType = "";
    s.JoinType = JoinKind::Horizontal;
    s.Inline = false;
    s.ImageQuality = 33;
    RegistryStore store;
    SaveStoredDefaults(s, store);
    RegistryStore partial;
    for (const RegValue& v : store.Values(kSettingsKey)) {
      if (v.name == "GifLoops") continue;
      if (v.type == RegType::Dword) partial.WriteDword(kSettingsKey, v.name, int32_t(v.dword));
      if (v.type == RegType::String) partial.WriteString(kSettingsKey, v.name, v.text);
      if (v.type == RegType::Binary) partial.WriteBinary(kSettingsKey, v.name, v.bytes);
    }
    std::string error;
    QVERIFY(partial.Save(RegistryStore::DefaultPath(), error));

    ScriptedPrompts prompts;
    auto form = StartWindow(program_);
    QVERIFY(form);
    QTRY_COMPARE(prompts.MessageTexts(), QStringList({"Failed to get data for 'GifLoops'"}));
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    OutputOptionsPanel* out = Output(*form);
    QCOMPARE(out->JoinTypeRadio()->checkedId(), 1);  // before the failure
    QVERIFY(!out->InlineCheck()->isChecked());
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("75"));  // after it: start-up
    QCOMPARE(out->TifCompRadio()->checkedId(), 5);
    // The rules ran: Horizontal with Inline off enables the per-row box, empties the type list.
    QVERIFY(out->ImagesPerRowEdit()->isEnabled());
    QCOMPARE(out->OutputTypeCombo()->currentIndex(), -1);
    QCOMPARE(form->AffiliateId(), 0);
  }

  // Places from other hands: a Place of 25 and two equal places.
  void effectRowsFromOddPlaces() {
    ConversionSettings s = StartupSettings();
    RegistryStore store;
    SaveStoredDefaults(s, store);
    store.WriteDword(kSettingsKey, "PlaceGamma", 99);
    store.WriteDword(kSettingsKey, "DoGamma", 1);
    store.WriteDword(kSettingsKey, "PlaceNegative", 2);  // also Mirror's
    store.WriteDword(kSettingsKey, "DoNegative", 1);
    std::string error;
    QVERIFY(store.Save(RegistryStore::DefaultPath(), error));
    ScriptedPrompts prompts;
    auto form = StartWindow(program_);
    QVERIFY(form);
    QVERIFY(prompts.messages.isEmpty());
    std::vector<EffectListPanel::Row> rows = form->Settings()->Effects()->Rows();
    QCOMPARE(rows.size(), size_t(EffectKindCount));
    // Mirror and Negative share row 2: both stand there, in effect order; Gamma's place is out
    // of range, so it goes to the end, unchecked. Every effect keeps one row.
    QVERIFY((rows[2] == EffectListPanel::Row{EffectKind::Mirror, false}));
    QVERIFY((rows[3] == EffectListPanel::Row{EffectKind::Negative, true}));
    QVERIFY((rows.back() == EffectListPanel::Row{EffectKind::Gamma, false}));
  }

  void resetPutsFactoryValuesBack() {
    ScriptedPrompts prompts;
    {
      auto form = StartWindow(program_);
      QVERIFY(form);
      Output(*form)->QualityEditbox()->SetText("10");
      form->Settings()->SaveDefaultButton()->click();
    }
    prompts.messages.clear();
    auto form = StartWindow(program_);
    QVERIFY(form);
    OutputOptionsPanel* out = Output(*form);
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("10"));
    ConversionSettings held = Held(*form);
    held.RotateOptimizeRightAngles = true;
    held.MedianRadius = 7;
    form->Dialogs()->SetHeld(held);
    Pick(out, "PNG");
    out->UseTransCheck()->click();
    prompts.colors.push_back(QColor(10, 20, 30));
    out->ColorButton()->click();
    ConversionSettings chain;
    form->Settings()->Effects()->FillChain(chain);
    EnableEffectNext(chain, EffectKind::Dither);
    form->Settings()->Effects()->ShowChain(chain);

    prompts.replies = {QMessageBox::Cancel};
    form->Settings()->ResetDefaultsButton()->click();
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("10"));
    QVERIFY(StoredFile().KeyExists(kSettingsKey));

    form->Settings()->ResetDefaultsButton()->click();
    QCOMPARE(prompts.MessageTexts(), QStringList({kResetQuestion, kResetQuestion}));
    QVERIFY(!StoredFile().KeyExists(kSettingsKey));
    QCOMPARE(out->QualityEditbox()->Text(), QStringLiteral("75"));
    QCOMPARE(out->TifCompRadio()->checkedId(), 5);  // "LZW", as on the command line
    QCOMPARE(out->OutputTypeCombo()->currentText(), QStringLiteral("BMP"));
    QVERIFY(!out->UseTransCheck()->isChecked());
    QVERIFY(!out->UseTransCheck()->isEnabled());
    QVERIFY(out->ColorShape()->IsHatched());
    QCOMPARE(out->TransColor(), ColorWhite);
    held = Held(*form);
    QCOMPARE(held.MedianRadius, 1);  // factory, not start-up
    QCOMPARE(held.RepairNiterations, 0);
    QCOMPARE(held.TextFont.color, ColorBlack);
    QVERIFY(held.RotateOptimizeRightAngles);  // a reset leaves it alone
    std::vector<EffectListPanel::Row> rows = form->Settings()->Effects()->Rows();
    for (int k = 0; k < EffectKindCount; ++k)
      QVERIFY((rows[size_t(k)] == EffectListPanel::Row{EffectKind(k), false}));

    // Nothing was stored: the next start shows the start-up values.
    form.reset();
    form = StartWindow(program_);
    QVERIFY(form);
    QCOMPARE(Output(*form)->TifCompRadio()->checkedId(), 5);  // "LZW"
  }

  // A stored file that does not parse is reported and left as it is.
  void damagedFileIsReportedAndKept() {
    const QString path = QString::fromStdString(RegistryStore::DefaultPath());
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\r\n\"Broken\r\n");
    file.close();
    const QByteArray before = [&] {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    ScriptedPrompts prompts;
    auto form = StartWindow(program_);
    QVERIFY(form);
    QTRY_COMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].text.contains("registry.reg"));
    form->Settings()->SaveDefaultButton()->click();
    QCOMPARE(prompts.messages.size(), 3);
    QVERIFY(prompts.messages[2].text.contains("registry.reg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
  }

 private:
  static void Pick(OutputOptionsPanel* out, const QString& type) {
    QComboBox* combo = out->OutputTypeCombo();
    combo->setCurrentIndex(combo->findText(type));
    emit combo->activated(combo->currentIndex());
  }
};

TESSALY_QT_TEST_MAIN(SettingsDefaultsTest)
#include "test_settings_defaults.moc"
