#include "convert/effect_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "convert/effect_apply.h"

#define FIELD(member) [](ConversionSettings& s) -> FieldRef { return &s.member; }

const std::vector<EffectInfo>& EffectTable() {
  using K = ParamKind;
  static const std::vector<EffectInfo> table = {
      {EffectKind::Resize, "Resize", "Resize*", "Effect: Resize", ApplyResize,
       {{"mode", "ResizeMethod", K::Int, FIELD(ResizeMode)},
        {"width", "ResizeWidth", K::Int, FIELD(ResizeWidth)},
        {"height", "ResizeHeight", K::Int, FIELD(ResizeHeight)},
        {"kernel", "ResizeType", K::Kernel, FIELD(ResizeKernel)},
        {"overflow", "ResizeOverflow", K::Overflow, FIELD(ResizeOverflow)},
        {"disableaveraging", "ResizeDisableAveraging", K::Flag, FIELD(ResizeDisableAveraging)}}},
      {EffectKind::Flip, "Flip", "Flip", "Effect: Flip", ApplyFlip, {}},
      {EffectKind::Mirror, "Mirror", "Mirror", "Effect: Mirror", ApplyMirror, {}},
      {EffectKind::Bpp, "Bpp", "BPP*", "Effect: BPP", ApplyBpp,
       {{"bits", "ReduceBpp", K::Bits, FIELD(ReduceBpp)}}},
      {EffectKind::Rotate, "Rotate", "Rotate*", "Effect: Rotate", ApplyRotate,
       {{"degrees", "RoateDegrees", K::Int, FIELD(RotateDegrees)},
        {"overflow", "RoateOverflowMethod", K::Overflow, FIELD(RotateOverflow)},
        {"kernel", "RoateMethod", K::Kernel, FIELD(RotateKernel)},
        {"background", "RotateBackgroundColor", K::Colour, FIELD(RotateBackgroundColor)},
        {"optimizerightangles", nullptr, K::Flag, FIELD(RotateOptimizeRightAngles)},
        {"keeporiginalsize", "RotateKeepOriginalSize", K::Flag, FIELD(RotateKeepOriginalSize)}}},
      {EffectKind::Crop, "Crop", "Crop*", "Effect: Crop", ApplyCrop,
       {{"left", "CropLeft", K::Int, FIELD(CropLeft)},
        {"top", "CropTop", K::Int, FIELD(CropTop)},
        {"right", "CropRight", K::Int, FIELD(CropRight)},
        {"bottom", "CropBottom", K::Int, FIELD(CropBottom)}}},
      {EffectKind::Thumbnail, "Thumbnail", "Thumbnail*", "Effect: Thumbnail", ApplyThumbnail,
       {{"width", "ThumbWidth", K::Int, FIELD(ThumbWidth)},
        {"height", "ThumbHeight", K::Int, FIELD(ThumbHeight)},
        {"color", "ThumbColor", K::Colour, FIELD(ThumbColor)}}},
      {EffectKind::AddText, "AddText", "Add Text*", "Effect: Add Text", ApplyAddText,
       {{"text", "TextText", K::Text, FIELD(TextText)},
        {"x", "TextPosX", K::Int, FIELD(TextPosX)},
        {"y", "TextPosY", K::Int, FIELD(TextPosY)},
        {"align", "TextAlign", K::Align, FIELD(TextAlign)},
        {"background", "TextAddBackground", K::Flag, FIELD(TextAddBackground)},
        {"backgroundcolor", "TextBorderColor", K::Colour, FIELD(TextBorderColor)},
        {"opacity", "TextOpacity", K::Int, FIELD(TextOpacity)},
        {"round", "TextRound", K::Int, FIELD(TextRound)},
        {"size", "TextFontSize", K::Int, FIELD(TextFont.size)},
        {"font", "TextFontName", K::Text, FIELD(TextFont.name)},
        {"bold", "TextFontBold", K::Flag, FIELD(TextFont.bold)},
        {"italic", "TextFontItalic", K::Flag, FIELD(TextFont.italic)},
        {"underline", "TextFontUnderline", K::Flag, FIELD(TextFont.underline)},
        {"color", "TextColor", K::Colour, FIELD(TextFont.color)}}},
      {EffectKind::Repair, "Repair", "Repair*", "Effect: Repair", ApplyRepair,
       {{"radius", "RepairRadius", K::Int, FIELD(RepairRadius)},
        {"iterations", "RepairNiterations", K::Int, FIELD(RepairNiterations)},
        {"colorspace", "RepairColorspace", K::Int, FIELD(RepairColorspace)}}},
      {EffectKind::AdjustRgb, "AdjustRgb", "Adjust RGB*", "Effect: Adjust RGB", ApplyAdjustRgb,
       {{"red", "PlaceRed", K::Int, FIELD(AdjustRed)},
        {"green", "PlaceGreen", K::Int, FIELD(AdjustGreen)},
        {"blue", "PlaceBlue", K::Int, FIELD(AdjustBlue)}}},
      {EffectKind::Gamma, "Gamma", "Gamma*", "Effect: Gamma", ApplyGammaEffect,
       {{"gamma", "GammaGamma", K::Real, FIELD(GammaGamma)}}},
      {EffectKind::Median, "Median", "Median*", "Effect: Median", ApplyMedian,
       {{"radius", "MedianRadius", K::Int, FIELD(MedianRadius)}}},
      {EffectKind::Dilate, "Dilate", "Dilate*", "Effect: Dilate", ApplyDilate,
       {{"radius", "DilateRadius", K::Int, FIELD(DilateRadius)}}},
      {EffectKind::Erode, "Erode", "Erode*", "Effect: Erode", ApplyErode,
       {{"radius", "ErodeRadius", K::Int, FIELD(ErodeRadius)}}},
      {EffectKind::Light, "Light", "Light*", "Effect: Light", ApplyLight,
       {{"brightness", "LightBrightness", K::Int, FIELD(LightBrightness)},
        {"contrast", "LightContrast", K::Int, FIELD(LightContrast)}}},
      {EffectKind::Colorize, "Colorize", "Colorize*", "Effect: Colorize", ApplyColorize,
       {{"hue", "ColorizeHue", K::Int, FIELD(ColorizeHue)},
        {"saturation", "ColorizeSat", K::Int, FIELD(ColorizeSat)}}},
      {EffectKind::Threshold, "Threshold", "Threshold*", "Effect: Threshold",
       ApplyThresholdEffect,
       {{"level", "ThresholdLevel", K::Int, FIELD(ThresholdLevel)},
        {"optimal", "ThresholdOptimal", K::Flag, FIELD(ThresholdOptimal)}}},
      {EffectKind::Negative, "Negative", "Negative", "Effect: Negative", ApplyNegative, {}},
      {EffectKind::Grayscale, "Grayscale", "Grayscale", "Effect: Grayscale", ApplyGrayscale, {}},
      {EffectKind::Dither, "Dither", "Dither", "Effect: Dither", ApplyDither, {}},
  };
  return table;
}

