#include "app/preview_pane.h"

#include <QFile>
#include <QGridLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "dialogs/ui_prompts.h"
#include "image/image.h"
#include "image/image_file.h"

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

QImage::Format DisplayFormat(const Image& image) {
  return image.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// The image as the screen shows it.
QImage DisplayImage(const Image& image) {
  if (!image.HasBlock()) return {};
  QImage display(image.Width(), image.Height(), DisplayFormat(image));
  if (display.isNull()) return {};
  auto* bits = reinterpret_cast<uint32_t*>(display.bits());
  const size_t stride = size_t(display.bytesPerLine()) / 4;
  InBands(image.Height(), [&](int first, int count) {
    image.ToDisplayLines(bits + size_t(first) * stride, stride, first, count);
  });
  if (image.HasAlpha()) display.convertTo(QImage::Format_ARGB32_Premultiplied);
  return display;
}

// The image shrunk to `size` straight from its rows, each screen pixel the average of the image
// pixels it covers; this is what the first paint of a fitted picture needs, long before the
// whole display copy is made.
QImage ShrinkImage(const Image& image, QSize size) {
  const int w = image.Width(), h = image.Height(), ow = size.width(), oh = size.height();
  if (!image.HasBlock() || ow <= 0 || oh <= 0 || ow > w || oh > h) return {};
  QImage out(ow, oh, DisplayFormat(image));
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
        image.ToDisplayLines(line.data(), line.size(), y, 1);
        for (int x = 0; x < w; ++x) {
          const uint32_t p = line[size_t(x)];
          uint64_t* s = &sums[size_t(column[size_t(x)]) * 4];
          s[0] += p >> 24;
          s[1] += (p >> 16) & 255;
          s[2] += (p >> 8) & 255;
          s[3] += p & 255;
        }
      }
      auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(oy));
      const uint64_t rows = uint64_t(std::max(1, y1 - y0));
      for (int ox = 0; ox < ow; ++ox) {
        const uint64_t n = rows * std::max<uint64_t>(1, columns[size_t(ox)]);
        const uint64_t* s = &sums[size_t(ox) * 4];
        dst[ox] = uint32_t(s[0] / n) << 24 | uint32_t(s[1] / n) << 16 | uint32_t(s[2] / n) << 8 |
                  uint32_t(s[3] / n);
      }
    }
  });
  if (image.HasAlpha()) out.convertTo(QImage::Format_ARGB32_Premultiplied);
  return out;
}

