#include "app/preview_pane.h"

#include "app/frame_player.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>
#include <cmath>
#include <thread>
#include <vector>

#include "app/color_scheme.h"
#include "convert/image_ops.h"
#include "image/codecs/image_raw.h"
#include "image/format_table.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/image_metadata.h"
#include "image/ops/colour_convert.h"
#include "platform/file_system.h"

namespace {

// The inner part of the outlined rectangle, where the picture goes.
QRect PictureRect(const PreviewRect& r) {
  return QRect(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
}

// Below 100 % the picture is shrunk smoothly, as a viewer shows it; at 100 % and above every
// image pixel stays a square block.
bool SmoothAt(double zoom) { return zoom < 1; }

// Runs `band(first, count)` over `lines` lines split into bands, on several threads at once: a
// large photograph is a hundred megabytes of pixels.
template <typename Band>
void InBands(int lines, const Band& band) {
  const int parts = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  const int per = (lines + parts - 1) / parts;
  std::vector<std::thread> workers;
  for (int first = per; first < lines; first += per)
    workers.emplace_back([&band, first, per, lines] { band(first, std::min(per, lines - first)); });
  if (lines > 0) band(0, std::min(per, lines));
  for (std::thread& t : workers) t.join();
}

// How opaque a palette picture's pixels of each colour table entry are: from the table's alpha
// (PNG's tRNS) or a transparent index (GIF). `used` is false when every entry is opaque and for
// pictures that carry an alpha plane of their own.
struct PaletteAlpha {
  bool used = false;
  uint8_t of[256];
};

PaletteAlpha PaletteAlphaOf(const Image& image) {
  PaletteAlpha alpha;
  std::fill(std::begin(alpha.of), std::end(alpha.of), uint8_t(255));
  if (!image.HasPalette() || image.HasAlpha()) return alpha;
  const int n = std::min(image.PaletteSize(), 256);
  if (image.Settings().alphaPalette) {
    for (int i = 0; i < n; ++i) alpha.of[i] = image.PaletteEntry(i).rgbReserved;
  } else if (image.TransparentIndex() >= 0 && image.TransparentIndex() < n) {
    alpha.of[image.TransparentIndex()] = 0;
  }
  // Indices past the table show its first entry.
  for (int i = n; i < 256; ++i) alpha.of[i] = alpha.of[0];
  alpha.used = std::any_of(std::begin(alpha.of), std::end(alpha.of), [](uint8_t a) { return a < 255; });
  return alpha;
}

bool HasTransparency(const Image& image, const PaletteAlpha& palette) {
  return image.HasAlpha() || palette.used;
}

// Lines of the image as 0xAARRGGBB (not premultiplied), with a palette picture's transparency.
void DisplayLines(const Image& image, const PaletteAlpha& palette, uint32_t* out, size_t stride,
                  int first, int count) {
  image.ToDisplayLines(out, stride, first, count);
  if (!palette.used) return;
  const int w = image.Width(), bpp = image.Bpp();
  for (int line = first; line < first + count; ++line) {
    const uint8_t* row = image.RowPointer(image.Height() - 1 - line);  // rows are stored bottom-up
    uint32_t* dst = out + size_t(line - first) * stride;
    for (int x = 0; x < w; ++x) {
      const int index = bpp == 8   ? row[x]
                        : bpp == 4 ? ((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4))
                                   : (row[x >> 3] >> (7 - (x & 7))) & 1;
      dst[x] = (dst[x] & 0x00FFFFFFu) | (uint32_t(palette.of[index]) << 24);
    }
  }
}

// The image as the screen shows it, premultiplied where it has transparency.
QImage DisplayImage(const Image& image, const PaletteAlpha& palette) {
  if (!image.HasBlock()) return {};
  const bool alpha = HasTransparency(image, palette);
  QImage display(image.Width(), image.Height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (display.isNull()) return {};
  auto* bits = reinterpret_cast<uint32_t*>(display.bits());
  const size_t stride = size_t(display.bytesPerLine()) / 4;
  InBands(image.Height(), [&](int first, int count) {
    DisplayLines(image, palette, bits + size_t(first) * stride, stride, first, count);
  });
  if (alpha) display.convertTo(QImage::Format_ARGB32_Premultiplied);
  return display;
}

// The image shrunk to `size` straight from its rows, each screen pixel the average of the image
// pixels it covers, weighted by their opacity (a transparent pixel's colour adds nothing); this
// is what the first paint of a fitted picture needs, long before the whole display copy is made.
QImage ShrinkImage(const Image& image, const PaletteAlpha& palette, QSize size) {
  const int w = image.Width(), h = image.Height(), ow = size.width(), oh = size.height();
  if (!image.HasBlock() || ow <= 0 || oh <= 0 || ow > w || oh > h) return {};
  const bool alpha = HasTransparency(image, palette);
  QImage out(ow, oh, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (out.isNull()) return {};
  // Which screen column each image column falls in, and how many image columns each one has.
  std::vector<int> column(static_cast<size_t>(w));
  std::vector<uint32_t> columns(static_cast<size_t>(ow), 0);
  for (int x = 0; x < w; ++x) {
    column[size_t(x)] = int(int64_t(x) * ow / w);
    ++columns[size_t(column[size_t(x)])];
  }
  InBands(oh, [&](int first, int count) {
    std::vector<uint32_t> line(static_cast<size_t>(w));
    std::vector<uint64_t> sums(size_t(ow) * 4);
    for (int oy = first; oy < first + count; ++oy) {
      const int y0 = int((int64_t(oy) * h + oh - 1) / oh);
      const int y1 = int((int64_t(oy + 1) * h + oh - 1) / oh);
      std::fill(sums.begin(), sums.end(), 0);
      for (int y = y0; y < y1; ++y) {
        DisplayLines(image, palette, line.data(), line.size(), y, 1);
        for (int x = 0; x < w; ++x) {
          const uint32_t p = line[size_t(x)];
          const uint64_t a = p >> 24;
          uint64_t* s = &sums[size_t(column[size_t(x)]) * 4];
          s[0] += a;
          s[1] += ((p >> 16) & 255) * a;
          s[2] += ((p >> 8) & 255) * a;
          s[3] += (p & 255) * a;
        }
      }
      auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(oy));
      const uint64_t rows = uint64_t(std::max(1, y1 - y0));
      for (int ox = 0; ox < ow; ++ox) {
        const uint64_t n = rows * std::max<uint64_t>(1, columns[size_t(ox)]);
        const uint64_t* s = &sums[size_t(ox) * 4];
        // Premultiplied: each channel's weighted sum over n pixels at full opacity (255).
        const uint64_t whole = n * 255;
        dst[ox] = uint32_t(s[0] / n) << 24 | uint32_t(s[1] / whole) << 16 |
                  uint32_t(s[2] / whole) << 8 | uint32_t(s[3] / whole);
      }
    }
  });
  return out;
}

// The pattern behind transparent parts: 8-pixel squares of light grey and white, or under a
// dark palette of two dark greys (a white pattern would glare beside dark controls).
QPixmap MakeCheckerboard(QColor light, QColor grey) {
  QPixmap p(16, 16);
  p.fill(light);
  QPainter painter(&p);
  painter.fillRect(0, 0, 8, 8, grey);
  painter.fillRect(8, 8, 8, 8, grey);
  return p;
}
const QPixmap& Checkerboard(bool dark) {
  static const QPixmap lightTile = MakeCheckerboard(QColor(255, 255, 255), QColor(204, 204, 204));
  static const QPixmap darkTile = MakeCheckerboard(QColor(92, 92, 92), QColor(64, 64, 64));
  return dark ? darkTile : lightTile;
}

// Why a file cannot be shown: the reader's text, else the system's reason it cannot be opened.
QString LoadFailureReason(const Image& image, const std::string& path) {
  std::string reason = image.LastError();
  if (reason.empty()) reason = OpenFailureReason(path);
  if (reason.empty()) return PreviewPane::tr("The file is not a picture this program reads.");
  return QString::fromStdString(reason);
}

QImage ShrinkSmoothly(const QImage& picture, QSize size) {
  return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The smallest decode (1/8, 1/4, 1/2 of each side) of a width × height picture that still
// fills the pane when fitted, whichever way its EXIF orientation turns it.
int FillingDecodeScale(int64_t width, int64_t height, QSize pane) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return 1;
  auto fills = [&](int64_t w, int64_t h, int d) {
    const PreviewLayout fitted = ComputePreviewLayout({int(w), int(h), pane.width(), pane.height()});
    return (w + d - 1) / d >= fitted.rect.Width() && (h + d - 1) / d >= fitted.rect.Height();
  };
  for (int d : {8, 4, 2})
    if (fills(width, height, d) && fills(height, width, d)) return d;
  return 1;
}

// A byte count as the file list shows sizes: "812 bytes", "245.30 KiB".
QString ByteText(qint64 bytes) { return QLocale().formattedDataSize(bytes); }

// A label that shows its text elided in the middle (a long path keeps its start and its file
// name), the whole text in its tooltip.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void SetFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    setAccessibleDescription(text);
    Elide();
  }
  QString FullText() const { return full_; }
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }

