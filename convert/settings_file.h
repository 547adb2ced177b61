// A stored-defaults file (the registry export format of the window's own defaults) read into
// a settings record: tessaly-batch's --settings, and a window that imports one.
#pragma once

#include <string>

#include "convert/conversion_settings.h"

// Reads the file's settings key into `settings`; values the file does not hold keep their
// current values. False with `error` when the file is missing or damaged or holds a value of
// the wrong type (values read before it stay applied). `warning` is set when the file holds no
// settings key at all (nothing is loaded).
bool LoadSettingsFile(const std::string& path, ConversionSettings& settings,
                      std::string& warning, std::string& error);
// Reads the window's own stored defaults (RegistryStore::DefaultPath()) into `settings` as the
// window reads them at its start, for tessaly-batch --use-defaults. With no stored defaults the
// record is left as it is and `note` says so. False with `error` when the file is damaged or a
// value is missing or of the wrong type.
bool LoadWindowDefaults(ConversionSettings& settings, std::string& note, std::string& error);
// Writes the record's stored values into the file's settings key. Every other key and value the
// file holds stays; a file that cannot be read or does not parse is reported and left alone,
// and the file is replaced whole or not at all. False with `error` ("PATH: reason").
bool SaveSettingsFile(const std::string& path, const ConversionSettings& settings,
                      std::string& error);
