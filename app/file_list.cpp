#include "app/file_list.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/picture_delegate.h"

namespace {

constexpr const char* kSortWords[FileList::kSortKeyCount] = {
    "none", "name", "folder", "type", "size", "date", "dimensions"};

// The thumbnail's box in the details view and in the grid.
constexpr int kDetailsSide = 40;
constexpr int kGridSide = 128;

// Both views take the rows dragged inside them to the drop place themselves, and say "copied"
// to the drag, so that the view does not then remove the dragged rows as moved away; an empty
// list shows what to do.
template <typename View>
class ListView : public View {
 public:
  std::function<void(int viewRow)> dropAt;
  using View::View;

 protected:
  void dropEvent(QDropEvent* event) override {
    if (event->source() != this || !dropAt) {
      View::dropEvent(event);
      return;
    }
    const QModelIndex at = this->indexAt(event->position().toPoint());
    int row = at.isValid() ? at.row() : this->model()->rowCount();
    if (at.isValid() && this->dropIndicatorPosition() == QAbstractItemView::BelowItem) ++row;
    dropAt(row);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    this->stopAutoScroll();
    this->setState(QAbstractItemView::NoState);
    this->viewport()->update();
  }
  void paintEvent(QPaintEvent* event) override {
    View::paintEvent(event);
    if (this->model() == nullptr || this->model()->rowCount() > 0) return;
    QPainter painter(this->viewport());
    painter.setPen(this->palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(this->viewport()->rect().adjusted(8, 8, -8, -8),
                     Qt::AlignCenter | Qt::TextWordWrap, FileList::EmptyText());
  }
};

// The rows whose name holds the filter's text: letters in any case, * and ? as wildcards.
class NameFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetText(const QString& text) {
    text_ = text.trimmed();
    wildcard_ = text_.contains(QLatin1Char('*')) || text_.contains(QLatin1Char('?'));
    if (wildcard_)
      pattern_ = QRegularExpression(
          QRegularExpression::wildcardToRegularExpression(
              text_, QRegularExpression::UnanchoredWildcardConversion),
          QRegularExpression::CaseInsensitiveOption);
    invalidateRowsFilter();
  }
  QString Text() const { return text_; }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex&) const override {
    if (text_.isEmpty()) return true;
    auto* rows = static_cast<PictureListModel*>(sourceModel());
    const QString name = QFileInfo(rows->PathAt(row)).fileName();
    return wildcard_ ? pattern_.match(name).hasMatch() : name.contains(text_, Qt::CaseInsensitive);
  }

 private:
  QString text_;
  bool wildcard_ = false;
  QRegularExpression pattern_;
};

}  // namespace

QString FileList::SortKeyWord(SortKey key) { return QLatin1String(kSortWords[int(key)]); }

FileList::SortKey FileList::SortKeyOfWord(const QString& word) {
  for (int k = 0; k < kSortKeyCount; ++k)
    if (word == QLatin1String(kSortWords[k])) return SortKey(k);
  return SortKey::None;
}

QString FileList::ModeWord(Mode mode) {
  return mode == Mode::Grid ? QStringLiteral("grid") : QStringLiteral("details");
}

FileList::Mode FileList::ModeOfWord(const QString& word) {
  return word == QLatin1String("grid") ? Mode::Grid : Mode::Details;
}

QString FileList::EmptyText() { return tr("Add or drop pictures here"); }

