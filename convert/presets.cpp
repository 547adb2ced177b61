#include "convert/presets.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "convert/settings_file.h"
#include "platform/data_files.h"
#include "platform/file_system.h"
#include "platform/registry_store.h"

namespace {

constexpr const char* kExtension = ".reg";

// The presets a folder holds: every NAME.reg that is a regular file.
void AddPresetsOf(const std::string& folder, bool shipped, std::map<std::string, PresetInfo>& out) {
  if (folder.empty()) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const size_t extension = std::strlen(kExtension);
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.size() <= extension || file.compare(file.size() - extension, extension, kExtension))
      continue;
    const std::string path = folder + "/" + file;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::string name = file.substr(0, file.size() - extension);
    std::string why;
    if (!ValidPresetName(name, why)) continue;
    // The user's folder is read last: its preset replaces a shipped one of the same name.
    out[name] = PresetInfo{name, path, shipped};
  }
  closedir(dir);
}

std::string ShippedPresetFolder() { return DataFolderPath("presets"); }

}  // namespace

std::string UserPresetFolder() {
  const std::string store = RegistryStore::DefaultPath();
  if (store.empty()) return "";
  return store.substr(0, store.rfind('/') + 1) + "presets";
}

bool ValidPresetName(const std::string& name, std::string& why) {
  if (name.empty() || name == "." || name == "..") {
    why = "a preset needs a name";
    return false;
  }
  if (name.size() > 200) {
    why = "a preset name is at most 200 bytes";
    return false;
  }
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7F) {
      why = "a preset name holds no '/' and no control characters";
      return false;
    }
  }
  return true;
}

std::vector<PresetInfo> ListPresets() {
  std::map<std::string, PresetInfo> found;
  AddPresetsOf(ShippedPresetFolder(), true, found);
  AddPresetsOf(UserPresetFolder(), false, found);
  std::vector<PresetInfo> list;
  for (auto& entry : found) list.push_back(std::move(entry.second));
  return list;
}

bool FindPreset(const std::string& name, PresetInfo& found) {
  for (const PresetInfo& preset : ListPresets()) {
    if (preset.name == name) {
      found = preset;
      return true;
    }
  }
  return false;
}

bool LoadPreset(const std::string& name, ConversionSettings& settings, std::string& error) {
  PresetInfo preset;
  if (!FindPreset(name, preset)) {
    error = "no preset named \"" + name + "\" (--list-presets lists them)";
    return false;
  }
  std::string warning, why;
  if (!LoadSettingsFile(preset.path, settings, warning, why)) {
    error = why;
    return false;
  }
  if (!warning.empty()) {
    error = preset.path + ": " + warning;
    return false;
  }
  return true;
}

bool SavePreset(const std::string& name, const ConversionSettings& settings, std::string& error) {
  std::string why;
  if (!ValidPresetName(name, why)) {
    error = why;
    return false;
  }
  const std::string folder = UserPresetFolder();
  if (folder.empty()) {
    error = "no folder for presets: set XDG_CONFIG_HOME or HOME";
    return false;
  }
  if (!ForceDirectories(folder)) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  return SaveSettingsFile(folder + "/" + name + kExtension, settings, error);
}

namespace {

// The user's preset of that name, refusing shipped ones.
bool FindUserPreset(const std::string& name, PresetInfo& preset, std::string& error) {
  if (!FindPreset(name, preset)) {
    error = "no preset named \"" + name + "\"";
    return false;
  }
  if (preset.shipped) {
    error = "\"" + name + "\" comes with the program and cannot be changed";
    return false;
  }
  return true;
}

}  // namespace

bool DeletePreset(const std::string& name, std::string& error) {
  PresetInfo preset;
  if (!FindUserPreset(name, preset, error)) return false;
  if (std::remove(preset.path.c_str()) != 0) {
    error = preset.path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool RenamePreset(const std::string& from, const std::string& to, std::string& error) {
  PresetInfo preset;
  if (!FindUserPreset(from, preset, error)) return false;
  std::string why;
  if (!ValidPresetName(to, why)) {
    error = why;
    return false;
  }
  PresetInfo existing;
  if (to != from && FindPreset(to, existing) && !existing.shipped) {
    error = "a preset named \"" + to + "\" exists already";
    return false;
  }
  const std::string target = UserPresetFolder() + "/" + to + kExtension;
  if (std::rename(preset.path.c_str(), target.c_str()) != 0) {
    error = preset.path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
