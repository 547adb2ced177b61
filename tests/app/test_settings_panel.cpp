// The output options of the Settings page: the controls, the join-type and output-type rules,
// the output chooser, the transparency colour and the values a run and the stored defaults read.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/output_options_panel.h"
#include "convert/effect_table.h"
#include "tests/support/app_test_main.h"
#include "dialogs/number_box.h"
#include "tests/support/scripted_prompts.h"

namespace {

void Pick(QComboBox* combo, const QString& text) {
  int index = combo->findText(text);
  QVERIFY(index >= 0);
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

void ChooseJoin(OutputOptionsPanel& panel, int join) { panel.JoinTypeRadio()->button(join)->click(); }

QStringList Items(QButtonGroup* group) {
  QStringList items;
  for (int i = 0; i < group->buttons().size(); ++i) items << group->button(i)->text();
  return items;
}

// The enabled state of every control the join-type rule touches, as one text.
QString EnabledStates(OutputOptionsPanel& p) {
  auto on = [](QWidget* w) { return w->isEnabledTo(w->window()) ? '1' : '0'; };
  QString s;
  s += on(p.OutputTypeCombo());
  s += on(p.InlineCheck());
  s += on(p.ImagesPerRowEdit());
  s += on(p.GifTimeEditbox());
  s += on(p.GifLoopsEditbox());
  s += on(p.LoopForeverCheck());
  s += on(p.GroupOf(p.SameFilename()));
  s += on(p.GroupOf(p.TifCompRadio()));
  s += on(p.CopyFolderStructureCheck());
  s += on(p.UseTransCheck());
  s += on(p.ColorButton());
  s += on(p.GroupOf(p.GIFCompRadio()));
  s += on(p.QualityEditbox());
  s += on(p.IncludeSubfoldersCheck());
  return s;
}

}  // namespace

class SettingsPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void startUpControls() {
    OutputOptionsPanel panel;
    struct Named {
      const char* name;
      const char* accessible;
    };
    for (const Named& n : {Named{"OutputTypeCombo", "Output Type"},
                           Named{"OutputDirectoryEdit", "Output Folder or File"},
                           Named{"SaveButton", "Select an output folder or filename"},
                           Named{"ImagesPerRowEdit", "Images Per Row/Col"},
                           Named{"InlineCheck", "Inline"}, Named{"GifTimeEditbox", "GIF Frame Time"},
                           Named{"GifLoopsEditbox", "GIF Loops"},
                           Named{"LoopForeverCheck", "Loop Forever"},
                           Named{"IncludeSubfoldersCheck", "Include Subfolders (add folder)"},
                           Named{"CopyFolderStructureCheck", "Copy Folder Structure"},
                           Named{"QualityEditbox", "JPEG/TIF Quality"},
                           Named{"WebpLosslessCheck", "WebP Lossless"},
                           Named{"AutoOrientCheck", "Auto-orient by EXIF"},
                           Named{"RecentFoldersButton", "Recent output folders"},
                           Named{"UseTransCheck", "Use Transparency"},
                           Named{"ColorButton", "Transparency"},
                           Named{"SameFilename", "When encounter same filename"},
                           Named{"JoinTypeRadio", "Join Type"},
                           Named{"GIFCompRadio", "GIF Compression"},
                           Named{"TifCompRadio", "TIF Compression"}}) {
      auto* w = panel.findChild<QWidget*>(QString::fromLatin1(n.name));
      QVERIFY2(w != nullptr, n.name);
      QCOMPARE(w->accessibleName(), QString::fromLatin1(n.accessible));
    }
    QVERIFY(panel.findChild<QWidget*>(QStringLiteral("ColorShape")) != nullptr);

