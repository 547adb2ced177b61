#include "app/file_list.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "app/name_order.h"
#include "image/format_table.h"
#include "image/image_file.h"

namespace {

constexpr const char* kSortWords[FileList::kSortKeyCount] = {
    "none", "name", "folder", "type", "size", "date", "dimensions"};

// What a row sorts by, read once per sort.
struct SortEntry {
  QString path;
  QString name;
  QString folder;
  QString type;
  qint64 number = -1;  // size, time or pixel count; -1 when it cannot be read
  bool selected = false;
};

qint64 PixelCount(const QString& path) {
  // The header only: the program's own readers where they tell the size without decoding,
  // else Qt's reader where it knows the type.
  ImageHeader header;
  if (ReadImageHeader(QFile::encodeName(path).toStdString(), 0, header))
    return qint64(header.width) * header.height;
  QImageReader reader(path);
  const QSize size = reader.size();
  return size.isValid() ? qint64(size.width()) * size.height() : -1;
}

}  // namespace

QString FileList::SortKeyWord(SortKey key) { return QLatin1String(kSortWords[int(key)]); }

FileList::SortKey FileList::SortKeyOfWord(const QString& word) {
  for (int k = 0; k < kSortKeyCount; ++k)
    if (word == QLatin1String(kSortWords[k])) return SortKey(k);
  return SortKey::None;
}

QString FileList::EmptyText() { return tr("Add or drop pictures here"); }

FileList::FileList(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("FileList"));
  setAccessibleName(tr("Image List"));
  setAccessibleDescription(EmptyText());
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  // Rows are dragged to new places; files dropped from the file manager land on the main
  // window, which takes them wherever they fall.
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(true);
  // A row dragged to a new place (the list moves it through its model) ends the sort; a sort
  // rewrites the rows' texts and moves none.
  connect(model(), &QAbstractItemModel::rowsMoved, this, [this] { EndSort(); });
}

void FileList::Append(const QStringList& paths) {
  if (paths.isEmpty()) return;
  addItems(paths);
  if (sortKey_ != SortKey::None) ApplySort();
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

void FileList::EndSort() {
  if (sortKey_ == SortKey::None) return;
  sortKey_ = SortKey::None;
  emit sortChanged();
}

void FileList::MoveSelectedUp() {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty() || rows.first() == 0) return;
  {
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
  EndSort();
}

void FileList::MoveSelectedDown() {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty() || rows.last() == count() - 1) return;
  {
    QSignalBlocker block(this);
    QList<int> moved;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      SwapRows(*it, *it + 1);
      moved.prepend(*it + 1);
    }
    SelectRows(moved);
    setCurrentRow(moved.last(), QItemSelectionModel::NoUpdate);
  }
  EndSort();
}

void FileList::SortBy(SortKey key, bool descending) {
  const bool changed = key != sortKey_ || descending != descending_;
  sortKey_ = key;
  descending_ = descending;
  if (key != SortKey::None) ApplySort();
  if (changed) emit sortChanged();
}

void FileList::ApplySort() {
  std::vector<SortEntry> entries;
  entries.reserve(size_t(count()));
  QString current = currentItem() != nullptr ? currentItem()->text() : QString();
  for (int i = 0; i < count(); ++i) {
    SortEntry e;
    e.path = item(i)->text();
    e.selected = item(i)->isSelected();
    const QFileInfo info(e.path);
    e.name = info.fileName();
    e.folder = info.path();
    e.type = info.suffix().toLower();
    switch (sortKey_) {
      case SortKey::Size: e.number = info.exists() ? info.size() : -1; break;
      case SortKey::Date:
        e.number = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
        break;
      case SortKey::Dimensions: e.number = PixelCount(e.path); break;
      default: break;
    }
    entries.push_back(std::move(e));
  }
  auto byName = [](const SortEntry& a, const SortEntry& b) {
    int c = NaturalCompare(a.name, b.name);
    if (c == 0) c = NaturalCompare(a.folder, b.folder);
    return c;
  };
  auto compare = [&](const SortEntry& a, const SortEntry& b) {
    int c = 0;
    switch (sortKey_) {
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
    return descending_ ? -c : c;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const SortEntry& a, const SortEntry& b) { return compare(a, b) < 0; });

  // The same rows with the same selection; the list's own operation is not a click.
  QSignalBlocker block(this);
  for (int i = 0; i < count(); ++i) {
    item(i)->setText(entries[size_t(i)].path);
    item(i)->setSelected(entries[size_t(i)].selected);
    if (!current.isEmpty() && entries[size_t(i)].path == current)
      setCurrentRow(i, QItemSelectionModel::NoUpdate);
  }
}

void FileList::RefreshWidth() {
  int longest = -1;
  for (int i = 0; i < count(); ++i)
    if (longest < 0 || item(i)->text().size() > item(longest)->text().size()) longest = i;
  QFontMetrics metrics(font());
  extent_ = (longest < 0 ? 0 : metrics.horizontalAdvance(item(longest)->text())) +
            metrics.horizontalAdvance(QStringLiteral("W"));
}

void FileList::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (count() > 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8),
                   Qt::AlignCenter | Qt::TextWordWrap, EmptyText());
}
