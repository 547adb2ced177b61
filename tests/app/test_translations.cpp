// The window in the user's language: started with LANGUAGE=de (ctest sets it for this program),
// it loads the German catalogue built beside the program and shows German captions.
#include <QAction>
#include <QGroupBox>
#include <QMenuBar>

#include "app/main_form.h"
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
  }
};

TESSALY_QT_TEST_MAIN(TranslationsTest)
#include "test_translations.moc"
