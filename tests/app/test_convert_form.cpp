// The conversion window: one run per showing, its log and questions, the times and progress,
// Cancel and the close box during a run, the progress animation.
#include <QApplication>
#include <QDir>
#include <chrono>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/convert_form.h"
#include "tests/support/app_test_main.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

struct Entry {
  int icon;
  QString item;
  QString details;
  bool operator==(const Entry&) const = default;
};

QList<Entry> LogOf(const TConvertForm& form) {
  QList<Entry> entries;
  for (int i = 0; i < form.LogListView()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = form.LogListView()->topLevelItem(i);
    entries.append({it->data(0, Qt::UserRole).toInt(), it->text(0), it->text(1)});
  }
  return entries;
}

// Runs the window once; `during` is called once the run has ended, before the window is
// closed with its button.
template <typename F>
void RunOnce(TConvertForm& form, const ConversionSettings& s, F after) {
  bool finished = false;
  auto connection = QObject::connect(&form, &TConvertForm::RunFinished, &form, [&] {
    finished = true;
    after();
    form.CancelButton()->click();  // "Close"
  });
  form.Execute(s);
  QObject::disconnect(connection);
  QVERIFY(finished);
  QVERIFY(!form.isVisible());
}

}  // namespace

namespace QTest {
template <>
char* toString(const Entry& e) {
  return qstrdup(QStringLiteral("(%1, %2, %3)").arg(e.icon).arg(e.item, e.details).toUtf8());
}
}  // namespace QTest

class ConvertFormTest : public QObject {
  Q_OBJECT

