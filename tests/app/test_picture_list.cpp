// The list of pictures: the info line's fields read from real files, the filter, the column
// sorts, Remove Missing and Unreadable, and in the window the thumbnails (made off the window's
// thread for the rows on the screen only, stored in the desktop's cache, made again for a file
// written anew) in both views.
#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include "app/convert_form.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/picture_list_model.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

const QString kCorpus = QStringLiteral(TESSALY_CORPUS_DIR);

QStringList Names(const QStringList& paths) {
  QStringList names;
  for (const QString& p : paths) names << QFileInfo(p).fileName();
  return names;
}

// The desktop cache's normal entry of a file, as other programs name it.
QString CacheEntry(const QString& cache, const QString& path) {
  const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
  return cache + "/thumbnails/normal/" +
         QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

int ReadyRows(PictureListModel* model) {
  int ready = 0;
  for (int r = 0; r < model->rowCount(); ++r)
    ready += model->index(r, 0).data(PictureListModel::ThumbnailStateRole).toInt() ==
             int(PictureListModel::ThumbnailState::Ready);
  return ready;
}

bool Ready(PictureListModel* model, int row) {
  return model->index(row, 0).data(PictureListModel::ThumbnailStateRole).toInt() ==
         int(PictureListModel::ThumbnailState::Ready);
}

}  // namespace

class TestPictureList : public QObject {
  Q_OBJECT
  QTemporaryDir cache_;

 private slots:
  void initTestCase() { qputenv("XDG_CACHE_HOME", cache_.path().toUtf8()); }