 private:
  void Elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, width()))); }
  QString full_;
};

}  // namespace

QImage PreviewPane::DisplayCopy(const Image& image, bool* transparent) {
  const PaletteAlpha palette = PaletteAlphaOf(image);
  if (transparent) *transparent = HasTransparency(image, palette);
  return DisplayImage(image, palette);
}

// What the worker hands back: the image, its screen form and, when the fitted picture is
// shrunk, the shrunk copy for the pane size the load was started with.
struct PreviewPane::LoadResult {
  QString path;
  bool exact = false;   // a whole decode asked for by the zoom: the view stays as it is
  std::shared_ptr<Image> image;
  int refWidth = 0, refHeight = 0;  // the picture's size in its file, upright
  int scale = 1;                    // the decode's scale
  bool ok = false;
  QString error;        // the reader's reason when it could not read the file
  int turnedFrom = 0;   // the EXIF orientation the picture was turned upright from
  QString profile;      // the description of the file's colour profile, empty for none
  bool transparent = false;
  QImage display;
  QImage scaled;
};

PreviewSurface::PreviewSurface(PreviewPane* pane) : QWidget(pane), pane_(pane) {
  setObjectName(QStringLiteral("Image"));
  setAccessibleName(tr("Preview"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PreviewSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  pane_->Paint(painter);
  painter.end();
  emit painted();
}

void PreviewSurface::resizeEvent(QResizeEvent*) {
  // After a zoom the picture's point stays at its anchor while scroll bars come or go; otherwise
  // the scrolled position is kept.
  if (pane_->zoomAnchor_.has_value() && pane_->image_ && !pane_->fit_)
    pane_->RedrawAround(*pane_->zoomAnchor_);
  else
    pane_->RedrawCurrent();
}

// How near the divider, in pixels, a press takes the divider instead of the picture.
constexpr int kSplitGrip = 6;

void PreviewSurface::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (pane_->mode_ == PreviewMode::Split && pane_->HasAfter() &&
      std::abs(at.x() - pane_->SplitX()) <= kSplitGrip) {
    pane_->draggingSplit_ = true;
    return;
  }
  pane_->dragging_ = true;
  pane_->anchor_ = at;
  if (!pane_->fit_) setCursor(Qt::ClosedHandCursor);
}

void PreviewSurface::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (pane_->draggingSplit_) {
    pane_->SetSplitPosition(width() > 0 ? double(at.x()) / width() : 0.5);
    return;
  }
  if (pane_->dragging_) {
    pane_->DragTo(at);
    return;
  }
  // Over the divider the pointer tells that it can be dragged.
  if (pane_->mode_ == PreviewMode::Split && pane_->HasAfter() &&
      std::abs(at.x() - pane_->SplitX()) <= kSplitGrip)
    setCursor(Qt::SplitHCursor);
  else
    unsetCursor();
}

