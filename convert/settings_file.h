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