  // What the info line tells, from the file's header and its decoded metadata.
  void infoFields_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("camera JPEG") << kCorpus + "/jpeg/pillow_flower.jpg"
                                 << QStringList{"480 × 360 pixels, JPG, 24-bit colour",
                                                "Taken 14 Dec 2003 12:01:44 with Canon PowerShot S40"};
    QTest::newRow("profile") << kCorpus + "/jpeg/imagers_progressive-test.jpg"
                             << QStringList{"Colour profile: sRGB IEC61966-2.1"};
    QTest::newRow("palette GIF") << kCorpus + "/gif/local_tk8.6-logo100.gif"
                                 << QStringList{"GIF, 8-bit palette"};
    QTest::newRow("missing") << "/no/such/picture.png" << QStringList{"The file does not exist."};
  }
  void infoFields() {
    QFETCH(QString, path);
    QFETCH(QStringList, lines);
    if (!path.startsWith("/no/") && !QFile::exists(path)) QSKIP("corpus file missing");
    PictureListModel model;
    model.Append({path});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.RequestDetails(0);
    QTRY_VERIFY(model.FactsOf(0) != nullptr && model.FactsOf(0)->detailsKnown);
    QVERIFY(!changed.isEmpty());
    const QString info = model.InfoText(0);
    QVERIFY2(info.startsWith(path + "\n"), qPrintable(info));
    for (const QString& line : lines) QVERIFY2(info.contains(line), qPrintable(info));
    if (QFile::exists(path)) {
      const qint64 size = QFileInfo(path).size();
      QVERIFY2(info.contains(QStringLiteral("(%1 bytes)").arg(QLocale().toString(size))),
               qPrintable(info));
    }
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), info);
  }

  // Depth words for pictures written here: grey, colour with alpha.
  void depthWords() {
    QTemporaryDir dir;
    QImage gray(6, 4, QImage::Format_Grayscale8);
    gray.fill(90);
    QVERIFY(gray.save(dir.filePath("g.png")));
    QImage alpha(6, 4, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 100));
    QVERIFY(alpha.save(dir.filePath("a.png")));
    PictureListModel model;
    model.Append({dir.filePath("g.png"), dir.filePath("a.png")});
    model.RequestDetails(0);
    model.RequestDetails(1);
    QTRY_VERIFY(model.FactsOf(0) && model.FactsOf(0)->detailsKnown && model.FactsOf(1) &&
                model.FactsOf(1)->detailsKnown);
    QVERIFY2(model.InfoText(0).contains("6 × 4 pixels, PNG, 8-bit grey"), qPrintable(model.InfoText(0)));
    QVERIFY2(model.InfoText(1).contains("PNG, 24-bit colour with alpha"), qPrintable(model.InfoText(1)));
    QVERIFY(!model.InfoText(1).contains("Colour profile"));
  }

  // The filter narrows the rows shown by name (letter case aside, * and ? as wildcards); the
  // count tells how many are shown; the run takes exactly the rows shown, in their order.
  void filterNarrowsTheListAndTheRun() {
    ScratchConfig config;
    config.Renew();
    QTemporaryDir dir, out;
    const QStringList names = {"Beach_2.png", "city_1.png", "beach_10.png", "forest.png", "BEACH.png"};
    for (int i = 0; i < names.size(); ++i)
      WritePicture(dir, names[i], QColor(i * 50, i * 50, i * 50), 4, 3);
    ScriptedPrompts prompts;
    TMainForm form;
    FileList* list = form.Files();
    for (const QString& n : names) list->Append({dir.filePath(n)});
    QCOMPARE(list->ShownCount(), 5);

    struct Case {
      const char* text;
      QStringList shown;
    };
    const Case cases[] = {{"beach", {"Beach_2.png", "beach_10.png", "BEACH.png"}},
                          {"*_1?.png", {"beach_10.png"}},
                          {"b?ach_*", {"Beach_2.png", "beach_10.png"}},
                          {"none", {}},
                          {"", names}};
    for (const Case& c : cases) {
      list->FilterBox()->setText(QLatin1String(c.text));
      QCOMPARE(Names(list->ShownPaths()), c.shown);
      QCOMPARE(list->View()->model()->rowCount(), c.shown.size());
      QCOMPARE(list->count(), 5);
    }
    list->FilterBox()->setText("beach");
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 3 of 5"));
    // Rows added under the filter are shown only when they pass it.
    list->Append({dir.filePath("desert.png")});
    QCOMPARE(list->ShownCount(), 3);
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 3 of 6"));
    list->model()->RemoveRows({5});
    // Select All takes the rows shown only.
    form.Action("SelectAllAction")->trigger();
    QCOMPARE(list->SelectedRows(), QList<int>({0, 2, 4}));

    // An animation of the rows shown: three frames, in the list's order.
    form.Settings()->Output()->JoinTypeRadio()->button(3)->click();  // GIF Animation
    prompts.saves.push_back(out.filePath("anim.gif"));
    connect(form.ConvertForm(), &TConvertForm::RunFinished, form.ConvertForm(),
            [&] { form.ConvertForm()->CancelButton()->click(); });
    form.Action("ConvertAction")->trigger();
    QImageReader reader(out.filePath("anim.gif"));
    QList<int> grays;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
      grays << qRound(qGray(frame.pixel(1, 1)) / 50.0);
    QCOMPARE(grays, QList<int>({0, 2, 4}));
    list->FilterBox()->clear();
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 5"));
  }

  // A click on a column heading sorts by it, a second click turns the order round; the Sort
  // menu and the heading's arrow follow.
  void headingClicksSort() {
    QTemporaryDir dir;
    WritePicture(dir, "b.png", Qt::red, 30, 30);
    WritePicture(dir, "a.png", Qt::red, 10, 10);
    WritePicture(dir, "c.png", Qt::red, 20, 20);
    TMainForm form;
    FileList* list = form.Files();
    list->Append({dir.filePath("b.png"), dir.filePath("a.png"), dir.filePath("c.png")});
    QHeaderView* header = list->DetailsView()->header();
    emit header->sectionClicked(PictureListModel::DimensionsColumn);
    QCOMPARE(Names(list->Paths()), QStringList({"a.png", "c.png", "b.png"}));
    QVERIFY(form.findChild<QAction*>("SortDimensionsAction")->isChecked());
    QCOMPARE(header->sortIndicatorSection(), int(PictureListModel::DimensionsColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    emit header->sectionClicked(PictureListModel::DimensionsColumn);
    QCOMPARE(Names(list->Paths()), QStringList({"b.png", "c.png", "a.png"}));
    QVERIFY(form.findChild<QAction*>("SortDescendingAction")->isChecked());
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    emit header->sectionClicked(PictureListModel::NameColumn);
    QCOMPARE(Names(list->Paths()), QStringList({"a.png", "b.png", "c.png"}));
    QVERIFY(!form.findChild<QAction*>("SortDescendingAction")->isChecked());
    // The dimensions column shows what was sorted by.
    QCOMPARE(list->model()->index(0, PictureListModel::DimensionsColumn).data().toString(),
             QStringLiteral("10 × 10"));
  }

  // Gone files, files no reader takes and files whose header is broken leave; readable ones
  // stay in their order, also of types read without a header read.
  void removeMissingAndUnreadable() {
    QTemporaryDir dir;
    WritePicture(dir, "good.png", Qt::blue);
    QImage ppm(5, 5, QImage::Format_RGB32);
    ppm.fill(Qt::green);
    QVERIFY(ppm.save(dir.filePath("also.ppm")));
    WriteJunk(dir, "broken.png");
    WriteJunk(dir, "notes.txt");
    QFile::copy(kCorpus + "/jpeg/pillow_flower.jpg", dir.filePath("flower.jpg"));
    ScriptedPrompts prompts;
    TMainForm form;
    form.Files()->Append({dir.filePath("good.png"), dir.filePath("gone.png"),
                          dir.filePath("broken.png"), dir.filePath("also.ppm"),
                          dir.filePath("notes.txt"), dir.filePath("flower.jpg"),
                          dir.filePath("good.png")});
    QAction* action = form.Action("RemoveMissingAction");
    QCOMPARE(action->text(), QStringLiteral("Remove Missing and Unreadable"));
    action->trigger();
    QCOMPARE(Names(form.Files()->Paths()),
             QStringList({"good.png", "also.ppm", "flower.jpg", "good.png"}));
    QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 4"));
    QVERIFY(prompts.messages.isEmpty());
    action->trigger();  // nothing more to remove
    QCOMPARE(form.Files()->count(), 4);
  }

  // In the window: the thumbnails of the rows on the screen come in, in both views, and are
  // kept in the desktop's cache; rows far below are not thumbnailed until scrolled to.
  void thumbnailsOfTheShownRowsOnly() {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 300; ++i) {
      WritePicture(dir, QStringLiteral("p_%1.png").arg(i), QColor(i % 256, 40, 200), 40, 30);
      paths << dir.filePath(QStringLiteral("p_%1.png").arg(i));
    }
    TMainForm form;
    form.resize(700, 500);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    FileList* list = form.Files();
    PictureListModel* model = list->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    list->Append(paths);
    QTRY_VERIFY(Ready(model, 0) && Ready(model, list->VisibleRows().last()));
    QTRY_COMPARE(model->Loader()->Pending(), 0);
    QVERIFY(!changed.isEmpty());
    const QList<int> shown = list->VisibleRows();
    QVERIFY(shown.size() >= 3 && shown.size() < 40);
    QCOMPARE(ReadyRows(model), int(shown.size()));
    QVERIFY(!Ready(model, 299));
    QVERIFY(QFile::exists(CacheEntry(cache_.path(), paths[0])));
    QVERIFY(!QFile::exists(CacheEntry(cache_.path(), paths[299])));
    // The dimensions of the shown rows came with them.
    QCOMPARE(model->index(0, PictureListModel::DimensionsColumn).data().toString(),
             QStringLiteral("40 × 30"));
    const QPixmap thumb = model->index(0, 0).data(PictureListModel::ThumbnailRole).value<QPixmap>();
    QCOMPARE(thumb.size(), QSize(40, 30));  // never enlarged
    QCOMPARE(thumb.toImage().pixel(5, 5), qRgb(0, 40, 200));

    // Scrolled to the end: the last rows come in.
    list->DetailsView()->scrollToBottom();
    QTRY_VERIFY(Ready(model, 299));

    // The grid asks for its own screen of rows.
    form.Action("GridViewAction")->trigger();
    QCOMPARE(list->CurrentMode(), FileList::Mode::Grid);
    QCOMPARE(list->View(), static_cast<QAbstractItemView*>(list->GridView()));
    list->GridView()->scrollToTop();
    QTRY_VERIFY(!list->VisibleRows().isEmpty() && list->VisibleRows().first() == 0);
    QTRY_VERIFY(Ready(model, list->VisibleRows().last()));
    form.Action("DetailsViewAction")->trigger();
    QCOMPARE(list->CurrentMode(), FileList::Mode::Details);
  }

  // A file written anew (a run's output over an older file) added again shows its own
  // thumbnail, not the one kept from before.
  void anOutputAddedShowsItsOwnThumbnail() {
    QTemporaryDir dir;
    const QString path = QString::fromStdString(WritePicture(dir, "out.png", Qt::blue, 20, 10));
    {
      // An older file: the cache tells versions apart by their time in whole seconds.
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-100),
                               QFileDevice::FileModificationTime));
    }
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    PictureListModel* model = form.Files()->model();
    form.Files()->Append({path});
    QTRY_VERIFY(Ready(model, 0));
    QCOMPARE(model->index(0, 0).data(PictureListModel::ThumbnailRole).value<QPixmap>().toImage().pixel(2, 2),
             qRgb(0, 0, 255));
    WritePicture(dir, "out.png", Qt::red, 12, 12);
    form.AppendDropped({path});
    QTRY_VERIFY(Ready(model, 1));
    for (int row : {0, 1}) {
      const QImage thumb =
          model->index(row, 0).data(PictureListModel::ThumbnailRole).value<QPixmap>().toImage();
      QCOMPARE(thumb.size(), QSize(12, 12));
      QCOMPARE(thumb.pixel(2, 2), qRgb(255, 0, 0));
    }
    QTRY_COMPARE(model->index(1, PictureListModel::DimensionsColumn).data().toString(),
                 QStringLiteral("12 × 12"));
  }
};

TESSALY_QT_TEST_MAIN(TestPictureList)
#include "test_picture_list.moc"
