#include "convert/effect_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "convert/effect_apply.h"

#define FIELD(member) [](ConversionSettings& s) -> FieldRef { return &s.member; }

namespace {

using K = ParamKind;
using C = ControlKind;

constexpr IntRange kAnyInt = {INT32_MIN, INT32_MAX};

EffectParam Number(const char* key, const char* stored, FieldRef (*field)(ConversionSettings&),
                   const char* control, const char* label, IntRange arrows, IntRange accepted,
                   EnabledWhen when = {}) {
  return {key, stored, K::Int, field, control, label, C::NumberBox, arrows, accepted,
          nullptr, 0, when};
}

EffectParam Check(const char* key, const char* stored, FieldRef (*field)(ConversionSettings&),
                  const char* control, const char* label) {
  return {key, stored, K::Flag, field, control, label, C::Check, {}, {0, 1}, nullptr, 0, {}};
}

EffectParam Swatch(const char* key, const char* stored, FieldRef (*field)(ConversionSettings&),
                   const char* label, EnabledWhen when = {}) {
  return {key, stored, K::Colour, field, "ColorShape", label, C::Colour, {}, {}, nullptr, 0,
          when};
}

EffectParam List(const char* key, const char* stored, ParamKind kind,
                 FieldRef (*field)(ConversionSettings&), const char* control, const char* label,
                 const std::vector<std::string>& choices) {
  return {key, stored, kind, field, control, label, C::DropDown, {},
          {0, int(choices.size()) - 1}, &choices, 0, {}};
}

EffectParam Radio(const char* key, const char* stored, ParamKind kind,
                  FieldRef (*field)(ConversionSettings&), const char* control, const char* label,
                  const std::vector<std::string>& choices, int columns) {
  return {key, stored, kind, field, control, label, C::RadioGroup, {},
          {0, int(choices.size()) - 1}, &choices, columns, {}};
}

// A part of the Add Text font; only "font" carries the button.
EffectParam FontPart(const char* key, const char* stored, ParamKind kind,
                     FieldRef (*field)(ConversionSettings&), IntRange accepted = {}) {
  bool button = std::string(key) == "font";
  return {key, stored, kind, field, button ? "FontButton" : nullptr, button ? "Font" : nullptr,
          C::Font, {}, accepted, nullptr, 0, {}};
}

// Enabled when the flag `key` is set, or when it is clear.
constexpr EnabledWhen WhenSet(const char* key) { return {key, 1u << 1}; }
constexpr EnabledWhen WhenClear(const char* key) { return {key, 1u << 0}; }

}  // namespace

