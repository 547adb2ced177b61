#include "dialogs/effect_dialogs.h"

#include "dialogs/text_dialog.h"

EffectDialogs::EffectDialogs(QWidget* parent) {
  for (const EffectInfo& info : EffectTable()) {
    if (info.dialogClass == nullptr) continue;
    EffectDialog* dialog = info.kind == EffectKind::AddText ? new TextDialog(info, parent)
                                                            : new EffectDialog(info, parent);
    dialog->SetHeld(StartupSettings());
    dialogs_[int(info.kind)] = dialog;
  }
}

EffectDialogs::~EffectDialogs() {
  // A dialog without a parent is ours; one with a parent may already be gone with it.
  for (auto& dialog : dialogs_)
    if (dialog != nullptr && dialog->parent() == nullptr) delete dialog.data();
}

EffectDialog* EffectDialogs::Dialog(EffectKind kind) const {
  int k = int(kind);
  return k >= 0 && k < EffectKindCount ? dialogs_[k].data() : nullptr;
}

std::vector<EffectDialog*> EffectDialogs::All() const {
  std::vector<EffectDialog*> all;
  for (const auto& dialog : dialogs_)
    if (dialog != nullptr) all.push_back(dialog.data());
  return all;
}

void EffectDialogs::Execute(EffectKind kind) {
  if (EffectDialog* dialog = Dialog(kind)) dialog->Execute();
}

void EffectDialogs::CopyHeldTo(ConversionSettings& to) const {
  for (EffectDialog* dialog : All()) dialog->CopyHeldTo(to);
}

void EffectDialogs::CopyHeldTo(EffectKind kind, ConversionSettings& to) const {
  if (EffectDialog* dialog = Dialog(kind)) dialog->CopyHeldTo(to);
}

void EffectDialogs::SetHeld(const ConversionSettings& from) {
  for (EffectDialog* dialog : All()) dialog->SetHeld(from);
}