const EffectInfo& EffectInfoOf(EffectKind kind) { return EffectTable()[size_t(kind)]; }

namespace {

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(std::tolower((unsigned char)c));
  return out;
}

std::string LowerNoSpaces(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += char(std::tolower((unsigned char)c));
  return out;
}

}  // namespace

const EffectInfo* FindEffect(const std::string& name) {
  std::string wanted = Lower(name);
  for (const EffectInfo& e : EffectTable())
    if (Lower(e.name) == wanted) return &e;
  return nullptr;
}

const std::vector<std::string>& KernelNames() {
  static const std::vector<std::string> names = {
      "Nearest Neighbour", "Bilinear", "Bspline", "Bicubic",  "Bicubic2", "Lanczos",
      "Box",               "Hermite",  "Hamming", "Sinc",     "Blackman", "Bessel",
      "Gaussian",          "Quadratic", "Mitchell", "Catrom"};
  return names;
}

const std::vector<std::string>& OverflowNames() {
  static const std::vector<std::string> names = {"Color", "Background", "Transparent",
                                                 "Wrap",  "Repeat",     "Mirror"};
  return names;
}

const std::vector<std::string>& AlignNames() {
  static const std::vector<std::string> names = {"Top Left",     "Bottom Left", "Top Right",
                                                 "Bottom Right", "Center",      "Center Top",
                                                 "Center Bottom"};
  return names;
}

