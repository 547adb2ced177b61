// The main window's frame: the action table, menus and toolbar, pages, first activation, the
// About box, shortcuts, errors escaping a handler, and the command line.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>

#include "app/about_box.h"
#include "app/application.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "tests/support/scripted_prompts.h"

namespace {

// Counts the stored-defaults loads, and can make one fail.
class CountingForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  int loads = 0;
  bool fail = false;

 protected:
  void LoadStoredDefaults() override {
    ++loads;
    if (fail) throw std::runtime_error("The stored defaults could not be read");
  }
};

QStringList EntryNames(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* a : actions) names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  return names;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class TestMainForm : public QObject {
  Q_OBJECT
 private slots:
  void windowFrame() {
    TMainForm form;
    QCOMPARE(form.objectName(), QStringLiteral("MainForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark Tessaly"));
    QCOMPARE(form.size(), QSize(575, 482));
    QCOMPARE(form.minimumSize(), QSize(575, 480));
    QCOMPARE(form.Pages()->count(), 2);
    QCOMPARE(form.Pages()->tabText(0), QStringLiteral("Files"));
    QCOMPARE(form.Pages()->tabText(1), QStringLiteral("Settings"));
    QCOMPARE(form.Pages()->currentIndex(), 0);
    QCOMPARE(form.ItemsPanel()->width(), 100);
    QCOMPARE(form.ZoomPanel()->width(), 300);
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 0"));
    QVERIFY(form.ZoomPanel()->text().isEmpty());
    QCheckBox* sub = form.findChild<QCheckBox*>(QStringLiteral("IncludeSubfoldersCheck"));
    QVERIFY(sub != nullptr);
    QCOMPARE(sub->text(), QStringLiteral("Include Subfolders (add folder)"));
    QVERIFY(!sub->isChecked());
  }

  // Each action's caption, keys (portable text, "; " between them) and hint. The standard
  // keys are the desktop's; the offscreen platform names the common ones.
  void actionTable_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("hint");
    QTest::newRow("AddFilesAction") << "&Add Files" << "Ctrl+O" << "Add files";
    QTest::newRow("AddFolderAction") << "Add &Folder" << "Ctrl+Shift+O"
                                     << "Add the contents of a folder and/or subfolders";
    QTest::newRow("PasteAction") << "&Paste Files" << "Ctrl+V; Shift+Ins"
                                 << "Add the files and folders on the clipboard";
    QTest::newRow("RemoveAction") << "&Remove" << "Del; Backspace" << "Remove selected items";
    QTest::newRow("RemoveAllAction") << "R&emove All" << "Shift+Del" << "Remove all items";
    QTest::newRow("SelectAllAction") << "Select &All" << "Ctrl+A" << "Select every file";
    QTest::newRow("MoveUpAction") << "Move &Up" << "Alt+Up" << "Move selected items up one position";
    QTest::newRow("MoveDownAction") << "Move &Down" << "Alt+Down"
                                    << "Move selected items down one position";
    QTest::newRow("SettingsAction") << "&Settings" << "F4; Ctrl+Tab" << "View Settings";
    QTest::newRow("PreviewAction") << "&Preview" << "Ctrl+Shift+P"
                                   << "Display picture when mouse is clicked";
    QTest::newRow("ConvertAction") << "&Convert" << "Ctrl+Return" << "Start the conversion";
    QTest::newRow("SettingsUpAction") << "Move Up" << "Alt+Up"
                                      << "Move selected effect up one position";
    QTest::newRow("SettingsDownAction") << "Move Down" << "Alt+Down"
                                        << "Move selected effect down one position";
    QTest::newRow("SetSettingsAction") << "Item Settings" << "" << "Edit effects settings";
    QTest::newRow("ZoomInAction") << "Zoom &In" << "Ctrl++; Ctrl+=" << "Zoom In";
    QTest::newRow("ZoomOutAction") << "Zoom &Out" << "Ctrl+-" << "Zoom Out";
    QTest::newRow("ZoomToFitAction") << "Zoom To &Fit" << "Ctrl+9" << "Zoom To Fit";
    QTest::newRow("ZoomActualAction") << "&Actual Size" << "Ctrl+0" << "Zoom to 100 %";
    QTest::newRow("StartEmptyAction") << "Start With an &Empty List" << ""
                                      << "Do not bring back the file list at the next start";
    QTest::newRow("ExitAction") << "&Quit" << "Ctrl+Q"
                                << "Quit; the file list comes back next time";
    QTest::newRow("AboutAction") << "About" << "" << "";
    QTest::newRow("TutorialAction") << "Tutorials" << "" << "";
    QTest::newRow("QuestionsAction") << "Questions" << "" << "";
    QTest::newRow("HelpContents") << "&Contents" << "F1" << "Help Contents";
    QTest::newRow("UpdateAction") << "Check for updates" << "" << "";
    QTest::newRow("DetailsViewAction")
        << "&Details" << "Ctrl+1"
        << "Show the list as details: thumbnail, name, folder, dimensions, type, size and date";
    QTest::newRow("GridViewAction") << "&Thumbnails" << "Ctrl+2"
                                    << "Show the list as a grid of thumbnails";
    QTest::newRow("RemoveMissingAction")
        << "Remove Missing and Unreadable" << ""
        << "Remove the files that are gone or cannot be read as pictures";
  }
  void actionTable() {
    QFETCH(QString, caption);
    QFETCH(QString, keys);
    QFETCH(QString, hint);
    TMainForm form;
    QAction* action = form.Action(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), caption);
    QStringList shown;
    for (const QKeySequence& key : action->shortcuts())
      shown << key.toString(QKeySequence::PortableText);
    QCOMPARE(shown.join(QLatin1String("; ")), keys);
    if (!hint.isEmpty()) QCOMPARE(action->toolTip(), hint);
    // Without a picture in the preview there is nothing to zoom.
    const QByteArray name(QTest::currentDataTag());
    QCOMPARE(action->isEnabled(),
             name != "SetSettingsAction" && name != "ZoomInAction" && name != "ZoomOutAction");
    bool checkable = caption == "&Settings" || caption == "&Preview" ||
                     caption == "Start With an &Empty List" || caption == "&Details" ||
                     caption == "&Thumbnails";
    QCOMPARE(action->isCheckable(), checkable);
    QCOMPARE(action->isChecked(), caption == "&Preview" || caption == "&Details");
  }

  // No key does two things where both could answer it: two actions of the window, or a
  // window-wide one and one of a page or control, never share a key. A key that is one of the
  // desktop's standard sequences does what the desktop means by it.
  void keyMapHasNoCollisions() {
    TMainForm form;
    // The standard sequences the window takes, and the action that means each.
    const QList<QPair<QKeySequence::StandardKey, QString>> meant = {
        {QKeySequence::Open, "AddFilesAction"},
        {QKeySequence::Paste, "PasteAction"},
        {QKeySequence::Delete, "RemoveAction"},
        {QKeySequence::Backspace, "RemoveAction"},
        // Backspace is also Back (a browser's); the window has no history to go back in, and
        // Backspace removes files on the Files page only.
        {QKeySequence::Back, "RemoveAction"},
        // Enter is a text's line break; in the effect list (a list, no text) it opens the
        // selected row's settings, as Enter activates an item in any list.
        {QKeySequence::InsertParagraphSeparator, "EffectSettingsKey"},
        {QKeySequence::SelectAll, "SelectAllAction"},
        {QKeySequence::ZoomIn, "ZoomInAction"},
        {QKeySequence::ZoomOut, "ZoomOutAction"},
        {QKeySequence::Quit, "ExitAction"},
        {QKeySequence::HelpContents, "HelpContents"},
        // Ctrl+Tab goes to the next page (of two), also from a control that takes the key.
        {QKeySequence::NextChild, "SettingsAction"},
        // Shift+Del is also Cut; Remove All takes it on the Files page only, where nothing is
        // cut, and asks first.
        {QKeySequence::Cut, "RemoveAllAction"},
    };
    struct Holder {
      QString name;
      QString scope;  // "window" or the object name of the widget the keys work in
    };
    QMultiHash<QString, Holder> holders;
    for (QAction* action : form.findChildren<QAction*>()) {
      if (action->shortcuts().isEmpty()) continue;
      QString scope = QStringLiteral("window");
      if (action->shortcutContext() != Qt::WindowShortcut) {
        QStringList in;
        for (QObject* o : action->associatedObjects())
          if (qobject_cast<QWidget*>(o) != nullptr && qobject_cast<QMenu*>(o) == nullptr &&
              qobject_cast<QToolBar*>(o) == nullptr && qobject_cast<QToolButton*>(o) == nullptr)
            in << o->objectName();
        QVERIFY2(in.size() == 1, qPrintable(action->objectName() + ": " + in.join(' ')));
        scope = in.first();
      }
      for (const QKeySequence& key : action->shortcuts())
        holders.insert(key.toString(QKeySequence::PortableText), {action->objectName(), scope});
    }
    for (QShortcut* shortcut : form.findChildren<QShortcut*>())
      for (const QKeySequence& key : shortcut->keys())
        holders.insert(key.toString(QKeySequence::PortableText),
                       {shortcut->objectName(), shortcut->parent()->objectName()});
    QVERIFY(holders.size() > 15);
    for (const QString& key : holders.uniqueKeys()) {
      const QList<Holder> all = holders.values(key);
      for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j)
          QVERIFY2(all[i].scope != all[j].scope && all[i].scope != "window" &&
                       all[j].scope != "window",
                   qPrintable(key + ": " + all[i].name + " and " + all[j].name));
      for (int k = 1; k <= QKeySequence::Cancel; ++k) {
        const auto standard = QKeySequence::StandardKey(k);
        if (!QKeySequence::keyBindings(standard).contains(QKeySequence(key))) continue;
        for (const Holder& h : all) {
          bool allowed = false;
          for (const auto& m : meant) allowed |= m.first == standard && m.second == h.name;
          QVERIFY2(allowed, qPrintable(key + " is a standard key, not " + h.name + "'s"));
        }
      }
    }
  }

  void menusAndToolbarShareTheActions() {
    TMainForm form;
    QList<QMenu*> menus;
    for (QAction* a : form.menuBar()->actions()) menus << a->menu();
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus[0]->title(), QStringLiteral("&File"));
    QCOMPARE(EntryNames(menus[0]->actions()),
             QStringList({"AddFilesAction", "AddFolderAction", "PasteAction", "-",
                          "RemoveAction", "RemoveAllAction", "RemoveMissingAction", "-",
                          "StartEmptyAction", "-", "ExitAction"}));
    QCOMPARE(menus[1]->title(), QStringLiteral("&Edit"));
    QCOMPARE(EntryNames(menus[1]->actions()),
             QStringList({"SelectAllAction", "-", "SettingsAction", "-", "MoveUpAction",
                          "MoveDownAction", "", "", "-", "ConvertAction"}));
    QMenu* sort = menus[1]->actions()[6]->menu();
    QVERIFY(sort != nullptr);
    QCOMPARE(EntryNames(sort->actions()),
             QStringList({"SortNoneAction", "SortNameAction", "SortFolderAction",
                          "SortTypeAction", "SortSizeAction", "SortDateAction",
                          "SortDimensionsAction", "-", "SortDescendingAction"}));
    QCOMPARE(menus[2]->title(), QStringLiteral("&View"));
    QCOMPARE(EntryNames(menus[2]->actions()),
             QStringList({"DetailsViewAction", "GridViewAction", "-", "PreviewAction", "-",
                          "ZoomInAction", "ZoomOutAction", "ZoomActualAction",
                          "ZoomToFitAction"}));
    QCOMPARE(EntryNames(menus[1]->actions()[7]->menu()->actions()),
             QStringList({"SetSettingsAction", "SettingsUpAction", "SettingsDownAction"}));
    QCOMPARE(menus[3]->title(), QStringLiteral("&Help"));
    QCOMPARE(EntryNames(menus[3]->actions()),
             QStringList({"HelpContents", "TutorialAction", "QuestionsAction", "-",
                          "UpdateAction", "AboutAction"}));
    auto* bar = form.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    QVERIFY(bar != nullptr);
    QCOMPARE(EntryNames(bar->actions()),
             QStringList({"AddFilesAction", "AddFolderAction", "RemoveAction", "RemoveAllAction",
                          "-", "MoveUpAction", "MoveDownAction", "-", "SettingsAction",
                          "PreviewAction", "-", "DetailsViewAction", "GridViewAction", "-",
                          "ZoomInAction", "ZoomOutAction", "ZoomToFitAction", "-",
                          "ConvertAction", "-", "HelpContents"}));
    // One action behind menu entry and button: the toolbar shows the same action objects.
    QCOMPARE(bar->actions().first(), menus[0]->actions().first());
    for (QAction* a : bar->actions()) {
      if (a->isSeparator()) continue;
      QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
      QWidget* button = bar->widgetForAction(a);
      QVERIFY(!button->objectName().isEmpty());
      QCOMPARE(button->accessibleName(), a->text().remove('&'));
    }
  }

  void namedControlsHaveAccessibleNames() {
    TMainForm form;
    for (const char* name : {"PageControl", "FilesPage", "SettingsPage", "Splitter", "FileList",
                             "PreviewPanel", "Image", "ImageScrollBarX", "ImageScrollBarY",
                             "ItemsPanel", "ZoomPanel", "IncludeSubfoldersCheck"}) {
      auto* w = form.findChild<QWidget*>(QLatin1String(name));
      QVERIFY2(w != nullptr, name);
      QVERIFY2(!w->accessibleName().isEmpty(), name);
    }
  }

  // A tab click moves the Settings action's check with it, so F4 then goes back to Files.
  void pageSwitchingFollowsTheTabs() {
    TMainForm form;
    QAction* settings = form.Action("SettingsAction");
    form.Pages()->setCurrentIndex(1);
    QVERIFY(settings->isChecked());
    settings->trigger();
    QCOMPARE(form.Pages()->currentIndex(), 0);
    QVERIFY(!settings->isChecked());
    settings->trigger();
    QCOMPARE(form.Pages()->currentWidget(), static_cast<QWidget*>(form.Settings()));
    QVERIFY(settings->isChecked());
    form.Pages()->setCurrentIndex(0);
    QVERIFY(!settings->isChecked());
  }

  void firstActivationRunsOnce() {
    QTemporaryDir dir;
    CountingForm form(dir.path());
    QVERIFY(!form.FirstActivationDone());
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());
    QCOMPARE(form.loads, 1);
    QCOMPARE(form.HelpFile(), dir.path() + "/help/tessaly.html");
    // Activated again, as after a dialog closes, and shown again.
    form.hide();
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();  // deliver what the new show posted
    QCOMPARE(form.loads, 1);
  }

  // A failing step ends the first activation, is reported, and the steps never run again.
  void failingDefaultsLoadEndsTheStepsAndIsReported() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    WriteFile(dir.filePath("aff.ini"), "[Affiliate]\nID=42\n");
    CountingForm form(dir.path());
    form.fail = true;
    form.show();
    QTRY_COMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    QCOMPARE(prompts.messages[0].text, QStringLiteral("The stored defaults could not be read"));
    QVERIFY(form.FirstActivationDone());
    QCOMPARE(form.AffiliateId(), 0);  // the step after the failing one did not run
    form.hide();
    form.show();
    QCoreApplication::processEvents();
    QCOMPARE(form.loads, 1);
  }

  void affiliateNumber_data() {
    QTest::addColumn<QByteArray>("contents");  // empty: no file
    QTest::addColumn<int>("id");
    QTest::newRow("no file") << QByteArray() << 0;
    QTest::newRow("number") << QByteArray("[Affiliate]\nID=1234\n") << 1234;
    QTest::newRow("other section") << QByteArray("[Partner]\nID=7\n") << 0;
    QTest::newRow("no value") << QByteArray("[Affiliate]\nName=x\n") << 0;
    QTest::newRow("not a number") << QByteArray("[Affiliate]\nID=abc\n") << 0;
  }
  void affiliateNumber() {
    QFETCH(QByteArray, contents);
    QFETCH(int, id);
    QTemporaryDir dir;
    if (!contents.isEmpty()) WriteFile(dir.filePath("aff.ini"), contents);
    TMainForm form(dir.path());
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());
    QCOMPARE(form.AffiliateId(), id);
  }

  void aboutBox() {
    TMainForm form;
    TAboutBox about(&form);
    form.SetAboutBox(&about);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(298, 213));
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("OKButton"));
    QVERIFY(ok != nullptr && ok->isDefault());
    QCOMPARE(about.findChild<QLabel*>("ProductName")->text(), QStringLiteral("Quillmark Tessaly"));
    about.VersionLabel()->setText(QString());
    bool shown = false;
    QString version;
    QTimer::singleShot(0, &about, [&] {
      shown = about.isVisible();
      version = about.VersionLabel()->text();
      ok->click();
    });
    form.Action("AboutAction")->trigger();
    QVERIFY(shown);
    QCOMPARE(version, QStringLiteral("Version " TESSALY_VERSION));  // the project's, as --version
    QVERIFY(about.findChild<QLabel*>("BuildVersion") == nullptr);  // one number, not two
    QVERIFY(!about.isVisible());
  }

  // An error escaping a handler is shown, and the window goes on working.
  void errorEscapingAHandlerIsShown() {
    ScriptedPrompts prompts;
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* failing = new QAction(&form);
    failing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    form.addAction(failing);
    // Connected the way the window connects its own handlers.
    QObject::connect(failing, &QAction::triggered, [] {
      TessalyApplication::RunHandler([] { throw std::runtime_error("Disk full"); });
    });
    QTest::keyClick(&form, Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    QCOMPARE(prompts.messages[0].text, QStringLiteral("Disk full"));
    form.Files()->Append({"/a.bmp"});
    QTest::keyClick(&form, Qt::Key_F4);  // Settings still answers
    QCOMPARE(form.Pages()->currentIndex(), 1);
  }

  // Ctrl+A, Ctrl+V and Ctrl+X stay the text box's while it has the focus; elsewhere Ctrl+A
  // selects every row, Ctrl+V pastes files, Ctrl+X does nothing, and Delete removes the
  // selected rows on the Files page only.
  void textBoxKeepsItsEditingKeys() {
    ScriptedPrompts prompts;
    TMainForm form;
    auto* edit = new QLineEdit(form.Settings());
    edit->setText("1234");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Files()->Append({"/pictures/a.bmp", "/pictures/b.bmp"});
    form.Pages()->setCurrentIndex(1);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(edit->selectedText(), QStringLiteral("1234"));
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);  // cuts; the program goes on
    QCOMPARE(edit->text(), QString());
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("1234"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("234"));
    QCOMPARE(form.Files()->count(), 2);
    QVERIFY(form.Files()->SelectedRows().isEmpty());
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(form.isVisible());

    form.Pages()->setCurrentIndex(0);
    form.Files()->setFocus();
    QTRY_VERIFY(form.Files()->hasFocus());
    QTest::keyClick(form.Files(), Qt::Key_X, Qt::ControlModifier);  // no longer Exit
    QVERIFY(form.isVisible());
    QTest::keyClick(form.Files(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form.Files()->SelectedRows(), QList<int>({0, 1}));
    QVERIFY(prompts.messages.isEmpty());
    // Remove All asks, and Enter on the question is Cancel.
    QTest::keyClick(form.Files(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(prompts.MessageTexts(), QStringList{"Remove all files from Image List?"});
    QCOMPARE(form.Files()->count(), 2);
    QTest::keyClick(form.Files(), Qt::Key_Delete);
    QCOMPARE(form.Files()->count(), 0);
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 0"));
  }

  void commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("preset");
    QString cwd = QDir::currentPath();
    QTest::newRow("nothing") << QStringList() << int(CommandLine::Mode::Run) << QStringList() << QString();
    QTest::newRow("files and folders")
        << QStringList{"/pics/a.jpg", "rel/b.png", "/pics"} << int(CommandLine::Mode::Run)
        << QStringList{"/pics/a.jpg", cwd + "/rel/b.png", "/pics"} << QString();
    QTest::newRow("help") << QStringList{"--help", "a.jpg"} << int(CommandLine::Mode::Help)
                          << QStringList() << QString();
    QTest::newRow("version") << QStringList{"--version"} << int(CommandLine::Mode::Version)
                             << QStringList() << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << int(CommandLine::Mode::Error)
                                    << QStringList() << QString();
    QTest::newRow("dash name after --") << QStringList{"--", "-x.png"}
                                        << int(CommandLine::Mode::Run)
                                        << QStringList{cwd + "/-x.png"} << QString();
    QTest::newRow("preset and files")
        << QStringList{"--preset", "Web — JPEG 1600 px", "a.jpg"} << int(CommandLine::Mode::Run)
        << QStringList{cwd + "/a.jpg"} << QStringLiteral("Web — JPEG 1600 px");
    QTest::newRow("preset joined") << QStringList{"--preset=mine"} << int(CommandLine::Mode::Run)
                                   << QStringList() << QStringLiteral("mine");
    QTest::newRow("preset without a name") << QStringList{"--preset"}
                                           << int(CommandLine::Mode::Error) << QStringList()
                                           << QString();
  }
  void commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, mode);
    QFETCH(QStringList, paths);
    QFETCH(QString, preset);
    QList<QByteArray> bytes{"tessaly"};
    for (const QString& a : args) bytes << a.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    CommandLine line = ParseCommandLine(int(argv.size()), argv.data());
    QCOMPARE(int(line.mode), mode);
    QCOMPARE(line.paths, paths);
    QCOMPARE(line.preset, preset);
    if (line.mode == CommandLine::Mode::Error) QVERIFY(line.error.contains(args.first()));
  }
};

TESSALY_QT_TEST_MAIN(TestMainForm)
#include "test_main_form.moc"