QImage ShrinkSmoothly(const QImage& picture, QSize size) {
  return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// What the worker hands back: the image, its screen form and, when the fitted picture is
// shrunk, the shrunk copy for the pane size the load was started with.
struct PreviewPane::LoadResult {
  QString path;
  std::shared_ptr<Image> image;
  bool ok = false;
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

void PreviewSurface::resizeEvent(QResizeEvent*) { pane_->RedrawCurrent(); }

void PreviewSurface::mousePressEvent(QMouseEvent* event) {
  pane_->dragging_ = true;
  pane_->anchor_ = event->position().toPoint();
  if (!pane_->fit_) setCursor(Qt::ClosedHandCursor);
}

void PreviewSurface::mouseMoveEvent(QMouseEvent* event) {
  if (pane_->dragging_) pane_->DragTo(event->position().toPoint());
}

void PreviewSurface::mouseReleaseEvent(QMouseEvent*) {
  pane_->dragging_ = false;
  unsetCursor();
}

PreviewPane::PreviewPane(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PreviewPanel"));
  setAccessibleName(tr("Preview"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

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
    connect(bar, &QScrollBar::valueChanged, this, [this] { RedrawCurrent(); });
  }
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(surface_, 0, 0);
  grid->addWidget(scrollY_, 0, 1);
  grid->addWidget(scrollX_, 1, 0);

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
  if (path == pendingPath_) return;  // the same file is already on its way
  pendingPath_ = path;
  quint64 generation = ++generation_;
  QSize pane = surface_->size();
  loader_.clear();
  loader_.start([this, generation, path, pane] {
    auto result = std::make_shared<LoadResult>();
    result->path = path;
    result->image = std::make_shared<Image>();
    Image& image = *result->image;
    // JPEG is the first guess whatever the extension; the load goes on by content.
    result->ok = LoadImageFile(image, QFile::encodeName(path).constData(), ImageFormat::Jpg);
    if (!result->ok) result->image = std::make_shared<Image>();
    // A fitted picture that is shrunk is shown from a shrunk copy made straight from the
    // image; the whole display copy, which zooming needs, follows.
    if (result->ok) {
      PreviewLayout fitted =
          ComputePreviewLayout({image.Width(), image.Height(), pane.width(), pane.height()});
      QRect inner = PictureRect(fitted.rect);
      if (SmoothAt(fitted.zoom) && !inner.isEmpty())
        result->scaled = ShrinkImage(image, inner.size());
      if (result->scaled.isNull()) result->display = DisplayImage(image);
    }
    QMetaObject::invokeMethod(
        this, [this, generation, result] { FinishLoad(generation, result); },
        Qt::QueuedConnection);
    if (result->ok && result->display.isNull() && generation == generation_.load()) {
      QImage whole = DisplayImage(*result->image);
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
  // Freeing a large picture's pages takes a while: the old picture goes on another thread.
  QThreadPool::globalInstance()->start(
      [old = std::move(image_), display = std::move(display_), scaled = std::move(scaled_)] {});
  image_ = result->image;
  display_ = result->display;
  scaled_ = result->scaled;
  Redraw(true, 1, 0, 0);
  if (!result->ok)
    Prompts().Message(window(), UiPrompts::Icon::Error, tr("Error"), tr("Couldn't Load Image"),
                      QMessageBox::Ok, QMessageBox::Ok);
  emit loadFinished(result->path, result->ok);
}

bool PreviewPane::ZoomIn() {
  if (!image_) return false;
  zoom_ = ZoomInStep(zoom_);
  Redraw(false, zoom_, scrollX_->value(), scrollY_->value());
  return true;
}

bool PreviewPane::ZoomOut() {
  if (!image_) return false;
  zoom_ = ZoomOutStep(zoom_);
  Redraw(false, zoom_, scrollX_->value(), scrollY_->value());
  return true;
}

bool PreviewPane::ZoomToFit() {
  if (!image_) return false;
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
  in.imageWidth = image_->HasBlock() ? image_->Width() : 0;
  in.imageHeight = image_->HasBlock() ? image_->Height() : 0;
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

  QString text = FormatZoom(layout_.shownZoom);
  if (text != zoomText_) {
    zoomText_ = text;
    emit zoomTextChanged(text);
  }
  surface_->update();
}

void PreviewPane::DragTo(QPoint position) {
  {
    QSignalBlocker blockX(scrollX_), blockY(scrollY_);
    scrollX_->setValue(anchor_.x() + scrollX_->value() - position.x());
    scrollY_->setValue(anchor_.y() + scrollY_->value() - position.y());
  }
  RedrawCurrent();
}

void PreviewPane::Paint(QPainter& painter) {
  const QRect area = surface_->rect();
  painter.fillRect(area, Qt::white);
  if (!image_) return;
  const PreviewRect& r = layout_.rect;
  if (r.Width() < 1 || r.Height() < 1) return;
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));

  const QRect inner = PictureRect(r);
  const QRect shown = inner.intersected(area);
  if (shown.isEmpty()) return;

  if (SmoothAt(zoom_)) {
    if (scaled_.size() != inner.size() && !display_.isNull())
      scaled_ = ShrinkSmoothly(display_, inner.size());
    if (scaled_.size() == inner.size())
      painter.drawImage(shown.topLeft(), scaled_, shown.translated(-inner.topLeft()));
    else if (!scaled_.isNull())  // the pane changed size while the display copy is being made
      painter.drawImage(inner, scaled_);
    return;
  }
  if (display_.isNull()) return;  // on its way from the loader
  scaled_ = QImage();
  if (zoom_ == 1) {
    // One image pixel per screen pixel: a plain copy of the part that shows, the outline
    // covering the picture's outermost pixels.
    QRect source = shown.translated(-r.left, -r.top).intersected(display_.rect());
    painter.drawImage(source.topLeft() + QPoint(r.left, r.top), display_, source);
    return;
  }
  // Square pixels: only the image pixels under the shown part are drawn, each as a block.
  const double sx = double(inner.width()) / display_.width();
  const double sy = double(inner.height()) / display_.height();
  int x0 = std::max(0, int(std::floor((shown.left() - inner.left()) / sx)));
  int y0 = std::max(0, int(std::floor((shown.top() - inner.top()) / sy)));
  int x1 = std::min(display_.width(), int(std::ceil((shown.right() + 1 - inner.left()) / sx)));
  int y1 = std::min(display_.height(), int(std::ceil((shown.bottom() + 1 - inner.top()) / sy)));
  if (x1 <= x0 || y1 <= y0) return;
  QRectF target(inner.left() + x0 * sx, inner.top() + y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
  painter.setClipRect(shown);
  painter.drawImage(target, display_, QRectF(x0, y0, x1 - x0, y1 - y0));
}
