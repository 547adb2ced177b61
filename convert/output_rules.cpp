#include "convert/output_rules.h"

#include "image/format_table.h"
#include "image/image_file.h"

bool OutputTypeCarriesTransparency(const std::string& type) {
  if (OutputTypeIndex(type) < 0) return false;
  const FormatRow* row = FindFormat(FormatFromOutputType(type));
  return row != nullptr && row->transparency;
}

bool TransparencyApplies(const ConversionSettings& settings) {
  return settings.JoinType != JoinKind::None || OutputTypeCarriesTransparency(settings.OutputType);
}

std::string RunOutputType(JoinKind join, const std::string& chosen) {
  if (join != JoinKind::None) return "";
  return chosen.empty() ? "BMP" : chosen;
}

bool OutputKeepsOrientation(const ConversionSettings& settings) {
  if (settings.JoinType != JoinKind::None) return false;
  switch (FormatFromOutputType(settings.OutputType)) {
    case ImageFormat::Jpg: case ImageFormat::Png: case ImageFormat::Tif: case ImageFormat::Webp:
    case ImageFormat::Heif: case ImageFormat::Avif: case ImageFormat::Jxl:
      return true;
    default:
      return false;
  }
}