    QStringList types;
    for (int i = 0; i < panel.OutputTypeCombo()->count(); ++i)
      types << panel.OutputTypeCombo()->itemText(i);
    QCOMPARE(types, QStringList({"BMP", "GIF", "ICO", "J2K", "JP2", "JPC", "JPE", "JPG", "PCX",
                                 "PNG", "PNM", "PPM", "RAS", "TGA", "TIF", "WBMP", "WEBP",
                                 "HEIC", "AVIF", "JXL"}));
    QCOMPARE(panel.OutputTypeCombo()->currentText(), QStringLiteral("BMP"));
    QCOMPARE(panel.OutputTypeCombo()->toolTip(), QStringLiteral("Select the output type"));
    QVERIFY(!panel.OutputDirectoryEdit()->isReadOnly());
    QVERIFY(panel.OutputDirectoryEdit()->text().isEmpty());
    QVERIFY(!panel.RecentButton()->isEnabled());  // no run yet
    auto* autoOrient = panel.findChild<QCheckBox*>("AutoOrientCheck");
    QCOMPARE(autoOrient->text(), QStringLiteral("Auto-orient by EXIF"));
    QVERIFY(autoOrient->isChecked());  // on for a new user
    QCOMPARE(Items(panel.SameFilename()),
             QStringList({"Prompt User", "Overwrite", "Append Incrementing Number"}));
    QCOMPARE(Items(panel.JoinTypeRadio()),
             QStringList({"None", "Horizontal", "Vertical", "GIF Animation"}));
    QCOMPARE(Items(panel.GIFCompRadio()), QStringList({"LZW", "None", "RLE"}));
    QCOMPARE(Items(panel.TifCompRadio()),
             QStringList({"Default", "None", "RLE", "FAX3", "FAX4", "LZW", "JPEG"}));
    QCOMPARE(panel.SameFilename()->checkedId(), 0);
    QCOMPARE(panel.JoinTypeRadio()->checkedId(), 0);
    QCOMPARE(panel.GIFCompRadio()->checkedId(), 0);
    QCOMPARE(panel.TifCompRadio()->checkedId(), 5);  // "LZW"
    QCOMPARE(panel.ImagesPerRowEdit()->Text(), QStringLiteral("1"));
    QCOMPARE(panel.GifTimeEditbox()->Text(), QStringLiteral("100"));
    QCOMPARE(panel.GifLoopsEditbox()->Text(), QStringLiteral("0"));
    QCOMPARE(panel.QualityEditbox()->Text(), QStringLiteral("75"));
    QCOMPARE(panel.ImagesPerRowEdit()->ArrowMin(), 1);
    QCOMPARE(panel.ImagesPerRowEdit()->ArrowMax(), 32000);
    QCOMPARE(panel.GifTimeEditbox()->ArrowMin(), 10);
    QCOMPARE(panel.GifLoopsEditbox()->ArrowMax(), 100);
    QCOMPARE(panel.QualityEditbox()->ArrowMax(), 100);
    QVERIFY(panel.InlineCheck()->isChecked());
    QVERIFY(panel.LoopForeverCheck()->isChecked());
    QVERIFY(!panel.UseTransCheck()->isChecked());
    QVERIFY(!panel.IncludeSubfoldersCheck()->isChecked());
    QVERIFY(!panel.CopyFolderStructureCheck()->isChecked());
    QVERIFY(panel.ColorShape()->IsHatched());
    QCOMPARE(panel.TransColor(), ColorBlack);
    // Column by column: "None" and "Horizontal" in the first column.
    auto* none = panel.JoinTypeRadio()->button(0);
    auto* horizontal = panel.JoinTypeRadio()->button(1);
    auto* vertical = panel.JoinTypeRadio()->button(2);
    panel.show();
    QCOMPARE(none->x(), horizontal->x());
    QVERIFY(vertical->x() > none->x());
    // Order of the states: type list, Inline, per row, frame time, loops, Loop Forever, same
    // filename, TIF, copy folders, Use Transparency, Transparency, GIF, quality, subfolders.
    QCOMPARE(EnabledStates(panel), QStringLiteral("10000011100111"));
  }

