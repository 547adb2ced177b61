#include "app/preview_pane.h"

#include <QFile>
#include <QGridLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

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
    if (!result->ok) {
      result->image = std::make_shared<Image>();
    } else {
      std::vector<uint32_t> pixels = image.ToDisplayBuffer();
      if (!pixels.empty()) {
        auto* owned = new std::vector<uint32_t>(std::move(pixels));
        QImage wrapped(reinterpret_cast<const uchar*>(owned->data()), image.Width(),
                       image.Height(), image.Width() * 4,
                       image.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                       [](void* p) { delete static_cast<std::vector<uint32_t>*>(p); }, owned);
        result->display = image.HasAlpha()
                              ? wrapped.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              : wrapped;
        // The first paint is fitted: shrink for the pane as it is now, off this thread.
        PreviewLayout fitted =
            ComputePreviewLayout({image.Width(), image.Height(), pane.width(), pane.height()});
        QRect inner = PictureRect(fitted.rect);
        if (SmoothAt(fitted.zoom) && !inner.isEmpty())
          result->scaled = ShrinkSmoothly(result->display, inner.size());
      }
    }
    QMetaObject::invokeMethod(
        this, [this, generation, result] { FinishLoad(generation, result); },
        Qt::QueuedConnection);
  });
}

void PreviewPane::FinishLoad(quint64 generation, std::shared_ptr<LoadResult> result) {
  if (generation != generation_) return;  // a newer load is on its way
  pendingPath_.clear();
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
  if (display_.isNull() || shown.isEmpty()) return;

  if (SmoothAt(zoom_)) {
    if (scaled_.size() != inner.size()) scaled_ = ShrinkSmoothly(display_, inner.size());
    painter.drawImage(shown.topLeft(), scaled_, shown.translated(-inner.topLeft()));
    return;
  }
  scaled_ = QImage();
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
