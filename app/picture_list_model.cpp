#include "app/picture_list_model.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/name_order.h"

namespace {

const QLatin1String kRowsMime("application/x-tessaly-list-rows");

// Thumbnails kept in memory, in kilobytes: a screen's worth many times over; rows scrolled far
// away read theirs back from the disk cache.
constexpr int kThumbnailMemoryKb = 192 * 1024;

QString Dimensions(const PictureFacts& f) {
  if (f.width < 0 || f.height < 0) return {};
  return QStringLiteral("%1 × %2").arg(f.width).arg(f.height);
}

QString DepthText(const PictureFacts& f) {
  if (f.bitsPerPixel <= 0) return {};
  if (f.gray) return PictureListModel::tr("%1-bit grey").arg(f.bitsPerPixel);
  if (f.bitsPerPixel <= 8) return PictureListModel::tr("%1-bit palette").arg(f.bitsPerPixel);
  if (f.bitsPerPixel == 32) return PictureListModel::tr("24-bit colour with alpha");
  return PictureListModel::tr("%1-bit colour").arg(f.bitsPerPixel);
}

// "2003:12:14 12:01:44" as the user's locale writes a date and time.
QString ExifDateText(const QString& exif) {
  const QDateTime when = QDateTime::fromString(exif.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
  return when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : exif;
}

// `read` of every path, on all cores at once: a stat and a header read each, mostly waiting
// for the disk.
std::vector<PictureFacts> ReadAll(const QStringList& paths, PictureFacts (*read)(const QString&)) {
  std::vector<PictureFacts> out(size_t(paths.size()));
  std::atomic<qsizetype> next{0};
  auto work = [&] {
    for (qsizetype i; (i = next++) < paths.size();) out[size_t(i)] = read(paths[i]);
  };
  const int threads = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()) * 2,
                                               paths.size()));
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
  return out;
}

}  // namespace

PictureListModel::SortKey PictureListModel::SortKeyOfColumn(int column) {
  switch (column) {
    case NameColumn: return SortKey::Name;
    case FolderColumn: return SortKey::Folder;
    case DimensionsColumn: return SortKey::Dimensions;
    case TypeColumn: return SortKey::Type;
    case SizeColumn: return SortKey::Size;
    case DateColumn: return SortKey::Date;
    default: return SortKey::None;
  }
}

int PictureListModel::ColumnOfSortKey(SortKey key) {
  for (int c = 0; c < ColumnCount; ++c)
    if (SortKeyOfColumn(c) == key) return c;
  return -1;
}

PictureListModel::PictureListModel(QObject* parent)
    : QAbstractTableModel(parent), loader_(new PictureLoader(this)) {
  thumbnails_.setMaxCost(kThumbnailMemoryKb);
  flush_.setSingleShot(true);
  flush_.setInterval(0);
  connect(&flush_, &QTimer::timeout, this, &PictureListModel::Flush);
  connect(loader_, &PictureLoader::factsReady, this,
          [this](const QString& path, quint64 epoch, const PictureFacts& facts) {
            if (epoch != epochs_.value(path)) return;  // begun before the file was added anew
            PictureFacts& known = FactsFor(path);
            const bool details = known.detailsKnown;
            if (!details) known = facts;
            Arrived(path);
          });
  connect(loader_, &PictureLoader::detailsReady, this,
          [this](const QString& path, quint64 epoch, const PictureFacts& facts) {
            if (epoch != epochs_.value(path)) return;
            FactsFor(path) = facts;
            detailsAsked_.remove(path);
            Arrived(path);
          });
  connect(loader_, &PictureLoader::thumbnailReady, this,
          [this](const QString& path, quint64 epoch, const QImage& image, const QString& error) {
            if (epoch != epochs_.value(path)) return;
            if (image.isNull()) {
              failed_.insert(path, error);
            } else {
              auto* pixmap = new QPixmap(QPixmap::fromImage(image));
              thumbnails_.insert(path, pixmap,
                                 std::max<qsizetype>(1, image.sizeInBytes() / 1024));
            }
            ++arrived_;
            Arrived(path);
          });
}

PictureListModel::~PictureListModel() { loader_->Stop(); }

int PictureListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(paths_.size());
}

int PictureListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

PictureFacts& PictureListModel::FactsFor(const QString& path) { return facts_[path]; }

