// The file list's order: natural name order, the sorts, rows dragged to new places, the order a
// run takes, and the list and window state brought back at the next start.
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QButtonGroup>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/application.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/name_order.h"
#include "app/convert_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"
#include "tests/support/app_test_main.h"

namespace {

QStringList Names(const FileList* list) {
  QStringList names;
  for (const QString& p : list->Paths()) names << QFileInfo(p).fileName();
  return names;
}

}  // namespace

class TestListOrder : public QObject {
  Q_OBJECT
 private slots:
  void naturalOrder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("numbers by value") << "img_2.png" << "img_10.png";
    QTest::newRow("longer than 64 bits") << "f99999999999999999999.png" << "f100000000000000000000.png";
    QTest::newRow("letter case aside") << "apple.png" << "Banana.png";
    QTest::newRow("leading zeros equal value") << "img_02.png" << "img_2.png";
    QTest::newRow("prefix first") << "img" << "img_1";
    QTest::newRow("number before letters") << "2.png" << "a.png";
    QTest::newRow("second number") << "s1_9.png" << "s1_10.png";
  }
  void naturalOrder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(NaturalCompare(a, b) < 0);
    QVERIFY(NaturalCompare(b, a) > 0);
    QCOMPARE(NaturalCompare(a, a), 0);
  }

  // Each sort, both ways; ties by name; what cannot be read goes last either way.
  void sorts() {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    const QString big = dir.filePath("a/img_10.png"), small = dir.filePath("b/img_9.bmp"),
                  mid = dir.filePath("a/x_1.jpg"), gone = dir.filePath("b/gone.png");
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(big));     // 1200 pixels
    QVERIFY(QImage(10, 10, QImage::Format_RGB32).save(small));   // 100 pixels
    QVERIFY(QImage(20, 20, QImage::Format_RGB32).save(mid));     // 400 pixels
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    const QStringList byAge = {mid, small, big};
    for (int i = 0; i < byAge.size(); ++i) {
      QFile f(byAge[i]);
      QVERIFY(f.open(QIODevice::ReadWrite));
      QVERIFY(f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
    }
    FileList list;
    QSignalSpy changed(&list, &FileList::sortChanged);
    list.Append({gone, big, small, mid});
    auto paths = [&] { return list.Paths(); };

    list.SortBy(FileList::SortKey::Name);
    QCOMPARE(Names(&list), QStringList({"gone.png", "img_9.bmp", "img_10.png", "x_1.jpg"}));
    list.SortBy(FileList::SortKey::Name, true);
    QCOMPARE(Names(&list), QStringList({"x_1.jpg", "img_10.png", "img_9.bmp", "gone.png"}));
    list.SortBy(FileList::SortKey::Folder);
    QCOMPARE(paths(), QStringList({big, mid, gone, small}));
    list.SortBy(FileList::SortKey::Type);
    QCOMPARE(paths(), QStringList({small, mid, gone, big}));
    const qint64 sizes[] = {QFileInfo(big).size(), QFileInfo(small).size(), QFileInfo(mid).size()};
    QVERIFY(sizes[0] != sizes[1] && sizes[1] != sizes[2] && sizes[0] != sizes[2]);
    list.SortBy(FileList::SortKey::Size);
    QStringList bySize = {big, small, mid};
    std::sort(bySize.begin(), bySize.end(),
              [](const QString& x, const QString& y) { return QFileInfo(x).size() < QFileInfo(y).size(); });
    QCOMPARE(paths(), bySize + QStringList{gone});
    list.SortBy(FileList::SortKey::Date);
    QCOMPARE(paths(), byAge + QStringList{gone});
    list.SortBy(FileList::SortKey::Dimensions);
    QCOMPARE(paths(), QStringList({small, mid, big, gone}));
    list.SortBy(FileList::SortKey::Dimensions, true);
    QCOMPARE(paths(), QStringList({big, mid, small, gone}));
    QCOMPARE(changed.size(), 8);

    // Files added under a sort take their places; a row moved by hand ends the sort.
    const QString tiny = dir.filePath("tiny.png");
    QVERIFY(QImage(2, 2, QImage::Format_RGB32).save(tiny));
    list.SortBy(FileList::SortKey::Dimensions);
    list.Append({tiny});
    QCOMPARE(paths(), QStringList({tiny, small, mid, big, gone}));
    list.SelectRows({4});
    list.MoveSelectedUp();
    QCOMPARE(list.Sort(), FileList::SortKey::None);
    list.Append({dir.filePath("a.png")});
    QCOMPARE(list.Paths().last(), dir.filePath("a.png"));
  }

  // A sort keeps the selection on the same files; dragging a row (the list moves it through its
  // model) ends the sort, and the run takes the order shown.
  void dragAndRunOrder() {
    TMainForm form;
    FileList* list = form.Files();
    list->Append({"/p/c_10.png", "/p/c_9.png", "/p/c_1.png"});
    list->SelectRows({0});
    form.findChild<QAction*>("SortNameAction")->trigger();
    QCOMPARE(list->Paths(), QStringList({"/p/c_1.png", "/p/c_9.png", "/p/c_10.png"}));
    QCOMPARE(list->FirstSelectedPath(), QStringLiteral("/p/c_10.png"));
    QVERIFY(form.findChild<QAction*>("SortNameAction")->isChecked());
    QVERIFY(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    QCOMPARE(list->Paths(), QStringList({"/p/c_10.png", "/p/c_1.png", "/p/c_9.png"}));
    QCOMPARE(list->Sort(), FileList::SortKey::None);
    QVERIFY(form.findChild<QAction*>("SortNoneAction")->isChecked());
  }

  // A dropped folder of numbered pictures joined into an animation: the frames come in the
  // list's order as shown, natural name order first, then a row dragged to the top.
  void animationTakesTheShownOrder() {
    ScratchConfig config;
    config.Renew();
    QTemporaryDir dir, out;
    QDir().mkpath(dir.filePath("shots"));
    for (int i = 1; i <= 12; ++i)
      WritePicture(dir, QStringLiteral("shots/img_%1.png").arg(i), QColor(i * 20, i * 20, i * 20), 4, 3);
    ScriptedPrompts prompts;
    TMainForm form;
    form.AppendDropped({dir.filePath("shots")});
    QCOMPARE(form.Files()->count(), 12);
    QVERIFY(form.Files()->model()->moveRow(QModelIndex(), 11, QModelIndex(), 0));  // img_12 first
    form.Settings()->Output()->JoinTypeRadio()->button(3)->click();  // GIF Animation
    prompts.saves.push_back(out.filePath("anim.gif"));
    connect(form.ConvertForm(), &TConvertForm::RunFinished, form.ConvertForm(),
            [&] { form.ConvertForm()->CancelButton()->click(); });
    form.Action("ConvertAction")->trigger();
    QImageReader reader(out.filePath("anim.gif"));
    QList<int> grays;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
      grays << qRound(qGray(frame.pixel(1, 1)) / 20.0);
    QCOMPARE(grays, QList<int>({12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  }

  // Closing writes the list, size, splitter, page, sort and recent output folders; the next window
  // brings them back, unless "Start With an Empty List" is checked.
  void stateComesBackAtTheNextStart() {
    QTemporaryDir dir;
    const QString file = dir.filePath("window.ini");
    QByteArray splitter;
    {
      QSettings store(file, QSettings::IniFormat);
      TMainForm form;
      form.SetStateStore(&store);
      form.RestoreWindowState();  // nothing stored: a first start
      QCOMPARE(form.Files()->count(), 0);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      form.resize(700, 560);
      form.Files()->Append({"/p/b_10.png", "/p/b_2.png"});
      form.findChild<QAction*>("SortNameAction")->trigger();
      form.findChild<QSplitter*>("Splitter")->setSizes({300, 390});
      splitter = form.findChild<QSplitter*>("Splitter")->saveState();
      form.Pages()->setCurrentIndex(1);
      form.Settings()->Output()->SetRecentFolders({"/tmp/out2", "/tmp/out1"});
      form.Action("ExitAction")->trigger();  // Quit closes the window
      QVERIFY(!form.isVisible());
    }
    {
      QSettings store(file, QSettings::IniFormat);
      TMainForm form;
      form.SetStateStore(&store);
      form.RestoreWindowState();
      QCOMPARE(form.Files()->Paths(), QStringList({"/p/b_2.png", "/p/b_10.png"}));
      QCOMPARE(form.ItemsPanel()->text(), QStringLiteral("Items: 2"));
      QCOMPARE(form.Files()->Sort(), FileList::SortKey::Name);
      QVERIFY(form.findChild<QAction*>("SortNameAction")->isChecked());
      QCOMPARE(form.Pages()->currentIndex(), 1);
      QCOMPARE(form.Settings()->Output()->RecentFolders(), QStringList({"/tmp/out2", "/tmp/out1"}));
      QCOMPARE(form.findChild<QSplitter*>("Splitter")->saveState(), splitter);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QCOMPARE(form.size(), QSize(700, 560));
      form.Action("StartEmptyAction")->setChecked(true);
      form.close();
    }
    QSettings store(file, QSettings::IniFormat);
    TMainForm form;
    form.SetStateStore(&store);
    form.RestoreWindowState();
    QCOMPARE(form.Files()->count(), 0);
    QVERIFY(form.Action("StartEmptyAction")->isChecked());
  }

  void noDisplayIsOneLine_data() {
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("missing");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << true;
    QTest::newRow("xcb without display") << QByteArray("xcb") << QByteArray() << QByteArray() << true;
    QTest::newRow("X display") << QByteArray() << QByteArray(":0") << QByteArray() << false;
    QTest::newRow("Wayland") << QByteArray() << QByteArray() << QByteArray("wayland-0") << false;
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << false;
  }
  void noDisplayIsOneLine() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, missing);
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                qgetenv("WAYLAND_DISPLAY")};
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", wayland);
    const QString text = MissingDisplay();
    qputenv("QT_QPA_PLATFORM", saved[0]);
    qputenv("DISPLAY", saved[1]);
    qputenv("WAYLAND_DISPLAY", saved[2]);
    QCOMPARE(text, missing ? QStringLiteral(
                                 "no display: set DISPLAY or WAYLAND_DISPLAY, or use tessaly-batch")
                           : QString());
  }
};

TESSALY_QT_TEST_MAIN(TestListOrder)
#include "test_list_order.moc"
