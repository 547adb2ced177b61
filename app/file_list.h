// The file list of the "Files" page: the pictures in conversion order, several rows selectable,
// shown as details (a thumbnail, then name, folder, dimensions, type, size and date, in columns
// the user sorts by) or as a grid of thumbnails with names. A filter box above narrows the rows
// shown by name; an info line below tells the current picture's dimensions, format, depth,
// size, EXIF date and camera, and colour profile.
//
// The order shown is the order of a run, a join and an animation; it changes by a sort, by
// Move Up and Move Down, and by dragging rows. Facts and thumbnails are read off the window's
// thread, for the rows on the screen only (PictureListModel, PictureLoader).
#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "app/picture_list_model.h"

class QAbstractItemView;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QStackedWidget;
class QTreeView;

class FileList : public QWidget {
  Q_OBJECT
 public:
  using SortKey = PictureListModel::SortKey;
  static constexpr int kSortKeyCount = 7;
  // The stored word of a key ("name", ...), and the key of a word (None for an unknown one).
  static QString SortKeyWord(SortKey key);
  static SortKey SortKeyOfWord(const QString& word);
  enum class Mode { Details, Grid };
  // The stored word of a mode ("details", "grid"), and the mode of a word (Details for others).
  static QString ModeWord(Mode mode);
  static Mode ModeOfWord(const QString& word);

  explicit FileList(QWidget* parent = nullptr);

  // Appends the paths; while a sort is set they take their places in it.
  void Append(const QStringList& paths);
  // Every row's path, in order (also those the filter hides).
  QStringList Paths() const;
  // The rows the filter lets through, in order: what a run converts.
  QStringList ShownPaths() const;
  int count() const;
  // The number of rows the filter lets through.
  int ShownCount() const;
  void clear();
  // Selects every row shown.
  void selectAll();
  // The selected row numbers (of all rows), lowest first.
  QList<int> SelectedRows() const;
  // The first selected row's path, or an empty text when nothing is selected.
  QString FirstSelectedPath() const;
  void SelectRows(const QList<int>& rows);
  // Makes the row the current one, selecting it alone (as a click does).
  void setCurrentRow(int row);

  // Deletes exactly the selected rows.
  void RemoveSelected();
  // Deletes the rows whose file is gone or cannot be read as a picture; the number deleted.
  int RemoveMissingAndUnreadable();
  // Each selected row moves one up (down); nothing moves when the first (last) row is among
  // them. The moved rows stay selected. A contiguous block therefore moves as one: the row
  // above it goes below it. A move ends the sort (the order is the user's now).
  void MoveSelectedUp();
  void MoveSelectedDown();

  // Sorts the rows by the key (ties by name, then by full path), keeping the selection, and
  // keeps rows added later in that order; None only forgets the key.
  void SortBy(SortKey key, bool descending = false);
  SortKey Sort() const { return sortKey_; }
  bool Descending() const { return descending_; }

  void SetMode(Mode mode);
  Mode CurrentMode() const { return mode_; }
  // Shows the rows whose name holds the text (letter case aside; * and ? as wildcards).
  void SetFilter(const QString& text);
  QString Filter() const;
  // The thumbnails' size from now on, whatever the screen (by default 128 pixels, 256 on a
  // scaled screen).
  void FixThumbnailSize(ThumbnailSize size);

  // The horizontal extent: the width of the row with the most characters (the first of equal
  // ones) in the list's font plus the width of "W", so that the longest path can be scrolled
  // into view. Recomputed by RefreshWidth only; removing rows keeps it.
  int HorizontalExtent() const { return extent_; }
  void RefreshWidth();

  // What an empty list shows.
  static QString EmptyText();

  PictureListModel* model() const { return model_; }
  QAbstractItemView* View() const;
  QTreeView* DetailsView() const { return details_; }
  QListView* GridView() const { return grid_; }
  QLineEdit* FilterBox() const { return filter_; }
  QLabel* InfoLine() const { return info_; }
  // The source rows of the view's rows on the screen, as last asked for.
  QList<int> VisibleRows() const;

 signals:
  // The sort key changed: chosen, or ended by the user moving rows.
  void sortChanged();
  void modeChanged();
  // The rows shown changed: the filter, or rows added or removed.
  void shownChanged();
  void itemSelectionChanged();
  void itemDoubleClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplySort();
  void EndSort();
  void ShowSortIndicator();
  void RequestVisible();
  void ShowInfo();
  // Moves the selected rows to before source row `before` (a drag's drop).
  void DropSelectedAt(int before);
  int SourceRow(const QModelIndex& viewIndex) const;
  QModelIndex ViewIndex(int sourceRow) const;

  PictureListModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QTreeView* details_ = nullptr;
  QListView* grid_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLabel* info_ = nullptr;
  QTimer visibleTimer_;
  int hoveredRow_ = -1;
  int extent_ = 0;
  SortKey sortKey_ = SortKey::None;
  bool descending_ = false;
  Mode mode_ = Mode::Details;
  bool fixedSize_ = false;
};