void PreviewSurface::mouseReleaseEvent(QMouseEvent*) {
  pane_->dragging_ = false;
  pane_->draggingSplit_ = false;
  unsetCursor();
}

void PreviewSurface::wheelEvent(QWheelEvent* event) { pane_->Wheel(event); }

PreviewPane::PreviewPane(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PreviewPanel"));
  setAccessibleName(tr("Preview"));
  setFrameShape(QFrame::StyledPanel);
  // The pane is drawn in the palette's base colour (white in a light scheme, dark in a dark
  // one), as image viewers are, and follows a change of scheme.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);

  surface_ = new PreviewSurface(this);
  scrollX_ = new QScrollBar(Qt::Horizontal, this);
  scrollY_ = new QScrollBar(Qt::Vertical, this);
  scrollX_->setObjectName(QStringLiteral("ImageScrollBarX"));
  scrollY_->setObjectName(QStringLiteral("ImageScrollBarY"));
  scrollX_->setAccessibleName(tr("Horizontal scroll"));
  scrollY_->setAccessibleName(tr("Vertical scroll"));
  for (QScrollBar* bar : {scrollX_, scrollY_}) {
    bar->setRange(0, 0);
    bar->setSingleStep(1);
    bar->setPageStep(20);
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      zoomAnchor_.reset();
      RedrawCurrent();
    });
  }
  surface_->setMouseTracking(true);

  // The switch, the output's facts and the stop of its computation, above the picture.
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("PreviewBar"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 2, 4, 2);
  modes_ = new QButtonGroup(this);
  auto addMode = [&](QToolButton*& button, const char* name, const QString& text,
                     const QString& tip, PreviewMode mode) {
    button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setAutoRaise(true);
    modes_->addButton(button, int(mode));
    barLayout->addWidget(button);
  };
  addMode(beforeButton_, "BeforeButton", tr("&Before"), tr("The picture as it is"),
          PreviewMode::Before);
  addMode(afterButton_, "AfterButton", tr("&After"),
          tr("The picture as the conversion would write it"), PreviewMode::After);
  addMode(splitButton_, "SplitButton", tr("S&plit"),
          tr("Before and after side by side; drag the divider"), PreviewMode::Split);
  beforeButton_->setChecked(true);
  connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { SetMode(PreviewMode(id)); });

  auto* facts = new QVBoxLayout;
  facts->setSpacing(0);
  afterInfo_ = new QLabel(bar);
  afterInfo_->setObjectName(QStringLiteral("AfterInfo"));
  afterInfo_->setAccessibleName(tr("Output size and dimensions"));
  afterInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  afterInfo_->setMinimumWidth(0);
  afterInfo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* name = new ElidedLabel(bar);
  afterName_ = name;
  afterName_->setObjectName(QStringLiteral("AfterName"));
  afterName_->setAccessibleName(tr("Output file"));
  afterName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  facts->addWidget(afterInfo_);
  facts->addWidget(afterName_);
  barLayout->addLayout(facts, 1);
  afterCancel_ = new QPushButton(tr("Cancel"), bar);
  afterCancel_->setObjectName(QStringLiteral("AfterCancelButton"));
  afterCancel_->setAccessibleName(tr("Stop computing After"));
  afterCancel_->hide();
  barLayout->addWidget(afterCancel_);

  auto* picture = new QWidget(this);
  auto* grid = new QGridLayout(picture);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(surface_, 0, 0);
  grid->addWidget(scrollY_, 0, 1);
  grid->addWidget(scrollX_, 1, 0);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(picture, 1);
  frameSlot_ = new QHBoxLayout;
  frameSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(frameSlot_);
  player_ = new FramePlayer(this);
  frameSlot_->addWidget(player_);
  connect(player_, &FramePlayer::frameChanged, surface_, [this] { surface_->update(); });

  after_ = new AfterPreview(this);
  connect(after_, &AfterPreview::ready, this, &PreviewPane::ShowAfter);
  connect(after_, &AfterPreview::busyChanged, this, [this](bool busy) {
    afterCancel_->setVisible(busy);
    if (busy) afterNote_ = tr("Computing After\u2026");
    ShowAfterText();
  });
  connect(afterCancel_, &QPushButton::clicked, this, [this] {
    after_->Cancel();
    afterNote_ = tr("After: stopped");
    ShowAfterText();
  });
  ShowAfterText();

  // One load at a time; a newer one drops the queued one (the running one is discarded when it
  // ends).
  loader_.setMaxThreadCount(1);
}

