// Case-insensitive comparison of names (registry keys and values, profile sections and keys,
// stored setting names): ASCII letters match in either case, every other byte only itself.
// Lower gives a name in the case the comparisons fold to.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower((unsigned char)c));
  return text;
}

inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}
