// The rows of the file list: one file each, in the order of a run. Besides its path a row shows
// what the file is (name, folder, dimensions, type, size, date) and its thumbnail; those are
// read in the background (PictureLoader) for the rows a view asks for, and kept per path.
#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include "app/picture_loader.h"

class PictureListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { NameColumn, FolderColumn, DimensionsColumn, TypeColumn, SizeColumn, DateColumn,
                ColumnCount };
  enum Role {
    PathRole = Qt::UserRole + 1,
    ThumbnailRole,       // QPixmap; null while none has come
    ThumbnailStateRole,  // ThumbnailState
    InfoRole,            // the info line's text (also the tooltip)
  };
  enum class ThumbnailState { None, Ready, Failed };
  // What the list is sorted by; None keeps the order the files came in (and the user's moves).
  enum class SortKey { None, Name, Folder, Type, Size, Date, Dimensions };
  // The sort key of a column, and the column of a key (-1 for None).
  static SortKey SortKeyOfColumn(int column);
  static int ColumnOfSortKey(SortKey key);

  explicit PictureListModel(QObject* parent = nullptr);
  ~PictureListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                const QModelIndex& destinationParent, int destinationChild) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  const QStringList& Paths() const { return paths_; }
  QString PathAt(int row) const { return paths_.value(row); }
  // Appends rows; what was known of these paths is read again (the files may have changed).
  void Append(const QStringList& paths);
  // Removes these rows (any order).
  void RemoveRows(QList<int> rows);
  void Clear();
  // The rows in a new order: `order[i]` is the old row number of new row i.
  void Reorder(const std::vector<int>& order);
  // Moves these rows (any order) in their order to before row `before` (rowCount: to the end).
  void MoveRowsTo(QList<int> rows, int before);

  // Sorts by the key (ties by name, then by folder); None leaves the order. What a sort needs
  // and the background has not read yet is read here.
  void Sort(SortKey key, bool descending);

  // What is known of a row's file; null while nothing.
  const PictureFacts* FactsOf(int row) const;
  // The text of the info line and the tooltip for a row.
  QString InfoText(int row) const;
  // Asks for the facts and thumbnails of these rows, in this order (the rows a view shows);
  // replaces what an earlier call asked for and has not started.
  void Request(const QList<int>& rows);
  // Asks for the details of a row ahead of the rest (the current row, a row under the mouse).
  void RequestDetails(int row);
  // The rows whose file is missing or cannot be read, read now (on all cores).
  QList<int> MissingOrUnreadableRows();

  PictureLoader* Loader() const { return loader_; }
  // The number of thumbnails made or read since the list began (for the benchmark).
  int ThumbnailsArrived() const { return arrived_; }

 signals:
  // A request of Request() was answered: facts or a thumbnail came in for a shown row.
  void thumbnailsChanged();

 private:
  void Arrived(const QString& path);
  void Flush();
  void Forget(const QString& path);
  PictureFacts& FactsFor(const QString& path);

  QStringList paths_;
  QHash<QString, PictureFacts> facts_;
  QHash<QString, quint64> epochs_;  // how often each path's knowledge was forgotten
  QSet<QString> factsAsked_;
  QSet<QString> detailsAsked_;
  QCache<QString, QPixmap> thumbnails_;
  QHash<QString, QString> failed_;
  QSet<QString> thumbnailsAsked_;
  QSet<QString> changed_;
  QTimer flush_;
  PictureLoader* loader_ = nullptr;
  int arrived_ = 0;
};