const std::vector<EffectInfo>& EffectTable() {
  constexpr IntRange kSize = {0, 32000};
  constexpr IntRange kPercent = {0, 100};
  static const std::vector<EffectInfo> table = {
      {EffectKind::Resize, "Resize", "Resize*", "Effect: Resize", "TResizeForm", "Resize",
       ApplyResize,
       {Radio("mode", "ResizeMethod", K::Int, FIELD(ResizeMode), "ResizeRadio", "Resize",
              ResizeModeNames(), 2),
        // "Both" and "X (Y - Auto)" use the width, "Both" and "Y (X - Auto)" the height.
        Number("width", "ResizeWidth", FIELD(ResizeWidth), "WidthEditbox", "Width (X)", kSize,
               {1, 32000}, {"mode", 0b011}),
        Number("height", "ResizeHeight", FIELD(ResizeHeight), "HeightEditbox", "Height (Y)",
               kSize, {1, 32000}, {"mode", 0b101}),
        List("kernel", "ResizeType", K::Kernel, FIELD(ResizeKernel), "ResizeTypeRadio",
             "Resize Method", KernelNames()),
        List("overflow", "ResizeOverflow", K::Overflow, FIELD(ResizeOverflow), "OverflowMethod",
             "Overflow Method", OverflowNames()),
        Check("disableaveraging", "ResizeDisableAveraging", FIELD(ResizeDisableAveraging),
              "DisableAveragingCheck", "Disable Averaging")}},
      {EffectKind::Flip, "Flip", "Flip", "Effect: Flip", nullptr, nullptr, ApplyFlip, {}},
      {EffectKind::Mirror, "Mirror", "Mirror", "Effect: Mirror", nullptr, nullptr, ApplyMirror,
       {}},
      {EffectKind::Bpp, "Bpp", "BPP*", "Effect: BPP", "TReduceForm", "Reduce/Increase Color",
       ApplyBpp,
       {Radio("bits", "ReduceBpp", K::Bits, FIELD(ReduceBpp), "BitsPerPixel", "Bits Per Pixel",
              BitsPerPixelNames(), 2)}},
      {EffectKind::Rotate, "Rotate", "Rotate*", "Effect: Rotate", "TRotateForm", "Rotate",
       ApplyRotate,
       {Number("degrees", "RoateDegrees", FIELD(RotateDegrees), "DegreesEditbox",
               "Degrees (0 - 360)", {0, 360}, {-360, 360}),
        List("overflow", "RoateOverflowMethod", K::Overflow, FIELD(RotateOverflow),
             "OverflowMethod", "Overflow Method", OverflowNames()),
        List("kernel", "RoateMethod", K::Kernel, FIELD(RotateKernel), "RotateMethod",
             "Rotate Method", KernelNames()),
        Swatch("background", "RotateBackgroundColor", FIELD(RotateBackgroundColor),
               "Background Color"),
        Check("optimizerightangles", nullptr, FIELD(RotateOptimizeRightAngles),
              "OptimizeRightAnglesCheck", "Optimize Right Angles"),
        Check("keeporiginalsize", "RotateKeepOriginalSize", FIELD(RotateKeepOriginalSize),
              "KeepOriginalSizeCheck", "Keep Original Size")}},
      {EffectKind::Crop, "Crop", "Crop*", "Effect: Crop", "TCropForm", "Crop", ApplyCrop,
       {Number("left", "CropLeft", FIELD(CropLeft), "LeftEditbox", "Left", kSize, {0, INT32_MAX}),
        Number("top", "CropTop", FIELD(CropTop), "TopEditbox", "Top", kSize, {0, INT32_MAX}),
        Number("right", "CropRight", FIELD(CropRight), "RightEditbox", "Right", kSize,
               {0, INT32_MAX}),
        Number("bottom", "CropBottom", FIELD(CropBottom), "BottomEditbox", "Bottom", kSize,
               {0, INT32_MAX})}},
      {EffectKind::Thumbnail, "Thumbnail", "Thumbnail*", "Effect: Thumbnail", "TThumbnailForm",
       "Thumbnail", ApplyThumbnail,
       {Number("width", "ThumbWidth", FIELD(ThumbWidth), "WidthEditbox", "New Width", kSize,
               {1, 32000}),
        Number("height", "ThumbHeight", FIELD(ThumbHeight), "HeightEditbox", "New Height", kSize,
               {1, 32000}),
        Swatch("color", "ThumbColor", FIELD(ThumbColor), "Border Color")}},
      {EffectKind::AddText, "AddText", "Add Text*", "Effect: Add Text", "TTextForm", "Add Text",
       ApplyAddText,
       {{"text", "TextText", K::Text, FIELD(TextText), "TextEditbox", "Text", C::Text, {}, {},
         nullptr, 0, {}},
        Number("x", "TextPosX", FIELD(TextPosX), "PosXEdit", "Position X", kPercent, kAnyInt),
        Number("y", "TextPosY", FIELD(TextPosY), "PosYEdit", "Position Y", kPercent, kAnyInt),
        Radio("align", "TextAlign", K::Align, FIELD(TextAlign), "AlignRadio", "Align From",
              AlignNames(), 2),
        Check("background", "TextAddBackground", FIELD(TextAddBackground), "BackgroundCheck",
              "Add Background Color"),
        // The box colour has no caption of its own: it sits in the "Background" group.
        Swatch("backgroundcolor", "TextBorderColor", FIELD(TextBorderColor), "",
               WhenSet("background")),
        Number("opacity", "TextOpacity", FIELD(TextOpacity), "OpacityEdit", "Opacity", kPercent,
               kPercent, WhenSet("background")),
        Number("round", "TextRound", FIELD(TextRound), "RoundEdit", "Round Edge", kPercent,
               {0, 255}, WhenSet("background")),
        FontPart("size", "TextFontSize", K::Int, FIELD(TextFont.size), {1, 1000}),
        FontPart("font", "TextFontName", K::Text, FIELD(TextFont.name)),
        FontPart("bold", "TextFontBold", K::Flag, FIELD(TextFont.bold), {0, 1}),
        FontPart("italic", "TextFontItalic", K::Flag, FIELD(TextFont.italic), {0, 1}),
        FontPart("underline", "TextFontUnderline", K::Flag, FIELD(TextFont.underline), {0, 1}),
        FontPart("color", "TextColor", K::Colour, FIELD(TextFont.color))}},
      {EffectKind::Repair, "Repair", "Repair*", "Effect: Repair", "TRepairForm", "Repair",
       ApplyRepair,
       {Number("radius", "RepairRadius", FIELD(RepairRadius), "RadiusEditbox", "Radius",
               kPercent, kPercent),
        Number("iterations", "RepairNiterations", FIELD(RepairNiterations),
               "NiterationsEditbox", "Niterations", kPercent, kPercent),
        Number("colorspace", "RepairColorspace", FIELD(RepairColorspace), "ColorspaceEditbox",
               "Colorspace", kPercent, kPercent)}},
      {EffectKind::AdjustRgb, "AdjustRgb", "Adjust RGB*", "Effect: Adjust RGB", "TAdjustRgbForm",
       "Adjust RGB Values", ApplyAdjustRgb,
       {Number("red", "PlaceRed", FIELD(AdjustRed), "RedEditbox", "Red", kPercent, kAnyInt),
        Number("green", "PlaceGreen", FIELD(AdjustGreen), "GreenEditbox", "Green", kPercent,
               kAnyInt),
        Number("blue", "PlaceBlue", FIELD(AdjustBlue), "BlueEditbox", "Blue", kPercent,
               kAnyInt)}},
      {EffectKind::Gamma, "Gamma", "Gamma*", "Effect: Gamma", "TGammaForm", "Adjust Gamma",
       ApplyGammaEffect,
       // A real number: the arrows step whole numbers, the command line takes any finite number.
       {{"gamma", "GammaGamma", K::Real, FIELD(GammaGamma), "GammaEditbox", "Gamma (0.1 - 5.0)",
         C::NumberBox, kPercent, {}, nullptr, 0, {}}}},
      {EffectKind::Median, "Median", "Median*", "Effect: Median", "TMedianForm", "Median",
       ApplyMedian,
       {Number("radius", "MedianRadius", FIELD(MedianRadius), "RadiusEditbox", "Radius",
               kPercent, kPercent)}},
      {EffectKind::Dilate, "Dilate", "Dilate*", "Effect: Dilate", "TDilateForm", "Dilate",
       ApplyDilate,
       {Number("radius", "DilateRadius", FIELD(DilateRadius), "RadiusEditbox", "Radius",
               kPercent, kPercent)}},
      {EffectKind::Erode, "Erode", "Erode*", "Effect: Erode", "TErodeForm", "Erode", ApplyErode,
       {Number("radius", "ErodeRadius", FIELD(ErodeRadius), "RadiusEditbox", "Radius", {0, 360},
               {0, 360})}},
      {EffectKind::Light, "Light", "Light*", "Effect: Light", "TLightenForm", "Lighten / Darken",
       ApplyLight,
       {Number("brightness", "LightBrightness", FIELD(LightBrightness), "BrightnessEdit",
               "Brightness (-255 - 255)", {-255, 255}, {-255, 255}),
        Number("contrast", "LightContrast", FIELD(LightContrast), "ContrastEdit",
               "Contrast (-100 - 100)", {-100, 100}, {-100, 100})}},
      {EffectKind::Colorize, "Colorize", "Colorize*", "Effect: Colorize", "TColorizeForm",
       "Colorize", ApplyColorize,
       {Number("hue", "ColorizeHue", FIELD(ColorizeHue), "HueEdit", "Hue (0 - 255)", {0, 255},
               kAnyInt),
        Number("saturation", "ColorizeSat", FIELD(ColorizeSat), "SatEdit",
               "Saturation (0 - 255)", {0, 255}, kAnyInt)}},
      {EffectKind::Threshold, "Threshold", "Threshold*", "Effect: Threshold", "TThresholdForm",
       "Threshold", ApplyThresholdEffect,
       {Number("level", "ThresholdLevel", FIELD(ThresholdLevel), "LevelEdit", "Level (0 - 255)",
               {0, 255}, {0, 255}, WhenClear("optimal")),
        Check("optimal", "ThresholdOptimal", FIELD(ThresholdOptimal), "OptimalCheck",
              "Optimal")}},
      {EffectKind::Negative, "Negative", "Negative", "Effect: Negative", nullptr, nullptr,
       ApplyNegative, {}},
      {EffectKind::Grayscale, "Grayscale", "Grayscale", "Effect: Grayscale", nullptr, nullptr,
       ApplyGrayscale, {}},
      {EffectKind::Dither, "Dither", "Dither", "Effect: Dither", nullptr, nullptr, ApplyDither,
       {}},
  };
  return table;
}

