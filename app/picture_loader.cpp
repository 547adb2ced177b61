#include "app/picture_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <deque>
#include <utility>

#include "convert/picture_details.h"
#include "image/format_table.h"
#include "image/image.h"
#include "image/image_file.h"

namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString TypeName(const QString& path) {
  // The format's short name; the containers and camera files that go by many names (HEIC,
  // AVIF; CR2, NEF, ...) by their extension.
  const int format = FormatFromExtension(Native(path));
  const FormatRow* row = FindFormat(format);
  if (row == nullptr || format == ImageFormat::AutoDetect || format == ImageFormat::Heif ||
      format == ImageFormat::Raw)
    return QFileInfo(path).suffix().toUpper();
  return QString::fromLatin1(row->key).toUpper();
}

bool HasHeaderRead(const QString& path) {
  const FormatRow* row = FindFormat(FormatFromExtension(Native(path)));
  return row != nullptr && row->readHeader != nullptr;
}

// How many waiting details requests are kept.
constexpr int kDetailsKept = 4;

}  // namespace

PictureFacts ReadFileFacts(const QString& path) {
  PictureFacts facts;
  const QFileInfo info(path);
  facts.type = TypeName(path);
  facts.exists = info.exists();
  if (!facts.exists) {
    facts.readable = false;
    facts.error = QObject::tr("The file does not exist.");
    return facts;
  }
  facts.size = info.size();
  facts.modified = info.lastModified();
  if (!info.isFile() || !info.isReadable()) {
    facts.readable = false;
    facts.error = QObject::tr("The file cannot be read.");
    return facts;
  }
  ImageHeader header;
  if (ReadImageHeader(Native(path), 0, header)) {
    facts.width = header.width;
    facts.height = header.height;
  } else if (!HasHeaderRead(path)) {
    // Qt's reader tells the size of a few types the program reads without a header read.
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid()) {
      facts.width = size.width();
      facts.height = size.height();
    }
  }
  return facts;
}

void AddDetails(const QString& path, PictureFacts& facts) {
  PictureDetails details;
  std::string error;
  facts.detailsKnown = true;
  if (!ReadPictureDetails(Native(path), details, error)) {
    facts.readable = false;
    facts.error = QString::fromStdString(error);
    return;
  }
  facts.readable = true;
  facts.error.clear();
  facts.width = details.width;
  facts.height = details.height;
  facts.bitsPerPixel = details.bitsPerPixel;
  facts.gray = details.gray;
  facts.exifDate = QString::fromStdString(details.exifDate);
  QString make = QString::fromStdString(details.cameraMake);
  QString model = QString::fromStdString(details.cameraModel);
  // Most cameras repeat the maker in the model ("Canon" / "Canon EOS 5D").
  facts.camera = model.startsWith(make, Qt::CaseInsensitive) || make.isEmpty()
                     ? model
                     : model.isEmpty() ? make : make + QLatin1Char(' ') + model;
  facts.profileName = QString::fromStdString(details.profileName);
  facts.hasProfile = details.hasProfile;
}

PictureFacts ReadCheckedFacts(const QString& path) {
  PictureFacts facts = ReadFileFacts(path);
  if (facts.exists && facts.readable && facts.width < 0) AddDetails(path, facts);
  return facts;
}

