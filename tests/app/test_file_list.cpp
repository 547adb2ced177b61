// The file list: Add Files, Add Folder with and without sub-folders, drops, Remove, Remove All,
// Move Up and Move Down with contiguous and scattered selections, and clicks into the preview.
#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "app/add_files_filter.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/preview_pane.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "tests/support/scripted_prompts.h"

namespace {

void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
}

QStringList Names(const QStringList& paths) {
  QStringList names;
  for (const QString& p : paths) names << QFileInfo(p).fileName();
  return names;
}

QStringList Rows(int n) {
  QStringList rows;
  for (int i = 0; i < n; ++i) rows << QStringLiteral("/p/%1.bmp").arg(i);
  return rows;
}

// Delivers a drop of `paths` from the file manager on `target`, as the window system does.
void DropOn(QWidget* target, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  QVERIFY(drop.isAccepted());
}

}  // namespace

class TestFileList : public QObject {
  Q_OBJECT
 private slots:
  void init() { TMainForm::SetLastFolder(QString()); }

  void addFilesAppendsInTheDialogsOrder() {
    ScriptedPrompts prompts;
    TMainForm form;
    form.Files()->Append({"/old.png"});
    prompts.files.push_back({"/p/b.jpg", "/p/a.jpg", "/p/b.jpg"});
    form.Action("AddFilesAction")->trigger();
    QCOMPARE(form.Files()->Paths(), QStringList({"/old.png", "/p/b.jpg", "/p/a.jpg", "/p/b.jpg"}));
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 4"));
    QCOMPARE(prompts.fileRequests.size(), 1);
    QStringList filters = prompts.fileRequests[0].filters.split(";;");
    QCOMPARE(filters.size(), 28);
    QCOMPARE(prompts.fileRequests[0].selectedFilter, filters[26]);
    QVERIFY(filters[26].startsWith("All Supported Formats (*.bmp *.emf *.gif"));
    // Cancelled: nothing changes, not even the count.
    form.ItemsPanel()->clear();
    form.Action("AddFilesAction")->trigger();
    QCOMPARE(form.Files()->count(), 4);
    QVERIFY(form.ItemsPanel()->text().isEmpty());
  }

  // Qt's filter form separates patterns by spaces; "a;b" would match neither.
  void filterListInQtForm() {
    QStringList filters = ToQtFilters(QLatin1String(kAddFilesFilterList));
    QCOMPARE(filters.size(), 28);
    QCOMPARE(filters[0], QStringLiteral("BMP Files (*.bmp)"));
    QCOMPARE(filters[5], QStringLiteral("JPG Files (*.jpg *.jpeg)"));
    QCOMPARE(filters[18], QStringLiteral("TIF Files (*.tif *.tiff)"));
    QCOMPARE(filters[21], QStringLiteral("WEBP Files (*.webp)"));
    QCOMPARE(filters[22], QStringLiteral("HEIC Files (*.heic *.heif)"));
    QCOMPARE(filters[23], QStringLiteral("AVIF Files (*.avif)"));
    QCOMPARE(filters[24], QStringLiteral("JXL Files (*.jxl)"));
    QCOMPARE(filters[25], QStringLiteral("Camera RAW Files (*.dng *.cr2 *.cr3 *.nef *.arw *.orf "
                                         "*.rw2 *.raf *.pef)"));
    QCOMPARE(filters[26].count('*'), 37);
    QCOMPARE(filters[27], QStringLiteral("All Files (*)"));
  }

