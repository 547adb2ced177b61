// The file list of the "Files" page: full paths in conversion order, several rows selectable.
// The order shown is the order of a run, a join and an animation; it changes by a sort, by
// Move Up and Move Down, and by dragging rows.
#pragma once

#include <QListWidget>
#include <QStringList>

class FileList : public QListWidget {
  Q_OBJECT
 public:
  // What the list is sorted by; None keeps the order the files came in (and the user's moves).
  enum class SortKey { None, Name, Folder, Type, Size, Date, Dimensions };
  static constexpr int kSortKeyCount = 7;
  // The stored word of a key ("name", ...), and the key of a word (None for an unknown one).
  static QString SortKeyWord(SortKey key);
  static SortKey SortKeyOfWord(const QString& word);

  explicit FileList(QWidget* parent = nullptr);

  // Appends the paths; while a sort is set they take their places in it.
  void Append(const QStringList& paths);
  QStringList Paths() const;
  // The selected row numbers, lowest first.
  QList<int> SelectedRows() const;
  // The first selected row's path, or an empty text when nothing is selected.
  QString FirstSelectedPath() const;
  void SelectRows(const QList<int>& rows);

  // Deletes exactly the selected rows.
  void RemoveSelected();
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

  // The horizontal extent: the width of the row with the most characters (the first of equal
  // ones) in the list's font plus the width of "W", so that the longest path can be scrolled
  // into view. Recomputed by RefreshWidth only; removing rows keeps it.
  int HorizontalExtent() const { return extent_; }
  void RefreshWidth();

  // What an empty list shows.
  static QString EmptyText();

 signals:
  // The sort key changed: chosen, or ended by the user moving rows.
  void sortChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void SwapRows(int a, int b);
  void ApplySort();
  void EndSort();
  int extent_ = 0;
  SortKey sortKey_ = SortKey::None;
  bool descending_ = false;
};
