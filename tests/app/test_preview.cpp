// The preview: the layout arithmetic, the zoom ladder and its enabling, the status text in two
// locales, loading off the user-interface thread, scroll bars, drag and the painted picture.
#include <QAction>
#include <QApplication>
#include <QWheelEvent>
#include <cmath>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/file_list.h"
#include "app/color_scheme.h"
#include "app/main_form.h"
#include "app/preview_layout.h"
#include "app/preview_pane.h"
#include "tests/support/app_test_main.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/image_metadata.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

// A one-colour 24-bit BMP of the given size.
QString WritePicture(const QTemporaryDir& dir, const QString& name, int w, int h,
                     uint8_t r = 200, uint8_t g = 40, uint8_t b = 30) {
  Image image(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
  QString path = dir.filePath(name);
  if (!SaveImageFile(image, QFile::encodeName(path).constData(), ImageFormat::Bmp)) return {};
  return path;
}

// A wheel turn over the preview surface at `at`: `notches` of 120 (positive away from the user).
void Wheel(QWidget* surface, QPoint at, int notches, Qt::KeyboardModifiers modifiers = {},
           QPoint pixels = {}) {
  QWheelEvent event(at, surface->mapToGlobal(at), pixels, QPoint(0, 120 * notches), Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(surface, &event);
}

// The picture's point (in image pixels) drawn under `at` on the surface.
QPointF ImagePointAt(const PreviewPane* pane, QPointF at) {
  const PreviewRect& r = pane->Layout().rect;
  return (at - QPointF(r.left, r.top)) / pane->Layout().shownZoom;
}

// A BMP of four coloured quarters (top left, top right, bottom left, bottom right).
const QColor kQuarters[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
QString WriteQuarters(const QTemporaryDir& dir, int w, int h) {
  Image image(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image.RowPointer(y);  // rows are stored bottom-up
    for (int x = 0; x < w; ++x) {
      const QColor& c = kQuarters[(y < h / 2 ? 2 : 0) + (x < w / 2 ? 0 : 1)];
      row[3 * x] = uint8_t(c.blue());
      row[3 * x + 1] = uint8_t(c.green());
      row[3 * x + 2] = uint8_t(c.red());
    }
  }
  QString path = dir.filePath("quarters.bmp");
  return SaveImageFile(image, QFile::encodeName(path).constData(), ImageFormat::Bmp) ? path
                                                                                     : QString();
}

// The colour a pixel of `color` at `alpha` shows over the checkerboard's grey or white square.
QColor OverSquare(QColor color, int alpha, bool grey) {
  const int back = grey ? 204 : 255;
  auto mix = [&](int c) { return (c * alpha + back * (255 - alpha) + 127) / 255; };
  return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

bool Near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The checkerboard square at surface point `p` for a picture drawn in `r` (8-pixel squares from
// the corner inside the outline, grey first).
bool GreySquare(const PreviewRect& r, QPoint p) {
  return ((p.x() - r.left - 1) / 8 + (p.y() - r.top - 1) / 8) % 2 == 0;
}

// A main window whose preview surface is exactly `pane` big (once the window is laid out).
struct Window {
  TMainForm form;
  explicit Window(QSize pane = {500, 400}) {
    form.show();
    QCoreApplication::processEvents();
    QSize surface = form.Preview()->Surface()->size();
    form.resize(form.size() + pane - surface);
    QCoreApplication::processEvents();
  }
  PreviewPane* Pane() { return form.Preview(); }
  QSize Surface() { return Pane()->Surface()->size(); }
  bool Load(const QString& path) {
    QSignalSpy done(Pane(), &PreviewPane::loadFinished);
    Pane()->Load(path);
    return done.wait() && done.size() == 1;
  }
  void Trigger(const char* action) { form.Action(action)->trigger(); }
};

}  // namespace

class TestPreview : public QObject {
  Q_OBJECT
 private slots:
  void layout_data() {
    QTest::addColumn<QList<int>>("in");  // W, H, PW, PH, offsetX, offsetY
    QTest::addColumn<bool>("fit");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<int>>("rect");  // left, top, right, bottom
    QTest::addColumn<QList<int>>("bars");  // shown X, max X, shown Y, max Y
    QTest::addColumn<double>("zoomAfter");
    // Small pictures are not enlarged: own size, centred.
    QTest::newRow("small fitted") << QList<int>{100, 50, 300, 300, 0, 0} << true << 1.0
                                  << QList<int>{100, 125, 200, 175} << QList<int>{0, 0, 0, 0}
                                  << 1.0;
    QTest::newRow("wide fitted") << QList<int>{1000, 500, 300, 300, 0, 0} << true << 1.0
                                 << QList<int>{0, 75, 300, 225} << QList<int>{0, 0, 0, 0} << 0.3;
    QTest::newRow("tall fitted") << QList<int>{500, 1000, 300, 300, 0, 0} << true << 1.0
                                 << QList<int>{75, 0, 225, 300} << QList<int>{0, 0, 0, 0} << 0.3;
    QTest::newRow("fit ignores offsets") << QList<int>{1000, 500, 300, 300, 40, 40} << true << 2.0
                                         << QList<int>{0, 75, 300, 225} << QList<int>{0, 0, 0, 0}
                                         << 0.3;
    QTest::newRow("fit rounds the zoom") << QList<int>{700, 300, 300, 300, 0, 0} << true << 1.0
                                         << QList<int>{0, 86, 300, 214} << QList<int>{0, 0, 0, 0}
                                         << 0.42857;
    QTest::newRow("zoomed wider") << QList<int>{1000, 500, 300, 300, 0, 0} << false << 0.33
                                  << QList<int>{0, 68, 330, 233} << QList<int>{1, 30, 0, 0} << 0.33;
    QTest::newRow("offset past the maximum") << QList<int>{1000, 500, 300, 300, 100, 9}
                                             << false << 0.33 << QList<int>{-30, 68, 300, 233}
                                             << QList<int>{1, 30, 0, 0} << 0.33;
    QTest::newRow("scrolled both ways") << QList<int>{100, 100, 300, 200, 50, 20} << false << 4.0
                                        << QList<int>{-50, -20, 350, 380}
                                        << QList<int>{1, 100, 1, 200}
                                        << 4.0;
    QTest::newRow("zoomed back inside") << QList<int>{1000, 500, 300, 300, 25, 0} << false << 0.25
                                        << QList<int>{25, 88, 275, 213} << QList<int>{0, 0, 0, 0}
                                        << 0.25;
    QTest::newRow("empty image") << QList<int>{0, 0, 300, 300, 0, 0} << true << 1.0
                                 << QList<int>{150, 150, 151, 150} << QList<int>{0, 0, 0, 0} << 1.0;
  }
  void layout() {
    QFETCH(QList<int>, in);
    QFETCH(bool, fit);
    QFETCH(double, zoom);
    QFETCH(QList<int>, rect);
    QFETCH(QList<int>, bars);
    QFETCH(double, zoomAfter);
    PreviewLayout out = ComputePreviewLayout({in[0], in[1], in[2], in[3], fit, zoom, in[4], in[5]});
    QCOMPARE((QList<int>{out.rect.left, out.rect.top, out.rect.right, out.rect.bottom}), rect);
    QCOMPARE((QList<int>{out.showScrollX, out.scrollMaxX, out.showScrollY, out.scrollMaxY}), bars);
    QCOMPARE(out.zoom, zoomAfter);
    if (fit) QCOMPARE(out.offsetX + out.offsetY, 0);
  }

  void zoomLadder_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("fitted 0.3") << 0.3 << 0.33 << 0.25;
    QTest::newRow("between levels") << 0.52346 << 0.667 << 0.5;
    QTest::newRow("on a level") << 1.0 << 2.0 << 0.667;
    QTest::newRow("12") << 12.0 << 16.0 << 8.0;
    QTest::newRow("top") << 16.0 << 16.0 << 12.0;
    QTest::newRow("second") << 0.00025 << 0.0005 << 0.00015;
    QTest::newRow("bottom") << 0.00015 << 0.00025 << 0.00015;
    // A huge picture fitted below the ladder can still be zoomed in.
    QTest::newRow("below the ladder") << 0.0001 << 0.00015 << 0.0001;
    QTest::newRow("above the ladder") << 20.0 << 20.0 << 16.0;
  }
  void zoomLadder() {
    QFETCH(double, zoom);
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(ZoomInStep(zoom), in);
    QCOMPARE(ZoomOutStep(zoom), out);
  }

  void statusText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("text");
    QTest::newRow("C 0.3") << "C" << 0.3 << "Zoom: 30%";
    QTest::newRow("C fitted") << "C" << 0.5234612 << "Zoom: 52.346%";
    QTest::newRow("C 16") << "C" << 16.0 << "Zoom: 1600%";
    QTest::newRow("C 0.00015") << "C" << 0.00015 << "Zoom: 0.015%";
    QTest::newRow("de fitted") << "de_DE" << 0.5234612 << "Zoom: 52,346%";
    QTest::newRow("de 16") << "de_DE" << 16.0 << "Zoom: 1600%";
    QTest::newRow("de 0.0833") << "de_DE" << 0.0833 << "Zoom: 8,33%";
  }
  void statusText() {
    QFETCH(QString, locale);
    QFETCH(double, zoom);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(PreviewPane::FormatZoom(zoom), text);
    QLocale::setDefault(QLocale::c());
  }

  void zoomActionsDoNothingWithoutAPicture() {
    Window w;
    w.Trigger("ZoomInAction");
    w.Trigger("ZoomOutAction");
    w.Trigger("ZoomToFitAction");
    QCOMPARE(w.Pane()->Zoom(), -1.0);
    QVERIFY(w.form.ZoomPanel()->text().isEmpty());
  }

  // Fit at load, the ladder up to the top and down to the bottom, each end disabling its action;
  // the scroll bars follow the zoomed picture and hide again when it fits.
  void zoomThroughTheLadder() {
    QTemporaryDir dir;
    QString path = WritePicture(dir, "wide.bmp", 1000, 500);
    Window w;
    QCOMPARE(w.Surface(), QSize(500, 400));
    QVERIFY(w.Load(path));
    QVERIFY(w.Pane()->FitMode());
    QCOMPARE(w.Pane()->Zoom(), 0.5);
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 50%"));
    QVERIFY(!w.Pane()->ScrollBarX()->isVisible());

    w.Trigger("ZoomInAction");
    QCOMPARE(w.Pane()->Zoom(), 0.667);
    QVERIFY(!w.Pane()->FitMode());
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 66.7%"));
    QVERIFY(w.Pane()->ScrollBarX()->isVisible());
    QVERIFY(!w.Pane()->ScrollBarY()->isVisible());
    QTRY_COMPARE(w.Pane()->ScrollBarX()->maximum(), 667 - w.Surface().width());

    w.Trigger("ZoomOutAction");
    w.Trigger("ZoomOutAction");
    QCOMPARE(w.Pane()->Zoom(), 0.33);
    QTRY_VERIFY(!w.Pane()->ScrollBarX()->isVisible());
    QTRY_COMPARE(w.Surface(), QSize(500, 400));
    const PreviewRect& r = w.Pane()->Layout().rect;
    QCOMPARE(r.left, 250 - 165);  // centred again
    QCOMPARE(r.Width(), 330);

    while (w.form.Action("ZoomInAction")->isEnabled()) w.Trigger("ZoomInAction");
    QCOMPARE(w.Pane()->Zoom(), 16.0);
    QVERIFY(w.form.Action("ZoomOutAction")->isEnabled());
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 1600%"));
    w.Trigger("ZoomOutAction");
    QCOMPARE(w.Pane()->Zoom(), 12.0);
    QVERIFY(w.form.Action("ZoomInAction")->isEnabled());
    int steps = 0;
    while (w.form.Action("ZoomOutAction")->isEnabled()) {
      w.Trigger("ZoomOutAction");
      ++steps;
    }
    QCOMPARE(steps, 31);  // from 12 down to the first level
    QCOMPARE(w.Pane()->Zoom(), 0.00015);

    // After Zoom To Fit and a new load both ways are open again.
    w.Trigger("ZoomToFitAction");
    QVERIFY(w.Pane()->FitMode());
    QTRY_COMPARE(w.Pane()->Zoom(), 0.5);  // refitted once the scroll bars are gone
    QVERIFY(w.form.Action("ZoomOutAction")->isEnabled());
    QVERIFY(w.form.Action("ZoomInAction")->isEnabled());
    w.Trigger("ZoomOutAction");
    w.Trigger("ZoomToFitAction");
    QVERIFY(w.Load(WritePicture(dir, "small.bmp", 100, 50)));
    QVERIFY(w.form.Action("ZoomOutAction")->isEnabled());
    QVERIFY(w.form.Action("ZoomInAction")->isEnabled());
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 100%"));
    // A file that cannot be read leaves nothing to zoom.
    QVERIFY(w.Load(dir.filePath("missing.bmp")));
    QVERIFY(!w.form.Action("ZoomInAction")->isEnabled());
    QVERIFY(!w.form.Action("ZoomOutAction")->isEnabled());
    QVERIFY(w.form.ZoomPanel()->text().isEmpty());
  }

  // Under a dark palette the pane, its outline and the squares behind transparent parts follow
  // it: no white pane beside dark controls.
  void followsADarkPalette() {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    QTemporaryDir dir;
    {
      Window w;
      QVERIFY(w.Load(WritePicture(dir, "small.bmp", 100, 50, 10, 120, 230)));
      QImage shot = w.Pane()->Surface()->grab().toImage();
      const QPalette dark = DarkPalette();
      QCOMPARE(QColor(shot.pixel(200, 175)), dark.color(QPalette::Text));
      QCOMPARE(QColor(shot.pixel(250, 200)), QColor(10, 120, 230));
      QCOMPARE(QColor(shot.pixel(50, 50)), dark.color(QPalette::Base));
      QImage clear(40, 40, QImage::Format_ARGB32);
      clear.fill(Qt::transparent);
      const QString path = dir.filePath("clear.png");
      QVERIFY(clear.save(path));
      QVERIFY(w.Load(path));
      shot = w.Pane()->Surface()->grab().toImage();
      const int middle = QColor(shot.pixel(250, 200)).lightness();
      QVERIFY2(middle < 110, qPrintable(QString::number(middle)));  // dark squares, not white
    }
    QApplication::setPalette(before);
  }

  // The outline is black, the picture inside it, the rest of the pane white.
  void paintsOutlineAndPicture() {
    QTemporaryDir dir;
    Window w;
    QVERIFY(w.Load(WritePicture(dir, "small.bmp", 100, 50, 10, 120, 230)));
    QImage shot = w.Pane()->Surface()->grab().toImage();
    QCOMPARE(shot.size(), QSize(500, 400));
    QCOMPARE(QColor(shot.pixel(200, 175)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(299, 224)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(250, 200)), QColor(10, 120, 230));
    QCOMPARE(QColor(shot.pixel(50, 50)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(250, 230)), QColor(Qt::white));

    // A big picture fitted is shrunk, still one colour inside.
    QVERIFY(w.Load(WritePicture(dir, "big.bmp", 3000, 1500, 10, 120, 230)));
    shot = w.Pane()->Surface()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(0, 75)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(250, 200)), QColor(10, 120, 230));
    QCOMPARE(QColor(shot.pixel(250, 50)), QColor(Qt::white));
    // Zoomed in, the picture comes from the whole display copy, which follows the first paint.
    QTRY_VERIFY(w.Pane()->HasDisplayCopy());
    while (w.Pane()->Zoom() < 1) w.Trigger("ZoomInAction");
    shot = w.Pane()->Surface()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(250, 200)), QColor(10, 120, 230));
    QCOMPARE(QColor(shot.pixel(5, 5)), QColor(10, 120, 230));
  }

  // The fitted first paint and the zoomed one keep the picture the right way round: a
  // picture of four coloured quarters shows them in their places both ways. Keyboard zoom keeps
  // the picture's centre in the pane's centre, up to square pixels.
  void quartersStayInPlaceAndZoomKeepsTheCentre() {
    QTemporaryDir dir;
    QString path = WriteQuarters(dir, 3000, 1500);
    QVERIFY(!path.isEmpty());
    Window window;
    QVERIFY(window.Load(path));
    auto check = [&](const PreviewRect& r) {
      QImage shot = window.Pane()->Surface()->grab().toImage();
      int x1 = r.left + r.Width() / 4, x2 = r.left + 3 * r.Width() / 4;
      int y1 = r.top + r.Height() / 4, y2 = r.top + 3 * r.Height() / 4;
      QCOMPARE(QColor(shot.pixel(x1, y1)), kQuarters[0]);
      QCOMPARE(QColor(shot.pixel(x2, y1)), kQuarters[1]);
      QCOMPARE(QColor(shot.pixel(x1, y2)), kQuarters[2]);
      QCOMPARE(QColor(shot.pixel(x2, y2)), kQuarters[3]);
    };
    check(window.Pane()->Layout().rect);
    QTRY_VERIFY(window.Pane()->HasDisplayCopy());
    window.Trigger("ZoomInAction");  // 0.16667 -> 0.167, smoothly shrunk from the display copy
    check(window.Pane()->Layout().rect);
    for (int i = 0; i < 8; ++i) {
      window.Trigger("ZoomInAction");  // up to 4: square pixels
      PreviewPane* pane = window.Pane();
      QTRY_COMPARE(window.Surface(),
                   QSize(500 - (pane->ScrollBarY()->isVisible() ? pane->ScrollBarY()->width() : 0),
                         400 - (pane->ScrollBarX()->isVisible() ? pane->ScrollBarX()->height() : 0)));
      // The picture's middle stays in the middle of the surface, also when scroll bars came in
      // after the zoom.
      const QPointF middle = ImagePointAt(
          window.Pane(), QPointF(window.Surface().width() / 2.0, window.Surface().height() / 2.0));
      QVERIFY2(std::abs(middle.x() - 1500) * window.Pane()->Zoom() <= 1 &&
                   std::abs(middle.y() - 750) * window.Pane()->Zoom() <= 1,
               qPrintable(QString("%1, %2 at %3").arg(middle.x()).arg(middle.y()).arg(window.Pane()->Zoom())));
    }
    QCOMPARE(window.Pane()->Zoom(), 4.0);
    const QPoint c(window.Surface().width() / 2, window.Surface().height() / 2);
    QImage shot = window.Pane()->Surface()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(c + QPoint(-30, -30))), kQuarters[0]);
    QCOMPARE(QColor(shot.pixel(c + QPoint(30, -30))), kQuarters[1]);
    QCOMPARE(QColor(shot.pixel(c + QPoint(-30, 30))), kQuarters[2]);
    QCOMPARE(QColor(shot.pixel(c + QPoint(30, 30))), kQuarters[3]);
    // Zooming out keeps it too.
    window.Trigger("ZoomOutAction");
    const QPointF middle = ImagePointAt(window.Pane(), QPointF(c));
    QVERIFY(std::abs(middle.x() - 1500) < 4 && std::abs(middle.y() - 750) < 4);
  }

  // The wheel scrolls (Shift: sideways), a touchpad scrolls by its pixels; Ctrl+wheel zooms a
  // step per notch around the point under the pointer. Fitted, the wheel has nothing to scroll.
  void wheelScrollsAndCtrlWheelZoomsAtThePointer() {
    QTemporaryDir dir;
    Window w;
    QVERIFY(w.Load(WriteQuarters(dir, 1000, 500)));
    QWidget* surface = w.Pane()->Surface();
    Wheel(surface, {100, 100}, -1);
    QVERIFY(w.Pane()->FitMode());
    QCOMPARE(w.Pane()->Layout().rect.left, 0);

    const QPoint pointer(120, 150);
    QPointF under = ImagePointAt(w.Pane(), pointer);
    Wheel(surface, pointer, 1, Qt::ControlModifier);  // 0.5 -> 0.667
    QCOMPARE(w.Pane()->Zoom(), 0.667);
    QVERIFY(!w.Pane()->FitMode());
    // Sideways the point stays under the pointer; 333 high, the picture is still centred.
    QPointF now = ImagePointAt(w.Pane(), pointer);
    QVERIFY2(std::abs(now.x() - under.x()) < 2, qPrintable(QString::number(now.x())));
    QTRY_COMPARE(w.Pane()->Layout().rect.top, w.Surface().height() / 2 - 333 / 2);
    under = now;
    Wheel(surface, pointer, 2, Qt::ControlModifier);  // two notches: two steps, to 2
    QCOMPARE(w.Pane()->Zoom(), 2.0);
    now = ImagePointAt(w.Pane(), pointer);
    QVERIFY2(std::abs(now.x() - under.x()) < 1 && std::abs(now.y() - under.y()) < 1,
             qPrintable(QString("%1,%2 -> %3,%4").arg(under.x()).arg(under.y()).arg(now.x()).arg(now.y())));
    // A fine-grained wheel: half a notch does nothing, the second half steps.
    QWheelEvent half(QPointF(pointer), surface->mapToGlobal(QPointF(pointer)), QPoint(),
                     QPoint(0, -60), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &half);
    QCOMPARE(w.Pane()->Zoom(), 2.0);
    QApplication::sendEvent(surface, &half);
    QCOMPARE(w.Pane()->Zoom(), 1.0);
    now = ImagePointAt(w.Pane(), pointer);
    QVERIFY(std::abs(now.x() - under.x()) < 1 && std::abs(now.y() - under.y()) < 1);
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 100%"));

    // At 100 % the 1000 x 500 picture scrolls both ways; a notch is three lines of 20 pixels.
    QScrollBar* x = w.Pane()->ScrollBarX();
    QScrollBar* y = w.Pane()->ScrollBarY();
    QTRY_VERIFY(y->isVisible());
    x->setValue(0);
    y->setValue(0);
    const int lines = QApplication::wheelScrollLines();
    Wheel(surface, pointer, -1);
    QCOMPARE(y->value(), std::min(y->maximum(), 20 * lines));
    QCOMPARE(w.Pane()->Layout().rect.top, -y->value());
    Wheel(surface, pointer, 1);
    QCOMPARE(y->value(), 0);
    Wheel(surface, pointer, -1, Qt::ShiftModifier);
    QCOMPARE(x->value(), 20 * lines);
    QCOMPARE(y->value(), 0);
    Wheel(surface, pointer, -50);  // held at the end
    QCOMPARE(y->value(), y->maximum());
    Wheel(surface, pointer, 0, {}, QPoint(7, 5));  // a touchpad's pixels
    QCOMPARE(x->value(), 20 * lines - 7);
    QCOMPARE(y->value(), y->maximum() - 5);
  }

  // Transparent parts show the checkerboard and half-transparent ones blend with it, for an
  // alpha plane, a GIF's transparent index and a fitted picture shrunk from its rows (where a
  // transparent pixel's colour must not bleed into its neighbours).
  void transparencyOverACheckerboard() {
    QTemporaryDir dir;
    Window w;
    // Left half fully transparent (green under it), right half red at alpha 128.
    QImage rgba(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        rgba.setPixel(x, y, x < 100 ? qRgba(0, 255, 0, 0) : qRgba(255, 0, 0, 128));
    QVERIFY(rgba.save(dir.filePath("half.png")));
    QVERIFY(w.Load(dir.filePath("half.png")));
    QVERIFY(w.Pane()->ShowsTransparency());
    PreviewRect r = w.Pane()->Layout().rect;
    QImage shot = w.Pane()->Surface()->grab().toImage();
    for (QPoint p : {QPoint(152, 152), QPoint(160, 152), QPoint(161, 161), QPoint(200, 190)})
      QCOMPARE(QColor(shot.pixel(p)), GreySquare(r, p) ? QColor(204, 204, 204) : QColor(Qt::white));
    for (QPoint p : {QPoint(255, 152), QPoint(263, 152), QPoint(300, 190)})
      QVERIFY2(Near(shot.pixel(p), OverSquare(Qt::red, 128, GreySquare(r, p))),
               qPrintable(QColor(shot.pixel(p)).name()));
    QCOMPARE(QColor(shot.pixel(50, 50)), QColor(Qt::white));  // outside the picture

    // A palette picture whose transparent entry is black.
    Image gif(40, 20, 8, ImageFormat::Gif);
    gif.SetPaletteEntry(0, 0, 0, 255, 0);
    gif.SetPaletteEntry(1, 0, 0, 0, 0);
    gif.SetTransparentIndex(1);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) gif.WriteIndex(x, y, x < 20 ? 1 : 0);
    const QString gifPath = dir.filePath("index.gif");
    QVERIFY(SaveImageFile(gif, QFile::encodeName(gifPath).constData(), ImageFormat::Gif));
    QVERIFY(w.Load(gifPath));
    QVERIFY(w.Pane()->ShowsTransparency());
    r = w.Pane()->Layout().rect;
    shot = w.Pane()->Surface()->grab().toImage();
    const QPoint left(r.left + 5, r.top + 5), right(r.right - 5, r.top + 5);
    QCOMPARE(QColor(shot.pixel(left)), GreySquare(r, left) ? QColor(204, 204, 204) : QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(right)), QColor(Qt::blue));

    // Shrunk four to one: two transparent green columns and two opaque red ones make red at half
    // opacity, with no green in it.
    QImage stripes(2000, 1000, QImage::Format_ARGB32);
    for (int y = 0; y < 1000; ++y)
      for (int x = 0; x < 2000; ++x)
        stripes.setPixel(x, y, x % 2 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
    QVERIFY(stripes.save(dir.filePath("stripes.png")));
    QVERIFY(w.Load(dir.filePath("stripes.png")));
    QCOMPARE(w.Pane()->Zoom(), 0.25);
    r = w.Pane()->Layout().rect;
    shot = w.Pane()->Surface()->grab().toImage();
    for (QPoint p : {QPoint(100, 150), QPoint(108, 150)})
      QVERIFY2(Near(shot.pixel(p), OverSquare(Qt::red, 128, GreySquare(r, p)), 4),
               qPrintable(QColor(shot.pixel(p)).name()));

    // An opaque picture shows no checkerboard.
    QVERIFY(w.Load(WritePicture(dir, "opaque.bmp", 100, 50, 10, 120, 230)));
    QVERIFY(!w.Pane()->ShowsTransparency());
  }

  // A photograph is shown upright by its EXIF orientation and the status says it was turned;
  // the file itself is left as it is.
  void photographShownUpright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QColor>("top");  // the colour of the shown top half (or left half)
    QTest::newRow("6: turned clockwise") << 6 << QSize(20, 40) << QColor(Qt::red);
    QTest::newRow("8: turned anticlockwise") << 8 << QSize(20, 40) << QColor(Qt::blue);
    QTest::newRow("3: half a turn") << 3 << QSize(40, 20) << QColor(Qt::blue);
    QTest::newRow("1: upright already") << 1 << QSize(40, 20) << QColor(Qt::red);
  }
  void photographShownUpright() {
    QFETCH(int, orientation);
    QFETCH(QSize, shown);
    QFETCH(QColor, top);
    QTemporaryDir dir;
    // 40 x 20 as stored: red left half, blue right half.
    Image photo(40, 20, 24, ImageFormat::Jpg);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) photo.WriteColor(x, y, x < 20 ? RGBQUAD{0, 0, 255, 0} : RGBQUAD{255, 0, 0, 0}, false);
    photo.Settings().metadata = MakeMetadata(OrientationExif(orientation), {}, {});
    const QString path = dir.filePath("phone.jpg");
    QVERIFY(SaveImageFile(photo, QFile::encodeName(path).constData(), ImageFormat::Jpg));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Window w;
    QVERIFY(w.Load(path));
    QCOMPARE(QSize(w.Pane()->PreviewImage()->Width(), w.Pane()->PreviewImage()->Height()), shown);
    const bool turned = orientation != 1;
    QCOMPARE(w.Pane()->TurnedFrom(), turned ? orientation : 0);
    QCOMPARE(w.form.ZoomPanel()->text(),
             turned ? QString::fromUtf8("Zoom: 100% \u00b7 turned upright by EXIF") : QString("Zoom: 100%"));
    const PreviewRect& r = w.Pane()->Layout().rect;
    QImage shot = w.Pane()->Surface()->grab().toImage();
    const bool portrait = shown.height() > shown.width();
    const QPoint first = portrait ? QPoint(r.left + 10, r.top + 6) : QPoint(r.left + 6, r.top + 10);
    const QPoint second = portrait ? QPoint(r.left + 10, r.bottom - 6) : QPoint(r.right - 6, r.top + 10);
    const QColor other = top == QColor(Qt::red) ? QColor(Qt::blue) : QColor(Qt::red);
    QVERIFY2(Near(shot.pixel(first), top, 40), qPrintable(QColor(shot.pixel(first)).name()));
    QVERIFY2(Near(shot.pixel(second), other, 40), qPrintable(QColor(shot.pixel(second)).name()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
  }

  // A picture with a ROMM-RGB profile is shown converted to sRGB, and the status names the
  // profile. The expected colour is transicc's (relative colorimetric, black point compensated).
  void profiledPictureShownInSrgbWithItsProfileNamed() {
    QFile profile("/usr/share/color/icc/ghostscript/rommrgb.icc");
    QVERIFY(profile.open(QIODevice::ReadOnly));
    const QByteArray icc = profile.readAll();
    QTemporaryDir dir;
    Image picture(40, 20, 24, ImageFormat::Png);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) picture.WriteColor(x, y, MakeRgbQuad(150, 120, 100), false);
    picture.Settings().metadata = MakeMetadata({}, {icc.begin(), icc.end()}, {});
    const QString path = dir.filePath("romm.png");
    QVERIFY(SaveImageFile(picture, QFile::encodeName(path).constData(), ImageFormat::Png));
    Window w;
    QVERIFY(w.Load(path));
    QCOMPARE(w.Pane()->ColourProfile(), QStringLiteral("Artifex Software ROMMRGB ICC"));
    QCOMPARE(w.form.ZoomPanel()->text(),
             QString::fromUtf8("Zoom: 100% \u00b7 colour profile: Artifex Software ROMMRGB ICC"));
    const PreviewRect& r = w.Pane()->Layout().rect;
    const QColor shown(w.Pane()->Surface()->grab().toImage().pixel(r.left + 20, r.top + 10));
    QVERIFY2(Near(shown, QColor(194, 131, 115), 1), qPrintable(shown.name()));
    // A picture without a profile names none.
    QVERIFY(w.Load(WritePicture(dir, "plain.bmp", 40, 20)));
    QVERIFY(w.Pane()->ColourProfile().isEmpty());
  }

  // A file that cannot be read shows its name and the reader's reason in the pane, without a
  // message box; the next good file replaces it.
  void unreadableFileShowsItsReasonInThePane() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.png"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is no picture at all");
    bad.close();
    Window w;
    QVERIFY(w.Load(WritePicture(dir, "good.bmp", 100, 50)));
    QSignalSpy done(w.Pane(), &PreviewPane::loadFinished);
    w.Pane()->Load(bad.fileName());
    QVERIFY(done.wait());
    QCOMPARE(done.last().at(1).toBool(), false);
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(!w.Pane()->HasImage());
    // The PNG reader's own words, as a run logs them for this file.
    Image probe;
    QVERIFY(!LoadImageFile(probe, QFile::encodeName(bad.fileName()).constData(), ImageFormat::Png));
    const QString reason = QString::fromUtf8(probe.LastError());
    QVERIFY(!reason.isEmpty());
    QCOMPARE(w.Pane()->ErrorText(), "Couldn't load bad.png\n" + reason);
    QCOMPARE(w.Pane()->Surface()->accessibleDescription(), w.Pane()->ErrorText());
    // The text is painted in the middle of the pane: dark pixels there, none of the old picture.
    QImage shot = w.Pane()->Surface()->grab().toImage();
    int dark = 0;
    for (int y = 200; y < 300; ++y)
      for (int x = 0; x < 500; ++x) dark += qGray(shot.pixel(x, y)) < 100;
    QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    QCOMPARE(QColor(shot.pixel(5, 5)), QColor(Qt::white));

    // A file that is not there gives the system's reason.
    QVERIFY(w.Load(dir.filePath("gone.jpg")));
    QCOMPARE(w.Pane()->ErrorText(), QStringLiteral("Couldn't load gone.jpg\nNo such file or directory"));
    QVERIFY(w.Load(WritePicture(dir, "good2.bmp", 100, 50, 10, 120, 230)));
    QVERIFY(w.Pane()->ErrorText().isEmpty());
    QVERIFY(w.Pane()->Surface()->accessibleDescription().isEmpty());
    QCOMPARE(QColor(w.Pane()->Surface()->grab().toImage().pixel(250, 200)), QColor(10, 120, 230));
    QVERIFY(prompts.messages.isEmpty());
  }

  // A newer load supersedes an older one still on its way: only the newer one is shown.
  void newerLoadSupersedesOlder() {
    QTemporaryDir dir;
    QString big = WritePicture(dir, "big.bmp", 4000, 3000);
    QString small = WritePicture(dir, "small.bmp", 100, 50);
    Window w;
    QSignalSpy done(w.Pane(), &PreviewPane::loadFinished);
    w.Pane()->Load(big);
    QVERIFY(w.Pane()->Loading());
    w.Pane()->Load(small);
    QVERIFY(done.wait());
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0].at(0).toString(), small);
    QCOMPARE(w.Pane()->PreviewImage()->Width(), 100);
    // One load runs at a time, so the superseded one ended before the newer one began: its
    // result was dropped, not shown later.
    QCoreApplication::processEvents();
    QVERIFY(!w.Pane()->Loading());
    QCOMPARE(done.size(), 1);
    QCOMPARE(w.Pane()->PreviewImage()->Width(), 100);
  }

  // The anchor stays where the button went down, so each move scrolls by its distance from
  // it; in fit mode dragging does nothing.
  void dragPansFromAFixedAnchor() {
    QTemporaryDir dir;
    Window w;
    QVERIFY(w.Load(WritePicture(dir, "wide.bmp", 1000, 500)));
    QWidget* surface = w.Pane()->Surface();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(surface, QPoint(80, 90));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(80, 90));
    QCOMPARE(w.Pane()->ScrollBarX()->value(), 0);

    for (int i = 0; i < 2; ++i) w.Trigger("ZoomInAction");  // 0.5 -> 0.667, 1
    QCOMPARE(w.Pane()->Zoom(), 1.0);
    QTRY_VERIFY(w.Pane()->ScrollBarY()->isVisible());
    QScrollBar* x = w.Pane()->ScrollBarX();
    QScrollBar* y = w.Pane()->ScrollBarY();
    QTRY_COMPARE(x->maximum(), 1000 - w.Surface().width());
    x->setValue(0);
    y->setValue(0);
    QTest::mousePress(surface, Qt::RightButton, {}, QPoint(100, 100));  // any button drags
    QTest::mouseMove(surface, QPoint(80, 90));
    QCOMPARE(x->value(), 20);
    QCOMPARE(y->value(), 10);
    QTest::mouseMove(surface, QPoint(80, 90));
    QCOMPARE(x->value(), 40);
    QCOMPARE(w.Pane()->Layout().rect.left, -40);
    QTest::mouseMove(surface, QPoint(200, 200));  // back past the start: held at 0
    QCOMPARE(x->value(), 0);
    QCOMPARE(y->value(), 0);
    QTest::mouseMove(surface, QPoint(-2000, -2000));  // held at the maxima
    QCOMPARE(x->value(), x->maximum());
    QCOMPARE(y->value(), y->maximum());
    QTest::mouseRelease(surface, Qt::RightButton, {}, QPoint(-2000, -2000));
    int held = x->value();
    QTest::mouseMove(surface, QPoint(0, 0));
    QCOMPARE(x->value(), held);
    // A scroll bar moved by hand redraws at its position.
    x->setValue(5);
    QCOMPARE(w.Pane()->Layout().rect.left, -5);
  }

  void resizeRefitsOrKeepsTheZoom() {
    QTemporaryDir dir;
    Window w;
    QVERIFY(w.Load(WritePicture(dir, "wide.bmp", 1000, 500)));
    QCOMPARE(w.Pane()->Zoom(), 0.5);
    w.form.resize(w.form.size() + QSize(100, 0));
    QTRY_COMPARE(w.Surface().width(), 600);
    QCOMPARE(w.Pane()->Zoom(), 0.6);
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 60%"));
    w.Trigger("ZoomInAction");
    QCOMPARE(w.Pane()->Zoom(), 0.667);
    w.form.resize(w.form.size() - QSize(100, 0));
    QTRY_COMPARE(w.Pane()->ScrollBarX()->maximum(), 667 - w.Surface().width());
    QCOMPARE(w.Pane()->Zoom(), 0.667);
  }
};

TESSALY_QT_TEST_MAIN(TestPreview)
#include "test_preview.moc"