FileList::FileList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FileList"));
  setAccessibleName(tr("Image List"));
  setAccessibleDescription(EmptyText());

  model_ = new PictureListModel(this);
  auto* filter = new NameFilter(this);
  filter->setSourceModel(model_);
  filter->setDynamicSortFilter(false);
  proxy_ = filter;

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("FileFilterBox"));
  filter_->setAccessibleName(tr("Filter by name"));
  filter_->setPlaceholderText(tr("Filter by name"));
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { SetFilter(text); });

  auto dropAt = [this](int viewRow) {
    int before;
    if (viewRow < proxy_->rowCount()) {
      before = SourceRow(proxy_->index(viewRow, 0));
    } else if (proxy_->rowCount() > 0) {
      before = SourceRow(proxy_->index(proxy_->rowCount() - 1, 0)) + 1;
    } else {
      before = model_->rowCount();
    }
    DropSelectedAt(before);
  };

  auto* details = new ListView<QTreeView>(this);
  details->dropAt = dropAt;
  details_ = details;
  details_->setObjectName(QStringLiteral("FileDetailsView"));
  details_->setAccessibleName(tr("Image List"));
  details_->setModel(proxy_);
  details_->setRootIsDecorated(false);
  details_->setItemsExpandable(false);
  details_->setUniformRowHeights(true);
  details_->setAllColumnsShowFocus(true);
  details_->setSelectionBehavior(QAbstractItemView::SelectRows);
  details_->setItemDelegate(new PictureDelegate(false, kDetailsSide, details_));
  details_->setTextElideMode(Qt::ElideMiddle);
  QHeaderView* header = details_->header();
  header->setObjectName(QStringLiteral("FileListHeader"));
  header->setAccessibleName(tr("Columns"));
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  header->resizeSection(PictureListModel::NameColumn, 220);
  header->resizeSection(PictureListModel::FolderColumn, 200);
  header->resizeSection(PictureListModel::DimensionsColumn, 110);
  header->resizeSection(PictureListModel::TypeColumn, 60);
  header->resizeSection(PictureListModel::SizeColumn, 80);
  header->resizeSection(PictureListModel::DateColumn, 140);
  // A click on a column sorts by it; a second click on the same one turns the order round.
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    const SortKey key = PictureListModel::SortKeyOfColumn(column);
    SortBy(key, key == sortKey_ ? !descending_ : false);
  });

  auto* grid = new ListView<QListView>(this);
  grid->dropAt = dropAt;
  grid_ = grid;
  grid_->setObjectName(QStringLiteral("FileGridView"));
  grid_->setAccessibleName(tr("Image List"));
  grid_->setModel(proxy_);
  grid_->setModelColumn(PictureListModel::NameColumn);
  grid_->setViewMode(QListView::IconMode);
  grid_->setMovement(QListView::Static);
  grid_->setResizeMode(QListView::Adjust);
  grid_->setWrapping(true);
  grid_->setFlow(QListView::LeftToRight);
  grid_->setUniformItemSizes(true);
  grid_->setSpacing(2);
  grid_->setItemDelegate(new PictureDelegate(true, kGridSide, grid_));
  // One selection for both views: switching keeps what is selected.
  QItemSelectionModel* own = grid_->selectionModel();
  grid_->setSelectionModel(details_->selectionModel());
  delete own;
  selection_ = details_->selectionModel();

  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(details_),
                                  static_cast<QAbstractItemView*>(grid_)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are dragged to new places; files dropped from the file manager land on the main
    // window, which takes them wherever they fall.
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setDropIndicatorShown(true);
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, &visibleTimer_,
            qOverload<>(&QTimer::start));
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { emit itemDoubleClicked(); });
    connect(view, &QAbstractItemView::activated, this, [this](const QModelIndex&) {
      emit itemDoubleClicked();
    });
  }

  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("FileViews"));
  stack_->setAccessibleName(tr("Image List"));
  stack_->addWidget(details_);
  stack_->addWidget(grid_);
  setFocusProxy(details_);

  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("PictureInfo"));
  info_->setAccessibleName(tr("Picture information"));
  info_->setWordWrap(true);
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info_->setMinimumHeight(info_->fontMetrics().height() * 3);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(filter_);
  layout->addWidget(stack_, 1);
  layout->addWidget(info_);

  // The rows on the screen are asked for once the events of a scroll or a change are through:
  // the newest position is the one asked for.
  visibleTimer_.setSingleShot(true);
  visibleTimer_.setInterval(0);
  connect(&visibleTimer_, &QTimer::timeout, this, &FileList::RequestVisible);
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(proxy_, signal, &visibleTimer_, qOverload<>(&QTimer::start));
  connect(proxy_, &QAbstractItemModel::layoutChanged, &visibleTimer_, qOverload<>(&QTimer::start));
  connect(proxy_, &QAbstractItemModel::modelReset, &visibleTimer_, qOverload<>(&QTimer::start));
  // A row dragged to a new place through the model ends the sort.
  connect(model_, &QAbstractItemModel::rowsMoved, this, [this] { EndSort(); });
  connect(selection_, &QItemSelectionModel::selectionChanged, this,
          [this] { emit itemSelectionChanged(); });
  connect(selection_, &QItemSelectionModel::currentChanged, this, [this] {
    model_->RequestDetails(SourceRow(selection_->currentIndex()));
    ShowInfo();
  });
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            const int current = SourceRow(selection_->currentIndex());
            if (current >= from.row() && current <= to.row()) ShowInfo();
            // A tooltip open on a row whose details just came shows them.
            if (hoveredRow_ >= from.row() && hoveredRow_ <= to.row() && QToolTip::isVisible())
              QToolTip::showText(QCursor::pos(), model_->InfoText(hoveredRow_), View()->viewport());
          });
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, [this] { emit shownChanged(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { emit shownChanged(); });
  ShowInfo();
}

