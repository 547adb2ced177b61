#include "app/frame_player.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "app/preview_pane.h"
#include "image/frames.h"
#include "image/image.h"

namespace {

// Screen forms of frames kept at once; past it, the frames shown longest ago are made again
// when they come round (a long animation in full HD would otherwise hold gigabytes).
constexpr qint64 kCacheBudget = qint64(256) << 20;

}  // namespace

FramePlayer::FramePlayer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FramePlayer"));
  setAccessibleName(tr("Frames"));
  play_ = new QToolButton(this);
  play_->setObjectName(QStringLiteral("FramePlayButton"));
  play_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("FrameSlider"));
  slider_->setAccessibleName(tr("Frame"));
  slider_->setPageStep(1);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("FrameCountLabel"));
  count_->setAccessibleName(tr("Frame number"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 3, 6, 3);
  row->addWidget(play_);
  row->addWidget(slider_, 1);
  row->addWidget(count_);

  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &FramePlayer::Advance);
  connect(play_, &QToolButton::clicked, this, [this] { SetPlaying(!Playing()); });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (settingSlider_) return;
    // The user took the frame in hand: the animation stops there.
    timer_.stop();
    ShowPlayState();
    Show(value);
  });
  // The button keeps the width of its wider text, so that the slider does not move when
  // Play turns into Pause.
  play_->setText(tr("Pause"));
  play_->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  play_->setMinimumWidth(play_->sizeHint().width());
  ShowPlayState();
  hide();
}

int FramePlayer::FrameCount() const { return picture_ ? picture_->FrameTotal() : 0; }

void FramePlayer::SetPicture(std::shared_ptr<const Image> picture) {
  timer_.stop();
  picture_ = std::move(picture);
  cache_.assign(size_t(std::max(FrameCount(), 0)), QImage());
  cacheTransparent_.assign(cache_.size(), 0);
  cacheBytes_ = 0;
  frame_ = 0;
  playsDone_ = 0;
  display_ = QImage();
  scaled_ = QImage();
  transparent_ = false;
  const int n = FrameCount();
  {
    settingSlider_ = true;
    slider_->setRange(0, std::max(0, n - 1));
    slider_->setValue(0);
    settingSlider_ = false;
  }
  count_->setText(tr("Frame %1 of %2").arg(1).arg(n));
  ShowPlayState();
  setVisible(n > 1);
}

void FramePlayer::SetFrame(int index) {
  if (!picture_ || index < 0 || index >= FrameCount()) return;
  Show(index);
}

void FramePlayer::SetPlaying(bool playing) {
  if (!picture_ || FrameCount() < 2) return;
  if (playing && !Playing()) {
    // Play at the end of an animation that has played its count starts it again.
    const int plays = picture_->Frames() ? picture_->Frames()->loopCount : 0;
    if (plays > 0 && playsDone_ >= plays) playsDone_ = 0;
    if (frame_ == FrameCount() - 1 && plays > 0 && playsDone_ == 0) Show(0);
    timer_.start(DelayOf(frame_));
  } else if (!playing) {
    timer_.stop();
  }
  ShowPlayState();
}

void FramePlayer::Show(int index) {
  frame_ = index;
  if (index == 0) {
    // The preview's own copy of the picture is frame 0.
    display_ = QImage();
    scaled_ = QImage();
    transparent_ = false;
  } else {
    const size_t i = size_t(index);
    if (cache_[i].isNull()) {
      bool transparent = false;
      QImage made = PreviewPane::DisplayCopy(picture_->FrameAt(index), &transparent);
      const qint64 bytes = made.sizeInBytes();
      // Over the budget, the other frames' copies go; the one shown is always kept.
      if (cacheBytes_ + bytes > kCacheBudget) {
        for (QImage& c : cache_) c = QImage();
        cacheBytes_ = 0;
      }
      cache_[i] = made;
      cacheTransparent_[i] = transparent ? 1 : 0;
      cacheBytes_ += bytes;
    }
    display_ = cache_[i];
    transparent_ = cacheTransparent_[i] != 0;
    scaled_ = QImage();
  }
  if (slider_->value() != index) {
    settingSlider_ = true;
    slider_->setValue(index);
    settingSlider_ = false;
  }
  count_->setText(tr("Frame %1 of %2").arg(index + 1).arg(FrameCount()));
  emit frameChanged(index);
}

void FramePlayer::Advance() {
  const int n = FrameCount();
  if (n < 2) return;
  int next = frame_ + 1;
  if (next >= n) {
    ++playsDone_;
    const int plays = picture_->Frames() ? picture_->Frames()->loopCount : 0;
    if (plays > 0 && playsDone_ >= plays) {
      // Played as often as the file asks: it rests on its last frame.
      ShowPlayState();
      return;
    }
    next = 0;
  }
  Show(next);
  timer_.start(DelayOf(next));
}

int FramePlayer::DelayOf(int index) const {
  const int ms = picture_ ? picture_->FrameTimingAt(index).delayMs : 0;
  return ms <= 10 ? 100 : ms;
}

void FramePlayer::ShowPlayState() {
  const bool playing = Playing();
  play_->setText(playing ? tr("Pause") : tr("Play"));
  play_->setAccessibleName(playing ? tr("Pause the animation") : tr("Play the animation"));
  play_->setIcon(QIcon::fromTheme(playing ? QStringLiteral("media-playback-pause")
                                          : QStringLiteral("media-playback-start"),
                                  style()->standardIcon(playing ? QStyle::SP_MediaPause
                                                                : QStyle::SP_MediaPlay)));
  if (playing != shownPlaying_) {
    shownPlaying_ = playing;
    emit playingChanged(playing);
  }
}
