#include "app/file_list.h"

#include <QFontMetrics>
#include <QSignalBlocker>
#include <algorithm>

FileList::FileList(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("FileList"));
  setAccessibleName(tr("Image List"));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  // Drops land on the main window, which takes them wherever they fall.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
}

void FileList::Append(const QStringList& paths) {
  if (!paths.isEmpty()) addItems(paths);
}

QStringList FileList::Paths() const {
  QStringList paths;
  paths.reserve(count());
  for (int i = 0; i < count(); ++i) paths << item(i)->text();
  return paths;
}

QList<int> FileList::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

QString FileList::FirstSelectedPath() const {
  QList<int> rows = SelectedRows();
  return rows.isEmpty() ? QString() : item(rows.first())->text();
}

void FileList::SelectRows(const QList<int>& rows) {
  clearSelection();
  for (int row : rows)
    if (row >= 0 && row < count()) item(row)->setSelected(true);
}

void FileList::RemoveSelected() {
  QList<int> rows = SelectedRows();
  // The list's own operations are not clicks: the preview is not asked to load.
  QSignalBlocker block(this);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete takeItem(*it);
}

void FileList::SwapRows(int a, int b) {
  QString textA = item(a)->text();
  item(a)->setText(item(b)->text());
  item(b)->setText(textA);
}

void FileList::MoveSelectedUp() {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty() || rows.first() == 0) return;
  QSignalBlocker block(this);
  QList<int> moved;
  // Lowest first: a selected row moves above the row over it, which thereby sinks below the
  // block it belongs to.
  for (int row : rows) {
    SwapRows(row - 1, row);
    moved << row - 1;
  }
  SelectRows(moved);
  setCurrentRow(moved.first(), QItemSelectionModel::NoUpdate);
}

void FileList::MoveSelectedDown() {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty() || rows.last() == count() - 1) return;
  QSignalBlocker block(this);
  QList<int> moved;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    SwapRows(*it, *it + 1);
    moved.prepend(*it + 1);
  }
  SelectRows(moved);
  setCurrentRow(moved.last(), QItemSelectionModel::NoUpdate);
}

void FileList::RefreshWidth() {
  int longest = -1;
  for (int i = 0; i < count(); ++i)
    if (longest < 0 || item(i)->text().size() > item(longest)->text().size()) longest = i;
  QFontMetrics metrics(font());
  extent_ = (longest < 0 ? 0 : metrics.horizontalAdvance(item(longest)->text())) +
            metrics.horizontalAdvance(QStringLiteral("W"));
}
