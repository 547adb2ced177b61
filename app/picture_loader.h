// The file list's work off the window's thread: what a file is (its size and date, its
// dimensions and type from its header), its details for the info line (depth, EXIF date and
// camera, colour profile), and its thumbnail through the desktop's shared thumbnail cache.
//
// The list asks for the rows it shows; each request replaces the requests not yet started, so
// that a newer scroll position wins and rows scrolled past are never decoded. The queue never
// holds more than one screen of rows. Results come back as signals on the window's thread.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <memory>

#include "convert/thumbnail_cache.h"

// What the list knows of a file.
struct PictureFacts {
  bool exists = false;
  // False when the file cannot be opened or its reader refuses it (`error` says why).
  bool readable = true;
  QString error;
  qint64 size = -1;
  QDateTime modified;
  qint64 width = -1;  // -1 while unknown
  qint64 height = -1;
  QString type;  // the format's name ("JPG"), from the extension

  // Filled by a details read.
  bool detailsKnown = false;
  int bitsPerPixel = 0;
  bool gray = false;
  QString exifDate;
  QString camera;
  QString profileName;
  bool hasProfile = false;

  qint64 PixelCount() const { return width < 0 || height < 0 ? -1 : width * height; }
};

// The file system's facts and the header's size, read on the calling thread: a stat and a few
// kilobytes. A file whose header cannot be read (or whose format has no header read) keeps an
// unknown size.
PictureFacts ReadFileFacts(const QString& path);
// ReadFileFacts and, where the header gave no size or refused the file, a decode that tells the
// reader's verdict: `readable` is then known for certain.
PictureFacts ReadCheckedFacts(const QString& path);
// Adds the details (depth, EXIF date and camera, profile) to facts read before.
void AddDetails(const QString& path, PictureFacts& facts);

// A thumbnail as the screen shows it (premultiplied where it has transparency).
QImage ThumbnailImage(const QString& path, ThumbnailSize size, QString* error);

class PictureLoader : public QObject {
  Q_OBJECT
 public:
  enum class Job { Facts, Thumbnail, Details };
  // `epoch` comes back with the result: the caller's count of how often it forgot what it
  // knew of the path (a file written anew), so that a result begun before that is dropped.
  struct Request {
    QString path;
    Job job = Job::Facts;
    quint64 epoch = 0;
  };

  explicit PictureLoader(QObject* parent = nullptr);
  ~PictureLoader() override;

  // The size of the thumbnails made (the cache's normal or large).
  void SetThumbnailSize(ThumbnailSize size);
  ThumbnailSize Size() const;

  // Asks for these, in this order; replaces the requests of an earlier call not yet started.
  void Want(const QList<Request>& requests);
  // Asks for one file's details ahead of everything else (the current row's); the newest few
  // such requests are kept.
  void WantDetails(const QString& path, quint64 epoch = 0);
  // Requests waiting (not started).
  int Pending() const;
  // Ends the work: nothing waiting is started, and the running jobs are waited for.
  void Stop();

 signals:
  void factsReady(const QString& path, quint64 epoch, const PictureFacts& facts);
  void detailsReady(const QString& path, quint64 epoch, const PictureFacts& facts);
  void thumbnailReady(const QString& path, quint64 epoch, const QImage& thumbnail,
                      const QString& error);

 private:
  struct Shared;
  void StartWorkers();
  std::shared_ptr<Shared> shared_;
  QThreadPool pool_;
};

Q_DECLARE_METATYPE(PictureFacts)
