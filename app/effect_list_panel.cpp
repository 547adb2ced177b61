#include "app/effect_list_panel.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "convert/effect_table.h"
#include "dialogs/effect_dialogs.h"

namespace {

constexpr int kEffectRole = Qt::UserRole;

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
  auto* heading = new QLabel(tr("Effects &"), this);
  heading->setObjectName(QStringLiteral("EffectsLabel"));
  heading->setTextFormat(Qt::PlainText);

  list_->setObjectName(QStringLiteral("EffectList"));
  list_->setAccessibleName(tr("Effects"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A narrow panel: as wide as the captions, however wide the page grows.
  list_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  list_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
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

  auto* explanation = new QLabel(tr("* - Item has settings"), this);
  explanation->setObjectName(QStringLiteral("HasSettingsLabel"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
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
  if (dialogs != nullptr)
    dialogsConnection_ = connect(this, &EffectListPanel::SettingsRequested, this,
                                 [dialogs](EffectKind kind) { dialogs->Execute(kind); });
}

bool EffectListPanel::HasSettings(const QListWidgetItem* item) {
  return item != nullptr && item->text().endsWith(QLatin1Char('*'));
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
  auto* item = new QListWidgetItem(QString::fromUtf8(EffectInfoOf(kind).caption));
  item->setData(kEffectRole, int(kind));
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
