// The effect list of the Settings page: one checkable row per effect, in chain order, each
// showing its values, with a small toolbar that moves the selected row and opens its settings
// dialog (as do Enter, F2 and a double-click; OK there ticks the row). Rows also drag to new
// places. The check marks and
// row positions are what a conversion runs (Do and Place of the record).
#pragma once

#include <QWidget>
#include <vector>

#include "convert/conversion_settings.h"

class EffectDialogs;
class QAction;
class QListWidget;
class QListWidgetItem;
class QToolBar;

class EffectListPanel : public QWidget {
  Q_OBJECT

 public:
  struct Row {
    EffectKind kind;
    bool checked;
    bool operator==(const Row&) const = default;
  };

  // The twenty rows in effect order, all unchecked, nothing selected.
  explicit EffectListPanel(QWidget* parent = nullptr);

  // Opens these settings dialogs from now on (double-click, "Item Settings"); null opens none.
  void SetDialogs(EffectDialogs* dialogs);
  // The toolbar shows the window's own Move Up, Move Down and Item Settings actions (the ones
  // its menus and shortcuts share) in place of the panel's; they run the panel's handlers, and
  // the panel keeps Item Settings' enabled state.
  void UseActions(QAction* up, QAction* down, QAction* settings);

  // The rows in order, each with its effect and check mark.
  std::vector<Row> Rows() const;
  void Clear();
  void AppendRow(EffectKind kind, bool checked);

  // The chain of the record from the rows: every effect's Place is its row, Do its check mark,
  // EffectCount the number of rows.
  void FillChain(ConversionSettings& settings) const;
  // Rebuilds the rows from the record's places and check marks; no row is selected afterwards.
  void ShowChain(const ConversionSettings& settings);

  QListWidget* EffectList() const { return list_; }
  QAction* SettingsUpAction() const { return up_; }
  QAction* SettingsDownAction() const { return down_; }
  QAction* SetSettingsAction() const { return settings_; }

 signals:
  // The settings dialog of the effect is to be shown (emitted only for effects that have one).
  void SettingsRequested(EffectKind kind);

 private:
  void EffectListClick();
  void EffectListDblClick();
  void SettingsUpActionExecute();
  void SettingsDownActionExecute();
  void SetSettingsActionExecute();
  void MoveSelected(int by);
  void Tick(EffectKind kind);
  static bool HasSettings(const QListWidgetItem* item);
  // The selected row, or -1.
  int SelectedRow() const;

  QListWidget* list_;
  QToolBar* toolbar_;
  QAction* up_;
  QAction* down_;
  QAction* settings_;
  QMetaObject::Connection dialogsConnection_;
  EffectDialogs* dialogs_ = nullptr;
};
