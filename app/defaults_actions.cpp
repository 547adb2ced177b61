#include "app/defaults_actions.h"

#include <string>

#include "app/application.h"
#include "app/effect_list_panel.h"
#include "app/output_options_panel.h"
#include "convert/settings_file.h"
#include "convert/stored_defaults.h"
#include "dialogs/effect_dialog.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/ui_prompts.h"
#include "platform/registry_store.h"

namespace {

bool Confirm(QWidget* parent, const QString& text) {
  return Prompts().Message(parent, UiPrompts::Icon::Question, QObject::tr("Confirm"), text,
                           QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Ok) == QMessageBox::Ok;
}

}  // namespace

bool CollectStoredSettings(const SettingsPlaces& places, ConversionSettings& s) {
  if (!places.output->ReadStoredValues(s)) return false;
  places.effects->FillChain(s);
  places.dialogs->CopyHeldTo(s);
  return true;
}

bool CollectStoredSettingsQuietly(const SettingsPlaces& places, ConversionSettings& s) {
  if (!places.output->ReadStoredValuesQuietly(s)) return false;
  places.effects->FillChain(s);
  places.dialogs->CopyHeldTo(s);
  return true;
}

void ShowStoredSettings(const SettingsPlaces& places, const ConversionSettings& s) {
  places.output->ShowValues(s);
  places.effects->ShowChain(s);
  places.dialogs->SetHeld(s);
}

void SaveDefaultButtonClick(const SettingsPlaces& places) {
  if (!Confirm(places.window, QObject::tr("Save your current settings as defaults?"))) return;
  ConversionSettings s;
  if (!CollectStoredSettings(places, s)) return;
  // Values in the key that this build does not write stay as they are; a file that cannot be
  // read is reported and left alone.
  const std::string path = RegistryStore::DefaultPath();
  std::string error;
  if (path.empty()) error = "No folder for the settings: neither XDG_CONFIG_HOME nor HOME is set";
  if (error.empty()) SaveSettingsFile(path, s, error);
  if (!error.empty()) {
    TessalyApplication::ShowError(QString::fromStdString(error));
    return;
  }
  Prompts().Message(places.window, UiPrompts::Icon::Information, QObject::tr("Information"),
                    QObject::tr("Defaults have been saved"), QMessageBox::Ok, QMessageBox::Ok);
}

QString LoadStoredDefaultsInto(const SettingsPlaces& places) {
  const std::string path = RegistryStore::DefaultPath();
  RegistryStore store;
  std::string error;
  if (!path.empty() && store.Load(path, error) && store.KeyExists(kSettingsKey)) {
    // The record starts from what the window holds, so that a load that stops early keeps
    // the current values of everything after the failure.
    ConversionSettings s;
    if (CollectStoredSettings(places, s)) {
      s.TransColor = places.output->TransColor();  // the colour itself, not the swatch
      LoadStoredDefaults(store, s, MissingValues::Fail, error);
      ShowStoredSettings(places, s);
      // The join type the group now shows is the one of the stored defaults (still the
      // start-up "None" when the load stopped before it).
      places.output->SetStoredJoinType(places.output->JoinType());
    }
  }
  // The join-type rule ends with the output-type rule.
  places.output->JoinTypeRadioClick();
  return QString::fromStdString(error);
}

void ResetDefaultsButtonClick(const SettingsPlaces& places) {
  if (!Confirm(places.window,
               QObject::tr("Are you sure you want to reset your settings to the factory defaults?")))
    return;
  const std::string path = RegistryStore::DefaultPath();
  RegistryStore store;
  std::string error;
  // A key that cannot be deleted (or a file that cannot be read or written) stays, silently.
  if (!path.empty() && store.Load(path, error) && store.DeleteKey(kSettingsKey))
    store.Save(path, error);

  ConversionSettings s = FactorySettings();
  ConversionSettings held;
  places.dialogs->CopyHeldTo(held);
  s.RotateOptimizeRightAngles = held.RotateOptimizeRightAngles;
  ShowStoredSettings(places, s);
  places.output->OutputTypeComboChange();
  places.output->JoinTypeRadioClick();
}
