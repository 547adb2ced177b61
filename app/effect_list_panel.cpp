#include "app/effect_list_panel.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QShortcut>
#include <QListWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/effect_row_text.h"
#include "convert/effect_table.h"
#include "dialogs/effect_dialogs.h"

namespace {

constexpr int kEffectRole = Qt::UserRole;

// A row shows its effect's values as its dialog holds them now, so that it is never stale
// (after OK, a load of the stored defaults, Reset Defaults).
class EffectItem : public QListWidgetItem {
 public:
  EffectItem(EffectKind kind, const EffectDialogs* const* dialogs)
      : kind_(kind), dialogs_(dialogs) {
    setData(kEffectRole, int(kind));
  }
  QVariant data(int role) const override {
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
      const EffectDialog* dialog = *dialogs_ != nullptr ? (*dialogs_)->Dialog(kind_) : nullptr;
      return EffectRowText(kind_, dialog != nullptr ? &dialog->Held() : nullptr);
    }
    return QListWidgetItem::data(role);
  }
  QListWidgetItem* clone() const override { return new EffectItem(*this); }

 private:
  EffectKind kind_;
  const EffectDialogs* const* dialogs_;
};

QAction* MakeAction(QWidget* owner, const char* name, const QString& caption, const QString& hint,
                    const char* theme, QStyle::StandardPixmap fallback) {
  auto* action = new QAction(QIcon::fromTheme(QString::fromLatin1(theme),
                                              owner->style()->standardIcon(fallback)),
                             caption, owner);
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(hint);
  action->setStatusTip(hint);
  return action;
}

}  // namespace

