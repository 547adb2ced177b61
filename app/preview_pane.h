// The preview on the "Files" page: one picture of the file list as an image viewer shows it:
// fitted when it is loaded, upright by its EXIF orientation, a checkerboard behind transparent
// parts, the zoom ladder (around the pane's centre from the keyboard, around the pointer with
// Ctrl and the wheel), the wheel and drag panning and scroll bars. A file that cannot be read
// shows its name and the reader's reason in the pane. Loading runs on a worker thread so that a
// large file never freezes the window; a newer load supersedes an older one.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>

#include "app/preview_layout.h"

class Image;
class QScrollBar;
class QWheelEvent;
class PreviewPane;

// The drawing surface: paints the picture the pane laid out and reports the mouse to it.
class PreviewSurface : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewSurface(PreviewPane* pane);

 signals:
  void painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  PreviewPane* pane_;
};

class PreviewPane : public QFrame {
  Q_OBJECT
 public:
  explicit PreviewPane(QWidget* parent = nullptr);
  ~PreviewPane() override;

  // Starts loading `path` (a full path); the picture replaces the shown one when it is read, or
  // the reason it cannot be read does.
  void Load(const QString& path);
  bool HasImage() const { return image_ != nullptr; }
  // The file name and the reader's reason the pane shows for a file it could not read; empty
  // while a picture is shown.
  QString ErrorText() const { return errorText_; }
  // The EXIF orientation (2 to 8) the shown picture was turned upright from; 0 when it was not
  // turned.
  int TurnedFrom() const { return turnedFrom_; }
  // The shown picture has transparent or semi-transparent parts (drawn over a checkerboard).
  bool ShowsTransparency() const { return transparent_; }
  bool Loading() const { return !pendingPath_.isEmpty(); }
  // True once the whole display copy of the shown picture is made (zooming draws from it).
  bool HasDisplayCopy() const { return !display_.isNull(); }
  const Image* PreviewImage() const { return image_.get(); }

  // The zoom steps; they do nothing while there is no preview image and report whether they
  // acted. In and out keep the picture's point at the pane's centre where it is.
  bool ZoomIn();
  bool ZoomOut();
  bool ZoomToFit();
  // Zooms to `zoom`, keeping the picture's point under `anchor` (surface coordinates) there.
  bool ZoomAt(double zoom, QPointF anchor);
  // A step up or down the ladder is left from the current zoom.
  bool CanZoomIn() const;
  bool CanZoomOut() const;

  double Zoom() const { return zoom_; }
  bool FitMode() const { return fit_; }
  const PreviewLayout& Layout() const { return layout_; }
  QString ZoomText() const { return zoomText_; }
  PreviewSurface* Surface() const { return surface_; }
  QScrollBar* ScrollBarX() const { return scrollX_; }
  QScrollBar* ScrollBarY() const { return scrollY_; }

  // "Zoom: " and the zoom in percent, rounded to 5 decimal places of the scale, in the user's
  // number format.
  static QString FormatZoom(double zoom);

 signals:
  void zoomTextChanged(const QString& text);
  // The zoom, or whether there is a picture to zoom, changed (CanZoomIn and CanZoomOut follow).
  void zoomChanged();
  // A load ended (after its error box, if any); superseded loads report nothing.
  void loadFinished(const QString& path, bool ok);

 private:
  friend class PreviewSurface;
  struct LoadResult;

  void Redraw(bool fit, double zoom, int offsetX, int offsetY);
  void RedrawCurrent();
  void FinishLoad(quint64 generation, std::shared_ptr<LoadResult> result);
  void DisplayReady(quint64 generation, const QImage& display);
  void Paint(QPainter& painter);
  void DragTo(QPoint position);
  void Wheel(QWheelEvent* event);
  // Where a zoom keeps the picture: its point `image` (in image pixels) at the surface point
  // `at`, or at the surface's middle when `at` is empty.
  struct ZoomAnchor {
    QPointF image;
    std::optional<QPointF> at;
  };
  bool ZoomAround(double zoom, std::optional<QPointF> at);
  void RedrawAround(const ZoomAnchor& anchor);
  QPointF SurfaceMiddle() const;
  void ShowZoomText();

  PreviewSurface* surface_;
  QScrollBar* scrollX_;
  QScrollBar* scrollY_;

  std::shared_ptr<Image> image_;
  QImage display_;   // the picture as the screen shows it, made once per load
  QImage scaled_;    // `display_` shrunk smoothly to the drawn size, kept while that size holds
  double zoom_ = -1;
  bool fit_ = true;
  PreviewLayout layout_;
  QString zoomText_;
  QString errorText_;
  int turnedFrom_ = 0;
  bool transparent_ = false;
  int wheelZoom_ = 0;
  // The last zoom's anchor, kept while the surface settles (scroll bars coming and going) and
  // dropped by any scrolling.
  std::optional<ZoomAnchor> zoomAnchor_;  // Ctrl+wheel turn not yet used up by a zoom step (120 per step)

  bool dragging_ = false;
  QPoint anchor_;

  QThreadPool loader_;
  std::atomic<quint64> generation_{0};  // read by the loader to skip superseded work
  QString pendingPath_;
};