bool ParseWholeNumber(const std::string& text, int& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != 0 || v < INT32_MIN || v > INT32_MAX)
    return false;
  if (std::isspace((unsigned char)text[0])) return false;
  value = int(v);
  return true;
}

int ListIndexFromText(const std::vector<std::string>& names, const std::string& text) {
  std::string wanted = LowerNoSpaces(text);
  for (size_t i = 0; i < names.size(); ++i)
    if (LowerNoSpaces(names[i]) == wanted) return int(i);
  int index;
  if (ParseWholeNumber(text, index) && index >= 0 && index < int(names.size())) return index;
  return -1;
}

bool ParseFlagText(const std::string& text, bool& value) {
  std::string t = Lower(text);
  if (t == "1" || t == "true") value = true;
  else if (t == "0" || t == "false") value = false;
  else return false;
  return true;
}

bool ParseColourText(const std::string& text, uint32_t& value) {
  std::string t = text;
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  if (t.size() != 6) return false;
  for (char c : t)
    if (!std::isxdigit((unsigned char)c)) return false;
  unsigned long rgb = std::strtoul(t.c_str(), nullptr, 16);
  // RRGGBB (red first) to the settings layout, red in the lowest byte.
  value = uint32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

bool ParseRealNumber(const std::string& text, double& value) {
  if (text.empty() || std::isspace((unsigned char)text[0])) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ParseParamValue(const EffectParam& param, ConversionSettings& settings,
                     const std::string& text, std::string& error) {
  FieldRef ref = param.field(settings);
  auto bad = [&](const char* what) {
    error = "'" + text + "' is not " + what + " for '" + param.key + "'";
    return false;
  };
  switch (param.kind) {
    case ParamKind::Int: {
      int v;
      if (!ParseWholeNumber(text, v)) return bad("a whole number");
      *std::get<int*>(ref) = v;
      return true;
    }
    case ParamKind::Bits: {
      int v;
      if (!ParseWholeNumber(text, v)) return bad("1, 4, 8 or 24");
      static const int bits[] = {1, 4, 8, 24};
      int index = -1;
      for (int i = 0; i < 4; ++i)
        if (bits[i] == v) index = i;
      if (index < 0) return bad("1, 4, 8 or 24");
      *std::get<int*>(ref) = index;
      return true;
    }
    case ParamKind::Flag: {
      bool v;
      if (!ParseFlagText(text, v)) return bad("0, 1, true or false");
      *std::get<bool*>(ref) = v;
      return true;
    }
    case ParamKind::Colour: {
      uint32_t v;
      if (!ParseColourText(text, v)) return bad("a colour RRGGBB");
      *std::get<uint32_t*>(ref) = v;
      return true;
    }
    case ParamKind::Real: {
      double v;
      if (!ParseRealNumber(text, v)) return bad("a number");
      *std::get<double*>(ref) = v;
      return true;
    }
    case ParamKind::Text:
      *std::get<std::string*>(ref) = text;
      return true;
    case ParamKind::Kernel:
    case ParamKind::Overflow:
    case ParamKind::Align: {
      const auto& names = param.kind == ParamKind::Kernel     ? KernelNames()
                          : param.kind == ParamKind::Overflow ? OverflowNames()
                                                              : AlignNames();
      int v = ListIndexFromText(names, text);
      if (v < 0) {
        const char* what = param.kind == ParamKind::Kernel     ? "an interpolation kernel"
                           : param.kind == ParamKind::Overflow ? "an overflow method"
                                                               : "an alignment";
        return bad(what);
      }
      *std::get<int*>(ref) = v;
      return true;
    }
  }
  return false;
}
