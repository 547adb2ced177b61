// Named presets: settings files in the stored-defaults format, one a file. The user's own live
// in $XDG_CONFIG_HOME/Tessaly/presets/NAME.reg (beside the window's stored defaults); the
// program ships read-only ones in presets/ beside itself (share/tessaly/presets/ when
// installed). A user preset of the same name wins over a shipped one. The window's preset
// chooser and tessaly-batch --preset, --list-presets and --save-preset all use these.
#pragma once

#include <string>
#include <vector>

#include "convert/conversion_settings.h"

struct PresetInfo {
  std::string name;
  std::string path;
  bool shipped = false;  // read-only, from the program's data folder
};

// The folder of the user's presets ("" when neither XDG_CONFIG_HOME nor HOME is set).
std::string UserPresetFolder();
// Every preset by name (byte order), a user preset hiding a shipped one of the same name.
std::vector<PresetInfo> ListPresets();
// The preset of that exact name; false when there is none.
bool FindPreset(const std::string& name, PresetInfo& found);
// A name that makes one file name: not empty, no '/', not "." or "..", no control
// characters, at most 200 bytes. False with the reason.
bool ValidPresetName(const std::string& name, std::string& why);
// Reads the preset into the record as --settings reads a file (values it does not hold keep
// theirs). False with `error` naming the preset when there is none or its file is damaged.
bool LoadPreset(const std::string& name, ConversionSettings& settings, std::string& error);
// Writes the record as the user's preset of that name (made, or replaced whole), creating the
// presets folder when needed. False with `error`.
bool SavePreset(const std::string& name, const ConversionSettings& settings, std::string& error);
// Removes or renames a user preset; a shipped one cannot be changed. False with `error`.
bool DeletePreset(const std::string& name, std::string& error);
bool RenamePreset(const std::string& from, const std::string& to, std::string& error);