const PictureFacts* PictureListModel::FactsOf(int row) const {
  auto it = facts_.constFind(paths_.value(row));
  return it == facts_.constEnd() ? nullptr : &it.value();
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= paths_.size()) return {};
  const QString& path = paths_[index.row()];
  const PictureFacts* facts = FactsOf(index.row());
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case NameColumn: return QFileInfo(path).fileName();
        case FolderColumn: return QDir::toNativeSeparators(QFileInfo(path).path());
        case DimensionsColumn: return facts ? Dimensions(*facts) : QString();
        case TypeColumn: return facts ? facts->type : QString();
        case SizeColumn:
          return facts && facts->size >= 0 ? QLocale().formattedDataSize(facts->size) : QString();
        case DateColumn:
          return facts && facts->modified.isValid()
                     ? QLocale().toString(facts->modified, QLocale::ShortFormat)
                     : QString();
        default: return {};
      }
    case Qt::TextAlignmentRole:
      if (index.column() == SizeColumn || index.column() == DimensionsColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::ToolTipRole:
    case InfoRole: return InfoText(index.row());
    case Qt::AccessibleTextRole: return QFileInfo(path).fileName();
    case PathRole: return path;
    case ThumbnailRole:
      if (QPixmap* p = thumbnails_.object(path)) return *p;
      return {};
    case ThumbnailStateRole:
      return int(thumbnails_.contains(path) ? ThumbnailState::Ready
                 : failed_.contains(path)   ? ThumbnailState::Failed
                                            : ThumbnailState::None);
    default: return {};
  }
}

QVariant PictureListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case NameColumn: return tr("Name");
    case FolderColumn: return tr("Folder");
    case DimensionsColumn: return tr("Dimensions");
    case TypeColumn: return tr("Type");
    case SizeColumn: return tr("Size");
    case DateColumn: return tr("Date Modified");
    default: return {};
  }
}

Qt::ItemFlags PictureListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

QString PictureListModel::InfoText(int row) const {
  const QString path = paths_.value(row);
  if (path.isEmpty()) return {};
  QStringList lines{QDir::toNativeSeparators(path)};
  const PictureFacts* f = FactsOf(row);
  if (f == nullptr) return lines.join(QLatin1Char('\n'));
  if (!f->exists || !f->readable) {
    lines << (f->error.isEmpty() ? tr("The file cannot be read.") : f->error);
    return lines.join(QLatin1Char('\n'));
  }
  QStringList picture;
  if (f->width >= 0) picture << tr("%1 pixels").arg(Dimensions(*f));
  if (!f->type.isEmpty()) picture << f->type;
  if (const QString depth = DepthText(*f); !depth.isEmpty()) picture << depth;
  if (!picture.isEmpty()) lines << picture.join(QStringLiteral(", "));
  if (f->size >= 0)
    lines << tr("%1 (%2 bytes)").arg(QLocale().formattedDataSize(f->size),
                                     QLocale().toString(f->size));
  if (f->detailsKnown) {
    if (!f->exifDate.isEmpty() && !f->camera.isEmpty())
      lines << tr("Taken %1 with %2").arg(ExifDateText(f->exifDate), f->camera);
    else if (!f->exifDate.isEmpty())
      lines << tr("Taken %1").arg(ExifDateText(f->exifDate));
    else if (!f->camera.isEmpty())
      lines << tr("Camera: %1").arg(f->camera);
    if (f->hasProfile)
      lines << tr("Colour profile: %1")
                   .arg(f->profileName.isEmpty() ? tr("(unnamed)") : f->profileName);
  }
  return lines.join(QLatin1Char('\n'));
}

void PictureListModel::Forget(const QString& path) {
  // Results of the file as it was, still on their way, are dropped when they come.
  ++epochs_[path];
  facts_.remove(path);
  thumbnails_.remove(path);
  failed_.remove(path);
  detailsAsked_.remove(path);
}

void PictureListModel::Append(const QStringList& paths) {
  if (paths.isEmpty()) return;
  for (const QString& p : paths) Forget(p);
  beginInsertRows(QModelIndex(), int(paths_.size()), int(paths_.size() + paths.size() - 1));
  paths_ += paths;
  endInsertRows();
}

