// The preview: the layout arithmetic, the zoom ladder and its enabling, the status text in two
// locales, loading off the user-interface thread, scroll bars, drag and the painted picture.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/file_list.h"
#include "app/main_form.h"
#include "app/preview_layout.h"
#include "app/preview_pane.h"
#include "app_test_main.h"
#include "image/image.h"
#include "image/image_file.h"
#include "scripted_prompts.h"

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
    QTest::newRow("below the ladder") << 0.0001 << 0.0001 << 0.0001;
    QTest::newRow("above the ladder") << 20.0 << 20.0 << 20.0;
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

    // Zoom To Fit and a new load leave the enabled states as they are.
    w.Trigger("ZoomToFitAction");
    QVERIFY(w.Pane()->FitMode());
    QTRY_COMPARE(w.Pane()->Zoom(), 0.5);  // refitted once the scroll bars are gone
    QVERIFY(!w.form.Action("ZoomOutAction")->isEnabled());
    QVERIFY(w.Load(WritePicture(dir, "small.bmp", 100, 50)));
    QVERIFY(!w.form.Action("ZoomOutAction")->isEnabled());
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 100%"));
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
  // picture of four coloured quarters shows them in their places both ways.
  void quartersStayInPlace() {
    QTemporaryDir dir;
    const int w = 3000, h = 1500;
    Image image(w, h, 24, ImageFormat::Bmp);
    const QColor quarters[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};  // TL TR BL BR
    for (int y = 0; y < h; ++y) {
      uint8_t* row = image.RowPointer(y);  // rows are stored bottom-up
      for (int x = 0; x < w; ++x) {
        const QColor& c = quarters[(y < h / 2 ? 2 : 0) + (x < w / 2 ? 0 : 1)];
        row[3 * x] = uint8_t(c.blue());
        row[3 * x + 1] = uint8_t(c.green());
        row[3 * x + 2] = uint8_t(c.red());
      }
    }
    QString path = dir.filePath("quarters.bmp");
    QVERIFY(SaveImageFile(image, QFile::encodeName(path).constData(), ImageFormat::Bmp));
    Window window;
    QVERIFY(window.Load(path));
    auto check = [&](const PreviewRect& r) {
      QImage shot = window.Pane()->Surface()->grab().toImage();
      int x1 = r.left + r.Width() / 4, x2 = r.left + 3 * r.Width() / 4;
      int y1 = r.top + r.Height() / 4, y2 = r.top + 3 * r.Height() / 4;
      QCOMPARE(QColor(shot.pixel(x1, y1)), quarters[0]);
      QCOMPARE(QColor(shot.pixel(x2, y1)), quarters[1]);
      QCOMPARE(QColor(shot.pixel(x1, y2)), quarters[2]);
      QCOMPARE(QColor(shot.pixel(x2, y2)), quarters[3]);
    };
    check(window.Pane()->Layout().rect);
    QTRY_VERIFY(window.Pane()->HasDisplayCopy());
    window.Trigger("ZoomInAction");  // 0.1667 -> 0.25, smoothly shrunk from the display copy
    check(window.Pane()->Layout().rect);
    window.Pane()->ScrollBarX()->setValue(0);
    for (int i = 0; i < 5; ++i) window.Trigger("ZoomInAction");  // 4: square pixels
    QImage shot = window.Pane()->Surface()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(10, 10)), quarters[0]);
  }

  void unreadableFileShowsTheErrorBox() {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.jpg"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is no picture at all");
    bad.close();
    Window w;
    QSignalSpy done(w.Pane(), &PreviewPane::loadFinished);
    w.Pane()->Load(bad.fileName());
    QVERIFY(done.wait());
    QCOMPARE(done.last().at(1).toBool(), false);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
    QCOMPARE(prompts.messages[0].text, QStringLiteral("Couldn't Load Image"));
    QCOMPARE(prompts.messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(w.form.ZoomPanel()->text(), QStringLiteral("Zoom: 100%"));
    QVERIFY(w.Pane()->HasImage());
    QVERIFY(!w.Pane()->PreviewImage()->HasBlock());
    QImage shot = w.Pane()->Surface()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(250, 200)), QColor(Qt::white));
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