  // The join-type rule's table, with the check marks of "Inline" and "Loop Forever" and an
  // output type that allows transparency where it matters.
  void joinTypeRule_data() {
    QTest::addColumn<int>("join");
    QTest::addColumn<bool>("inlineChecked");
    QTest::addColumn<bool>("loopForever");
    QTest::addColumn<QString>("states");
    QTest::newRow("none") << 0 << true << true << "10000011100111";
    QTest::newRow("horizontal inline") << 1 << true << true << "01000001010111";
    QTest::newRow("horizontal per row") << 1 << false << true << "01100001010111";
    QTest::newRow("vertical per row") << 2 << false << false << "01100001010111";
    QTest::newRow("animation forever") << 3 << true << true << "00010100010111";
    QTest::newRow("animation loops") << 3 << true << false << "00011100010111";
  }
  void joinTypeRule() {
    QFETCH(int, join);
    QFETCH(bool, inlineChecked);
    QFETCH(bool, loopForever);
    QFETCH(QString, states);
    OutputOptionsPanel panel;
    panel.InlineCheck()->setChecked(inlineChecked);
    panel.LoopForeverCheck()->setChecked(loopForever);
    ChooseJoin(panel, join);
    // The type list is emptied while joining; "None" puts "BMP" back.
    if (join == 0) QCOMPARE(panel.OutputTypeCombo()->currentText(), QStringLiteral("BMP"));
    else QCOMPARE(panel.OutputTypeCombo()->currentIndex(), -1);
    QCOMPARE(EnabledStates(panel), states);
    // Check marks are never changed by the rule.
    QCOMPARE(panel.InlineCheck()->isChecked(), inlineChecked);
    QCOMPARE(panel.LoopForeverCheck()->isChecked(), loopForever);
  }

  // The page enables exactly what the general-settings rows' rules enable (labels, arrows and
  // buttons with their controls), for every join type with "Inline" and "Loop Forever" either
  // way, "Use Transparency" either way, and an output type with and without transparency.
  void enabledStatesFollowTheRows() {
    const std::vector<EffectParam>& table = GeneralSettingTable();
    OutputOptionsPanel panel;
    int compared = 0;
    for (int join = 0; join < 4; ++join)
      for (bool inlineChecked : {false, true})
        for (bool loopForever : {false, true})
          for (bool useTrans : {false, true})
            for (const char* type : {"PNG", "JPG"}) {
              const QString where = QStringLiteral("join %1, inline %2, loop forever %3, %4%5")
                                        .arg(join)
                                        .arg(inlineChecked)
                                        .arg(loopForever)
                                        .arg(QLatin1String(type))
                                        .arg(useTrans ? ", transparency" : "");
              ChooseJoin(panel, 0);
              Pick(panel.OutputTypeCombo(), type);
              panel.InlineCheck()->setChecked(inlineChecked);
              panel.LoopForeverCheck()->setChecked(loopForever);
              panel.UseTransCheck()->setChecked(useTrans);
              ChooseJoin(panel, join);
              // The record the rules read, set up without the page.
              ConversionSettings s = FactorySettings();
              s.JoinType = JoinKind(join);
              s.OutputType = join == 0 ? type : "";
              s.Inline = inlineChecked;
              s.LoopForever = loopForever;
              s.UseTrans = useTrans;
              for (const EffectParam& p : table) {
                if (p.control == nullptr) continue;
                const ParamControl& c = panel.Control(p.key);
                const bool enabled = IsParamEnabled(table, p, s);
                for (QWidget* w : {c.Main(), static_cast<QWidget*>(c.label),
                                   static_cast<QWidget*>(c.swatch)}) {
                  if (w == nullptr) continue;
                  QVERIFY2(w->isEnabledTo(&panel) == enabled,
                           qPrintable(where + QStringLiteral(": ") + QLatin1String(p.key)));
                  ++compared;
                }
              }
              // The swatch is solid exactly where the colour is used.
              QCOMPARE(panel.ColorShape()->IsHatched(),
                       !IsParamEnabled(table, *FindParam(table, "transcolor"), s));
            }
    QVERIFY(compared > 64 * 17);
  }

