// The file list's timings with a folder of 12 MP JPEGs (4000 × 3000, quality 90; one photograph
// under many names, hard links, so that the folder takes little disk):
//   - cold cache (an empty $XDG_CACHE_HOME): Add Folder until the first screen of thumbnails
//     is shown; until every row has its thumbnail, once with every row asked for at once (the
//     loader's throughput on all cores) and once paging down a screen at a time as a person
//     does; the same photographs through `vipsthumbnail -s SIZE` on as many processes as cores;
//   - warm cache (the thumbnails present): Add Folder until every row has its thumbnail;
//   - 10,000 rows: one repaint of the list per scroll step while scrolling the whole list, in
//     both views, with thumbnails arriving meanwhile.
// Runs on the offscreen platform unless another is chosen.
// Usage: bench_list [files (1000)] [large]     ("large": 256-pixel thumbnails, as vipsthumbnail -s 256)
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "app/file_list.h"
#include "app/main_form.h"
#include "app/picture_list_model.h"
#include "bench/bench_photo.h"
#include "image/image.h"
#include "image/image_file.h"

namespace {

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

bool Ready(PictureListModel* model, int row) {
  return model->index(row, 0).data(PictureListModel::ThumbnailStateRole).toInt() !=
         int(PictureListModel::ThumbnailState::None);
}

bool AllReady(PictureListModel* model, const QList<int>& rows) {
  for (int r : rows)
    if (!Ready(model, r)) return false;
  return true;
}

// Runs the event loop until `done` holds; false after a minute.
template <typename Done>
bool WaitFor(Done done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 60000) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

struct Form {
  TMainForm form;
  Form(ThumbnailSize size) {
    form.resize(1100, 760);
    form.show();
    form.Files()->FixThumbnailSize(size);
    QApplication::processEvents();
  }
  FileList* List() { return form.Files(); }
  PictureListModel* Model() { return form.Files()->model(); }
};

QList<int> AllRows(int n) {
  QList<int> rows;
  for (int i = 0; i < n; ++i) rows << i;
  return rows;
}

void Percentiles(const char* name, std::vector<double> times) {
  const size_t worstAt = size_t(std::max_element(times.begin(), times.end()) - times.begin());
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size())))]; };
  const size_t over = size_t(std::count_if(times.begin(), times.end(), [](double t) { return t >= 16; }));
  std::printf("%-44s  median %6.2f ms  p99 %6.2f ms  worst %6.2f ms (repaint %zu)  %zu of %zu "
              "repaints 16 ms or more\n",
              name, at(0.5), at(0.99), times.back(), worstAt, over, times.size());
}