void PictureListModel::RemoveRows(QList<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Contiguous runs from the end, one removal each.
  for (qsizetype i = rows.size() - 1; i >= 0;) {
    qsizetype first = i;
    while (first > 0 && rows[first - 1] == rows[first] - 1) --first;
    const int from = rows[first], to = rows[i];
    if (from >= 0 && to < paths_.size()) {
      beginRemoveRows(QModelIndex(), from, to);
      paths_.remove(from, to - from + 1);
      endRemoveRows();
    }
    i = first - 1;
  }
}

void PictureListModel::Clear() {
  beginResetModel();
  paths_.clear();
  endResetModel();
}

bool PictureListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                const QModelIndex& destinationParent, int destinationChild) {
  if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 ||
      sourceRow + count > paths_.size() || destinationChild < 0 ||
      destinationChild > paths_.size() ||
      (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
    return false;
  if (!beginMoveRows(QModelIndex(), sourceRow, sourceRow + count - 1, QModelIndex(),
                     destinationChild))
    return false;
  QStringList moved = paths_.mid(sourceRow, count);
  paths_.remove(sourceRow, count);
  const int at = destinationChild > sourceRow ? destinationChild - count : destinationChild;
  for (int i = 0; i < count; ++i) paths_.insert(at + i, moved[i]);
  endMoveRows();
  return true;
}

void PictureListModel::Reorder(const std::vector<int>& order) {
  if (int(order.size()) != paths_.size()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRowOf(order.size());
  QStringList reordered;
  reordered.reserve(paths_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    reordered << paths_[order[i]];
    newRowOf[size_t(order[i])] = int(i);
  }
  paths_ = std::move(reordered);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before)
    after << createIndex(newRowOf[size_t(old.row())], old.column());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void PictureListModel::MoveRowsTo(QList<int> rows, int before) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<bool> moving(size_t(paths_.size()), false);
  for (int r : rows)
    if (r >= 0 && r < paths_.size()) moving[size_t(r)] = true;
  std::vector<int> order;
  order.reserve(moving.size());
  for (int r = 0; r <= int(paths_.size()); ++r) {
    if (r == before)
      for (int m : rows)
        if (m >= 0 && m < paths_.size()) order.push_back(m);
    if (r < paths_.size() && !moving[size_t(r)]) order.push_back(r);
  }
  Reorder(order);
}

QStringList PictureListModel::mimeTypes() const { return {kRowsMime, QStringLiteral("text/uri-list")}; }

QMimeData* PictureListModel::mimeData(const QModelIndexList& indexes) const {
  QList<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.column() == 0) rows << i.row();
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  auto* mime = new QMimeData;
  QByteArray encoded;
  QList<QUrl> urls;
  for (int r : rows) {
    encoded += QByteArray::number(r) + '\n';
    urls << QUrl::fromLocalFile(paths_.value(r));
  }
  mime->setData(kRowsMime, encoded);
  // Dragged out of the window, the rows are the files (a file manager or another program
  // takes them).
  mime->setUrls(urls);
  return mime;
}

Qt::DropActions PictureListModel::supportedDragActions() const {
  return Qt::MoveAction | Qt::CopyAction;
}
Qt::DropActions PictureListModel::supportedDropActions() const { return Qt::MoveAction; }

bool PictureListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                       const QModelIndex&) const {
  return data != nullptr && data->hasFormat(kRowsMime);
}

bool PictureListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent) {
  if (data == nullptr || !data->hasFormat(kRowsMime) || action != Qt::MoveAction) return false;
  QList<int> rows;
  for (const QByteArray& line : data->data(kRowsMime).split('\n'))
    if (!line.isEmpty()) rows << line.toInt();
  const int before = row >= 0 ? row : parent.isValid() ? parent.row() : int(paths_.size());
  MoveRowsTo(rows, before);
  return true;
}