PreviewPane::~PreviewPane() {
  loader_.clear();
  loader_.waitForDone();
}

QString PreviewPane::FormatZoom(double zoom) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return QStringLiteral("Zoom: ") + locale.toString(RoundZoom(zoom) * 100, 'g', 15) +
         QStringLiteral("%");
}

void PreviewPane::Load(const QString& path) {
  if (path == pendingPath_ && !pendingExact_) return;  // the same file is already on its way
  if (path != path_) ClearAfter();
  StartLoad(path, false);
}

void PreviewPane::NeedWhole() {
  // A scaled Before has fewer pixels than the zoom now draws: the whole decode follows, and
  // the view stays where it is meanwhile.
  if (!image_ || beforeScale_ <= 1 || wholePending_ || !pendingPath_.isEmpty()) return;
  if (layout_.shownZoom * refWidth_ <= image_->Width() + 0.5 &&
      layout_.shownZoom * refHeight_ <= image_->Height() + 0.5)
    return;
  wholePending_ = true;
  StartLoad(path_, true);
}

void PreviewPane::StartLoad(const QString& path, bool exact) {
  pendingPath_ = path;
  pendingExact_ = exact;
  quint64 generation = ++generation_;
  QSize pane = surface_->size();
  loader_.clear();
  loader_.start([this, generation, path, pane, exact] {
    auto result = std::make_shared<LoadResult>();
    result->path = path;
    result->exact = exact;
    result->image = std::make_shared<Image>();
    Image& image = *result->image;
    // The extension is the first guess, as in a run; the load goes on by content.
    const std::string file = QFile::encodeName(path).toStdString();
    const int format = FormatFromExtension(file);
    ImageHeader header;
    const bool sized = ReadImageHeader(file, 0, header);
    // An animation's frames, for the frame player.
    image.Settings().readAllFrames =
        !exact && (format == ImageFormat::Gif || format == ImageFormat::Png || format == ImageFormat::Webp);
    if (!exact && sized && (format == ImageFormat::Jpg || format == ImageFormat::Webp))
      image.Settings().decodeScale =
          uint8_t(FillingDecodeScale(int64_t(header.width), int64_t(header.height), pane));
    // A camera's own preview, or else half the sensor: developing the whole of it takes
    // seconds, and After shows the real development.
    image.SetFormatOption(RawOption::EmbeddedPreview | RawOption::HalfSize, ImageFormat::Raw);
    result->ok = LoadImageFile(image, file.c_str(), format) && image.HasBlock();
    if (!result->ok) {
      result->error = tr("Couldn't load %1").arg(QFileInfo(path).fileName()) + "\n" +
                      LoadFailureReason(image, file);
      result->image.reset();
    }
    // A fitted picture that is shrunk is shown from a shrunk copy made straight from the
    // image; the whole display copy, which zooming needs, follows.
    if (result->ok) {
      // Shown upright, by the same rule as a run's Auto-orient.
      const int orientation =
          image.Settings().metadata ? ExifOrientationOf(image.Settings().metadata->exif) : 0;
      const bool raw = image.Format() == ImageFormat::Raw;
      if (AutoOrientImage(image)) result->turnedFrom = orientation;
      result->scale = std::max(1, int(image.DecodeScale()));
      const bool shrunk = image.Settings().fileWidth > 0 && image.Settings().fileHeight > 0;
      result->refWidth = shrunk ? image.Settings().fileWidth : image.Width();
      result->refHeight = shrunk ? image.Settings().fileHeight : image.Height();
      if (!shrunk) result->scale = 1;
      // A RAW file's preview or half-size development stands for the whole sensor (the
      // header's size is already upright).
      if (raw && sized && header.width > 0 && header.height > 0 && header.width <= INT32_MAX &&
          header.height <= INT32_MAX) {
        result->refWidth = int(header.width);
        result->refHeight = int(header.height);
      }
      // The screen is taken as sRGB: the colours are shown converted from the file's profile.
      if (image.Settings().metadata && !image.Settings().metadata->icc.empty()) {
        result->profile =
            QString::fromStdString(ProfileDescription(image.Settings().metadata->icc));
        if (result->profile.isEmpty()) result->profile = tr("unnamed");
        ConvertToSrgb(image);
      }
      const PaletteAlpha palette = PaletteAlphaOf(image);
      result->transparent = HasTransparency(image, palette);
      PreviewLayout fitted = ComputePreviewLayout(
          {result->refWidth, result->refHeight, pane.width(), pane.height()});
      QRect inner = PictureRect(fitted.rect);
      if (!exact && SmoothAt(fitted.zoom) && !inner.isEmpty() && inner.width() <= image.Width() &&
          inner.height() <= image.Height())
        result->scaled = ShrinkImage(image, palette, inner.size());
      if (result->scaled.isNull()) result->display = DisplayImage(image, palette);
    }
    QMetaObject::invokeMethod(
        this, [this, generation, result] { FinishLoad(generation, result); },
        Qt::QueuedConnection);
    if (result->ok && result->display.isNull() && generation == generation_.load()) {
      QImage whole = DisplayImage(*result->image, PaletteAlphaOf(*result->image));
      QMetaObject::invokeMethod(
          this, [this, generation, whole] { DisplayReady(generation, whole); },
          Qt::QueuedConnection);
    }
  });
}