 private slots:
  void windowControls() {
    TConvertForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Converting Images"));
    QCOMPARE(form.size(), QSize(342, 218));
    QVERIFY(form.windowFlags() & Qt::Tool);
    for (const char* name : {"Animation", "elapsedstatic", "estimatedstatic", "remainingstatic",
                             "ElapsedTime", "EstimatedTime", "RemainingTime", "Progress", "Status",
                             "CancelButton", "StaticText3", "LogListView"})
      QVERIFY2(form.findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    QCOMPARE(form.findChild<QLabel*>("elapsedstatic")->text(), QStringLiteral("Elapsed"));
    QCOMPARE(form.findChild<QLabel*>("estimatedstatic")->text(), QStringLiteral("Estimated"));
    QCOMPARE(form.findChild<QLabel*>("remainingstatic")->text(), QStringLiteral("Remaining"));
    QCOMPARE(form.findChild<QLabel*>("StaticText3")->text(), QStringLiteral("Error Log"));
    QCOMPARE(form.Status()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QTreeWidget* log = form.LogListView();
    QCOMPARE(log->headerItem()->text(0), QStringLiteral("Item"));
    QCOMPARE(log->headerItem()->text(1), QStringLiteral("Details"));
    QCOMPARE(log->columnWidth(0), 100);
    QCOMPARE(log->columnWidth(1), 190);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(342, 218));
    QCOMPARE(log->height(), 110);
    QCOMPARE(form.Animation()->size(), QSize(28, 28));
    QVERIFY(form.Progress()->isHidden());
    QCOMPARE(form.CancelButton()->text(), QStringLiteral("Cancel"));
  }

  // The window opens at its classic size but may be made larger, and the log takes the room; an
  // item text wider than the Item column widens it, so "Load Warning" is never cut.
  void logGrowsAndItemColumnFits() {
    TConvertForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTreeWidget* log = form.LogListView();
    form.AddLogItem(LogEntry{LogIcon::Information, "Finished", "", ""});
    QCOMPARE(log->columnWidth(0), 100);
    form.AddLogItem(LogEntry{LogIcon::Warning, "Resize failed: IMAGE_MAX_MEMORY exceeded",
                             "/tmp/a.png", ""});
    const QString longest = QStringLiteral("Resize failed: IMAGE_MAX_MEMORY exceeded");
    QVERIFY(log->columnWidth(0) >
            log->iconSize().width() + log->fontMetrics().horizontalAdvance(longest));
    form.AddLogItem(LogEntry{LogIcon::Information, "Finished", "", ""});
    QVERIFY(log->columnWidth(0) > 100);  // never narrows again
    form.resize(640, 420);
    QTRY_VERIFY(log->height() > 110 + 150);
    QVERIFY(form.minimumSize() == QSize(342, 218));
  }

  // The second file does not load and the question is answered Yes: the other files are
  // converted and the log tells it.
  void loadErrorAnsweredYes() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    prompts.replies = {QMessageBox::Yes};
    ConversionSettings s = PlainRun(dir, {WritePicture(dir, "a.png", Qt::red),
                                          WriteJunk(dir, "b.png"),
                                          WritePicture(dir, "c.png", Qt::blue)});
    TConvertForm form;
    QStringList seen;
    RunOnce(form, s, [&] {
      QVERIFY(QApplication::activeModalWidget() == &form);
      QCOMPARE(form.CancelButton()->text(), QStringLiteral("Close"));
      QVERIFY(form.Progress()->isHidden());
      QVERIFY(form.Status()->text().isEmpty());
      QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(form.ElapsedTime()->text()).hasMatch());
      QVERIFY(form.EstimatedTime()->text().isEmpty());
      QVERIFY(form.RemainingTime()->text().isEmpty());
    });
    const QString bad = dir.filePath("b.png");
    QCOMPARE(LogOf(form), (QList<Entry>{{2, "Converting...", ""},
                                        {0, "Load Error", bad},
                                        {2, "Finished", "2 written, 1 failed, 0 skipped, 0 warned"}}));
    // The reader's reason shows when the mouse rests on the entry.
    const QString tip = form.LogListView()->topLevelItem(1)->toolTip(1);
    QVERIFY2(tip.startsWith(bad + "\n") && tip.size() > bad.size() + 1, qPrintable(tip));
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, "Couldn't load " + bad + "\nContinue?");
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    QCOMPARE(prompts.messages[0].buttons,
             QMessageBox::Yes | QMessageBox::Cancel | QMessageBox::YesToAll);
    QVERIFY(QFile::exists(dir.filePath("out/a.bmp")));
    QVERIFY(!QFile::exists(dir.filePath("out/b.bmp")));
    QCOMPARE(QImage(dir.filePath("out/c.bmp")).pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(form.Outcome().loadErrors, 1);
    QCOMPARE(form.Outcome().saved, 2);
  }

  // Yes to All silences the questions for the rest of that run only; Cancel ends the run at
  // once, and the log ends "Stopped".
  void yesToAllAndCancelOnTheQuestion() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ConversionSettings s =
        PlainRun(dir, {WriteJunk(dir, "a.png"), WriteJunk(dir, "b.png"),
                       WritePicture(dir, "c.png", Qt::green), WriteJunk(dir, "d.png")});
    TConvertForm form;
    prompts.replies = {QMessageBox::YesToAll};
    RunOnce(form, s, [] {});
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(form.Outcome().loadErrors, 3);
    QVERIFY(QFile::exists(dir.filePath("out/c.bmp")));

    // The next showing asks again; Cancel stops before c.png.
    QFile::remove(dir.filePath("out/c.bmp"));
    prompts.replies = {QMessageBox::Cancel};
    RunOnce(form, s, [] {});
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(LogOf(form), (QList<Entry>{{2, "Converting...", ""},
                                        {0, "Load Error", dir.filePath("a.png")},
                                        {2, "Stopped", "0 written, 1 failed, 0 skipped, 0 warned"}}));
    QVERIFY(!QFile::exists(dir.filePath("out/c.bmp")));
    QVERIFY(form.Outcome().stopped);
  }

  // The overwrite question offers Skip and Skip All beside Yes, Yes to All and Cancel: Skip
  // (the No button) leaves that file alone, Skip All (No to All) every later one; the run goes
  // on and writes the rest.
  void skipAndSkipAllOnTheOverwriteQuestion() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ConversionSettings s =
        PlainRun(dir, {WritePicture(dir, "a.png", Qt::red), WritePicture(dir, "b.png", Qt::green),
                       WritePicture(dir, "c.png", Qt::blue), WritePicture(dir, "d.png", Qt::cyan)});
    s.WhenEncounterName = SameNamePolicy::PromptUser;
    for (const char* name : {"a", "b", "c", "d"}) {
      QFile old(dir.filePath(QString("out/%1.bmp").arg(name)));
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    TConvertForm form;
    prompts.replies = {QMessageBox::No, QMessageBox::Yes, QMessageBox::NoToAll};
    RunOnce(form, s, [] {});
    QCOMPARE(prompts.messages.size(), 3);
    QCOMPARE(prompts.messages[0].buttons, QMessageBox::Yes | QMessageBox::YesToAll |
                                              QMessageBox::No | QMessageBox::NoToAll |
                                              QMessageBox::Cancel);
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Warning);
    QCOMPARE(form.Outcome().skipped, 3);
    QCOMPARE(form.Outcome().saved, 1);
    QVERIFY(!form.Outcome().stopped);
    QCOMPARE(QImage(dir.filePath("out/b.bmp")).pixelColor(0, 0), QColor(Qt::green));
    for (const char* name : {"a", "c", "d"}) {
      QFile kept(dir.filePath(QString("out/%1.bmp").arg(name)));
      QVERIFY(kept.open(QIODevice::ReadOnly));
      QCOMPARE(kept.readAll(), QByteArray("old"));
    }
  }

  // Cancel while the third of five files is worked on: no later file is written, the button
  // reads "Close" and the window stays open until it is pressed.
  void cancelDuringTheRun() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
      files.push_back(WritePicture(dir, QString("f%1.png").arg(i), Qt::yellow, 64, 48));
    ConversionSettings s = PlainRun(dir, files);
    TConvertForm form;
    const QString third = QString::fromStdString(files[2]);
    bool clicked = false, stayedOpen = false;
    connect(&form, &TConvertForm::StatusShown, &form, [&](const QString& text) {
      if (!clicked && text.endsWith(third)) {
        clicked = true;
        form.CancelButton()->click();
        QVERIFY(form.isVisible());  // a click during the run does not close the window
        QCOMPARE(form.CancelButton()->text(), QStringLiteral("Cancel"));
      }
    });
    RunOnce(form, s, [&] { stayedOpen = form.isVisible(); });
    QVERIFY(clicked);
    QVERIFY(stayedOpen);
    QVERIFY(form.Outcome().cancelled);
    // Earlier files that worker threads were still finishing may be left unsaved too: cancel
    // stops the image work at once. No later file is ever started.
    QVERIFY(!QFile::exists(dir.filePath("out/f3.bmp")));
    QVERIFY(!QFile::exists(dir.filePath("out/f4.bmp")));
    // The log ends "Stopped" with what was written, and never says "Finished".
    const QList<Entry> log = LogOf(form);
    QCOMPARE(log.last().item, QStringLiteral("Stopped"));
    QCOMPARE(log.last().details, QString("%1 written, 0 failed, 0 skipped, 0 warned").arg(form.Outcome().saved));
    for (const Entry& e : log) QVERIFY(e.item != "Finished");
  }

  // The last line's counts come from the run: written, failed (a file that does not load),
  // skipped (an output that exists, with the skip policy) and warned (a damaged file read as far
  // as it goes); "N of M" shows while the run lasts.
  void endOfRunCounts() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;  // the load question answers its default, Yes
    // A JPEG cut short: read with a warning.
    const std::string cut = dir.filePath("c.jpg").toStdString();
    {
      QImage photo(256, 256, QImage::Format_RGB32);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) photo.setPixel(x, y, qRgb(x, y, (x * y) & 255));
      QVERIFY(photo.save(QString::fromStdString(cut), "JPG"));
      QFile file(QString::fromStdString(cut));
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.resize(file.size() * 2 / 3));
    }
    ConversionSettings s = PlainRun(dir, {WritePicture(dir, "a.png", Qt::red), WriteJunk(dir, "b.png"),
                                          cut, WritePicture(dir, "d.png", Qt::blue)});
    WritePicture(dir, "out/d.bmp", Qt::white);
    s.SkipExisting = true;
    TConvertForm form;
    QStringList counters;
    connect(&form, &TConvertForm::LogItemAdded, &form, [&] {
      if (form.Counter()->isVisible()) counters << form.Counter()->text();
    });
    RunOnce(form, s, [&] { QVERIFY(form.Counter()->isHidden()); });
    const QList<Entry> log = LogOf(form);
    QCOMPARE(log.last(), (Entry{2, "Finished", "2 written, 1 failed, 1 skipped, 1 warned"}));
    QCOMPARE(form.Outcome().saved, 2);
    QCOMPARE(form.Outcome().skipped, 1);
    // The start, then the load error of b.png, the warning of c.jpg and the skip of d.png, each
    // at its file.
    QCOMPARE(counters, QStringList({"0 of 4", "2 of 4", "3 of 4", "4 of 4"}));
  }

  // After a run the output folder opens in the file manager (through the seam); during it the
  // button is hidden.
  void openOutputFolder() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TConvertForm form;
    bool hiddenDuring = false;
    connect(&form, &TConvertForm::StatusShown, &form,
            [&] { hiddenDuring = hiddenDuring || form.OpenFolderButton()->isHidden(); });
    RunOnce(form, PlainRun(dir, {WritePicture(dir, "a.png", Qt::red)}), [&] {
      QVERIFY(form.OpenFolderButton()->isVisible());
      QVERIFY(form.OpenFolderButton()->isEnabled());
      form.OpenFolderButton()->click();
    });
    QVERIFY(hiddenDuring);
    QCOMPARE(prompts.openedFolders, QStringList({QDir::cleanPath(dir.filePath("out"))}));
    QVERIFY(prompts.messages.isEmpty());
  }

  // A run of more than ten seconds that ends while the window is not the active one is told by
  // a desktop notification; a shorter run, or one the user watched, is not.
  void notificationAfterALongRunElsewhere() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    const ConversionSettings s = PlainRun(dir, {WritePicture(dir, "a.png", Qt::red)});
    TConvertForm form;
    QWidget elsewhere;
    auto runTaking = [&](int seconds, bool away) {
      const auto start = std::chrono::steady_clock::now();
      int calls = 0;
      form.SetRunClock([&, start, seconds] {
        return start + std::chrono::seconds(calls++ == 0 ? 0 : seconds);
      });
      auto leave = connect(&form, &TConvertForm::StatusShown, &form, [&] {
        if (!away || elsewhere.isActiveWindow()) return;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
      });
      RunOnce(form, s, [] {});
      disconnect(leave);
      elsewhere.hide();
    };
    runTaking(11, false);
    QVERIFY(prompts.notifications.isEmpty());
    runTaking(9, true);
    QVERIFY(prompts.notifications.isEmpty());
    runTaking(11, true);
    QCOMPARE(prompts.notifications.size(), 1);
    QCOMPARE(prompts.notifications[0].first, QStringLiteral("Conversion finished"));
    QCOMPARE(prompts.notifications[0].second, QStringLiteral("1 written, 0 failed, 0 skipped, 0 warned"));
  }

  // A long status is shortened in the middle and shown whole in the tooltip.
  void longStatusKeepsBothEnds() {
    TConvertForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString path = "Converting.../home/someone/" + QString(30, 'x') + "/" + QString(30, 'y') + "/photo_0042.jpg";
    form.SetStatus(path.toStdString());
    QVERIFY(form.Status()->text().startsWith("Converting..."));
    QVERIFY(form.Status()->text().endsWith("photo_0042.jpg"));
    QVERIFY(form.Status()->text().size() < path.size());
    QCOMPARE(form.Status()->toolTip(), path);
    form.resize(1600, 300);
    QTRY_COMPARE(form.Status()->text(), path);
  }

  // The close box during a run cancels it; the window closes only after the run.
  void closeBoxDuringTheRun() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
      files.push_back(WritePicture(dir, QString("g%1.png").arg(i), Qt::cyan));
    TConvertForm form;
    bool closed = false, visibleAfterClose = false;
    connect(&form, &TConvertForm::StatusShown, &form, [&](const QString& text) {
      if (!closed && text.endsWith(QString::fromStdString(files[1]))) {
        closed = true;
        form.close();
        visibleAfterClose = form.isVisible();
      }
    });
    RunOnce(form, PlainRun(dir, files), [] {});
    QVERIFY(closed);
    QVERIFY(visibleAfterClose);
    QVERIFY(form.Outcome().cancelled);
    QVERIFY(!QFile::exists(dir.filePath("out/g3.bmp")));
  }

  // The clip steps one frame per progress update and goes on from run to run; without a clip
  // the run goes on with no animation.
  void animation() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TConvertForm form;
    form.SetClipPath(TESSALY_SOURCE_DIR "/data/convert.gif");
    QVERIFY(form.HasClip());
    form.ShowAnimationFrame(1);
    QImage first = form.Animation()->pixmap().toImage();
    form.ShowAnimationFrame(2);
    QImage second = form.Animation()->pixmap().toImage();
    QCOMPARE(first.size(), QSize(28, 28));
    QVERIFY(first != second);
    form.ShowAnimationFrame(5);
    QCOMPARE(form.Animation()->pixmap().toImage(), first);

    ConversionSettings s = PlainRun(dir, {WritePicture(dir, "a.png", Qt::red)});
    RunOnce(form, s, [] {});
    const int after = form.AnimationFrame();
    QVERIFY(after != 1);
    RunOnce(form, s, [] {});
    QVERIFY(form.AnimationFrame() != after);

    form.SetClipPath(dir.filePath("missing.gif"));
    QVERIFY(!form.HasClip());
    QFile::remove(dir.filePath("out/a.bmp"));
    RunOnce(form, s, [] {});
    QVERIFY(form.Animation()->pixmap().isNull());
    QVERIFY(QFile::exists(dir.filePath("out/a.bmp")));
  }
};

TESSALY_QT_TEST_MAIN(ConvertFormTest)
#include "test_convert_form.moc"