EffectListPanel::EffectListPanel(QWidget* parent)
    : QWidget(parent), list_(new QListWidget(this)), toolbar_(new QToolBar(this)) {
  setObjectName(QStringLiteral("EffectListPanel"));
  // Alt+C takes the keyboard to the list (the underlined c of "Effects").
  auto* heading = new QLabel(tr("Effe&cts"), this);
  heading->setObjectName(QStringLiteral("EffectsLabel"));

  list_->setObjectName(QStringLiteral("EffectList"));
  list_->setAccessibleName(tr("Effects"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows are dragged to new places as well as moved by the arrows.
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setDropIndicatorShown(true);
  // A narrow panel: as wide as the captions, however wide the page grows.
  list_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  list_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
  // Never narrower than a row with a short value; a longer one is cut with "…" and shown whole
  // in its tooltip.
  list_->setTextElideMode(Qt::ElideRight);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(
                             QStringLiteral("Thumbnail — 1000 × 1000")) +
                         list_->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                         list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  for (const EffectInfo& info : EffectTable()) AppendRow(info.kind, false);

  toolbar_->setObjectName(QStringLiteral("EffectToolBar"));
  toolbar_->setAccessibleName(tr("Effects"));
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar_->setMovable(false);
  up_ = MakeAction(this, "SettingsUpAction", tr("Move Up"),
                   tr("Move selected effect up one position"), "go-up", QStyle::SP_ArrowUp);
  down_ = MakeAction(this, "SettingsDownAction", tr("Move Down"),
                     tr("Move selected effect down one position"), "go-down",
                     QStyle::SP_ArrowDown);
  settings_ = MakeAction(this, "SetSettingsAction", tr("Item Settings"),
                         tr("Edit effects settings"), "document-properties",
                         QStyle::SP_FileDialogDetailedView);
  UseActions(up_, down_, settings_);

  auto* explanation = new QLabel(tr("Space: on or off; Enter or F2: settings"), this);
  explanation->setObjectName(QStringLiteral("HasSettingsLabel"));
  explanation->setWordWrap(true);
  // Enter and F2 open the selected row's settings, as a double-click does.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                  QKeySequence(Qt::Key_F2)}) {
    auto* shortcut = new QShortcut(key, list_, nullptr, nullptr, Qt::WidgetShortcut);
    shortcut->setObjectName(QStringLiteral("EffectSettingsKey"));
    connect(shortcut, &QShortcut::activated, this, [this] {
      // The row with the focus frame counts as chosen (Tab into the list selects nothing).
      if (SelectedRow() < 0 && list_->currentItem() != nullptr)
        list_->currentItem()->setSelected(true);
      EffectListDblClick();
    });
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  heading->setBuddy(list_);
  layout->addWidget(heading);
  layout->addWidget(list_, 1);
  layout->addWidget(toolbar_);
  layout->addWidget(explanation);

  // Selection changes by mouse and by keyboard alike; the check marks are the list's own.
  connect(list_, &QListWidget::currentRowChanged, this, &EffectListPanel::EffectListClick);
  connect(list_, &QListWidget::itemSelectionChanged, this, &EffectListPanel::EffectListClick);
  connect(list_, &QListWidget::itemDoubleClicked, this, &EffectListPanel::EffectListDblClick);
}

void EffectListPanel::UseActions(QAction* up, QAction* down, QAction* settings) {
  for (QAction* own : {up_, down_, settings_})
    if (own != up && own != down && own != settings && own->parent() == this) delete own;
  up_ = up;
  down_ = down;
  settings_ = settings;
  toolbar_->clear();
  // Alt+Up and Alt+Down move the selected effect while the list has the focus (the file list's
  // moves take the same keys on the Files page).
  up_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
  down_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
  for (QAction* action : {up_, down_}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    list_->addAction(action);
  }
  toolbar_->addAction(up_);
  toolbar_->addAction(down_);
  toolbar_->addSeparator();
  toolbar_->addAction(settings_);
  for (QAction* action : {up_, down_, settings_})
    if (QWidget* button = toolbar_->widgetForAction(action)) {
      button->setAccessibleName(action->text());
      button->setObjectName(action->objectName() + QStringLiteral("Button"));
    }
  connect(up_, &QAction::triggered, this, &EffectListPanel::SettingsUpActionExecute,
          Qt::UniqueConnection);
  connect(down_, &QAction::triggered, this, &EffectListPanel::SettingsDownActionExecute,
          Qt::UniqueConnection);
  connect(settings_, &QAction::triggered, this, &EffectListPanel::SetSettingsActionExecute,
          Qt::UniqueConnection);
  EffectListClick();
}

void EffectListPanel::SetDialogs(EffectDialogs* dialogs) {
  // One set of dialogs at a time: a second call replaces the first, so a row never opens two.
  disconnect(dialogsConnection_);
  dialogs_ = dialogs;
  if (dialogs != nullptr)
    dialogsConnection_ = connect(this, &EffectListPanel::SettingsRequested, this,
                                 [this, dialogs](EffectKind kind) {
                                   dialogs->Execute(kind);
                                   // OK means "use these": the effect runs from now on.
                                   const EffectDialog* dialog = dialogs->Dialog(kind);
                                   if (dialog != nullptr && dialog->result() == QDialog::Accepted)
                                     Tick(kind);
                                   list_->viewport()->update();
                                 });
  list_->viewport()->update();
}

void EffectListPanel::Tick(EffectKind kind) {
  for (int r = 0; r < list_->count(); ++r)
    if (list_->item(r)->data(kEffectRole).toInt() == int(kind))
      list_->item(r)->setCheckState(Qt::Checked);
}

bool EffectListPanel::HasSettings(const QListWidgetItem* item) {
  return item != nullptr &&
         EffectInfoOf(EffectKind(item->data(kEffectRole).toInt())).dialogClass != nullptr;
}

int EffectListPanel::SelectedRow() const {
  const QListWidgetItem* item = list_->currentItem();
  return item != nullptr && item->isSelected() ? list_->row(item) : -1;
}

std::vector<EffectListPanel::Row> EffectListPanel::Rows() const {
  std::vector<Row> rows;
  for (int r = 0; r < list_->count(); ++r) {
    const QListWidgetItem* item = list_->item(r);
    rows.push_back({EffectKind(item->data(kEffectRole).toInt()), item->checkState() == Qt::Checked});
  }
  return rows;
}

void EffectListPanel::Clear() { list_->clear(); }

void EffectListPanel::AppendRow(EffectKind kind, bool checked) {
  auto* item = new EffectItem(kind, &dialogs_);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  list_->addItem(item);
}

void EffectListPanel::FillChain(ConversionSettings& settings) const {
  std::vector<EffectKind> kinds;
  for (int k = 0; k < EffectKindCount; ++k) settings.Do[k] = false;
  for (const Row& row : Rows()) {
    kinds.push_back(row.kind);
    settings.Do[int(row.kind)] = row.checked;
  }
  SetEffectRows(settings, kinds);
}

void EffectListPanel::ShowChain(const ConversionSettings& settings) {
  Clear();
  for (EffectKind kind : EffectRows(settings)) AppendRow(kind, settings.Do[int(kind)]);
}

void EffectListPanel::EffectListClick() {
  const int row = SelectedRow();
  settings_->setEnabled(row >= 0 && HasSettings(list_->item(row)));
}

void EffectListPanel::EffectListDblClick() {
  const int row = SelectedRow();
  QListWidgetItem* item = list_->item(row);
  if (row < 0 || !HasSettings(item)) return;
  emit SettingsRequested(EffectKind(item->data(kEffectRole).toInt()));
}

void EffectListPanel::SetSettingsActionExecute() { EffectListDblClick(); }

void EffectListPanel::SettingsUpActionExecute() { MoveSelected(-1); }

void EffectListPanel::SettingsDownActionExecute() { MoveSelected(+1); }

void EffectListPanel::MoveSelected(int by) {
  const int from = SelectedRow();
  const int to = from + by;
  if (from < 0 || to < 0 || to >= list_->count()) return;
  // The row moves with its caption, effect and check mark and stays selected. The same effect
  // stays selected, so Item Settings keeps its state.
  const bool blocked = list_->blockSignals(true);
  QListWidgetItem* item = list_->takeItem(from);
  list_->insertItem(to, item);
  list_->setCurrentRow(to);
  list_->blockSignals(blocked);
}
