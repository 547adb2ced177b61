#include "app/preset_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/defaults_actions.h"
#include "app/output_options_panel.h"
#include "convert/presets.h"
#include "convert/stored_defaults.h"
#include "dialogs/ui_prompts.h"
#include "platform/registry_store.h"

namespace {

constexpr int kNameRole = Qt::UserRole;

std::string StoredText(const ConversionSettings& s) {
  RegistryStore store;
  SaveStoredDefaults(s, store);
  return store.Serialize();
}

}  // namespace

void PresetCombo::showPopup() {
  emit aboutToShowPopup();
  QComboBox::showPopup();
}

PresetChooser::PresetChooser(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PresetChooser"));
  auto* label = new QLabel(tr("&Preset:"), this);
  combo_ = new PresetCombo(this);
  combo_->setObjectName(QStringLiteral("PresetCombo"));
  combo_->setAccessibleName(tr("Preset"));
  combo_->setPlaceholderText(tr("No preset"));
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo_->setMinimumContentsLength(16);
  label->setBuddy(combo_);
  saveAs_ = new QPushButton(tr("Save As…"), this);
  saveAs_->setObjectName(QStringLiteral("PresetSaveAsButton"));
  saveAs_->setAccessibleName(tr("Save preset as"));
  rename_ = new QPushButton(tr("Rename…"), this);
  rename_->setObjectName(QStringLiteral("PresetRenameButton"));
  rename_->setAccessibleName(tr("Rename preset"));
  delete_ = new QPushButton(tr("Delete"), this);
  delete_->setObjectName(QStringLiteral("PresetDeleteButton"));
  delete_->setAccessibleName(tr("Delete preset"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(label);
  line->addWidget(combo_);
  line->addWidget(saveAs_);
  line->addWidget(rename_);
  line->addWidget(delete_);
  Refill();

  connect(combo_, &PresetCombo::aboutToShowPopup, this, [this] { Refill(); });
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    const QString name = combo_->itemData(index, kNameRole).toString();
    if (!Load(name)) Refill();  // the list shows the preset still loaded
  });
  connect(saveAs_, &QPushButton::clicked, this, [this] { SaveAsClick(); });
  connect(rename_, &QPushButton::clicked, this, [this] { RenameClick(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteClick(); });
}

void PresetChooser::Refill() {
  const QSignalBlocker quiet(combo_);
  combo_->clear();
  int current = -1;
  for (const PresetInfo& preset : ListPresets()) {
    const QString name = QString::fromStdString(preset.name);
    if (name == loaded_) current = combo_->count();
    combo_->addItem(name, name);
    if (preset.shipped)
      combo_->setItemData(combo_->count() - 1, tr("%1 (comes with the program)").arg(name),
                          Qt::ToolTipRole);
  }
  if (current < 0) {
    // The loaded preset is gone (deleted or renamed elsewhere).
    loaded_.clear();
    loadedText_.clear();
    modified_ = false;
  } else if (modified_) {
    combo_->setItemText(current, tr("%1 (modified)").arg(loaded_));
  }
  combo_->setCurrentIndex(current);
  rename_->setEnabled(current >= 0);
  delete_->setEnabled(current >= 0);
}

bool PresetChooser::IsShipped(const QString& name) const {
  PresetInfo preset;
  return FindPreset(name.toStdString(), preset) && preset.shipped;
}

void PresetChooser::Tell(const QString& text, bool error) {
  Prompts().Message(window(), error ? UiPrompts::Icon::Error : UiPrompts::Icon::Information,
                    error ? tr("Error") : tr("Information"), text, QMessageBox::Ok,
                    QMessageBox::Ok);
}

bool PresetChooser::CurrentText(std::string& text) const {
  ConversionSettings s;
  if (!CollectStoredSettingsQuietly(places_(), s)) return false;
  text = StoredText(s);
  return true;
}

void PresetChooser::TakeAsLoaded(const QString& name) {
  loaded_ = name;
  if (!CurrentText(loadedText_)) loadedText_.clear();
  modified_ = false;
  Refill();
}

bool PresetChooser::Load(const QString& name) {
  const SettingsPlaces places = places_();
  // The preset goes over what the window holds, as --preset goes over the stored defaults;
  // a preset that cannot be read changes nothing.
  ConversionSettings s;
  if (!CollectStoredSettings(places, s)) return false;
  const std::string folder = s.OutputDirectory;
  std::string error;
  if (!LoadPreset(name.toStdString(), s, error)) {
    Tell(QString::fromStdString(error), true);
    return false;
  }
  // A preset without a place for the outputs leaves the output box as it is.
  if (s.OutputDirectory.empty()) s.OutputDirectory = folder;
  loading_ = true;
  ShowStoredSettings(places, s);
  places.output->OutputTypeComboChange();
  places.output->JoinTypeRadioClick();
  loading_ = false;
  TakeAsLoaded(name);
  return true;
}

bool PresetChooser::AskName(const QString& title, const QString& start, QString& name) {
  std::optional<QString> answer = Prompts().Text(window(), title, tr("Preset name:"), start);
  if (!answer) return false;
  name = answer->trimmed();
  std::string why;
  if (!ValidPresetName(name.toStdString(), why)) {
    Tell(tr("\"%1\" cannot be a preset's name: %2").arg(name, QString::fromStdString(why)), true);
    return false;
  }
  return true;
}

void PresetChooser::SaveAsClick() {
  QString name;
  if (!AskName(tr("Save Preset As"), IsShipped(loaded_) ? QString() : loaded_, name)) return;
  PresetInfo existing;
  if (FindPreset(name.toStdString(), existing) && !existing.shipped &&
      Prompts().Message(window(), UiPrompts::Icon::Question, tr("Confirm"),
                        tr("A preset named \"%1\" exists already. Replace it?").arg(name),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  ConversionSettings s;
  if (!CollectStoredSettings(places_(), s)) return;
  std::string error;
  if (!SavePreset(name.toStdString(), s, error)) {
    Tell(QString::fromStdString(error), true);
    return;
  }
  TakeAsLoaded(name);
}

void PresetChooser::RenameClick() {
  if (loaded_.isEmpty()) return;
  if (IsShipped(loaded_)) {
    Tell(tr("\"%1\" comes with the program and cannot be renamed. Save As… makes a copy under "
            "another name.").arg(loaded_), false);
    return;
  }
  QString name;
  if (!AskName(tr("Rename Preset"), loaded_, name) || name == loaded_) return;
  std::string error;
  if (!RenamePreset(loaded_.toStdString(), name.toStdString(), error)) {
    Tell(QString::fromStdString(error), true);
    return;
  }
  loaded_ = name;
  Refill();
}

void PresetChooser::DeleteClick() {
  if (loaded_.isEmpty()) return;
  if (IsShipped(loaded_)) {
    Tell(tr("\"%1\" comes with the program and cannot be deleted.").arg(loaded_), false);
    return;
  }
  if (Prompts().Message(window(), UiPrompts::Icon::Question, tr("Confirm"),
                        tr("Delete the preset \"%1\"?").arg(loaded_),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  std::string error;
  if (!DeletePreset(loaded_.toStdString(), error)) {
    Tell(QString::fromStdString(error), true);
    return;
  }
  loaded_.clear();
  loadedText_.clear();
  modified_ = false;
  Refill();
}

void PresetChooser::Recheck() {
  if (loading_ || loaded_.isEmpty() || !places_) return;
  std::string now;
  const bool modified = !CurrentText(now) || now != loadedText_;
  if (modified == modified_) return;
  modified_ = modified;
  const int index = combo_->currentIndex();
  if (index >= 0)
    combo_->setItemText(index, modified ? tr("%1 (modified)").arg(loaded_) : loaded_);
}