void PreviewPane::DisplayReady(quint64 generation, const QImage& display) {
  if (generation != generation_) return;
  display_ = display;
  surface_->update();
}

void PreviewPane::FinishLoad(quint64 generation, std::shared_ptr<LoadResult> result) {
  if (generation != generation_) return;  // a newer load is on its way
  pendingPath_.clear();
  pendingExact_ = false;
  if (result->exact) {
    // The whole decode of the picture shown: the same view, with all its pixels.
    // One that fails is not tried again for this picture (wholePending_ stays).
    if (!result->ok || result->refWidth != refWidth_ || result->refHeight != refHeight_) return;
    wholePending_ = false;
    QThreadPool::globalInstance()->start(
        [old = std::move(image_), display = std::move(display_), scaled = std::move(scaled_)] {});
    image_ = result->image;
    display_ = result->display;
    scaled_ = QImage();
    beforeScale_ = 1;
    surface_->update();
    emit wholeDecoded();
    return;
  }
  path_ = result->path;
  wholePending_ = false;
  refWidth_ = result->refWidth;
  refHeight_ = result->refHeight;
  beforeScale_ = result->scale;
  // Freeing a large picture's pages takes a while: the old picture goes on another thread.
  QThreadPool::globalInstance()->start(
      [old = std::move(image_), display = std::move(display_), scaled = std::move(scaled_)] {});
  image_ = result->image;
  display_ = result->display;
  scaled_ = result->scaled;
  errorText_ = result->error;
  turnedFrom_ = result->turnedFrom;
  profile_ = result->profile;
  transparent_ = result->transparent;
  player_->SetPicture(image_);
  wheelZoom_ = 0;
  zoomAnchor_.reset();
  // The reason a file cannot be read is told in the pane, also to assistive technology.
  surface_->setAccessibleDescription(errorText_);
  if (image_) {
    Redraw(true, 1, 0, 0);
  } else {
    zoom_ = -1;
    layout_ = PreviewLayout();
    for (QScrollBar* bar : {scrollX_, scrollY_}) {
      QSignalBlocker block(bar);
      bar->setMaximum(0);
      bar->hide();
    }
    ShowZoomText();
    surface_->update();
    emit zoomChanged();
  }
  emit loadFinished(result->path, result->ok);
}

bool PreviewPane::CanZoomIn() const { return image_ && zoom_ < kZoomLadder.back(); }
bool PreviewPane::CanZoomOut() const { return image_ && zoom_ > kZoomLadder.front(); }

bool PreviewPane::ZoomIn() { return ZoomAround(ZoomInStep(zoom_), std::nullopt); }

bool PreviewPane::ZoomOut() { return ZoomAround(ZoomOutStep(zoom_), std::nullopt); }

bool PreviewPane::ZoomAt(double zoom, QPointF anchor) { return ZoomAround(zoom, anchor); }

