// The frame player under the real window's preview: the frame count, the slider showing the
// frame it is moved to, Play running through the frames by their delays as often as the loop
// count says, the slider pausing, and no player for a still picture.
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/frame_player.h"
#include "app/main_form.h"
#include "app/preview_pane.h"
#include "image/frames.h"
#include "image/image.h"
#include "image/image_file.h"
#include "tests/support/app_test_main.h"

namespace {

const QColor kColours[3] = {QColor(220, 30, 30), QColor(30, 200, 60), QColor(40, 50, 210)};

std::unique_ptr<Image> Solid(const QColor& c) {
  auto image = std::make_unique<Image>(60, 40, 24, ImageFormat::Png);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      image->WriteColor(x, y, MakeRgbQuad(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())),
                        false);
  return image;
}

// An animated PNG of three one-colour frames (red, green, blue) that plays twice.
QString WriteAnimation(const QTemporaryDir& dir) {
  std::unique_ptr<Image> first = Solid(kColours[0]);
  auto sequence = std::make_shared<FrameSequence>();
  sequence->loopCount = 2;
  for (int i = 0; i < 3; ++i) {
    FrameTiming t;
    t.delayMs = 30 + 10 * i;
    sequence->timing.push_back(t);
    if (i > 0) sequence->more.push_back(Solid(kColours[i]));
  }
  first->SetFrames(sequence);
  const QString path = dir.filePath(QStringLiteral("three.png"));
  return SaveImageFile(*first, QFile::encodeName(path).constData(), ImageFormat::Png) ? path
                                                                                      : QString();
}

struct Window {
  TMainForm form;
  Window() {
    form.show();
    QCoreApplication::processEvents();
  }
  PreviewPane* Pane() { return form.Preview(); }
  bool Load(const QString& path) {
    QSignalSpy done(Pane(), &PreviewPane::loadFinished);
    Pane()->Load(path);
    return done.wait() && done.size() == 1;
  }
  // The colour painted in the middle of the preview.
  QColor Shown() {
    QWidget* surface = Pane()->Surface();
    const QImage shot = surface->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
  }
};

}  // namespace

class TestFramePlayer : public QObject {
  Q_OBJECT
 private slots:
  void sliderShowsTheFrameItIsMovedTo() {
    QTemporaryDir dir;
    const QString path = WriteAnimation(dir);
    QVERIFY(!path.isEmpty());
    Window w;
    QVERIFY(w.Load(path));
    auto* player = w.form.findChild<FramePlayer*>(QStringLiteral("FramePlayer"));
    auto* slider = w.form.findChild<QSlider*>(QStringLiteral("FrameSlider"));
    auto* count = w.form.findChild<QLabel*>(QStringLiteral("FrameCountLabel"));
    QVERIFY(player && slider && count);
    QVERIFY(player->isVisible());
    QCOMPARE(slider->maximum(), 2);
    QCOMPARE(count->text(), QStringLiteral("Frame 1 of 3"));
    QCOMPARE(w.Shown(), kColours[0]);

    // The keyboard moves the slider as a user does.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(player->Frame(), 1);
    QCOMPARE(count->text(), QStringLiteral("Frame 2 of 3"));
    QCOMPARE(w.Shown(), kColours[1]);
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(w.Shown(), kColours[2]);
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(w.Shown(), kColours[0]);
  }

  void playRunsThroughTheFramesAsOftenAsTheLoopCountSays() {
    QTemporaryDir dir;
    const QString path = WriteAnimation(dir);
    Window w;
    QVERIFY(w.Load(path));
    FramePlayer* player = w.Pane()->Player();
    QSignalSpy shown(player, &FramePlayer::frameChanged);
    QSignalSpy playing(player, &FramePlayer::playingChanged);
    QTest::mouseClick(player->PlayButton(), Qt::LeftButton);
    QVERIFY(player->Playing());
    QCOMPARE(player->PlayButton()->text(), QStringLiteral("Pause"));
    // Two plays from frame 0: frames 1, 2, 0, 1, 2, then, after the last frame's delay, it
    // rests there.
    while (playing.size() < 2) QVERIFY(playing.wait(3000));
    QCOMPARE(playing.at(1).at(0).toBool(), false);
    QList<int> frames;
    for (const QList<QVariant>& signal : shown) frames << signal.at(0).toInt();
    QCOMPARE(frames, (QList<int>{1, 2, 0, 1, 2}));
    QVERIFY(!player->Playing());
    QCOMPARE(player->PlayButton()->text(), QStringLiteral("Play"));
    QCOMPARE(w.Shown(), kColours[2]);

    // Play again starts from the first frame; the slider moved by the user pauses.
    QTest::mouseClick(player->PlayButton(), Qt::LeftButton);
    QCOMPARE(player->Frame(), 0);
    QVERIFY(player->Playing());
    player->Slider()->triggerAction(QSlider::SliderSingleStepAdd);
    QVERIFY(!player->Playing());
    QCOMPARE(player->Frame(), 1);
  }

  void stillPictureHasNoPlayer() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.png"));
    QVERIFY(SaveImageFile(*Solid(kColours[1]), QFile::encodeName(path).constData(), ImageFormat::Png));
    Window w;
    QVERIFY(w.Load(WriteAnimation(dir)));
    QVERIFY(w.Pane()->Player()->isVisible());
    QVERIFY(w.Load(path));
    QVERIFY(!w.Pane()->Player()->isVisible());
    QCOMPARE(w.Shown(), kColours[1]);
  }
};

TESSALY_QT_TEST_MAIN(TestFramePlayer)
#include "test_frame_player.moc"
