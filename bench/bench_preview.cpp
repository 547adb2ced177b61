// The preview's timings: a click on a row until the first paint of a 6000 × 4000 JPEG, against
// decoding that JPEG alone; and one repaint while dragging at 100 %, at 800 % and fitted, with
// a 1600 × 1000 drawing surface; After of that JPEG resized to 1600 at quality 80 against
// tessaly-batch -j 1 writing it, and After when a change comes while an older one is at work.
// Runs on the offscreen platform unless another is chosen.
// Usage: bench_preview [runs]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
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
#include "convert/settings_file.h"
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

// After of file 0 of `settings` through the window's pane, from the request to the result on
// the screen; `change` (when given) is asked for `after` ms into the first, and its time is
// measured from then.
double TimeAfter(PreviewPane* pane, const ConversionSettings& settings,
                 const ConversionSettings* change = nullptr, int after = 0) {
  QEventLoop loop;
  QElapsedTimer t;
  auto shown = QObject::connect(pane, &PreviewPane::afterChanged, [&] {
    if (pane->HasAfter()) loop.quit();
  });
  t.start();
  pane->RequestAfter(settings, 0);
  if (change)
    QTimer::singleShot(after, &loop, [&] {
      t.restart();
      pane->RequestAfter(*change, 0);
    });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(shown);
  const double ms = Ms(t);
  if (!pane->HasAfter()) std::fprintf(stderr, "bench_preview: After failed\n");
  pane->ClearAfter();
  return ms;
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
    form.Files()->SelectRows({});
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
    form.Files()->SelectRows({0});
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

  // After: the 24 MP JPEG resized to fit 1600 × 1600 and written as a JPEG at quality 80, in
  // memory and decoded back, against tessaly-batch -j 1 converting that one file with the same
  // settings (read from the same stored-settings file).
  ConversionSettings s = StartupSettings();
  s.Files = {QFile::encodeName(big).toStdString()};
  s.OutputDirectory = QFile::encodeName(dir.filePath("out")).toStdString();
  s.OutputType = "JPG";
  s.ImageQuality = 80;
  s.WhenEncounterName = SameNamePolicy::Overwrite;
  EnableEffectNext(s, EffectKind::Resize);
  s.ResizeMode = ResizeKind::Fit;
  s.ResizeWidth = s.ResizeHeight = 1600;
  ConversionSettings changed = s;
  changed.ImageQuality = 70;
  const QString stored = dir.filePath("after.reg");
  std::string error;
  if (!SaveSettingsFile(QFile::encodeName(stored).toStdString(), s, error)) {
    std::fprintf(stderr, "bench_preview: %s\n", error.c_str());
    return 1;
  }
  const QString batch = QCoreApplication::applicationDirPath() + "/../cli/tessaly-batch";
  PreviewPane* pane = form.Preview();
  pane->AfterWork()->SetDebounce(0);
  std::vector<double> written, after, superseded;
  for (int i = 0; i < runs; ++i) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(batch, {"--settings", stored, "-j", "1", "-q", "-y", "-o", dir.filePath("out"), big});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      std::fprintf(stderr, "bench_preview: tessaly-batch failed: %s\n",
                   p.readAllStandardError().constData());
      return 1;
    }
    written.push_back(Ms(t));
    after.push_back(TimeAfter(pane, s));
    // A quality change half-way through: what it costs from the change on.
    superseded.push_back(TimeAfter(pane, s, &changed, int(after.back() / 2)));
  }
  const double w = Median(written), a = Median(after), sc = Median(superseded);
  std::printf("%-28s median %7.1f ms   best %7.1f ms\n", "tessaly-batch -j 1, one file", w,
              *std::min_element(written.begin(), written.end()));
  std::printf("%-28s median %7.1f ms   best %7.1f ms   (%.2f x tessaly-batch; target 1.3 x)\n",
              "After, request to shown", a, *std::min_element(after.begin(), after.end()), a / w);
  std::printf("%-28s median %7.1f ms   best %7.1f ms   (%.2f x After alone; target 1.0 x)\n",
              "After, changed half-way", sc,
              *std::min_element(superseded.begin(), superseded.end()), sc / a);
  return 0;
}