QImage ThumbnailImage(const QString& path, ThumbnailSize size, QString* error) {
  Image thumbnail;
  const ThumbnailResult result = LoadThumbnail(Native(path), size, thumbnail);
  if (result.outcome == ThumbnailOutcome::Failed || !thumbnail.HasBlock()) {
    if (error != nullptr) *error = QString::fromStdString(result.error);
    return {};
  }
  QImage image(thumbnail.Width(), thumbnail.Height(),
               thumbnail.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  thumbnail.ToDisplayLines(reinterpret_cast<uint32_t*>(image.bits()),
                           size_t(image.bytesPerLine()) / 4, 0, thumbnail.Height());
  if (thumbnail.HasAlpha()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return image;
}

// The queue and the workers' count, shared by the loader and its workers.
struct PictureLoader::Shared {
  QMutex mutex;
  std::deque<Request> pending;
  std::deque<Request> details;
  QSet<QString> running;  // "job:path" of the jobs at work
  int workers = 0;
  int maxWorkers = 2;
  bool stopped = false;
  ThumbnailSize size = ThumbnailSize::Normal;
  QPointer<PictureLoader> owner;
};

namespace {
QString Key(const PictureLoader::Request& r) {
  return QString::number(int(r.job)) + QLatin1Char(':') + QString::number(r.epoch) +
         QLatin1Char(':') + r.path;
}
}  // namespace

PictureLoader::PictureLoader(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  qRegisterMetaType<PictureFacts>();
  shared_->owner = this;
  shared_->maxWorkers = std::max(2, QThread::idealThreadCount());
  pool_.setMaxThreadCount(shared_->maxWorkers);
}

PictureLoader::~PictureLoader() { Stop(); }

void PictureLoader::Stop() {
  {
    QMutexLocker lock(&shared_->mutex);
    shared_->stopped = true;
    shared_->pending.clear();
    shared_->details.clear();
  }
  pool_.waitForDone();
}

void PictureLoader::SetThumbnailSize(ThumbnailSize size) {
  QMutexLocker lock(&shared_->mutex);
  shared_->size = size;
}

ThumbnailSize PictureLoader::Size() const {
  QMutexLocker lock(&shared_->mutex);
  return shared_->size;
}

int PictureLoader::Pending() const {
  QMutexLocker lock(&shared_->mutex);
  return int(shared_->pending.size() + shared_->details.size());
}

void PictureLoader::Want(const QList<Request>& requests) {
  {
    QMutexLocker lock(&shared_->mutex);
    if (shared_->stopped) return;
    shared_->pending.assign(requests.begin(), requests.end());
  }
  StartWorkers();
}

void PictureLoader::WantDetails(const QString& path, quint64 epoch) {
  {
    QMutexLocker lock(&shared_->mutex);
    if (shared_->stopped) return;
    auto& d = shared_->details;
    d.erase(std::remove_if(d.begin(), d.end(), [&](const Request& r) { return r.path == path; }),
            d.end());
    d.push_front({path, Job::Details, epoch});
    while (int(d.size()) > kDetailsKept) d.pop_back();
  }
  StartWorkers();
}

void PictureLoader::StartWorkers() {
  std::shared_ptr<Shared> shared = shared_;
  QMutexLocker lock(&shared->mutex);
  const int waiting = int(shared->pending.size() + shared->details.size());
  while (shared->workers < shared->maxWorkers && shared->workers < waiting) {
    ++shared->workers;
    pool_.start([shared] {
      for (;;) {
        Request request;
        {
          QMutexLocker lock(&shared->mutex);
          bool found = false;
          while (!shared->stopped && !found && (!shared->details.empty() || !shared->pending.empty())) {
            if (!shared->details.empty()) {
              request = shared->details.front();
              shared->details.pop_front();
            } else {
              request = shared->pending.front();
              shared->pending.pop_front();
            }
            // The same job on the same file at work already: its result serves this request.
            found = !shared->running.contains(Key(request));
          }
          if (!found) {
            --shared->workers;
            return;
          }
          shared->running.insert(Key(request));
        }
        const QString& path = request.path;
        const quint64 epoch = request.epoch;
        QPointer<PictureLoader> owner;
        ThumbnailSize size;
        {
          QMutexLocker lock(&shared->mutex);
          owner = shared->owner;
          size = shared->size;
        }
        switch (request.job) {
          case Job::Facts: {
            PictureFacts facts = ReadCheckedFacts(path);
            QMetaObject::invokeMethod(owner.data(), [owner, path, epoch, facts] {
              if (owner) emit owner->factsReady(path, epoch, facts);
            }, Qt::QueuedConnection);
            break;
          }
          case Job::Details: {
            PictureFacts facts = ReadFileFacts(path);
            if (facts.exists && facts.readable) AddDetails(path, facts);
            facts.detailsKnown = true;
            QMetaObject::invokeMethod(owner.data(), [owner, path, epoch, facts] {
              if (owner) emit owner->detailsReady(path, epoch, facts);
            }, Qt::QueuedConnection);
            break;
          }
          case Job::Thumbnail: {
            QString error;
            QImage image = ThumbnailImage(path, size, &error);
            QMetaObject::invokeMethod(owner.data(), [owner, path, epoch, image, error] {
              if (owner) emit owner->thumbnailReady(path, epoch, image, error);
            }, Qt::QueuedConnection);
            break;
          }
        }
        QMutexLocker lock(&shared->mutex);
        shared->running.remove(Key(request));
      }
    });
  }
}
