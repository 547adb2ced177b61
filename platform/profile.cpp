#include "platform/profile.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/text_compare.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

std::string DefaultProfilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return std::string(xdg) + "/Tessaly/win.ini";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return std::string(home) + "/.config/Tessaly/win.ini";
  return "";
}

int GetProfileIntFrom(const std::string& path, const std::string& section,
                      const std::string& key, int defaultValue) {
  if (path.empty()) return defaultValue;
  std::ifstream in(path);
  if (!in) return defaultValue;
  std::string line;
  bool inSection = false;
  // Lines are read one by one; an absurdly long line is simply not matched.
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      inSection = close != std::string::npos && SameText(Trim(t.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos || !SameText(Trim(t.substr(0, eq)), key)) continue;
    std::string value = Trim(t.substr(eq + 1));
    if (value.empty()) return defaultValue;
    char* end = nullptr;
    bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    long long v = std::strtoll(value.c_str(), &end, hex ? 16 : 10);
    if (end == value.c_str()) return defaultValue;
    return int(uint32_t(uint64_t(v)));
  }
  return defaultValue;
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) {
  return GetProfileIntFrom(DefaultProfilePath(), section, key, defaultValue);
}
