#include "convert/conversion_settings.h"

#include <algorithm>
#include <cctype>

#include "image/format_table.h"

ConversionSettings::ConversionSettings() {
  for (int k = 0; k < EffectKindCount; ++k) Place[k] = k;
}

ConversionSettings StartupSettings() {
  ConversionSettings s;
  s.AutoOrient = true;
  return s;
}

void ApplyFactoryValues(ConversionSettings& s) {
  std::vector<std::string> files = std::move(s.Files);
  std::vector<std::string> roots = std::move(s.FileRoots);
  bool optimize = s.RotateOptimizeRightAngles;
  s = ConversionSettings();
  s.Files = std::move(files);
  s.FileRoots = std::move(roots);
  s.RotateOptimizeRightAngles = optimize;
  // Where the factory values differ from the start-up values.
  s.TransColor = ColorWhite;
  s.RepairNiterations = 0;
  s.MedianRadius = 1;
  s.DilateRadius = 1;
  s.ErodeRadius = 1;
  s.TextFont.color = ColorBlack;
  // As for a new user.
  s.AutoOrient = true;
}

ConversionSettings FactorySettings() {
  ConversionSettings s;
  ApplyFactoryValues(s);
  return s;
}

std::vector<EffectKind> EffectRows(const ConversionSettings& s) {
  std::vector<int> order(EffectKindCount);
  for (int k = 0; k < EffectKindCount; ++k) order[k] = k;
  // Stable: equal places keep the fixed effect order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return s.Place[a] < s.Place[b]; });
  std::vector<EffectKind> rows;
  rows.reserve(EffectKindCount);
  for (int k : order) rows.push_back(EffectKind(k));
  return rows;
}

void SetEffectRows(ConversionSettings& s, const std::vector<EffectKind>& rows) {
  for (size_t r = 0; r < rows.size(); ++r) s.Place[int(rows[r])] = int(r);
  s.EffectCount = int(rows.size());
}

void EnableEffectNext(ConversionSettings& s, EffectKind kind) {
  std::vector<EffectKind> rows = EffectRows(s);
  rows.erase(std::find(rows.begin(), rows.end(), kind));
  size_t insertAt = 0;
  for (size_t r = 0; r < rows.size(); ++r)
    if (s.Do[int(rows[r])]) insertAt = r + 1;
  rows.insert(rows.begin() + long(insertAt), kind);
  s.Do[int(kind)] = true;
  SetEffectRows(s, rows);
}

const std::vector<std::string>& OutputTypeNames() { return OutputTypeList(); }

int OutputTypeIndex(const std::string& name) {
  const auto& names = OutputTypeNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

int OutputTypeIndexOfWord(const std::string& word) {
  std::string type = word;
  for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (type == "JPEG") type = "JPG";
  if (type == "TIFF") type = "TIF";
  return OutputTypeIndex(type);
}