QAbstractItemView* FileList::View() const {
  return mode_ == Mode::Grid ? static_cast<QAbstractItemView*>(grid_) : details_;
}

int FileList::SourceRow(const QModelIndex& viewIndex) const {
  if (!viewIndex.isValid()) return -1;
  return proxy_->mapToSource(viewIndex.model() == proxy_ ? viewIndex : proxy_->mapFromSource(viewIndex)).row();
}

QModelIndex FileList::ViewIndex(int sourceRow) const {
  return proxy_->mapFromSource(model_->index(sourceRow, 0));
}

void FileList::Append(const QStringList& paths) {
  if (paths.isEmpty()) return;
  model_->Append(paths);
  if (sortKey_ != SortKey::None) ApplySort();
}

QStringList FileList::Paths() const { return model_->Paths(); }

QStringList FileList::ShownPaths() const {
  if (Filter().isEmpty()) return model_->Paths();
  QStringList shown;
  for (int r = 0; r < proxy_->rowCount(); ++r) shown << model_->PathAt(SourceRow(proxy_->index(r, 0)));
  return shown;
}

int FileList::count() const { return model_->rowCount(); }
int FileList::ShownCount() const { return proxy_->rowCount(); }

void FileList::clear() { model_->Clear(); }

void FileList::selectAll() { View()->selectAll(); }

QList<int> FileList::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : selection_->selectedRows()) rows << SourceRow(index);
  std::sort(rows.begin(), rows.end());
  return rows;
}

QString FileList::FirstSelectedPath() const {
  QList<int> rows = SelectedRows();
  return rows.isEmpty() ? QString() : model_->PathAt(rows.first());
}