bool PreviewPane::ZoomAround(double zoom, std::optional<QPointF> at) {
  if (!image_) return false;
  if (!fit_ && zoom == zoom_) return true;
  // The picture's point under the anchor, in image pixels, at the zoom it is drawn at now.
  const QPointF place = at ? *at : SurfaceMiddle();
  const PreviewRect& r = layout_.rect;
  const double shown = layout_.shownZoom > 0 ? layout_.shownZoom : 1;
  ZoomAnchor anchor{QPointF((place.x() - r.left) / shown, (place.y() - r.top) / shown), at};
  // Around the middle, a side the picture does not fill is centred: its middle is the
  // picture's own (without the rounding of the drawn size).
  if (!at && !layout_.showScrollX) anchor.image.setX(refWidth_ / 2.0);
  if (!at && !layout_.showScrollY) anchor.image.setY(refHeight_ / 2.0);
  // Steps around the same place, with no scrolling between them, keep the exact point on a side
  // that scrolls, so that the whole-pixel offsets do not let it wander.
  if (zoomAnchor_ && zoomAnchor_->at == at) {
    if (layout_.showScrollX) anchor.image.setX(zoomAnchor_->image.x());
    if (layout_.showScrollY) anchor.image.setY(zoomAnchor_->image.y());
  }
  zoom_ = zoom;
  fit_ = false;
  // Kept first: a scroll bar shown by the redraw may resize the surface at once.
  zoomAnchor_ = anchor;
  RedrawAround(anchor);
  return true;
}

QPointF PreviewPane::SurfaceMiddle() const {
  return QPointF(surface_->width() / 2.0, surface_->height() / 2.0);
}

void PreviewPane::RedrawAround(const ZoomAnchor& anchor) {
  // The offsets that put the picture's point under its place again; the layout holds them
  // inside the scroll range (and centres a picture smaller than the pane).
  const QPointF place = anchor.at ? *anchor.at : SurfaceMiddle();
  const int offsetX = std::max(0, int(std::lround(anchor.image.x() * zoom_ - place.x())));
  const int offsetY = std::max(0, int(std::lround(anchor.image.y() * zoom_ - place.y())));
  Redraw(false, zoom_, offsetX, offsetY);
}

void PreviewPane::Wheel(QWheelEvent* event) {
  if (!image_) {
    event->ignore();
    return;
  }
  event->accept();
  if (event->modifiers() & Qt::ControlModifier) {
    // One step of the ladder per notch (120); a fine-grained wheel adds up to a notch first.
    const QPoint turn = event->angleDelta();
    wheelZoom_ += turn.y() != 0 ? turn.y() : turn.x();
    double zoom = zoom_;
    for (; wheelZoom_ >= 120; wheelZoom_ -= 120) zoom = ZoomInStep(zoom);
    for (; wheelZoom_ <= -120; wheelZoom_ += 120) zoom = ZoomOutStep(zoom);
    if (zoom != zoom_ || fit_) ZoomAt(zoom, event->position());
    return;
  }
  // A touchpad gives pixels; a wheel gives notches, each scrolling the desktop's lines of 20
  // pixels. Shift turns the wheel to the horizontal.
  QPoint pixels = event->pixelDelta();
  if (pixels.isNull())
    pixels = event->angleDelta() * QApplication::wheelScrollLines() * 20 / 120;
  if ((event->modifiers() & Qt::ShiftModifier) && pixels.x() == 0)
    pixels = QPoint(pixels.y(), 0);
  if (pixels.isNull()) return;
  zoomAnchor_.reset();
  Redraw(fit_, zoom_, std::max(0, scrollX_->value() - pixels.x()),
         std::max(0, scrollY_->value() - pixels.y()));
}

bool PreviewPane::ZoomToFit() {
  if (!image_) return false;
  zoomAnchor_.reset();
  Redraw(true, 1, 0, 0);
  return true;
}

void PreviewPane::RedrawCurrent() {
  if (image_) Redraw(fit_, zoom_, scrollX_->value(), scrollY_->value());
}

void PreviewPane::Redraw(bool fit, double zoom, int offsetX, int offsetY) {
  if (!image_) return;
  fit_ = fit;
  PreviewLayoutInput in;
  in.imageWidth = image_->HasBlock() ? refWidth_ : 0;
  in.imageHeight = image_->HasBlock() ? refHeight_ : 0;
  in.paneWidth = surface_->width();
  in.paneHeight = surface_->height();
  in.fit = fit;
  in.zoom = zoom;
  in.offsetX = offsetX;
  in.offsetY = offsetY;
  layout_ = ComputePreviewLayout(in);
  zoom_ = layout_.zoom;

  // Setting the bars by code must not come back here through their change signals.
  {
    QSignalBlocker blockX(scrollX_), blockY(scrollY_);
    scrollX_->setMaximum(layout_.showScrollX ? layout_.scrollMaxX : 0);
    scrollY_->setMaximum(layout_.showScrollY ? layout_.scrollMaxY : 0);
    scrollX_->setValue(layout_.offsetX);
    scrollY_->setValue(layout_.offsetY);
    scrollX_->setVisible(layout_.showScrollX);
    scrollY_->setVisible(layout_.showScrollY);
  }

  ShowZoomText();
  surface_->update();
  emit zoomChanged();
  NeedWhole();
}

