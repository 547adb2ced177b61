// The window in the user's language: started with LANGUAGE=de (ctest sets it for this program),
// it loads the German catalogue built beside the program and shows German captions.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>

#include "app/effect_row_text.h"
#include "app/main_form.h"
#include "convert/effect_table.h"
#include "dialogs/effect_dialog.h"
#include "tests/support/app_test_main.h"

class TranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void germanCaptions() {
    QCOMPARE(InstallTranslations(QStringLiteral(TESSALY_BINARY_DIR "/app/translations")),
             QStringLiteral("de"));
    TMainForm form;
    QStringList groups;
    for (const QGroupBox* box : form.findChildren<QGroupBox*>()) groups << box->title();
    QVERIFY2(groups.contains(QStringLiteral("Ausgabe")), qPrintable(groups.join(", ")));
    QStringList menus;
    for (const QAction* menu : form.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, (QStringList{"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}));
    QCOMPARE(form.Action(QStringLiteral("ConvertAction"))->text(), QStringLiteral("&Umwandeln"));
    // Qt's own texts come in the same language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

    // The Settings page is built from the engine's table: its group captions and items are
    // shown in German, while the page still finds its groups by the table's own captions (the
    // objects keep English names, the name example sits under the name template).
    auto* joining = form.findChild<QGroupBox*>(QStringLiteral("ImageJoiningGroup"));
    QVERIFY(joining != nullptr);
    QCOMPARE(joining->title(), QStringLiteral("Bilder verbinden"));
    auto* joinType = form.findChild<QRadioButton*>(QStringLiteral("JoinTypeRadioItem1"));
    QVERIFY(joinType != nullptr);
    QCOMPARE(joinType->text(), QStringLiteral("Horizontal"));
    QCOMPARE(form.findChild<QRadioButton*>(QStringLiteral("JoinTypeRadioItem0"))->text(),
             QStringLiteral("Keine"));
    auto* example = form.findChild<QLabel*>(QStringLiteral("NameExampleLabel"));
    QVERIFY(example != nullptr);
    QCOMPARE(example->parent()->objectName(), QStringLiteral("OutputNamesGroup"));
    QCOMPARE(static_cast<QGroupBox*>(example->parent())->title(), QStringLiteral("Ausgabenamen"));
  }

  // An effect's dialog, its controls and its row in the effect list speak German too.
  void germanEffects() {
    EffectDialog dialog(EffectInfoOf(EffectKind::Resize), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Größe ändern"));
    auto* fit = dialog.findChild<QRadioButton*>(QStringLiteral("ResizeRadioItem3"));
    QVERIFY(fit != nullptr);
    QCOMPARE(fit->text(), QStringLiteral("Einpassen (Seitenverhältnis behalten)"));
    auto* kernel = dialog.findChild<QComboBox*>(QStringLiteral("ResizeTypeRadio"));
    QVERIFY(kernel != nullptr);
    QCOMPARE(kernel->itemText(0), QStringLiteral("Nächster Nachbar"));
    auto* averaging = dialog.findChild<QCheckBox*>(QStringLiteral("DisableAveragingCheck"));
    QVERIFY(averaging != nullptr);
    QCOMPARE(averaging->text(), QStringLiteral("Mittelung abschalten"));

    ConversionSettings s;
    s.ResizeMode = ResizeKind::Fit;
    s.ResizeWidth = 1600;
    s.ResizeHeight = 1200;
    QCOMPARE(EffectRowText(EffectKind::Resize, &s),
             QStringLiteral("Größe ändern — Einpassen 1600 × 1200"));
    s.ResizeMode = ResizeKind::ByWidth;
    QCOMPARE(EffectRowText(EffectKind::Resize, &s), QStringLiteral("Größe ändern — X 1600 breit"));
    QCOMPARE(EffectRowText(EffectKind::Flip, nullptr), QStringLiteral("Vertikal spiegeln"));
  }
};

TESSALY_QT_TEST_MAIN(TranslationsTest)
#include "test_translations.moc"
