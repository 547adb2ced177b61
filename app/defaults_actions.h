// The stored defaults in the window: "Save Defaults", the load at the first activation and
// "Reset Defaults", between the places that hold the settings (the Settings page, the effect
// list, the effect dialogs' held values) and the registry file, through the engine's mapping.
#pragma once

#include <QString>

#include "convert/conversion_settings.h"

class EffectDialogs;
class EffectListPanel;
class OutputOptionsPanel;
class QWidget;

struct SettingsPlaces {
  QWidget* window;  // parent of the message boxes
  OutputOptionsPanel* output;
  EffectListPanel* effects;
  EffectDialogs* dialogs;
};

// Everything the window holds, as the stored defaults keep it. False, with the user told, when
// a number box of the Settings page does not hold a whole number.
bool CollectStoredSettings(const SettingsPlaces& places, ConversionSettings& settings);
// The same without telling anyone: false when a number box does not hold a number.
bool CollectStoredSettingsQuietly(const SettingsPlaces& places, ConversionSettings& settings);
// Puts a record into every place; the Settings page's rules are left to the caller.
void ShowStoredSettings(const SettingsPlaces& places, const ConversionSettings& settings);

// "Save Defaults": asks, writes every value into the registry file and says so.
void SaveDefaultButtonClick(const SettingsPlaces& places);
// The load at the first activation. A failure stops it where it happened (what was read stays)
// and is returned as its message ("" when all went well); the rules run in either case.
QString LoadStoredDefaultsInto(const SettingsPlaces& places);
// "Reset Defaults": asks, deletes the stored defaults and puts every setting back to its
// factory value (the Rotate "Optimize Right Angles" switch keeps its value).
void ResetDefaultsButtonClick(const SettingsPlaces& places);
