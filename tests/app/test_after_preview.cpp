// The preview's After: what tessaly-batch writes for the window's settings, byte count and
// pixels (read back by Qt's own readers); the predicted name under each same-name policy against
// the real run's; in the window a quality change updates the size, the split divider moves
// with the mouse, a newer request supersedes an older one, and a large JPEG's Before is decoded
// scaled until the zoom needs all of it.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/after_preview.h"
#include "app/effect_list_panel.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/preview_pane.h"
#include "app/settings_page.h"
#include "convert/encoded_output.h"
#include "convert/settings_file.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/number_box.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/image_metadata.h"
#include "image/ops/colour_convert.h"
#include "tests/support/app_test_main.h"

namespace {

const QString kCorpus = QStringLiteral(TESSALY_CORPUS_DIR);
const QString kBatch = QStringLiteral(TESSALY_BINARY_DIR "/cli/tessaly-batch");

OutputOptionsPanel* Output(TMainForm& form) { return form.Settings()->Output(); }

void PickType(TMainForm& form, const QString& type) {
  QComboBox* combo = Output(form)->OutputTypeCombo();
  combo->setCurrentIndex(combo->findText(type));
  emit combo->activated(combo->currentIndex());
}

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs tessaly-batch with `args`, its stored defaults kept apart; the exit status and stdout.
int Batch(const QTemporaryDir& dir, const QStringList& args, QString* out = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  p.setProcessEnvironment(env);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(kBatch, args);
  if (!p.waitForFinished(120000)) return -1;
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
  return p.exitCode();
}

// A picture as Qt's reader decodes it, upright, in the preview's screen form.
QImage ReadBack(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
}

// Waits for the preview to show After (true) for the file it shows.
bool WaitForAfter(PreviewPane* pane) {
  if (pane->Loading()) {
    QSignalSpy loaded(pane, &PreviewPane::loadFinished);
    if (!loaded.wait(60000)) return false;
  }
  QSignalSpy changed(pane, &PreviewPane::afterChanged);
  while (pane->AfterWork()->Busy() || !pane->HasAfter()) {
    if (!pane->AfterWork()->Busy() && !pane->HasAfter()) return false;
    if (!changed.wait(60000)) return false;
  }
  return true;
}

// A window holding `paths`, writing `type` into `out`, with After computed without delay.
struct Window {
  explicit Window(const QStringList& paths, const QString& out, const QString& type) {
    form.Files()->Append(paths);
    Output(form)->OutputDirectoryEdit()->setText(out);
    PickType(form, type);
    form.Preview()->AfterWork()->SetDebounce(0);
    form.Action(QStringLiteral("PreviewAction"))->setChecked(true);
    form.resize(900, 600);
  }
  void Show(int row) {
    form.Files()->SelectRows({row});
    form.Files()->setCurrentRow(row);
  }
  TMainForm form;
};

void MakeBmp(const QString& path, int w, int h, uint8_t shade) {
  Image image(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.WriteColor(x, y, MakeRgbQuad(shade, uint8_t(x * 7), uint8_t(y * 5)), false);
  QVERIFY(SaveImageFile(image, Local(path).c_str(), ImageFormat::Bmp));
}

}  // namespace

class AfterPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  // After is the file tessaly-batch writes for the window's settings: the same number of
  // bytes, and every pixel of it as Qt's own reader decodes the written file.
  void afterIsTheWrittenFile_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("resize");
    // A photograph with EXIF into a lower-quality JPEG, resized on the way.
    QTest::newRow("jpeg") << "jpeg/derived_hopper_exif_cm.jpg" << "JPG"
                          << "derived_hopper_exif_cm.jpg" << true;
    // Eight colours with a transparent index: palette and transparency kept.
    QTest::newRow("palette gif") << "gif/local_cscope-world2.gif" << "GIF"
                                 << "local_cscope-world2.gif" << false;
    // RGBA into a JPEG: the transparency is lost as the file loses it.
    QTest::newRow("png alpha to jpeg") << "png/local_python3.12-idle-idle_32.png" << "JPG"
                                       << "local_python3.12-idle-idle_32.jpg" << false;
    QTest::newRow("png alpha") << "png/local_python3.12-idle-idle_32.png" << "PNG"
                               << "local_python3.12-idle-idle_32.png" << false;
  }
  void afterIsTheWrittenFile() {
    QFETCH(QString, input);
    QFETCH(QString, type);
    QFETCH(QString, written);
    QFETCH(bool, resize);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    Window w({kCorpus + "/" + input}, out, type);
    Output(w.form)->QualityEditbox()->SetText(QStringLiteral("55"));
    if (resize) {
      ConversionSettings chain;
      w.form.Settings()->Effects()->FillChain(chain);
      EnableEffectNext(chain, EffectKind::Resize);
      w.form.Settings()->Effects()->ShowChain(chain);
      ConversionSettings held;
      w.form.Dialogs()->CopyHeldTo(held);
      held.ResizeMode = ResizeKind::Fit;
      held.ResizeWidth = 61;
      held.ResizeHeight = 61;
      w.form.Dialogs()->SetHeld(held);
    }
    w.Show(0);
    PreviewPane* pane = w.form.Preview();
    QVERIFY(WaitForAfter(pane));
    const AfterResult after = pane->AfterShown();
    QCOMPARE(after.output, out + "/" + written);
    QVERIFY(!QFile::exists(after.output));  // nothing written by the preview
    if (resize) QCOMPARE(std::max(after.width, after.height), 61);

    // The same record, as the window would start the run, through tessaly-batch.
    ConversionSettings s;
    QString why;
    QVERIFY(w.form.PreviewSettings(s, why));
    const QString stored = dir.filePath(QStringLiteral("settings.reg"));
    std::string error;
    QVERIFY2(SaveSettingsFile(Local(stored), s, error), error.c_str());
    QCOMPARE(Batch(dir, {"--settings", stored, "-q", "-y", "-j", "1", "-o", out,
                         kCorpus + "/" + input}),
             0);
    const QByteArray file = Bytes(after.output);
    QCOMPARE(after.bytes, qint64(file.size()));
    const QImage back = ReadBack(after.output);
    QVERIFY(!back.isNull());
    QCOMPARE(QSize(after.width, after.height), back.size());
    QImage shown = after.display.convertToFormat(back.format());
    QCOMPARE(shown, back);
    QCOMPARE(after.transparent, back.hasAlphaChannel() && type != "JPG");
    QCOMPARE(after.inputBytes, QFileInfo(kCorpus + "/" + input).size());
  }

  // The name After gives is the name the run writes, under every same-name policy, for a file
  // whose name clashes with an earlier input's and one whose output exists.
  void predictedNameIsTheRunsForEachPolicy_data() {
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("word");
    QTest::newRow("prompt") << "prompt" << "exists: will be asked";
    QTest::newRow("overwrite") << "overwrite" << "exists: will be replaced";
    QTest::newRow("number") << "number" << "exists: will be numbered";
    QTest::newRow("skip") << "skip" << "exists: will be skipped";
  }
  void predictedNameIsTheRunsForEachPolicy() {
    QFETCH(QString, policy);
    QFETCH(QString, word);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("a")) && QDir().mkpath(dir.filePath("b")) &&
            QDir().mkpath(dir.filePath("out")));
    MakeBmp(dir.filePath("a/x.bmp"), 9, 7, 200);
    MakeBmp(dir.filePath("b/x.bmp"), 9, 7, 20);
    MakeBmp(dir.filePath("c.bmp"), 5, 5, 90);
    // c's output is there already; b/x.bmp shares a/x.bmp's name and is numbered by the plan.
    QFile old(dir.filePath("out/c.png"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const QStringList inputs = {dir.filePath("a/x.bmp"), dir.filePath("b/x.bmp"),
                                dir.filePath("c.bmp")};
    Window w(inputs, dir.filePath("out"), "PNG");
    ConversionSettings s;
    QString why;
    QVERIFY(w.form.PreviewSettings(s, why));
    s.SkipExisting = policy == "skip";
    s.WhenEncounterName = policy == "overwrite" ? SameNamePolicy::Overwrite
                          : policy == "number"  ? SameNamePolicy::AppendNumber
                                                : SameNamePolicy::PromptUser;
    AfterResult predicted[3];
    for (int i = 0; i < 3; ++i) {
      predicted[i] = AfterPreview::Compute(s, i, nullptr);
      QVERIFY2(predicted[i].ok, qPrintable(predicted[i].error));
    }
    QCOMPARE(predicted[2].existed, true);
    QCOMPARE(predicted[0].existed, false);

    // The words the window shows beside the name.
    w.form.Preview()->Load(inputs[2]);
    QSignalSpy loaded(w.form.Preview(), &PreviewPane::loadFinished);
    QVERIFY(loaded.wait());
    w.form.Preview()->RequestAfter(s, 2);
    QVERIFY(WaitForAfter(w.form.Preview()));
    const QString name = w.form.Preview()->AfterName()->toolTip();
    QVERIFY2(name.endsWith(word), qPrintable(name));
    QVERIFY2(name.startsWith(predicted[2].skipped ? dir.filePath("out/c.png")
                                                  : predicted[2].output),
             qPrintable(name));

    // The real run, its names from --verbose ("IN -> OUT").
    QString lines;
    QCOMPARE(Batch(dir, {"-t", "PNG", "-y", "--when-exists", policy, "--verbose", "-j", "1", "-o",
                         dir.filePath("out"), inputs[0], inputs[1], inputs[2]},
                   &lines),
             0);
    for (int i = 0; i < 3; ++i) {
      const QString line = inputs[i] + " -> " + predicted[i].output;
      if (predicted[i].skipped)
        QVERIFY2(!lines.contains(inputs[i] + " -> "), qPrintable(lines));
      else
        QVERIFY2(lines.split('\n').contains(line), qPrintable(line + "\n" + lines));
    }
    QCOMPARE(predicted[1].output, dir.filePath("out/x-2.png"));
    QCOMPARE(predicted[2].skipped, policy == "skip");
    QCOMPARE(Bytes(dir.filePath("out/c.png")) == "old", policy == "skip" || policy == "number");
  }

  // In the window: a quality change recomputes After and its size follows; a change while one
  // is at work supersedes it (only the newest is shown).
  void aQualityChangeUpdatesTheSize() {
    QTemporaryDir dir;
    Window w({kCorpus + "/jpeg/derived_hopper_exif_cm.jpg"}, dir.filePath("out"), "JPG");
    NumberBox* quality = Output(w.form)->QualityEditbox();
    quality->SetText(QStringLiteral("90"));
    w.Show(0);
    PreviewPane* pane = w.form.Preview();
    QVERIFY(WaitForAfter(pane));
    const qint64 high = pane->AfterShown().bytes;
    const QString shownHigh = pane->AfterInfo()->text();
    QVERIFY2(shownHigh.contains(QLocale().formattedDataSize(high)),
             qPrintable(shownHigh));

    QSignalSpy shown(pane, &PreviewPane::afterChanged);
    // Typed digits, each a change: the last one counts.
    QLineEdit* edit = quality->Edit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("20"));
    QVERIFY(WaitForAfter(pane));
    const qint64 low = pane->AfterShown().bytes;
    QVERIFY2(low < high * 3 / 4, qPrintable(QString("%1 %2").arg(low).arg(high)));
    QVERIFY(pane->AfterInfo()->text() != shownHigh);
    // The superseded quality (2) was never shown: what is shown is quality 20's output.
    ConversionSettings s;
    QString why;
    QVERIFY(w.form.PreviewSettings(s, why));
    QCOMPARE(s.ImageQuality, 20);
    QCOMPARE(qint64(EncodeOutputInMemory(s, 0).bytes.size()), low);
    QVERIFY(shown.count() <= 2);
  }

  // Split view: a drag on the divider moves it, Before left of it and After right of it.
  void theSplitDividerMoves() {
    QTemporaryDir dir;
    const QString input = dir.filePath("grey.bmp");
    MakeBmp(input, 300, 200, 128);
    Window w({input}, dir.filePath("out"), "PNG");
    // After differs from Before everywhere: Negative.
    ConversionSettings chain;
    w.form.Settings()->Effects()->FillChain(chain);
    EnableEffectNext(chain, EffectKind::Negative);
    w.form.Settings()->Effects()->ShowChain(chain);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    w.Show(0);
    PreviewPane* pane = w.form.Preview();
    QVERIFY(WaitForAfter(pane));
    QToolButton* split = pane->findChild<QToolButton*>(QStringLiteral("SplitButton"));
    QVERIFY(split && split->isEnabled());
    split->click();
    QCOMPARE(pane->Mode(), PreviewMode::Split);
    QWidget* surface = pane->Surface();
    const int from = pane->SplitX();
    QVERIFY(std::abs(2 * from - surface->width()) <= 1);  // in the middle at first
    QSignalSpy moved(pane, &PreviewPane::splitMoved);
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(from + 2, surface->height() / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(from - 60, surface->height() / 2),
                     surface->mapToGlobal(QPointF(from - 60, surface->height() / 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(from - 60, surface->height() / 2));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(pane->SplitX(), from - 60);
    // The picture did not pan: the drag took the divider.
    QCOMPARE(pane->Layout().offsetX, 0);
    // Drawn: Before's grey left of the divider, its negative right of it.
    const QImage drawn = surface->grab().toImage();
    const int y = pane->Layout().rect.top + pane->Layout().rect.Height() / 2;
    const int x = pane->SplitX();
    const QColor left = drawn.pixelColor(x - 20, y), right = drawn.pixelColor(x + 20, y);
    QCOMPARE(left.red(), 128);
    QCOMPARE(right.red(), 255 - 128);
    // After alone shows the negative on both sides.
    pane->SetMode(PreviewMode::After);
    QCOMPARE(surface->grab().toImage().pixelColor(x - 20, y).red(), 255 - 128);
  }

  // Cancel stops the computation at work and nothing of it is shown; a newer request wins.
  void cancelStopsAndNothingIsShown() {
    QTemporaryDir dir;
    Window w({kCorpus + "/jpeg/derived_hopper_exif_cm.jpg"}, dir.filePath("out"), "PNG");
    PreviewPane* pane = w.form.Preview();
    ConversionSettings s;
    QString why;
    QVERIFY(w.form.PreviewSettings(s, why));
    QSignalSpy busy(pane->AfterWork(), &AfterPreview::busyChanged);
    pane->RequestAfter(s, 0);
    QVERIFY(pane->AfterWork()->Busy());
    pane->AfterWork()->Cancel();
    QVERIFY(!pane->AfterWork()->Busy());
    QVERIFY(!pane->HasAfter());
    // A cancel that arrives before the run starts ends it at its first poll.
    EncodeCancel cancel;
    cancel.Cancel();
    const EncodedOutput stopped = EncodeOutputInMemory(s, 0, &cancel);
    QVERIFY(!stopped.ok);
    QVERIFY(stopped.cancelled);
    QVERIFY(!QDir(dir.filePath("out")).exists());
  }

  // Before of a large JPEG is decoded at the smallest scale that fills the view, and whole
  // once the zoom reaches 100 %; the layout keeps the file's size throughout.
  void beforeUsesTheScaledDecodeUntil100Percent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("jpeg") << "big.jpg" << int(ImageFormat::Jpg);
    QTest::newRow("webp") << "big.webp" << int(ImageFormat::Webp);
  }
  void beforeUsesTheScaledDecodeUntil100Percent() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QTemporaryDir dir;
    const QString input = dir.filePath(name);
    {
      Image image(1600, 1200, 24, format);
      for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
          image.WriteColor(x, y, MakeRgbQuad(uint8_t(x), uint8_t(y), 90), false);
      QVERIFY(SaveImageFile(image, Local(input).c_str(), format));
    }
    PreviewPane pane;
    pane.resize(420, 340);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QSignalSpy loaded(&pane, &PreviewPane::loadFinished);
    pane.Load(input);
    QVERIFY(loaded.wait());
    // The surface is about 400 wide: 1/2 (800) and 1/4 (400) fill it, 1/8 (200) does not.
    QVERIFY2(pane.BeforeDecodeScale() == 4 || pane.BeforeDecodeScale() == 2,
             qPrintable(QString::number(pane.BeforeDecodeScale())));
    QCOMPARE(pane.PictureSize(), QSize(1600, 1200));
    QCOMPARE(pane.PreviewImage()->Width(), 1600 / pane.BeforeDecodeScale());
    QVERIFY(pane.Layout().rect.Width() <= pane.PreviewImage()->Width() + 2);
    // At 100 % the whole picture is decoded, the view unchanged meanwhile.
    QSignalSpy whole(&pane, &PreviewPane::wholeDecoded);
    QVERIFY(pane.ZoomAt(1, QPointF(10, 10)));
    QVERIFY(whole.wait(30000));
    QCOMPARE(pane.BeforeDecodeScale(), 1);
    QCOMPARE(pane.PreviewImage()->Width(), 1600);
    QCOMPARE(pane.Layout().shownZoom, 1.0);
  }

  // A camera RAW file: Before is the camera's embedded preview (or, without one, a half-size
  // development), drawn over the sensor's size; After is the real development.
  void rawBeforeIsQuickAfterIsTheDevelopment() {
    const QString fixtures = QStringLiteral(TESSALY_SOURCE_DIR "/tests/image/fixtures/raw/");
    QTemporaryDir dir;
    Window w({fixtures + "preview.dng", fixtures + "quadrants.dng"}, dir.filePath("out"), "PNG");
    PreviewPane* pane = w.form.Preview();
    w.Show(0);
    QVERIFY(WaitForAfter(pane));
    // The embedded preview: the camera's magenta 16 × 12 picture over the 32 × 24 sensor.
    QCOMPARE(QSize(pane->PreviewImage()->Width(), pane->PreviewImage()->Height()), QSize(16, 12));
    QCOMPARE(pane->PictureSize(), QSize(32, 24));
    const QColor before = PreviewPane::DisplayCopy(*pane->PreviewImage(), nullptr).pixelColor(8, 6);
    QVERIFY2(before.red() > 230 && before.green() < 30 && before.blue() > 230,
             qPrintable(before.name()));
    QCOMPARE(QSize(pane->AfterShown().width, pane->AfterShown().height), QSize(32, 24));
    const QColor after = pane->AfterShown().display.pixelColor(16, 12);
    QVERIFY2(!(after.red() > 230 && after.green() < 30), qPrintable(after.name()));

    // No preview in the file: half the sensor, turned upright as the camera was held.
    w.Show(1);
    QVERIFY(WaitForAfter(pane));
    QCOMPARE(pane->PictureSize(), QSize(24, 32));
    QCOMPARE(QSize(pane->PreviewImage()->Width(), pane->PreviewImage()->Height()), QSize(12, 16));
    const QColor topRight =
        PreviewPane::DisplayCopy(*pane->PreviewImage(), nullptr).pixelColor(10, 1);
    QVERIFY2(topRight.red() > topRight.green() && topRight.red() > topRight.blue(),
             qPrintable(topRight.name()));
    QCOMPARE(QSize(pane->AfterShown().width, pane->AfterShown().height), QSize(24, 32));
  }

  // A picture with a colour profile other than sRGB, kept in a PNG output: After is shown
  // through the profile as Before is, so both look the same where the pixels are the same.
  void afterIsShownThroughItsProfileAsBeforeIs() {
    // A gradient tagged Adobe RGB (1998), the profile Debian's libgs-common installs.
    QFile profile(QStringLiteral("/usr/share/color/icc/ghostscript/a98.icc"));
    QVERIFY(profile.open(QIODevice::ReadOnly));
    const QByteArray icc = profile.readAll();
    QTemporaryDir dir;
    const QString input = dir.filePath("adobe.png");
    {
      Image image(64, 48, 24, ImageFormat::Png);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
          image.WriteColor(x, y, MakeRgbQuad(uint8_t(4 * x), uint8_t(5 * y), 40), false);
      image.Settings().metadata = MakeMetadata({}, {icc.begin(), icc.end()}, {});
      QVERIFY(SaveImageFile(image, Local(input).c_str(), ImageFormat::Png));
      Image back;
      QVERIFY(LoadImageFile(back, Local(input).c_str(), ImageFormat::Png));
      QVERIFY(ConvertToSrgb(back).changed);  // the profile does change the colours shown
    }
    Window w({input}, dir.filePath("out"), "PNG");
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    w.Show(0);
    PreviewPane* pane = w.form.Preview();
    QVERIFY(WaitForAfter(pane));
    pane->SetMode(PreviewMode::Before);
    const QImage before = pane->Surface()->grab().toImage();
    pane->SetMode(PreviewMode::After);
    const QImage after = pane->Surface()->grab().toImage();
    QCOMPARE(after, before);
  }

  // A join's After is the joined picture, an animation's its first frame with the frame count;
  // both are the one output the run writes.
  void joinAndAnimationShowTheirOneOutput() {
    QTemporaryDir dir;
    QStringList inputs;
    for (int i = 0; i < 3; ++i) {
      inputs << dir.filePath(QString("p%1.bmp").arg(i));
      MakeBmp(inputs.back(), 10, 8, uint8_t(60 * i));
    }
    Window w(inputs, dir.filePath("out"), "PNG");
    ConversionSettings s;
    QString why;
    QVERIFY(w.form.PreviewSettings(s, why));
    s.JoinType = JoinKind::Horizontal;
    s.OutputDirectory = Local(dir.filePath("joined.png"));
    const AfterResult joined = AfterPreview::Compute(s, 1, nullptr);
    QVERIFY2(joined.ok, qPrintable(joined.error));
    QCOMPARE(QSize(joined.width, joined.height), QSize(30, 8));
    QCOMPARE(joined.output, dir.filePath("joined.png"));
    QCOMPARE(joined.frames, 1);

    s.JoinType = JoinKind::GifAnimation;
    s.OutputDirectory = Local(dir.filePath("moving.gif"));
    PreviewPane* pane = w.form.Preview();
    w.Show(2);
    QVERIFY(WaitForAfter(pane));
    pane->RequestAfter(s, 2);
    QVERIFY(WaitForAfter(pane));
    QCOMPARE(pane->AfterShown().frames, 3);
    QCOMPARE(QSize(pane->AfterShown().width, pane->AfterShown().height), QSize(10, 8));
    QVERIFY2(pane->AfterInfo()->text().contains("first of 3 frames"),
             qPrintable(pane->AfterInfo()->text()));
    QVERIFY(!QFile::exists(dir.filePath("moving.gif")));
  }
};

TESSALY_QT_TEST_MAIN(AfterPreviewTest)
#include "test_after_preview.moc"
