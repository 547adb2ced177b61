// The per-user profile lookup: integer values of named sections in an INI file,
// $XDG_CONFIG_HOME/Tessaly/win.ini (~/.config/Tessaly/win.ini when unset).
#pragma once

#include <string>

// The default profile file's path ("" when neither XDG_CONFIG_HOME nor HOME is set).
std::string DefaultProfilePath();
// The integer stored under [section] key=value in the file at `path`, or `defaultValue` when the
// file, the section or the key is missing or the value is not a number. Section and key names
// compare without regard to letter case; a number may be decimal, 0x hexadecimal or negative,
// and like the Windows lookup, text after the leading digits is ignored.
int GetProfileIntFrom(const std::string& path, const std::string& section,
                      const std::string& key, int defaultValue);
// The same in the default profile file.
int GetProfileInt(const std::string& section, const std::string& key, int defaultValue);