void PictureListModel::Sort(SortKey key, bool descending) {
  if (key == SortKey::None || paths_.isEmpty()) return;
  struct Entry {
    QString name, folder, type;
    qint64 number = -1;
  };
  std::vector<Entry> entries(size_t(paths_.size()));
  const bool needsFacts = key == SortKey::Size || key == SortKey::Date || key == SortKey::Dimensions;
  if (needsFacts) {
    // The facts the background has not read yet, read now on every core.
    QStringList missing;
    for (const QString& p : paths_)
      if (!facts_.contains(p)) missing << p;
    missing.removeDuplicates();
    const std::vector<PictureFacts> read = ReadAll(missing, ReadFileFacts);
    for (qsizetype i = 0; i < missing.size(); ++i) facts_.insert(missing[i], read[size_t(i)]);
  }
  for (qsizetype i = 0; i < paths_.size(); ++i) {
    Entry& e = entries[size_t(i)];
    const QFileInfo info(paths_[i]);
    e.name = info.fileName();
    e.folder = info.path();
    e.type = info.suffix().toLower();
    if (needsFacts) {
      const PictureFacts& f = facts_[paths_[i]];
      if (key == SortKey::Size) e.number = f.exists ? f.size : -1;
      if (key == SortKey::Date) e.number = f.modified.isValid() ? f.modified.toMSecsSinceEpoch() : -1;
      if (key == SortKey::Dimensions) e.number = f.PixelCount();
    }
  }
  auto byName = [](const Entry& a, const Entry& b) {
    int c = NaturalCompare(a.name, b.name);
    if (c == 0) c = NaturalCompare(a.folder, b.folder);
    return c;
  };
  auto compare = [&](const Entry& a, const Entry& b) {
    int c = 0;
    switch (key) {
      case SortKey::Folder: c = NaturalCompare(a.folder, b.folder); break;
      case SortKey::Type: c = NaturalCompare(a.type, b.type); break;
      case SortKey::Size:
      case SortKey::Date:
      case SortKey::Dimensions:
        // What cannot be read (a missing file, an unknown type) goes last either way.
        if ((a.number < 0) != (b.number < 0)) return a.number < 0 ? 1 : -1;
        c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        break;
      default: break;
    }
    if (c == 0) c = byName(a, b);
    return descending ? -c : c;
  };
  std::vector<int> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return compare(entries[size_t(a)], entries[size_t(b)]) < 0;
  });
  Reorder(order);
}

void PictureListModel::Request(const QList<int>& rows) {
  QList<PictureLoader::Request> facts, thumbnails;
  for (int row : rows) {
    const QString path = paths_.value(row);
    if (path.isEmpty()) continue;
    const quint64 epoch = epochs_.value(path);
    if (!facts_.contains(path))
      facts << PictureLoader::Request{path, PictureLoader::Job::Facts, epoch};
    if (!thumbnails_.contains(path) && !failed_.contains(path))
      thumbnails << PictureLoader::Request{path, PictureLoader::Job::Thumbnail, epoch};
  }
  // The facts first: a stat and a header each, and the columns fill at once.
  loader_->Want(facts + thumbnails);
}

void PictureListModel::RequestDetails(int row) {
  const QString path = paths_.value(row);
  if (path.isEmpty() || detailsAsked_.contains(path)) return;
  if (const PictureFacts* f = FactsOf(row); f != nullptr && f->detailsKnown) return;
  detailsAsked_.insert(path);
  loader_->WantDetails(path, epochs_.value(path));
}

QList<int> PictureListModel::MissingOrUnreadableRows() {
  QStringList unique = paths_;
  unique.removeDuplicates();
  const std::vector<PictureFacts> read = ReadAll(unique, ReadCheckedFacts);
  QSet<QString> bad;
  for (qsizetype i = 0; i < unique.size(); ++i) {
    const PictureFacts& now = read[size_t(i)];
    PictureFacts& known = facts_[unique[i]];
    if (!known.detailsKnown || !now.readable || !now.exists) known = now;
    if (!now.exists || !now.readable) bad.insert(unique[i]);
  }
  QList<int> rows;
  for (qsizetype i = 0; i < paths_.size(); ++i)
    if (bad.contains(paths_[i])) rows << int(i);
  return rows;
}

void PictureListModel::Arrived(const QString& path) {
  changed_.insert(path);
  if (!flush_.isActive()) flush_.start();
}

void PictureListModel::Flush() {
  if (changed_.isEmpty()) return;
  int first = -1, last = -1;
  for (qsizetype i = 0; i < paths_.size(); ++i)
    if (changed_.contains(paths_[i])) {
      if (first < 0) first = int(i);
      last = int(i);
    }
  changed_.clear();
  if (first >= 0) emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
  emit thumbnailsChanged();
}
