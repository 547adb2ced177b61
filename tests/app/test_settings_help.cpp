// Help and the web pages: F1 opens the manual beside the program through the desktop, a missing
// manual is reported and the program goes on; the three web actions open their https
// addresses through the desktop, never a shell.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "app/main_form.h"
#include "tests/support/app_test_main.h"
#include "tests/support/scripted_prompts.h"

// Catches what the program asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  UrlCatcher() {
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
  }
  ~UrlCatcher() override {
    for (const char* scheme : {"https", "http", "file"})
      QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }
 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

class SettingsHelpTest : public QObject {
  Q_OBJECT

 private slots:
  void helpOpensTheManualBesideTheProgram() {
    QTemporaryDir program;
    ScriptedPrompts prompts;
    UrlCatcher desktop;
    TMainForm form(program.path());
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());

    // Missing: reported, and the window goes on.
    form.Action("HelpContents")->trigger();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    QVERIFY(prompts.messages[0].text.contains(program.filePath("help/tessaly.html")));
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(form.isVisible());

    QDir(program.path()).mkpath("help");
    QFile manual(program.filePath("help/tessaly.html"));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    manual.write("<html></html>");
    manual.close();
    QCOMPARE(form.Action("HelpContents")->shortcut(), QKeySequence(Qt::Key_F1));
    form.Action("HelpContents")->trigger();
    QCOMPARE(desktop.opened, QList<QUrl>({QUrl::fromLocalFile(program.filePath("help/tessaly.html"))}));
    QCOMPARE(prompts.messages.size(), 1);
  }

  // The manual that ships with the program is beside it in the build tree.
  void manualShipsBesideTheProgram() {
    QFile manual(TESSALY_BINARY_DIR "/app/help/tessaly.html");
    QVERIFY(manual.open(QIODevice::ReadOnly));
    const QByteArray text = manual.readAll();
    for (const char* part : {"id=\"files\"", "id=\"settings\"", "id=\"effects\"", "id=\"types\"",
                             "id=\"joining\"", "id=\"defaults\"", "id=\"batch\"",
                             "Images Per Row/Col", "Append Incrementing Number", "tessaly-batch"})
      QVERIFY2(text.contains(part), part);
    // Every picture it shows is there too.
    for (const char* picture : {"settings-page.png", "conversion-window.png"}) {
      QVERIFY2(text.contains(picture), picture);
      QVERIFY2(QFile::exists(QString(TESSALY_BINARY_DIR "/app/help/") + picture), picture);
    }
    QVERIFY(QFile::exists(TESSALY_BINARY_DIR "/app/convert.gif"));
  }

  void webPages() {
    QTemporaryDir program;
    QFile ini(program.filePath("aff.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Affiliate]\nID=4711\n");
    ini.close();
    ScriptedPrompts prompts;
    UrlCatcher desktop;
    TMainForm form(program.path());
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());
    QCOMPARE(form.AffiliateId(), 4711);
    form.Action("TutorialAction")->trigger();
    form.Action("QuestionsAction")->trigger();
    form.Action("UpdateAction")->trigger();
    const QString site = TMainForm::WebAddress(QString());
    QVERIFY(site.startsWith("https://"));
    QCOMPARE(desktop.opened,
             QList<QUrl>({QUrl(site + "/content/category/6/76/69?a_aid=4711&a_bid=8"),
                          QUrl(site + "/component/option,com_simpleboard/Itemid,52/func,showcat/"
                                      "catid,3?a_aid=4711&a_bid=8"),
                          QUrl(site + "/cgi-bin/activate.cgi?id=checkversion&prd=tessaly&ver=" TESSALY_VERSION)}));
    QVERIFY(prompts.messages.isEmpty());
  }
};

TESSALY_QT_TEST_MAIN(SettingsHelpTest)
#include "test_settings_help.moc"
