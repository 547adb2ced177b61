#include "convert/settings_file.h"

#include <sys/stat.h>

#include "convert/stored_defaults.h"
#include "platform/registry_store.h"

bool LoadSettingsFile(const std::string& path, ConversionSettings& settings,
                      std::string& warning, std::string& error) {
  RegistryStore store;
  std::string why;
  if (!store.Load(path, why)) {
    error = why;
    return false;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = path + ": no such file";
    return false;
  }
  if (!store.KeyExists(kSettingsKey))
    warning = path + " holds no [" + std::string(kSettingsKey) + "] key";
  if (!LoadStoredDefaults(store, settings, MissingValues::Keep, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

bool LoadWindowDefaults(ConversionSettings& settings, std::string& note, std::string& error) {
  const std::string path = RegistryStore::DefaultPath();
  const std::string start = "; starting from the factory defaults";
  if (path.empty()) {
    note = "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)" + start;
    return true;
  }
  RegistryStore store;
  if (!store.Load(path, error)) return false;
  if (!store.KeyExists(kSettingsKey)) {
    note = "no stored defaults in " + path + start;
    return true;
  }
  std::string why;
  if (!LoadStoredDefaults(store, settings, MissingValues::Fail, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

bool SaveSettingsFile(const std::string& path, const ConversionSettings& settings,
                      std::string& error) {
  RegistryStore store;
  if (!store.Load(path, error)) return false;
  SaveStoredDefaults(settings, store);
  return store.Save(path, error);
}