const std::vector<EffectParam>& GeneralSettingTable() {
  static const std::vector<std::string> joinTypes = {"None", "Horizontal", "Vertical",
                                                     "GIF Animation"};
  static const std::vector<std::string> sameName = {"Prompt User", "Overwrite",
                                                    "Append Incrementing Number"};
  static const std::vector<std::string> gifCompression = {"LZW", "None", "RLE"};
  static const std::vector<std::string> tifCompression = {"Default", "None", "RLE", "FAX3",
                                                          "FAX4",    "LZW",  "JPEG"};
  // The Settings page's enabling rules depend on the join type and the output type together
  // (and on the check marks of "Inline" and "Loop Forever"); the page applies them as a whole.
  static const std::vector<EffectParam> table = {
      // The stored value is the list index (-1 for none); the record holds the type's name.
      List("outputtype", "OutputType", K::Int, nullptr, "OutputTypeCombo", "Output Type",
           OutputTypeNames()),
      {"outputdirectory", "OutputDirectory", K::Text, FIELD(OutputDirectory),
       "OutputDirectoryEdit", "Output Folder or File", C::Text, {}, {}, nullptr, 0, {}},
      Radio("jointype", "JoinType", K::Int, FIELD(JoinType), "JoinTypeRadio", "Join Type",
            joinTypes, 2),
      Number("imagesperrow", "ImagesPerRow", FIELD(ImagesPerRow), "ImagesPerRowEdit",
             "Images Per Row/Col", {1, 32000}, kAnyInt),
      Check("inline", "Inline", FIELD(Inline), "InlineCheck", "Inline"),
      Check("includesubfolders", "IncludeSubfolders", FIELD(IncludeSubfolders),
            "IncludeSubfoldersCheck", "Include Subfolders (add folder)"),
      Check("copyfolderstructure", "CopyFolderStructure", FIELD(CopyFolderStructure),
            "CopyFolderStructureCheck", "Copy Folder Structure"),
      Radio("whenencountername", "WhenEncounterName", K::Int, FIELD(WhenEncounterName),
            "SameFilename", "When encounter same filename", sameName, 1),
      Number("gifframetime", "GifFrameTime", FIELD(GifFrameTime), "GifTimeEditbox",
             "GIF Frame Time", {10, 32000}, kAnyInt),
      Number("gifloops", "GifLoops", FIELD(GifLoops), "GifLoopsEditbox", "GIF Loops", {0, 100},
             kAnyInt),
      Check("loopforever", "LoopForever", FIELD(LoopForever), "LoopForeverCheck",
            "Loop Forever"),
      Number("imagequality", "ImageQuality", FIELD(ImageQuality), "QualityEditbox",
             "JPEG/TIF Quality", {0, 100}, kAnyInt),
      Radio("gifcompression", "GifCompression", K::Int, FIELD(GifCompression), "GIFCompRadio",
            "GIF Compression", gifCompression, 2),
      Radio("tifcompression", "TifCompression", K::Int, FIELD(TifCompression), "TifCompRadio",
            "TIF Compression", tifCompression, 2),
      Check("usetrans", "UseTrans", FIELD(UseTrans), "UseTransCheck", "Use Transparency"),
      // The swatch "ColorShape" beside the "Transparency" button.
      Swatch("transcolor", "TransColor", FIELD(TransColor), "Transparency"),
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

const std::vector<std::string>& ResizeModeNames() {
  static const std::vector<std::string> names = {"Both", "X (Y - Auto)", "Y (X - Auto)"};
  return names;
}

const std::vector<std::string>& BitsPerPixelNames() {
  static const std::vector<std::string> names = {"1 bpp", "4 bpp", "8 bpp", "24 bpp"};
  return names;
}

const std::vector<std::string>& AlignNames() {
  static const std::vector<std::string> names = {"Top Left",     "Bottom Left", "Top Right",
                                                 "Bottom Right", "Center",      "Center Top",
                                                 "Center Bottom"};
  return names;
}

bool ParseWholeNumber(const std::string& text, int& value) {
  // Blanks around the number, an optional sign, decimal digits and nothing else: no hex, no
  // "0x", no inner blanks, no digit-less sign.
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) return false;
  long long v = 0;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return false;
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
      SetFieldNumber(ref, v);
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
      SetFieldNumber(ref, index);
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
      SetFieldNumber(ref, v);
      return true;
    }
  }
  return false;
}

