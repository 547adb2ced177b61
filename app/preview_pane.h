// The preview on the "Files" page: one picture of the file list, fitted when it is loaded, with
// the zoom ladder, scroll bars and drag panning. Loading runs on a worker thread so that a large
// file never freezes the window; a newer load supersedes an older one.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "app/preview_layout.h"

class Image;
class QScrollBar;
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

 private:
  PreviewPane* pane_;
};

class PreviewPane : public QFrame {
  Q_OBJECT
 public:
  explicit PreviewPane(QWidget* parent = nullptr);
  ~PreviewPane() override;

  // Starts loading `path` (a full path); the picture replaces the shown one when it is read.
  void Load(const QString& path);
  bool HasImage() const { return image_ != nullptr; }
  bool Loading() const { return !pendingPath_.isEmpty(); }
  // True once the whole display copy of the shown picture is made (zooming draws from it).
  bool HasDisplayCopy() const { return !display_.isNull(); }
  const Image* PreviewImage() const { return image_.get(); }

  // The zoom steps; they do nothing while there is no preview image and report whether they
  // acted.
  bool ZoomIn();
  bool ZoomOut();
  bool ZoomToFit();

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

  bool dragging_ = false;
  QPoint anchor_;

  QThreadPool loader_;
  std::atomic<quint64> generation_{0};  // read by the loader to skip superseded work
  QString pendingPath_;
};
