// The Settings page's choices on the files a conversion from the window writes: a grid of
// images per row once "Inline" is unchecked, an animation that plays a given number of times
// once "Loop Forever" is unchecked, with its frame time on every frame, and the input's folders
// below the output folder with "Copy Folder Structure".
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "app/convert_form.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "dialogs/number_box.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

// What a GIF file says about its playing: the loop value of its NETSCAPE2.0 extension (none
// without one) and the delay of each frame's graphic control extension.
struct GifTiming {
  std::optional<int> loop;
  std::vector<int> delays;
  bool ok = false;
};

GifTiming ReadGifTiming(const QByteArray& d) {
  GifTiming t;
  auto u8 = [&](qsizetype at) { return at < d.size() ? int(uint8_t(d[at])) : -1; };
  auto u16 = [&](qsizetype at) { return u8(at) | u8(at + 1) << 8; };
  if (!d.startsWith("GIF89a") || d.size() < 13) return t;
  qsizetype pos = 13 + ((u8(10) & 0x80) ? 3 * (2 << (u8(10) & 7)) : 0);
  auto skipSubBlocks = [&] {
    while (u8(pos) > 0) pos += u8(pos) + 1;
    ++pos;
  };
  while (pos < d.size() && u8(pos) != 0x3B) {
    if (u8(pos) == 0x21) {
      const int label = u8(pos + 1);
      pos += 2;
      if (label == 0xF9) t.delays.push_back(u16(pos + 2));
      if (label == 0xFF && d.mid(pos + 1, 11) == "NETSCAPE2.0") {
        const qsizetype sub = pos + 1 + u8(pos);
        if (u8(sub) == 3 && u8(sub + 1) == 1) t.loop = u16(sub + 2);
      }
      skipSubBlocks();
    } else if (u8(pos) == 0x2C) {
      const int flags = u8(pos + 9);
      pos += 10 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0) + 1;
      skipSubBlocks();
    } else {
      return t;
    }
  }
  t.ok = u8(pos) == 0x3B;
  return t;
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class WindowOptionsTest : public QObject {
  Q_OBJECT

  ScratchConfig config_;
  QTemporaryDir program_;

  // Four 5 x 4 pictures in the list, `setUp` run on the Settings page, then a conversion that
  // writes `output`.
  template <typename SetUp>
  void JoinFromWindow(const QTemporaryDir& dir, const QString& output, SetUp setUp) {
    QStringList inputs;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
      inputs << QString::fromStdString(
          WritePicture(dir, QString("p%1.png").arg(i), colours[i], 5, 4));
    ConvertFromWindow(inputs, setUp, output, QString());
  }

  // `inputs` in the list, `setUp` run on the Settings page, then a conversion whose output file
  // (a join's) or folder is chosen as `file` or `folder`.
  template <typename SetUp>
  void ConvertFromWindow(const QStringList& inputs, SetUp setUp, const QString& file,
                         const QString& folder) {
    config_.Renew();
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());
    form.AppendDropped(inputs);
    setUp(*form.Settings()->Output());
    if (!file.isEmpty()) prompts.saves.push_back(file);
    if (!folder.isEmpty()) prompts.folders.push_back(folder);
    TConvertForm* convert = form.ConvertForm();
    QSignalSpy finished(convert, &TConvertForm::RunFinished);
    connect(convert, &TConvertForm::RunFinished, convert,
            [convert] { convert->CancelButton()->click(); });
    form.Action("ConvertAction")->trigger();
    QTRY_COMPARE(finished.count(), 1);
  }

 private slots:
  void gridOnceInlineIsUnchecked() {
    QTemporaryDir dir;
    const QString output = dir.filePath("grid.png");
    JoinFromWindow(dir, output, [](OutputOptionsPanel& page) {
      page.JoinTypeRadio()->button(1)->click();  // Horizontal
      page.InlineCheck()->click();
      QVERIFY(!page.InlineCheck()->isChecked());
      page.ImagesPerRowEdit()->SetText("2");
    });
    QImage grid(output);
    // Two rows of two; inline they would be one row of four (20 x 4).
    QCOMPARE(grid.size(), QSize(10, 8));
    // Rows fill from the top left: the first two pictures make the top row.
    QCOMPARE(grid.pixelColor(1, 0), QColor(Qt::red));
    QCOMPARE(grid.pixelColor(8, 0), QColor(Qt::green));
    QCOMPARE(grid.pixelColor(1, 7), QColor(Qt::blue));
  }

  void animationPlaysTheGivenNumberOfTimes() {
    const struct {
      bool loopForever;
      const char* loops;
      const char* frameTime;
      std::optional<int> written;  // NETSCAPE value: plays less one, 0 for ever
    } cases[] = {{true, "0", "100", 0}, {false, "3", "25", 2}, {false, "1", "40", std::nullopt}};
    for (const auto& c : cases) {
      QTemporaryDir dir;
      const QString output = dir.filePath("anim.gif");
      JoinFromWindow(dir, output, [&c](OutputOptionsPanel& page) {
        page.JoinTypeRadio()->button(3)->click();  // GIF Animation
        if (!c.loopForever) page.LoopForeverCheck()->click();
        QCOMPARE(page.LoopForeverCheck()->isChecked(), c.loopForever);
        page.GifLoopsEditbox()->SetText(c.loops);
        page.GifTimeEditbox()->SetText(c.frameTime);
      });
      const GifTiming timing = ReadGifTiming(Bytes(output));
      QVERIFY2(timing.ok, c.loops);
      QCOMPARE(timing.loop, c.written);
      QCOMPARE(timing.delays, std::vector<int>(4, QByteArray(c.frameTime).toInt()));
    }
  }

  // The window's rule takes the whole folder path of the input, below the output folder.
  void copyFolderStructureRecreatesTheInputsFolders() {
    for (const bool copy : {true, false}) {
      QTemporaryDir dir;
      QDir().mkpath(dir.filePath("src/deep"));
      const QString input =
          QString::fromStdString(WritePicture(dir, "src/deep/in.png", Qt::red));
      const QString out = dir.filePath("out");  // chosen in the folder dialog: it exists
      QDir().mkpath(out);
      ConvertFromWindow({input}, [copy](OutputOptionsPanel& page) {
        if (copy) page.CopyFolderStructureCheck()->click();
        QCOMPARE(page.CopyFolderStructureCheck()->isChecked(), copy);
      }, QString(), out);
      const QString below = QDir::cleanPath(dir.filePath("src/deep")).mid(1);  // no leading '/'
      const QString copied = out + "/" + below + "/in.bmp";
      QCOMPARE(QFile::exists(copied), copy);
      QCOMPARE(QFile::exists(out + "/in.bmp"), !copy);
    }
  }
};

TESSALY_QT_TEST_MAIN(WindowOptionsTest)
#include "test_window_options.moc"