// One repaint per step while scrolling from the top to the end of the list.
void TimeScrolling(const char* name, FileList* list, int step) {
  QAbstractItemView* view = list->View();
  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(0);
  QApplication::processEvents();
  std::vector<double> times;
  for (int value = 0; value <= bar->maximum(); value += step) {
    QElapsedTimer t;
    t.start();
    bar->setValue(value);
    view->viewport()->repaint();
    times.push_back(Ms(t));
    // The loader's results come in between steps, as they do while a person scrolls.
    QApplication::processEvents();
  }
  Percentiles(name, times);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const bool large = argc > 2 && QByteArray(argv[2]) == "large";
  const ThumbnailSize size = large ? ThumbnailSize::Large : ThumbnailSize::Normal;
  QTemporaryDir work;
  const QString folder = work.filePath("photos");
  QDir().mkpath(folder);
  const QString cache = work.filePath("cache");
  qputenv("XDG_CACHE_HOME", cache.toUtf8());
  QApplication app(argc, argv);

  {
    Image photo;
    MakePhoto(photo, 4000, 3000);
    photo.Settings().quality = 90;
    const QString first = folder + "/IMG_0001.jpg";
    if (!SaveImageFile(photo, QFile::encodeName(first).constData(), ImageFormat::Jpg)) return 1;
    for (int i = 2; i <= files; ++i) {
      const QString name = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
      if (link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) != 0)
        return 1;
    }
  }
  std::printf("%d JPEGs of 4000 x 3000, %d-pixel thumbnails, %d cores\n", files, int(size),
              QThread::idealThreadCount());

  // Cold cache: the first screen, then every row asked for at once.
  {
    QDir(cache).removeRecursively();
    Form f(size);
    QElapsedTimer t;
    t.start();
    f.form.AppendDropped({folder});
    const double listed = Ms(t);
    if (!WaitFor([&] {
          const QList<int> shown = f.List()->VisibleRows();
          return !shown.isEmpty() && AllReady(f.Model(), shown);
        }))
      return 1;
    const double firstScreen = Ms(t);
    const int onScreen = int(f.List()->VisibleRows().size());
    f.Model()->Request(AllRows(files));
    if (!WaitFor([&] { return f.Model()->ThumbnailsArrived() >= files; })) return 1;
    std::printf("cold: rows listed %.0f ms; first screen (%d rows) %.0f ms; all %d rows %.0f ms\n",
                listed, onScreen, firstScreen, files, Ms(t));
  }
  // Cold cache, paging down a screen at a time once the screen is complete.
  {
    QDir(cache).removeRecursively();
    Form f(size);
    QElapsedTimer t;
    t.start();
    f.form.AppendDropped({folder});
    QAbstractItemView* view = f.List()->View();
    for (;;) {
      if (!WaitFor([&] {
            const QList<int> shown = f.List()->VisibleRows();
            return !shown.isEmpty() && AllReady(f.Model(), shown);
          }))
        return 1;
      QScrollBar* bar = view->verticalScrollBar();
      if (bar->value() >= bar->maximum()) break;
      bar->setValue(bar->value() + bar->pageStep());
    }
    std::printf("cold, paging down: all %d rows %.0f ms\n", files, Ms(t));
  }
  // vipsthumbnail on the same photographs, as many processes as cores.
  {
    QTemporaryDir out;
    QStringList args = {"-c",
                        QStringLiteral("ls %1/*.jpg | xargs -P %2 -n 20 vipsthumbnail -s %3 -o '%4/%s.jpg'")
                            .arg(folder)
                            .arg(QThread::idealThreadCount())
                            .arg(int(size))
                            .arg(out.path())};
    QElapsedTimer t;
    t.start();
    QProcess vips;
    vips.start("/bin/sh", args);
    vips.waitForFinished(-1);
    if (vips.exitCode() == 0)
      std::printf("vipsthumbnail -s %d, %d processes: %.0f ms\n", int(size),
                  QThread::idealThreadCount(), Ms(t));
    else
      std::printf("vipsthumbnail: not run (%s)\n", vips.readAllStandardError().constData());
  }
  // Warm cache: every row's thumbnail from the cache.
  {
    Form f(size);
    QElapsedTimer t;
    t.start();
    f.form.AppendDropped({folder});
    if (!WaitFor([&] {
          const QList<int> shown = f.List()->VisibleRows();
          return !shown.isEmpty() && AllReady(f.Model(), shown);
        }))
      return 1;
    const double firstScreen = Ms(t);
    f.Model()->Request(AllRows(files));
    if (!WaitFor([&] { return f.Model()->ThumbnailsArrived() >= files; })) return 1;
    std::printf("warm: first screen %.0f ms; all %d rows %.0f ms\n", firstScreen, files, Ms(t));
  }
  // 10,000 rows (the folder ten times over), scrolled through in both views.
  {
    Form f(size);
    QStringList paths;
    const QStringList names = QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    for (int copy = 0; paths.size() < 10000; ++copy)
      for (const QString& n : names) {
        if (paths.size() >= 10000) break;
        paths << folder + "/" + n;
      }
    QElapsedTimer t;
    t.start();
    f.List()->Append(paths);
    std::printf("10000 rows appended in %.0f ms\n", Ms(t));
    TimeScrolling("10000 rows, details, repaint per scroll step", f.List(), 40);
    f.form.Action("GridViewAction")->trigger();
    QApplication::processEvents();
    TimeScrolling("10000 rows, grid, repaint per scroll step", f.List(), 60);
    // Again with every thumbnail in memory: each repaint draws a whole screen of them.
    const int distinct = std::min(files, 10000);
    f.Model()->Request(AllRows(distinct));
    if (!WaitFor([&] { return AllReady(f.Model(), AllRows(distinct)); })) return 1;
    TimeScrolling("10000 rows, grid, thumbnails in memory", f.List(), 60);
    f.form.Action("DetailsViewAction")->trigger();
    QApplication::processEvents();
    TimeScrolling("10000 rows, details, thumbnails in memory", f.List(), 40);
  }
  return 0;
}