  // The box keeps the plain run's folder, the joined picture's file and the animation's file
  // apart: each comes back with its join type; "Inline" or "Loop Forever" change nothing.
  void joinTypeRuleAndTheOutputBox() {
    ScriptedPrompts prompts;
    OutputOptionsPanel panel;
    Pick(panel.OutputTypeCombo(), "PNG");
    prompts.folders.push_back("/tmp/out");
    panel.SaveButton()->click();
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/out"));

    // Horizontal: no picture chosen yet, the type list empty; its chooser starts at the folder.
    ChooseJoin(panel, 1);
    QVERIFY(panel.OutputDirectoryEdit()->text().isEmpty());
    QVERIFY(panel.OutputTypeCombo()->currentText().isEmpty());
    prompts.saves.push_back("/tmp/joined.png");
    panel.SaveButton()->click();
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/joined.png"));
    panel.InlineCheck()->click();
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/joined.png"));
    ChooseJoin(panel, 2);  // vertical: also a joined picture
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/joined.png"));
    ChooseJoin(panel, 3);
    QVERIFY(panel.OutputDirectoryEdit()->text().isEmpty());
    panel.OutputDirectoryEdit()->setText("/tmp/frames.gif");  // typed
    panel.LoopForeverCheck()->click();
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/frames.gif"));

    ChooseJoin(panel, 0);
    QCOMPARE(panel.OutputTypeCombo()->currentText(), QStringLiteral("BMP"));
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/out"));
    ChooseJoin(panel, 1);
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/joined.png"));
    ChooseJoin(panel, 3);
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/frames.gif"));

    // Stored defaults replace all three: the box holds theirs for their join type.
    ConversionSettings stored = StartupSettings();
    stored.JoinType = JoinKind::Horizontal;
    stored.OutputDirectory = "/tmp/stored.bmp";
    panel.ShowValues(stored);
    panel.JoinTypeRadioClick();
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/stored.bmp"));
    ChooseJoin(panel, 0);
    QVERIFY(panel.OutputDirectoryEdit()->text().isEmpty());
    ChooseJoin(panel, 3);
    QVERIFY(panel.OutputDirectoryEdit()->text().isEmpty());
  }

