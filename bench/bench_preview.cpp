// The preview's timings: a click on a row until the first paint of a 6000 × 4000 JPEG, against
// decoding that JPEG alone; and one repaint while dragging at 100 %, at 800 % and fitted, with
// a 1600 × 1000 drawing surface. Runs on the offscreen platform unless another is chosen.
// Usage: bench_preview [runs]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/file_list.h"
#include "app/main_form.h"
#include "app/preview_pane.h"
#include "bench/bench_photo.h"
#include "image/image.h"
#include "image/image_file.h"

namespace {

// The benchmarks' photograph, saved as a JPEG.
bool WritePhoto(const QString& path, int w, int h) {
  Image im;
  MakePhoto(im, w, h);
  im.Settings().quality = 90;
  return SaveImageFile(im, QFile::encodeName(path).constData(), ImageFormat::Jpg);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// One repaint while dragging: a pointer move (which scrolls and lays out) and the paint it
// causes, painted at once.
void TimeDrag(const char* name, TMainForm& form, int runs) {
  QWidget* surface = form.Preview()->Surface();
  QPoint anchor(800, 500);
  SendMouse(surface, QEvent::MouseButtonPress, anchor, Qt::LeftButton);
  std::vector<double> times;
  double worst = 0;
  for (int i = 0; i < runs * 20; ++i) {
    QPoint to = anchor + QPoint(i % 2 ? 7 : -7, i % 2 ? 5 : -5);
    QElapsedTimer t;
    t.start();
    SendMouse(surface, QEvent::MouseMove, to, Qt::LeftButton);
    surface->repaint();
    double ms = Ms(t);
    times.push_back(ms);
    worst = std::max(worst, ms);
  }
  SendMouse(surface, QEvent::MouseButtonRelease, anchor, Qt::NoButton);
  std::printf("%-28s median %7.2f ms   worst %7.2f ms   (%s)\n", name, Median(times), worst,
              qPrintable(form.Preview()->ZoomText()));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  QTemporaryDir dir;
  QString big = dir.filePath("photo-6000x4000.jpg");
  QString small = dir.filePath("small.jpg");
  if (!WritePhoto(big, 6000, 4000) || !WritePhoto(small, 64, 48)) {
    std::fprintf(stderr, "bench_preview: cannot write the test pictures\n");
    return 1;
  }

  // Decoding alone, as the preview asks for it; the runs take turns with the clicks below, so
  // that both see the same load on the machine.
  std::vector<double> decode;
  auto decodeOnce = [&] {
    Image image;
    QElapsedTimer t;
    t.start();
    bool ok = LoadImageFile(image, QFile::encodeName(big).constData(), ImageFormat::Jpg);
    decode.push_back(Ms(t));
    if (!ok) std::fprintf(stderr, "bench_preview: decode failed: %s\n", image.LastError());
    return ok;
  };

  TMainForm form;
  form.show();
  QApplication::processEvents();
  QSize surface = form.Preview()->Surface()->size();
  form.resize(form.size() + QSize(1600, 1000) - surface);
  QApplication::processEvents();
  surface = form.Preview()->Surface()->size();
  form.Files()->Append({big, small});

  // Click on the row until the picture is on the surface: the first paint after the load.
  std::vector<double> click;
  for (int i = 0; i < runs; ++i) {
    if (!decodeOnce()) return 1;
    form.Files()->clearSelection();
    QEventLoop loop;
    QElapsedTimer t;
    bool loaded = false;
    auto finished = QObject::connect(form.Preview(), &PreviewPane::loadFinished,
                                     [&] { loaded = true; });
    auto painted = QObject::connect(form.Preview()->Surface(), &PreviewSurface::painted, [&] {
      if (loaded) loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    t.start();
    form.Files()->item(0)->setSelected(true);
    loop.exec();
    click.push_back(Ms(t));
    QObject::disconnect(finished);
    QObject::disconnect(painted);
    // The whole display copy follows the first paint; the next click comes after it, as a
    // person's would.
    while (!form.Preview()->HasDisplayCopy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!loaded) {
      std::fprintf(stderr, "bench_preview: the picture was not shown\n");
      return 1;
    }
  }

  // Medians, and the best runs, which a busy machine disturbs least.
  double d = Median(decode), c = Median(click);
  double bd = *std::min_element(decode.begin(), decode.end());
  double bc = *std::min_element(click.begin(), click.end());
  std::printf("6000 x 4000 JPEG, drawing surface %d x %d, %d runs\n", surface.width(),
              surface.height(), runs);
  std::printf("%-28s median %7.1f ms   best %7.1f ms\n", "decode alone", d, bd);
  std::printf("%-28s median %7.1f ms   best %7.1f ms   (%.2f x / %.2f x the decode; target 1.2 x)\n",
              "click to first paint", c, bc, c / d, bc / bd);

  form.Action("ZoomToFitAction")->trigger();
  QApplication::processEvents();
  TimeDrag("repaint while dragging, fit", form, runs);
  while (form.Preview()->Zoom() < 1) form.Action("ZoomInAction")->trigger();
  QApplication::processEvents();
  TimeDrag("repaint while dragging, 100%", form, runs);
  while (form.Preview()->Zoom() < 8) form.Action("ZoomInAction")->trigger();
  QApplication::processEvents();
  TimeDrag("repaint while dragging, 800%", form, runs);
  return 0;
}
