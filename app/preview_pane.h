// The preview on the "Files" page: one picture of the file list as an image viewer shows it:
// fitted when it is loaded, upright by its EXIF orientation, a checkerboard behind transparent
// parts, the zoom ladder (around the pane's centre from the keyboard, around the pointer with
// Ctrl and the wheel), the wheel and drag panning and scroll bars. A file that cannot be read
// shows its name and the reader's reason in the pane. Loading runs on a worker thread so that a
// large file never freezes the window; a newer load supersedes an older one. A JPEG or WebP is
// decoded at the smallest scale that still fills the view (and again whole once the zoom needs
// more pixels); a camera RAW file shows its embedded preview or a half-size development.
//
// Above the picture, "Before", "After" and "Split" choose what is drawn: the input, the output
// the run would write (AfterPreview: encoded and decoded back), or both with a divider the user
// drags. Both are drawn into the same place, so they share zoom and scroll; beside the switch
// the output's size, its ratio to the input, its dimensions and the path the run gives it.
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

#include "app/after_preview.h"
#include "app/preview_layout.h"

class FramePlayer;
class Image;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWheelEvent;
class PreviewPane;

enum class PreviewMode { Before, After, Split };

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
  // The description of the shown file's colour profile (its colours are shown converted from
  // it to sRGB); empty when the file has none.
  QString ColourProfile() const { return profile_; }
  // The shown picture has transparent or semi-transparent parts (drawn over a checkerboard).
  bool ShowsTransparency() const { return transparent_; }
  bool Loading() const { return !pendingPath_.isEmpty(); }
  // The file shown, or on its way to be shown.
  QString ShownPath() const { return pendingPath_.isEmpty() || pendingExact_ ? path_ : pendingPath_; }
  // True once the whole display copy of the shown picture is made (zooming draws from it).
  bool HasDisplayCopy() const { return !display_.isNull(); }
  const Image* PreviewImage() const { return image_.get(); }
  // The shown picture's size as the file holds it (upright): the size the layout and the zoom
  // refer to, also while a smaller decode is shown.
  QSize PictureSize() const { return QSize(refWidth_, refHeight_); }
  // The scale (1, 2, 4, 8) the shown Before was decoded at.
  int BeforeDecodeScale() const { return beforeScale_; }

  // The screen form of an image (premultiplied where it has transparent parts); `transparent`
  // tells whether it has.
  static QImage DisplayCopy(const Image& image, bool* transparent);

  // Asks for After of file `file` of settings.Files (the list as the run takes it); the
  // computation waits for further changes and runs in the background.
  void RequestAfter(const ConversionSettings& settings, int file);
  // Forgets After (another file is shown, or there is nothing to convert).
  void ClearAfter(const QString& why = QString());
  AfterPreview* AfterWork() const { return after_; }
  bool HasAfter() const { return !afterDisplay_.isNull(); }
  const AfterResult& AfterShown() const { return afterResult_; }
  QLabel* AfterInfo() const { return afterInfo_; }
  QLabel* AfterName() const { return afterName_; }

  PreviewMode Mode() const { return mode_; }
  void SetMode(PreviewMode mode);
  // The divider of the split view, as a share of the surface's width (Before left of it).
  double SplitPosition() const { return split_; }
  void SetSplitPosition(double share);
  // The divider's place on the surface, in pixels.
  int SplitX() const;

  // Where a frame player goes: a row under the picture, empty (and hidden) until a widget is
  // added to it.
  QBoxLayout* FramePlayerSlot() const { return frameSlot_; }
  // The player of an animation's frames, in that row: Before shows the frame it is at.
  FramePlayer* Player() const { return player_; }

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
  // A Before decoded at a smaller scale was replaced by its whole decode (the zoom needed it).
  void wholeDecoded();
  // After was shown, replaced or cleared.
  void afterChanged();
  void modeChanged(PreviewMode mode);
  void splitMoved(double share);

 private:
  friend class PreviewSurface;
  struct LoadResult;

  void Redraw(bool fit, double zoom, int offsetX, int offsetY);
  void RedrawCurrent();
  void StartLoad(const QString& path, bool exact);
  void NeedWhole();
  void ShowAfter(const AfterResult& result);
  void ShowAfterText();
  // Before: the picture, or the frame the player is at.
  void DrawBefore(QPainter& painter, const QRect& inner, const QRect& shown);
  void DrawPicture(QPainter& painter, const QImage& display, QImage& scaled, bool transparent,
                   const QRect& inner, const QRect& shown);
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
  QString path_;          // the file shown
  int refWidth_ = 0, refHeight_ = 0;
  int beforeScale_ = 1;
  bool wholePending_ = false;  // the whole decode of a scaled Before is on its way
  QImage display_;   // the picture as the screen shows it, made once per load
  QImage scaled_;    // `display_` shrunk smoothly to the drawn size, kept while that size holds
  double zoom_ = -1;
  bool fit_ = true;
  PreviewLayout layout_;
  QString zoomText_;
  QString errorText_;
  int turnedFrom_ = 0;
  QString profile_;  // the file's colour profile, by its description
  bool transparent_ = false;
  int wheelZoom_ = 0;
  // The last zoom's anchor, kept while the surface settles (scroll bars coming and going) and
  // dropped by any scrolling.
  std::optional<ZoomAnchor> zoomAnchor_;  // Ctrl+wheel turn not yet used up by a zoom step (120 per step)

  bool dragging_ = false;
  bool draggingSplit_ = false;
  QPoint anchor_;

  QThreadPool loader_;
  std::atomic<quint64> generation_{0};  // read by the loader to skip superseded work
  QString pendingPath_;
  bool pendingExact_ = false;

  PreviewMode mode_ = PreviewMode::Before;
  double split_ = 0.5;
  QButtonGroup* modes_ = nullptr;
  QToolButton* beforeButton_ = nullptr;
  QToolButton* afterButton_ = nullptr;
  QToolButton* splitButton_ = nullptr;
  QLabel* afterInfo_ = nullptr;
  QLabel* afterName_ = nullptr;
  QPushButton* afterCancel_ = nullptr;
  QBoxLayout* frameSlot_ = nullptr;
  FramePlayer* player_ = nullptr;
  AfterPreview* after_ = nullptr;
  AfterResult afterResult_;
  QImage afterDisplay_;
  QImage afterScaled_;
  QString afterNote_;  // "Computing…", "Cancelled", a reason, shown when there is no result
};