  // A typed path is taken as it is (blanks around it dropped, "~" the home folder); the file
  // system completes folders, and for a join files too.
  void typedOutputWithCompletion() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("photos-2026"));
    QVERIFY(QDir(dir.path()).mkpath("photos-2027"));
    QFile file(dir.filePath("photos.gif"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    OutputOptionsPanel panel;
    panel.show();
    QLineEdit* box = panel.OutputDirectoryEdit();
    QCompleter* completer = box->completer();
    QVERIFY(completer != nullptr);
    // What the completer offers for the text typed so far.
    auto completions = [&] {
      QStringList found;
      for (int i = 0; completer->setCurrentRow(i); ++i) found << completer->currentCompletion();
      found.sort();
      return found;
    };
    const QString prefix = dir.filePath("photos");
    QTest::keyClicks(box, prefix);
    QTRY_COMPARE(completions(), QStringList({prefix + "-2026", prefix + "-2027"}));
    box->clear();
    ChooseJoin(panel, 3);
    QTest::keyClicks(box, prefix);
    QTRY_COMPARE(completions(), QStringList({prefix + "-2026", prefix + "-2027", prefix + ".gif"}));
    box->clear();
    ChooseJoin(panel, 0);

    ConversionSettings s;
    QTest::keyClicks(box, "  " + dir.filePath("photos-2026") + " ");
    QVERIFY(panel.FillRunSettings(s));
    QCOMPARE(QString::fromStdString(s.OutputDirectory), dir.filePath("photos-2026"));
    QVERIFY(prompts.folderRequests.isEmpty());  // no chooser for a typed folder
    box->setText("~/tessaly-out");
    QVERIFY(panel.FillRunSettings(s));
    QCOMPARE(QString::fromStdString(s.OutputDirectory), QDir::homePath() + "/tessaly-out");
  }

  // Each run's folder goes in front of the recent folders (once, ten at most); picking one puts
  // it in the box, and a join keeps its file's name in the folder picked.
  void recentOutputFolders() {
    ScriptedPrompts prompts;
    OutputOptionsPanel panel;
    ConversionSettings s;
    for (int i = 0; i < 12; ++i) {
      panel.OutputDirectoryEdit()->setText(QString("/tmp/out%1").arg(i));
      QVERIFY(panel.FillRunSettings(s));
    }
    panel.OutputDirectoryEdit()->setText("/tmp/out5/");
    QVERIFY(panel.FillRunSettings(s));
    QStringList expected = {"/tmp/out5"};
    for (int i = 11; i >= 2; --i)
      if (i != 5) expected << QString("/tmp/out%1").arg(i);
    QCOMPARE(panel.RecentFolders(), expected);
    QVERIFY(panel.RecentButton()->isEnabled());
    const QList<QAction*> items = panel.RecentButton()->menu()->actions();
    QCOMPARE(items.size(), 10);
    QCOMPARE(items[1]->text(), QStringLiteral("/tmp/out11"));
    items[1]->trigger();
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/out11"));

    ChooseJoin(panel, 1);
    panel.OutputDirectoryEdit()->setText("/tmp/elsewhere/joined.png");
    QVERIFY(panel.FillRunSettings(s));
    QCOMPARE(panel.RecentFolders().first(), QStringLiteral("/tmp/elsewhere"));
    panel.RecentButton()->menu()->actions()[2]->trigger();  // /tmp/out11
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/out11/joined.png"));

    // As the window's state keeps them: cleaned, without repeats, ten at most.
    panel.SetRecentFolders({"/a/", "/b", "/a", ""});
    QCOMPARE(panel.RecentFolders(), QStringList({"/a", "/b"}));
  }

  void outputTypeRule() {
    ScriptedPrompts prompts;
    OutputOptionsPanel panel;
    QVERIFY(!panel.UseTransCheck()->isEnabled());
    Pick(panel.OutputTypeCombo(), "GIF");
    QVERIFY(panel.UseTransCheck()->isEnabled());
    QVERIFY(!panel.ColorButton()->isEnabled());
    QVERIFY(panel.ColorShape()->IsHatched());
    panel.UseTransCheck()->click();
    QVERIFY(panel.ColorButton()->isEnabled());
    QVERIFY(!panel.ColorShape()->IsHatched());
    QCOMPARE(panel.ColorShape()->Color(), QColor(Qt::black));

    prompts.colors.push_back(QColor(255, 128, 0));
    panel.ColorButton()->click();
    QCOMPARE(prompts.colorsAsked.value(0), QColor(Qt::black));
    QCOMPARE(panel.TransColor(), 0x000080FFu);  // red in the lowest byte
    QCOMPARE(panel.ColorShape()->Color(), QColor(255, 128, 0));
    panel.ColorButton()->click();  // Cancel
    QCOMPARE(panel.TransColor(), 0x000080FFu);

    for (const char* type : {"PNG", "ICO", "GIF"}) {
      Pick(panel.OutputTypeCombo(), type);
      QVERIFY2(panel.UseTransCheck()->isEnabled() && !panel.ColorShape()->IsHatched(), type);
    }
    for (const char* type : {"BMP", "JPG", "TIF", "WBMP", "J2K"}) {
      Pick(panel.OutputTypeCombo(), type);
      QVERIFY2(!panel.UseTransCheck()->isEnabled(), type);
      QVERIFY2(panel.UseTransCheck()->isChecked(), type);
      QVERIFY2(panel.ColorShape()->IsHatched() && !panel.ColorButton()->isEnabled(), type);
    }
    Pick(panel.OutputTypeCombo(), "PNG");
    QVERIFY(panel.UseTransCheck()->isChecked());
    QCOMPARE(panel.ColorShape()->Color(), QColor(255, 128, 0));
    // Every join type but "None" allows transparency (the type list is empty then).
    Pick(panel.OutputTypeCombo(), "BMP");
    ChooseJoin(panel, 2);
    QVERIFY(panel.UseTransCheck()->isEnabled() && !panel.ColorShape()->IsHatched());
    panel.UseTransCheck()->click();
    QVERIFY(panel.ColorShape()->IsHatched() && !panel.ColorButton()->isEnabled());
  }

  void chooserByJoinType() {
    ScriptedPrompts prompts;
    OutputOptionsPanel panel;
    panel.SaveButton()->click();  // Cancel
    QCOMPARE(prompts.folderRequests.size(), 1);
    QCOMPARE(prompts.folderRequests[0].title,
             QStringLiteral("Select a directory you want your images to be saved into"));
    QVERIFY(prompts.folderRequests[0].folder.isEmpty());
    QVERIFY(panel.OutputDirectoryEdit()->text().isEmpty());

    for (int join : {1, 2}) {
      ChooseJoin(panel, join);
      prompts.saves.push_back(QString("/tmp/j%1.jpg").arg(join));
      panel.SaveButton()->click();
      QCOMPARE(panel.OutputDirectoryEdit()->text(), QString("/tmp/j%1.jpg").arg(join));
      const auto& asked = prompts.saveRequests.last();
      QCOMPARE(asked.defaultSuffix, QStringLiteral("bmp"));
      QStringList filters = asked.filters.split(";;");
      QCOMPARE(filters.size(), 20);
      QCOMPARE(filters.first(), QStringLiteral("BMP Files (*.bmp)"));
      QCOMPARE(filters[7], QStringLiteral("JPG Files (*.jpg)"));
      QCOMPARE(filters.last(), QStringLiteral("JXL Files (*.jxl)"));
      panel.SaveButton()->click();  // Cancel keeps the name
      QCOMPARE(panel.OutputDirectoryEdit()->text(), QString("/tmp/j%1.jpg").arg(join));
    }
    ChooseJoin(panel, 3);
    prompts.saves.push_back("/tmp/anim.gif");
    panel.SaveButton()->click();
    QCOMPARE(prompts.saveRequests.last().filters, QStringLiteral("GIF Files (*.gif)"));
    QCOMPARE(prompts.saveRequests.last().defaultSuffix, QStringLiteral("gif"));
    QCOMPARE(panel.OutputDirectoryEdit()->text(), QStringLiteral("/tmp/anim.gif"));
  }

  // Qt's own save dialog behind the seam adds the extension to a bare name.
  void saveDialogAddsTheExtension() {
    QTemporaryDir dir;
    QString seen;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      seen = dialog->nameFilters().join(";;");
      dialog->selectFile(dir.filePath("frames"));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    QtPrompts qt;
    QString chosen = qt.SaveFile(nullptr, "Save As", dir.path(), "GIF Files (*.gif)", "gif");
    QCOMPARE(seen, QStringLiteral("GIF Files (*.gif)"));
    QCOMPARE(chosen, dir.filePath("frames.gif"));
  }

  void runSettings() {
    ScriptedPrompts prompts;
    OutputOptionsPanel panel;
    ConversionSettings s;
    // An empty output box runs the chooser; still empty afterwards: nothing starts, silently.
    QVERIFY(!panel.FillRunSettings(s));
    QCOMPARE(prompts.folderRequests.size(), 1);
    QVERIFY(prompts.messages.isEmpty());

    prompts.folders.push_back("/tmp/out");
    Pick(panel.OutputTypeCombo(), "PNG");
    panel.UseTransCheck()->click();
    Pick(panel.OutputTypeCombo(), "BMP");  // the check mark stays, but BMP has no transparency
    panel.SameFilename()->button(2)->click();
    panel.TifCompRadio()->button(6)->click();
    panel.GIFCompRadio()->button(2)->click();
    panel.QualityEditbox()->SetText(" 90 ");
    panel.GifTimeEditbox()->SetText("500");  // typed numbers are not held to the arrows
    panel.WebpLosslessCheck()->click();
    QVERIFY(panel.FillRunSettings(s));
    QVERIFY(s.WebpLossless);
    QVERIFY(s.AutoOrient);
    QCOMPARE(s.OutputType, std::string("BMP"));
    QCOMPARE(s.OutputDirectory, std::string("/tmp/out"));
    QCOMPARE(s.JoinType, JoinKind::None);
    QCOMPARE(s.WhenEncounterName, SameNamePolicy::AppendNumber);
    QCOMPARE(s.TifCompression, 6);
    QCOMPARE(s.GifCompression, 2);
    QCOMPARE(s.ImageQuality, 90);
    QCOMPARE(s.GifFrameTime, 500);
    QVERIFY(!s.UseTrans);
    QVERIFY(prompts.messages.isEmpty());

    // A bad number in a box that does not apply to this run stops it all the same, by its text.
    panel.ImagesPerRowEdit()->SetText("12a");
    QVERIFY(!panel.ImagesPerRowEdit()->isEnabled());
    QVERIFY(!panel.FillRunSettings(s));
    QCOMPARE(prompts.MessageTexts(), QStringList({"'12a' is not a valid integer value"}));
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    panel.ImagesPerRowEdit()->SetText("-3");
    panel.GifLoopsEditbox()->SetText("0x10");
    QVERIFY(!panel.FillRunSettings(s));
    QCOMPARE(prompts.MessageTexts().last(), QStringLiteral("'0x10' is not a valid integer value"));

    // Joining: the type is empty, the output box holds a file and transparency applies.
    panel.GifLoopsEditbox()->SetText("3");
    ChooseJoin(panel, 1);
    prompts.saves.push_back("/tmp/joined.png");
    QVERIFY(panel.FillRunSettings(s));
    QCOMPARE(s.OutputType, std::string());
    QCOMPARE(s.OutputDirectory, std::string("/tmp/joined.png"));
    QCOMPARE(s.JoinType, JoinKind::Horizontal);
    QCOMPARE(s.ImagesPerRow, -3);
    QVERIFY(s.UseTrans);
    QCOMPARE(s.TransColor, ColorBlack);
  }

  void storedValues() {
    ScriptedPrompts prompts;
    OutputOptionsPanel panel;
    Pick(panel.OutputTypeCombo(), "PNG");
    panel.UseTransCheck()->click();
    prompts.colors.push_back(QColor(1, 2, 3));
    panel.ColorButton()->click();
    ConversionSettings s;
    QVERIFY(panel.ReadStoredValues(s));
    QVERIFY(s.UseTrans);
    QCOMPARE(s.TransColor, 0x00030201u);
    QVERIFY(!s.WebpLossless);
    // With BMP the check mark is still stored, but the swatch is hatched: white is stored.
    Pick(panel.OutputTypeCombo(), "BMP");
    QVERIFY(panel.ReadStoredValues(s));
    QVERIFY(s.UseTrans);
    QCOMPARE(s.TransColor, ColorWhite);
    QCOMPARE(s.OutputType, std::string("BMP"));
    ChooseJoin(panel, 3);
    QVERIFY(panel.ReadStoredValues(s));
    QCOMPARE(s.OutputType, std::string());
    QCOMPARE(s.JoinType, JoinKind::GifAnimation);

    // Shown values: out-of-range indexes show the nearest item; the rules are left to the caller.
    ConversionSettings shown = FactorySettings();
    shown.JoinType = JoinKind(7);
    shown.WhenEncounterName = SameNamePolicy(-4);
    shown.OutputType = "";
    shown.ImageQuality = 300;
    shown.WebpLossless = true;
    panel.ShowValues(shown);
    QVERIFY(panel.WebpLosslessCheck()->isChecked());
    QCOMPARE(panel.JoinTypeRadio()->checkedId(), 3);
    QCOMPARE(panel.SameFilename()->checkedId(), 0);
    QCOMPARE(panel.TifCompRadio()->checkedId(), 5);  // factory "LZW"
    QCOMPARE(panel.QualityEditbox()->Text(), QStringLiteral("300"));
    QCOMPARE(panel.OutputTypeCombo()->currentIndex(), -1);
    QCOMPARE(panel.TransColor(), ColorWhite);
  }
};

TESSALY_QT_TEST_MAIN(SettingsPanelTest)
#include "test_settings_panel.moc"