void FileList::SelectRows(const QList<int>& rows) {
  QItemSelection selection;
  for (int row : rows) {
    const QModelIndex index = ViewIndex(row);
    if (index.isValid()) selection.select(index, index);
  }
  selection_->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileList::setCurrentRow(int row) {
  selection_->setCurrentIndex(ViewIndex(row),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileList::RemoveSelected() {
  const QList<int> rows = SelectedRows();
  // The list's own operations are not clicks: the preview is not asked to load.
  QSignalBlocker block(this);
  model_->RemoveRows(rows);
}

int FileList::RemoveMissingAndUnreadable() {
  const QList<int> rows = model_->MissingOrUnreadableRows();
  QSignalBlocker block(this);
  model_->RemoveRows(rows);
  return int(rows.size());
}

void FileList::EndSort() {
  if (sortKey_ == SortKey::None) return;
  sortKey_ = SortKey::None;
  ShowSortIndicator();
  emit sortChanged();
}

void FileList::MoveSelectedUp() {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty() || rows.first() == 0) return;
  {
    QSignalBlocker block(this);
    std::vector<int> order(static_cast<size_t>(count()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    QList<int> moved;
    // Lowest first: a selected row moves above the row over it, which thereby sinks below the
    // block it belongs to.
    for (int row : rows) {
      std::swap(order[size_t(row - 1)], order[size_t(row)]);
      moved << row - 1;
    }
    model_->Reorder(order);
    SelectRows(moved);
    selection_->setCurrentIndex(ViewIndex(moved.first()), QItemSelectionModel::NoUpdate);
  }
  EndSort();
}

void FileList::MoveSelectedDown() {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty() || rows.last() == count() - 1) return;
  {
    QSignalBlocker block(this);
    std::vector<int> order(static_cast<size_t>(count()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    QList<int> moved;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      std::swap(order[size_t(*it)], order[size_t(*it + 1)]);
      moved.prepend(*it + 1);
    }
    model_->Reorder(order);
    SelectRows(moved);
    selection_->setCurrentIndex(ViewIndex(moved.last()), QItemSelectionModel::NoUpdate);
  }
  EndSort();
}

void FileList::DropSelectedAt(int before) {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  {
    QSignalBlocker block(this);
    model_->MoveRowsTo(rows, before);
  }
  EndSort();
}

void FileList::SortBy(SortKey key, bool descending) {
  const bool changed = key != sortKey_ || descending != descending_;
  sortKey_ = key;
  descending_ = descending;
  if (key != SortKey::None) ApplySort();
  ShowSortIndicator();
  if (changed) emit sortChanged();
}

void FileList::ApplySort() {
  // The same rows with the same selection (the selection follows its rows); the list's own
  // operation is not a click.
  QSignalBlocker block(this);
  model_->Sort(sortKey_, descending_);
}

void FileList::ShowSortIndicator() {
  QHeaderView* header = details_->header();
  const int column = PictureListModel::ColumnOfSortKey(sortKey_);
  header->setSortIndicatorShown(column >= 0);
  if (column >= 0)
    header->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void FileList::SetMode(Mode mode) {
  if (mode == mode_) return;
  const QModelIndex current = selection_->currentIndex();
  mode_ = mode;
  const bool focused = View() != nullptr && (details_->hasFocus() || grid_->hasFocus());
  stack_->setCurrentWidget(View());
  setFocusProxy(View());
  if (focused) View()->setFocus();
  if (current.isValid()) View()->scrollTo(current);
  visibleTimer_.start();
  emit modeChanged();
}

void FileList::SetFilter(const QString& text) {
  if (filter_->text() != text) {
    QSignalBlocker block(filter_);
    filter_->setText(text);
  }
  static_cast<NameFilter*>(proxy_)->SetText(text);
  visibleTimer_.start();
  emit shownChanged();
}

void FileList::FixThumbnailSize(ThumbnailSize size) {
  fixedSize_ = true;
  model_->Loader()->SetThumbnailSize(size);
}

QString FileList::Filter() const { return static_cast<NameFilter*>(proxy_)->Text(); }

QList<int> FileList::VisibleRows() const {
  QList<int> rows;
  QAbstractItemView* view = View();
  const int total = proxy_->rowCount();
  if (total == 0) return rows;
  const QRect area = view->viewport()->rect();
  int first = -1, last = -1;
  if (mode_ == Mode::Details) {
    const QModelIndex top = details_->indexAt(QPoint(1, area.top() + 1));
    const QModelIndex bottom = details_->indexAt(QPoint(1, area.bottom() - 1));
    first = top.isValid() ? top.row() : 0;
    last = bottom.isValid() ? bottom.row() : total - 1;
  } else {
    // The grid's cells are all of one size: the first cell under the top edge, and as many
    // rows of cells as the height shows, one partly shown at each edge.
    const QSize cell = grid_->visualRect(proxy_->index(0, 0)).size().expandedTo(QSize(1, 1)) +
                       QSize(2 * grid_->spacing(), 2 * grid_->spacing());
    QModelIndex top;
    for (int y = area.top() + 1; !top.isValid() && y < area.top() + cell.height() + 2; y += 4)
      for (int x = 2; !top.isValid() && x < std::min(area.width(), cell.width() + 4); x += 4)
        top = grid_->indexAt(QPoint(x, y));
    first = top.isValid() ? top.row() : 0;
    const int perRow = std::max(1, area.width() / cell.width());
    const int lines = area.height() / cell.height() + 2;
    last = std::min(total - 1, first - first % perRow + perRow * lines - 1);
  }
  for (int r = first; r <= last && r < total; ++r) rows << SourceRow(proxy_->index(r, 0));
  return rows;
}

void FileList::RequestVisible() {
  if (!isVisible()) return;
  // The cache's 128-pixel thumbnails fill the grid's boxes on a screen of ordinary density;
  // a scaled screen (2 device pixels a point) gets the 256-pixel ones.
  const ThumbnailSize wanted =
      kGridSide * devicePixelRatioF() > int(ThumbnailSize::Normal) ? ThumbnailSize::Large
                                                                   : ThumbnailSize::Normal;
  if (!fixedSize_ && model_->Loader()->Size() != wanted) model_->Loader()->SetThumbnailSize(wanted);
  model_->Request(VisibleRows());
}

void FileList::ShowInfo() {
  const int row = SourceRow(selection_->currentIndex());
  QString text = row >= 0 ? model_->InfoText(row) : QString();
  // The path is the row itself; the line gives the rest.
  const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
  text = firstBreak < 0 ? QString() : text.mid(firstBreak + 1);
  text.replace(QLatin1Char('\n'), QStringLiteral(" · "));
  info_->setText(text);
  info_->setAccessibleDescription(text);
}

bool FileList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == details_->viewport() || watched == grid_->viewport()) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) visibleTimer_.start();
    if (event->type() == QEvent::ToolTip) {
      // The tooltip shows what is known at once, and the details when they come.
      auto* help = static_cast<QHelpEvent*>(event);
      hoveredRow_ = SourceRow(View()->indexAt(help->pos()));
      if (hoveredRow_ >= 0) model_->RequestDetails(hoveredRow_);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FileList::RefreshWidth() {
  const QStringList& paths = model_->Paths();
  int longest = -1;
  for (int i = 0; i < paths.size(); ++i)
    if (longest < 0 || paths[i].size() > paths[longest].size()) longest = i;
  QFontMetrics metrics(font());
  extent_ = (longest < 0 ? 0 : metrics.horizontalAdvance(paths[longest])) +
            metrics.horizontalAdvance(QStringLiteral("W"));
}