void PreviewPane::ShowZoomText() {
  QString text;
  if (image_) {
    text = FormatZoom(layout_.shownZoom);
    if (turnedFrom_ != 0) text += tr(" \u00b7 turned upright by EXIF");
    if (!profile_.isEmpty()) text += tr(" \u00b7 colour profile: %1").arg(profile_);
  }
  if (text != zoomText_) {
    zoomText_ = text;
    emit zoomTextChanged(text);
  }
}

void PreviewPane::DragTo(QPoint position) {
  zoomAnchor_.reset();
  {
    QSignalBlocker blockX(scrollX_), blockY(scrollY_);
    scrollX_->setValue(anchor_.x() + scrollX_->value() - position.x());
    scrollY_->setValue(anchor_.y() + scrollY_->value() - position.y());
  }
  RedrawCurrent();
}

void PreviewPane::Paint(QPainter& painter) {
  const QRect area = surface_->rect();
  painter.fillRect(area, surface_->palette().color(QPalette::Base));
  if (!image_) {
    if (errorText_.isEmpty()) return;
    // The file's name and the reader's reason, under a warning sign, in the middle of the pane.
    const int side = 48;
    const QRect text = area.adjusted(12, 12 + side + 8, -12, -12);
    const QRect needed =
        painter.fontMetrics().boundingRect(text, Qt::AlignHCenter | Qt::TextWordWrap, errorText_);
    const int top = std::max(12, area.center().y() - (side + 8 + needed.height()) / 2);
    const QIcon sign = surface_->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    painter.drawPixmap(area.center().x() - side / 2, top, sign.pixmap(side, side));
    painter.setPen(surface_->palette().color(QPalette::Text));
    painter.drawText(QRect(text.left(), top + side + 8, text.width(), area.bottom() - top - side),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, errorText_);
    return;
  }
  const PreviewRect& r = layout_.rect;
  if (r.Width() < 1 || r.Height() < 1) return;
  painter.setPen(QPen(surface_->palette().color(QPalette::Text), 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));

  const QRect inner = PictureRect(r);
  const QRect shown = inner.intersected(area);
  if (shown.isEmpty()) return;
  const bool after = HasAfter() && mode_ != PreviewMode::Before;
  if (!after) {
    DrawBefore(painter, inner, shown);
    return;
  }
  if (mode_ == PreviewMode::After) {
    DrawPicture(painter, afterDisplay_, afterScaled_, afterResult_.transparent, inner, shown);
    return;
  }
  // Split: Before left of the divider, After right of it, both over the same place.
  const int x = SplitX();
  const QRect left = shown.intersected(QRect(area.left(), area.top(), x - area.left(), area.height()));
  const QRect right = shown.intersected(QRect(x, area.top(), area.right() + 1 - x, area.height()));
  if (!left.isEmpty()) DrawBefore(painter, inner, left);
  if (!right.isEmpty())
    DrawPicture(painter, afterDisplay_, afterScaled_, afterResult_.transparent, inner, right);
  painter.setClipping(false);
  // The divider: a light line with dark edges, visible over any picture, and a grip.
  painter.fillRect(QRect(x - 2, area.top(), 4, area.height()), QColor(40, 40, 40));
  painter.fillRect(QRect(x - 1, area.top(), 2, area.height()), QColor(250, 250, 250));
  const QRect grip(x - 5, area.center().y() - 16, 10, 32);
  painter.setPen(QPen(QColor(40, 40, 40), 1));
  painter.setBrush(QColor(250, 250, 250));
  painter.drawRoundedRect(grip, 3, 3);
  // Which side is which.
  auto tag = [&](const QString& text, bool atLeft) {
    const QFontMetrics metrics = painter.fontMetrics();
    const int w = metrics.horizontalAdvance(text) + 10, h = metrics.height() + 4;
    const QRect box(atLeft ? x - 8 - w : x + 8, area.top() + 8, w, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
  };
  tag(tr("Before"), true);
  tag(tr("After"), false);
}

void PreviewPane::DrawBefore(QPainter& painter, const QRect& inner, const QRect& shown) {
  if (player_->Frame() > 0 && !player_->FrameDisplay().isNull())
    DrawPicture(painter, player_->FrameDisplay(), player_->FrameScaled(), player_->FrameTransparent(),
                inner, shown);
  else
    DrawPicture(painter, display_, scaled_, transparent_, inner, shown);
}

void PreviewPane::DrawPicture(QPainter& painter, const QImage& display, QImage& scaled,
                              bool transparent, const QRect& inner, const QRect& shown) {
  painter.save();
  painter.setClipRect(shown);
  if (transparent) {
    // The squares move with the picture, as in an image viewer.
    painter.setBrushOrigin(inner.topLeft());
    painter.fillRect(shown, QBrush(Checkerboard(PaletteIsDark(surface_->palette()))));
  }
  // The zoom at which this picture's own pixels are drawn: a smaller decode or an output of
  // another size is drawn into the same place as the file's size.
  const double pixelZoom = display.isNull() ? zoom_ : double(inner.width() + 2) / display.width();
  if (SmoothAt(pixelZoom) || display.isNull()) {
    if (scaled.size() != inner.size() && !display.isNull()) scaled = ShrinkSmoothly(display, inner.size());
    if (scaled.size() == inner.size())
      painter.drawImage(shown.topLeft(), scaled, shown.translated(-inner.topLeft()));
    else if (!scaled.isNull())  // the pane changed size while the display copy is being made
      painter.drawImage(inner, scaled);
    painter.restore();
    return;
  }
  scaled = QImage();
  const QRect outline(inner.left() - 1, inner.top() - 1, inner.width() + 2, inner.height() + 2);
  if (display.size() == outline.size()) {
    // One image pixel per screen pixel: a plain copy of the part that shows, the outline
    // covering the picture's outermost pixels.
    QRect source = shown.translated(-outline.left(), -outline.top()).intersected(display.rect());
    painter.drawImage(source.topLeft() + outline.topLeft(), display, source);
    painter.restore();
    return;
  }
  // Square pixels: only the image pixels under the shown part are drawn, each as a block.
  const double sx = double(inner.width()) / display.width();
  const double sy = double(inner.height()) / display.height();
  int x0 = std::max(0, int(std::floor((shown.left() - inner.left()) / sx)));
  int y0 = std::max(0, int(std::floor((shown.top() - inner.top()) / sy)));
  int x1 = std::min(display.width(), int(std::ceil((shown.right() + 1 - inner.left()) / sx)));
  int y1 = std::min(display.height(), int(std::ceil((shown.bottom() + 1 - inner.top()) / sy)));
  if (x1 > x0 && y1 > y0) {
    QRectF target(inner.left() + x0 * sx, inner.top() + y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
    painter.drawImage(target, display, QRectF(x0, y0, x1 - x0, y1 - y0));
  }
  painter.restore();
}

int PreviewPane::SplitX() const { return int(std::lround(split_ * surface_->width())); }

void PreviewPane::SetSplitPosition(double share) {
  share = std::clamp(share, 0.0, 1.0);
  if (share == split_) return;
  split_ = share;
  surface_->update();
  emit splitMoved(split_);
}

void PreviewPane::SetMode(PreviewMode mode) {
  if (QAbstractButton* button = modes_->button(int(mode))) button->setChecked(true);
  if (mode == mode_) return;
  mode_ = mode;
  surface_->update();
  ShowAfterText();
  emit modeChanged(mode_);
}

void PreviewPane::RequestAfter(const ConversionSettings& settings, int file) {
  after_->Request(settings, file);
}

void PreviewPane::ClearAfter(const QString& why) {
  after_->Cancel();
  afterResult_ = AfterResult();
  afterDisplay_ = QImage();
  afterScaled_ = QImage();
  afterNote_ = why;
  ShowAfterText();
  surface_->update();
  emit afterChanged();
}

void PreviewPane::ShowAfter(const AfterResult& result) {
  afterResult_ = result;
  afterDisplay_ = result.display;
  afterScaled_ = QImage();
  afterNote_.clear();
  ShowAfterText();
  surface_->update();
  emit afterChanged();
}

void PreviewPane::ShowAfterText() {
  const AfterResult& r = afterResult_;
  QString facts, name;
  if (!r.error.isEmpty()) {
    facts = tr("After: %1").arg(r.error);
  } else if (HasAfter()) {
    QLocale locale;
    QString ratio;
    if (r.inputBytes > 0)
      ratio = tr(" (%1 % of %2)")
                  .arg(locale.toString(100.0 * double(r.bytes) / double(r.inputBytes), 'f',
                                       r.bytes * 10 < r.inputBytes ? 1 : 0),
                       ByteText(r.inputBytes));
    facts = tr("After: %1%2 \u00b7 %3 \u00d7 %4")
                .arg(ByteText(r.bytes), ratio, locale.toString(r.width), locale.toString(r.height));
    if (r.frames > 1) facts += tr(" \u00b7 first of %n frames", nullptr, r.frames);
    name = r.skipped ? r.planned : r.output;
    if (r.existed) {
      if (r.skipped)
        name += tr(" \u00b7 exists: will be skipped");
      else if (r.output != r.planned)
        name += tr(" \u00b7 exists: will be numbered");
      else if (r.asked)
        name += tr(" \u00b7 exists: will be asked");
      else
        name += tr(" \u00b7 exists: will be replaced");
    }
  }
  // While a newer After is computed the last one stays, marked as being updated.
  if (!afterNote_.isEmpty())
    facts = after_->Busy() && HasAfter() ? facts + QStringLiteral(" \u00b7 ") + afterNote_
                                         : afterNote_;
  afterInfo_->setText(facts);
  static_cast<ElidedLabel*>(afterName_)->SetFullText(name);
  afterButton_->setEnabled(HasAfter());
  splitButton_->setEnabled(HasAfter());
}
