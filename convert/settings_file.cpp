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
