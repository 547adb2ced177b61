// The frame player under the preview: for a picture that holds several frames (an animated GIF,
// PNG or WebP), its frame count, Play/Pause and a slider over the frames; hidden for a picture
// of one frame.
//
// Playing waits each frame's own delay (a delay of 10 ms or less is shown for 100 ms, as web
// browsers do, since such files mean "as fast as possible" and would otherwise flicker) and
// honours the loop count: an animation that plays N times stops on its last frame, and Play
// then starts it again. Moving the slider pauses. The screen form of each frame is made when it
// is first shown and kept while the frames kept stay within a budget.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class Image;
class QLabel;
class QSlider;
class QToolButton;

class FramePlayer : public QWidget {
  Q_OBJECT
 public:
  explicit FramePlayer(QWidget* parent = nullptr);

  // The picture whose frames are played (null: none); shows frame 0, paused.
  void SetPicture(std::shared_ptr<const Image> picture);
  int FrameCount() const;
  int Frame() const { return frame_; }
  bool Playing() const { return timer_.isActive(); }
  void SetFrame(int index);
  void SetPlaying(bool playing);

  // The screen form of the frame shown, with a smoothly shrunk copy its painter keeps, and
  // whether it has transparent parts. Frame 0 is the picture the preview shows itself.
  const QImage& FrameDisplay() const { return display_; }
  QImage& FrameScaled() { return scaled_; }
  bool FrameTransparent() const { return transparent_; }

  QSlider* Slider() const { return slider_; }
  QToolButton* PlayButton() const { return play_; }
  QLabel* CountLabel() const { return count_; }

 signals:
  // The frame shown changed (by playing, the slider or SetFrame).
  void frameChanged(int index);
  // Playing started or stopped (by Play/Pause, the slider or the end of the last play).
  void playingChanged(bool playing);

 private:
  void Show(int index);
  void Advance();
  void ShowPlayState();
  int DelayOf(int index) const;

  std::shared_ptr<const Image> picture_;
  QToolButton* play_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* count_ = nullptr;
  QTimer timer_;
  int frame_ = 0;
  int playsDone_ = 0;
  bool settingSlider_ = false;
  bool shownPlaying_ = false;  // the state the button shows
  // Screen forms made so far, by frame, and their transparency; the budget they stay within.
  std::vector<QImage> cache_;
  std::vector<char> cacheTransparent_;
  qint64 cacheBytes_ = 0;
  QImage display_;
  QImage scaled_;
  bool transparent_ = false;
};
