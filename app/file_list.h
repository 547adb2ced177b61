// The file list of the "Files" page: full paths in conversion order, several rows selectable.
#pragma once

#include <QListWidget>
#include <QStringList>

class FileList : public QListWidget {
  Q_OBJECT
 public:
  explicit FileList(QWidget* parent = nullptr);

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
  // above it goes below it.
  void MoveSelectedUp();
  void MoveSelectedDown();

  // The horizontal extent: the width of the row with the most characters (the first of equal
  // ones) in the list's font plus the width of "W", so that the longest path can be scrolled
  // into view. Recomputed by RefreshWidth only; removing rows keeps it.
  int HorizontalExtent() const { return extent_; }
  void RefreshWidth();

 private:
  void SwapRows(int a, int b);
  int extent_ = 0;
};