const EffectParam* FindParam(const std::vector<EffectParam>& table, const std::string& key) {
  std::string wanted = Lower(key);
  for (const EffectParam& p : table)
    if (wanted == p.key) return &p;
  return nullptr;
}

int FieldNumber(const FieldRef& ref) {
  return std::visit(
      [](auto* field) -> int {
        using T = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) return *field ? 1 : 0;
        else if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>) return int(*field);
        else return 0;
      },
      ref);
}

void SetFieldNumber(const FieldRef& ref, int value) {
  std::visit(
      [value](auto* field) {
        using T = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) *field = value != 0;
        else if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>) *field = T(value);
      },
      ref);
}

int ParamNumber(const EffectParam& param, const ConversionSettings& settings) {
  // The accessors take a mutable record; nothing is written through them here.
  return FieldNumber(param.field(const_cast<ConversionSettings&>(settings)));
}

bool IsParamEnabled(const std::vector<EffectParam>& table, const EffectParam& param,
                    const ConversionSettings& settings) {
  if (param.enabledWhen.key == nullptr) return true;
  const EffectParam* on = FindParam(table, param.enabledWhen.key);
  if (on == nullptr) return true;
  int v = ParamNumber(*on, settings);
  return v >= 0 && v < 32 && (param.enabledWhen.values >> v & 1u) != 0;
}