  // Natural name order ("img_2" before "img_10"), letter case aside; image types only; no
  // sub-folder.
  void addFolderWithoutSubfolders() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    for (const char* name : {"b.png", "img_10.png", "a.bmp", "IMG_3.jpg", "c.BMP", "img_2.png",
                             "x.pgm", "notes.txt", "sub/d.gif"})
      Touch(dir.filePath(name));
    TMainForm form;
    prompts.folders.push_back(dir.path());
    form.Action("AddFolderAction")->trigger();
    QCOMPARE(Names(form.Files()->Paths()),
             QStringList({"a.bmp", "b.png", "c.BMP", "img_2.png", "IMG_3.jpg", "img_10.png",
                          "x.pgm"}));
    QCOMPARE(form.Files()->Paths()[6], dir.filePath("x.pgm"));
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 7"));
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(prompts.folderRequests[0].title,
             QStringLiteral("Select the folder containing images"));
    QCOMPARE(prompts.folderRequests[0].folder, QString());
    QCOMPARE(TMainForm::LastFolder(), dir.path());
  }

  void addFolderWithSubfoldersAsksFirst() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    for (const char* name : {"top.png", "sub/d.gif", "sub/deeper/e.tif"}) Touch(dir.filePath(name));
    TMainForm form;
    form.Settings()->IncludeSubfoldersCheck()->setChecked(true);

    // Cancel adds nothing but keeps the folder for the next browse.
    prompts.folders.push_back(dir.path());
    prompts.replies.push_back(QMessageBox::Cancel);
    form.Action("AddFolderAction")->trigger();
    QCOMPARE(form.Files()->count(), 0);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Warning);
    QCOMPARE(prompts.messages[0].text,
             QStringLiteral("You are about to add the selected folder and subfolders.\n"
                            "This may take a while, continue?"));
    QCOMPARE(prompts.messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);

    prompts.folders.push_back(dir.path());
    prompts.replies.push_back(QMessageBox::Ok);
    form.Action("AddFolderAction")->trigger();
    QCOMPARE(prompts.folderRequests[1].folder, dir.path());
    // Depth first, a folder before its contents.
    QCOMPARE(Names(form.Files()->Paths()), QStringList({"top.png", "d.gif", "e.tif"}));
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 3"));

    // A remembered folder that is gone is not offered again.
    TMainForm::SetLastFolder(dir.filePath("gone"));
    form.Action("AddFolderAction")->trigger();
    QCOMPARE(prompts.folderRequests[2].folder, QString());
  }

  // A drop lands wherever it falls on the window, also on a control that takes drops of its
  // own: files as they are, in order; a folder as its image files in natural order, with its
  // sub-folders' when Include Subfolders is checked.
  void dropsAppendFilesAndExpandFolders() {
    QTemporaryDir dir;
    for (const char* name : {"f/img_10.png", "f/img_9.png", "f/readme.txt", "f/sub/s_1.gif"})
      Touch(dir.filePath(name));
    const QString folder = dir.filePath("f");
    TMainForm form;
    form.Files()->Append({"/first.png"});
    DropOn(form.Files()->View()->viewport(), {"/p/z.bmp", folder, "/p/notes.txt"});
    QCOMPARE(form.Files()->Paths(),
             QStringList({"/first.png", "/p/z.bmp", folder + "/img_9.png", folder + "/img_10.png",
                          "/p/notes.txt"}));
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 5"));
    QCOMPARE(form.ItemsPanel()->accessibleName(), QStringLiteral("Items: 5"));
    form.Settings()->IncludeSubfoldersCheck()->setChecked(true);
    DropOn(form.Settings()->IncludeSubfoldersCheck(), {folder});
    QCOMPARE(Names(form.Files()->Paths().mid(5)),
             QStringList({"img_9.png", "img_10.png", "s_1.gif"}));
    DropOn(&form, {"/q/b.jpg"});
    QCOMPARE(form.Files()->Paths().last(), QStringLiteral("/q/b.jpg"));
    QFontMetrics metrics(form.Files()->font());
    QCOMPARE(form.Files()->HorizontalExtent(),
             metrics.horizontalAdvance(folder + "/sub/s_1.gif") + metrics.horizontalAdvance("W"));
  }

  // Paste takes file URLs, or the lines of a text that are file URIs or existing absolute
  // paths; other text adds nothing.
  void pasteAddsFilesAndFolders() {
    QTemporaryDir dir;
    for (const char* name : {"f/b_2.png", "f/b_1.png", "one.jpg"}) Touch(dir.filePath(name));
    TMainForm form;
    auto* mime = new QMimeData;
    mime->setText(QUrl::fromLocalFile(dir.filePath("one.jpg")).toString() + "\n  " +
                  dir.filePath("f") + "  \nnot a path\n/no/such/file.png\n");
    QGuiApplication::clipboard()->setMimeData(mime);
    form.Action("PasteAction")->trigger();
    QCOMPARE(form.Files()->Paths(), QStringList({dir.filePath("one.jpg"), dir.filePath("f/b_1.png"),
                                                 dir.filePath("f/b_2.png")}));
    QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
    form.Action("PasteAction")->trigger();
    QCOMPARE(form.Files()->count(), 3);
    auto* urls = new QMimeData;
    urls->setUrls({QUrl::fromLocalFile("/r/x.tif"), QUrl("https://example.org/y.png")});
    QGuiApplication::clipboard()->setMimeData(urls);
    form.Action("PasteAction")->trigger();
    QCOMPARE(form.Files()->Paths().mid(3), QStringList({"/r/x.tif"}));
  }

  void removeTakesTheSelectedRows_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("contiguous") << QList<int>{1, 2} << QList<int>{0, 3, 4};
    QTest::newRow("scattered") << QList<int>{0, 3} << QList<int>{1, 2, 4};
    QTest::newRow("nothing") << QList<int>{} << QList<int>{0, 1, 2, 3, 4};
  }
  void removeTakesTheSelectedRows() {
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, left);
    TMainForm form;
    form.Files()->Append(Rows(5));
    form.Files()->RefreshWidth();
    int extent = form.Files()->HorizontalExtent();
    form.Files()->SelectRows(selected);
    form.Action("RemoveAction")->trigger();
    QStringList expected;
    for (int i : left) expected << Rows(5)[i];
    QCOMPARE(form.Files()->Paths(), expected);
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: %1").arg(left.size()));
    QCOMPARE(form.Files()->HorizontalExtent(), extent);
  }

  void removeAllAsksOnlyWithRows() {
    ScriptedPrompts prompts;
    TMainForm form;
    form.Action("RemoveAllAction")->trigger();
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 0"));
    form.Files()->Append(Rows(3));
    // Unanswered (Enter), the question is Cancel.
    form.Action("RemoveAllAction")->trigger();
    QCOMPARE(form.Files()->count(), 3);
    prompts.replies = {QMessageBox::Cancel, QMessageBox::Ok};
    form.Action("RemoveAllAction")->trigger();
    QCOMPARE(form.Files()->count(), 3);
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 3"));
    form.Action("RemoveAllAction")->trigger();
    QCOMPARE(form.Files()->count(), 0);
    QCOMPARE(prompts.messages.size(), 3);
    QCOMPARE(prompts.messages[0].text, QStringLiteral("Remove all files from Image List?"));
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Question);
    QCOMPARE(prompts.messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
  }

  void moveRows_data() {
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("order");  // old row numbers in their new places
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::newRow("block up") << true << QList<int>{2, 3, 4} << QList<int>{0, 2, 3, 4, 1, 5}
                              << QList<int>{1, 2, 3};
    QTest::newRow("block down") << false << QList<int>{1, 2} << QList<int>{0, 3, 1, 2, 4, 5}
                                << QList<int>{2, 3};
    QTest::newRow("first row selected") << true << QList<int>{0, 1}
                                        << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 1};
    QTest::newRow("last row selected") << false << QList<int>{3, 5}
                                       << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{3, 5};
    QTest::newRow("scattered up") << true << QList<int>{2, 5} << QList<int>{0, 2, 1, 3, 5, 4}
                                  << QList<int>{1, 4};
    QTest::newRow("scattered down") << false << QList<int>{0, 3}
                                    << QList<int>{1, 0, 2, 4, 3, 5} << QList<int>{1, 4};
    QTest::newRow("nothing selected") << true << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5}
                                      << QList<int>{};
  }
  void moveRows() {
    QFETCH(bool, up);
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, selectedAfter);
    TMainForm form;
    form.Files()->Append(Rows(6));
    form.Files()->SelectRows(selected);
    form.ItemsPanel()->clear();
    form.Action(up ? "MoveUpAction" : "MoveDownAction")->trigger();
    QStringList expected;
    for (int i : order) expected << Rows(6)[i];
    QCOMPARE(form.Files()->Paths(), expected);
    QCOMPARE(form.Files()->SelectedRows(), selectedAfter);
    QVERIFY(form.ItemsPanel()->text().isEmpty());  // moving refreshes no count
  }

  // With Preview checked a click (a selection change) shows the first selected row; without
  // it only a double-click does.
  void clicksShowTheFirstSelectedRow() {
    TMainForm form;
    QTemporaryDir dir;
    form.Files()->Append({dir.filePath("a.bmp"), dir.filePath("b.bmp"), dir.filePath("c.bmp")});
    PreviewPane* preview = form.Preview();
    QSignalSpy loads(preview, &PreviewPane::loadFinished);
    ScriptedPrompts prompts;  // the files are missing: each load ends with its reason in the pane

    form.Action("PreviewAction")->setChecked(false);
    form.Files()->SelectRows({1});
    QVERIFY(!preview->Loading());
    emit form.Files()->itemDoubleClicked();
    QVERIFY(loads.wait());
    QCOMPARE(loads.last().at(0).toString(), dir.filePath("b.bmp"));

    form.Action("PreviewAction")->setChecked(true);
    form.Files()->SelectRows({1, 2});  // rows 1 and 2: row 1 is shown
    QVERIFY(loads.wait());
    QCOMPARE(loads.last().at(0).toString(), dir.filePath("b.bmp"));
    form.Files()->SelectRows({2});
    QVERIFY(loads.wait());
    QCOMPARE(loads.last().at(0).toString(), dir.filePath("c.bmp"));
    QCOMPARE(loads.size(), 3);
    QVERIFY(prompts.MessageTexts().isEmpty());
    QVERIFY(preview->ErrorText().startsWith("Couldn't load c.bmp\n"));
  }
};

TESSALY_QT_TEST_MAIN(TestFileList)
#include "test_file_list.moc"
