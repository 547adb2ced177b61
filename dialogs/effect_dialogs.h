// The fifteen effect settings dialogs, created once in effect order and kept for the program's
// lifetime. The main window opens them from the effect list, copies their held values into the
// record when a conversion starts, and saves and restores them with the stored defaults.
#pragma once

#include <QPointer>
#include <vector>

#include "convert/conversion_settings.h"
#include "dialogs/effect_dialog.h"

class QWidget;

class EffectDialogs {
 public:
  // The dialogs are centred on `parent` (the main window), which owns them when given.
  explicit EffectDialogs(QWidget* parent = nullptr);
  ~EffectDialogs();
  EffectDialogs(const EffectDialogs&) = delete;
  EffectDialogs& operator=(const EffectDialogs&) = delete;

  // The dialog of an effect; null for the effects without settings.
  EffectDialog* Dialog(EffectKind kind) const;
  // The fifteen in effect order.
  std::vector<EffectDialog*> All() const;

  // Shows the effect's dialog modally; nothing for an effect without settings.
  void Execute(EffectKind kind);

  // Every dialog's held values into the record, or one effect's.
  void CopyHeldTo(ConversionSettings& to) const;
  void CopyHeldTo(EffectKind kind, ConversionSettings& to) const;
  // Every dialog takes its held values from the record (stored defaults, "Reset Defaults").
  void SetHeld(const ConversionSettings& from);

 private:
  QPointer<EffectDialog> dialogs_[EffectKindCount];
};
