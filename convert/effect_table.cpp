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

EffectParam Number(const char* key, const char* stored, FieldRef (*field)(ConversionSettings&),
                   const char* control, const char* label, IntRange arrows, IntRange accepted,
                   EnabledWhen when = {}) {
  return {key,     stored, K::Int, field, control, label, C::NumberBox, arrows, accepted,
          nullptr, 0,      when,   {},    nullptr};
}

EffectParam Check(const char* key, const char* stored, FieldRef (*field)(ConversionSettings&),
                  const char* control, const char* label, EnabledWhen when = {}) {
  return {key, stored, K::Flag, field, control, label, C::Check, {}, {}, nullptr, 0,
          when, {}, nullptr};
}

EffectParam Swatch(const char* key, const char* stored, FieldRef (*field)(ConversionSettings&),
                   const char* label, EnabledWhen when = {}) {
  return {key, stored, K::Colour, field, "ColorShape", label, C::Colour, {}, {}, nullptr, 0,
          when, {}, nullptr};
}

EffectParam List(const char* key, const char* stored, ParamKind kind,
                 FieldRef (*field)(ConversionSettings&), const char* control, const char* label,
                 const std::vector<std::string>& choices) {
  return {key, stored, kind, field, control, label, C::DropDown, {},
          {0, int(choices.size()) - 1}, &choices, 0, {}, {}, nullptr};
}

EffectParam Radio(const char* key, const char* stored, ParamKind kind,
                  FieldRef (*field)(ConversionSettings&), const char* control, const char* label,
                  const std::vector<std::string>& choices, int columns, EnabledWhen when = {}) {
  return {key, stored, kind, field, control, label, C::RadioGroup, {},
          {0, int(choices.size()) - 1}, &choices, columns, when, {}, nullptr};
}

// A part of the Add Text font; only "font" carries the button.
EffectParam FontPart(const char* key, const char* stored, ParamKind kind,
                     FieldRef (*field)(ConversionSettings&), IntRange accepted = {}) {
  bool button = std::string(key) == "font";
  return {key, stored, kind, field, button ? "FontButton" : nullptr, button ? "Font" : nullptr,
          C::Font, {}, accepted, nullptr, 0, {}, {}, nullptr};
}

// The same control inside a group box.
EffectParam InGroup(EffectParam param, const char* group) {
  param.group = group;
  return param;
}

// The same list with command-line words of its own for its items.
EffectParam WithWords(EffectParam param, const std::vector<std::string>& words) {
  param.words = &words;
  return param;
}

// The same number box with other ranges while a rule holds.
EffectParam WithRange(EffectParam param, RangeWhen range) {
  param.otherRange = range;
  return param;
}

// Enabled when the flag `key` is set, or when it is clear.
constexpr EnabledWhen WhenSet(const char* key) { return {key, 1u << 1}; }
constexpr EnabledWhen WhenClear(const char* key) { return {key, 1u << 0}; }

}  // namespace

const std::vector<EffectInfo>& EffectTable() {
  // What the command line accepts is what the operations use: sizes of at least one pixel up
  // to the largest picture most formats can write, angles either way round, offsets that stay
  // clear of overflow, and for values the image layer takes as one byte or clamps, that range.
  constexpr IntRange kSize = {0, 32000};
  constexpr IntRange kPercent = {0, 100};
  constexpr IntRange kPixels = {1, 65535};
  constexpr IntRange kEdge = {0, INT32_MAX};
  constexpr IntRange kOffset = {-65535, 65535};
  constexpr IntRange kByte = {0, 255};
  constexpr RangeWhen kPercentMode = {{"mode", 1u << 4}, {1, 10000}, {1, 10000}};
  static const std::vector<EffectInfo> table = {
      {EffectKind::Resize, "Resize", "Resize*", "Effect: Resize", "TResizeForm", "Resize",
       ApplyResize,
       {WithWords(Radio("mode", "ResizeMethod", K::Int, FIELD(ResizeMode), "ResizeRadio",
                        "Resize", ResizeModeNames(), 2),
                  ResizeModeWords()),
        // "Both", "Fit inside" and "Percent" use both sides, "X (Y - Auto)" only the width and
        // "Y (X - Auto)" only the height. In percent mode they are percentages, up to a
        // hundredfold.
        WithRange(Number("width", "ResizeWidth", FIELD(ResizeWidth), "WidthEditbox",
                         "Width (X)", kSize, kPixels, {"mode", 0b11011}),
                  kPercentMode),
        WithRange(Number("height", "ResizeHeight", FIELD(ResizeHeight), "HeightEditbox",
                         "Height (Y)", kSize, kPixels, {"mode", 0b11101}),
                  kPercentMode),
        List("kernel", "ResizeType", K::Kernel, FIELD(ResizeKernel), "ResizeTypeRadio",
             "Resize Method", KernelNames()),
        List("overflow", "ResizeOverflow", K::Overflow, FIELD(ResizeOverflow), "OverflowMethod",
             "Overflow Method", OverflowNames()),
        Check("disableaveraging", "ResizeDisableAveraging", FIELD(ResizeDisableAveraging),
              "DisableAveragingCheck", "Disable Averaging"),
        Check("shrinkonly", "ResizeShrinkOnly", FIELD(ResizeShrinkOnly), "ShrinkOnlyCheck",
              "Only shrink larger pictures")}},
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
       {Number("left", "CropLeft", FIELD(CropLeft), "LeftEditbox", "Left", kSize, kEdge),
        Number("top", "CropTop", FIELD(CropTop), "TopEditbox", "Top", kSize, kEdge),
        Number("right", "CropRight", FIELD(CropRight), "RightEditbox", "Right", kSize,
               kEdge),
        Number("bottom", "CropBottom", FIELD(CropBottom), "BottomEditbox", "Bottom", kSize,
               kEdge)}},
      {EffectKind::Thumbnail, "Thumbnail", "Thumbnail*", "Effect: Thumbnail", "TThumbnailForm",
       "Thumbnail", ApplyThumbnail,
       {Number("width", "ThumbWidth", FIELD(ThumbWidth), "WidthEditbox", "New Width", kSize,
               kPixels),
        Number("height", "ThumbHeight", FIELD(ThumbHeight), "HeightEditbox", "New Height", kSize,
               kPixels),
        Swatch("color", "ThumbColor", FIELD(ThumbColor), "Border Color")}},
      {EffectKind::AddText, "AddText", "Add Text*", "Effect: Add Text", "TTextForm", "Add Text",
       ApplyAddText,
       {{"text", "TextText", K::Text, FIELD(TextText), "TextEditbox", "Text", C::Text, {}, {},
         nullptr, 0, {}, {}, nullptr},
        Number("x", "TextPosX", FIELD(TextPosX), "PosXEdit", "Position X", kPercent, kOffset),
        Number("y", "TextPosY", FIELD(TextPosY), "PosYEdit", "Position Y", kPercent, kOffset),
        Radio("align", "TextAlign", K::Align, FIELD(TextAlign), "AlignRadio", "Align From",
              AlignNames(), 2),
        // The box's controls share the "Background" group; its colour has no caption of its
        // own. The drawing takes the rounding as one byte and clamps the opacity to 0..100.
        InGroup(Check("background", "TextAddBackground", FIELD(TextAddBackground),
                      "BackgroundCheck", "Add Background Color"),
                "Background"),
        InGroup(Swatch("backgroundcolor", "TextBorderColor", FIELD(TextBorderColor), "",
                       WhenSet("background")),
                "Background"),
        InGroup(Number("opacity", "TextOpacity", FIELD(TextOpacity), "OpacityEdit", "Opacity",
                       kPercent, kPercent, WhenSet("background")),
                "Background"),
        InGroup(Number("round", "TextRound", FIELD(TextRound), "RoundEdit", "Round Edge",
                       kPercent, kByte, WhenSet("background")),
                "Background"),
        FontPart("size", "TextFontSize", K::Int, FIELD(TextFont.size), {1, 1000}),
        FontPart("font", "TextFontName", K::Text, FIELD(TextFont.name)),
        FontPart("bold", "TextFontBold", K::Flag, FIELD(TextFont.bold)),
        FontPart("italic", "TextFontItalic", K::Flag, FIELD(TextFont.italic)),
        FontPart("underline", "TextFontUnderline", K::Flag, FIELD(TextFont.underline)),
        FontPart("color", "TextColor", K::Colour, FIELD(TextFont.color))}},
      {EffectKind::Repair, "Repair", "Repair*", "Effect: Repair", "TRepairForm", "Repair",
       ApplyRepair,
       {Number("radius", "RepairRadius", FIELD(RepairRadius), "RadiusEditbox", "Radius",
               kPercent, kPercent),
        Number("iterations", "RepairNiterations", FIELD(RepairNiterations),
               "NiterationsEditbox", "Niterations", kPercent, {0, 1000}),
        Number("colorspace", "RepairColorspace", FIELD(RepairColorspace), "ColorspaceEditbox",
               "Colorspace", kPercent, {0, 4})}},  // RGB, HSL, YUV, YIQ, XYZ
      {EffectKind::AdjustRgb, "AdjustRgb", "Adjust RGB*", "Effect: Adjust RGB", "TAdjustRgbForm",
       "Adjust RGB Values", ApplyAdjustRgb,
       {Number("red", "PlaceRed", FIELD(AdjustRed), "RedEditbox", "Red", kPercent, {-255, 255}),
        Number("green", "PlaceGreen", FIELD(AdjustGreen), "GreenEditbox", "Green", kPercent,
               {-255, 255}),
        Number("blue", "PlaceBlue", FIELD(AdjustBlue), "BlueEditbox", "Blue", kPercent,
               {-255, 255})}},
      {EffectKind::Gamma, "Gamma", "Gamma*", "Effect: Gamma", "TGammaForm", "Adjust Gamma",
       ApplyGammaEffect,
       // A real number: the arrows step whole numbers, the command line takes any finite number.
       {{"gamma", "GammaGamma", K::Real, FIELD(GammaGamma), "GammaEditbox", "Gamma (0.1 - 5.0)",
         C::NumberBox, kPercent, {0, 100}, nullptr, 0, {}, {}, nullptr}}},
      {EffectKind::Median, "Median", "Median*", "Effect: Median", "TMedianForm", "Median",
       ApplyMedian,
       {Number("radius", "MedianRadius", FIELD(MedianRadius), "RadiusEditbox", "Radius",
               kPercent, kByte)}},
      {EffectKind::Dilate, "Dilate", "Dilate*", "Effect: Dilate", "TDilateForm", "Dilate",
       ApplyDilate,
       {Number("radius", "DilateRadius", FIELD(DilateRadius), "RadiusEditbox", "Radius",
               kPercent, kByte)}},
      {EffectKind::Erode, "Erode", "Erode*", "Effect: Erode", "TErodeForm", "Erode", ApplyErode,
       {Number("radius", "ErodeRadius", FIELD(ErodeRadius), "RadiusEditbox", "Radius", {0, 360},
               kByte)}},
      {EffectKind::Light, "Light", "Light*", "Effect: Light", "TLightenForm", "Lighten / Darken",
       ApplyLight,
       {Number("brightness", "LightBrightness", FIELD(LightBrightness), "BrightnessEdit",
               "Brightness (-255 - 255)", {-255, 255}, {-255, 255}),
        Number("contrast", "LightContrast", FIELD(LightContrast), "ContrastEdit",
               "Contrast (-100 - 100)", {-100, 100}, {-100, 1000})}},
      {EffectKind::Colorize, "Colorize", "Colorize*", "Effect: Colorize", "TColorizeForm",
       "Colorize", ApplyColorize,
       {Number("hue", "ColorizeHue", FIELD(ColorizeHue), "HueEdit", "Hue (0 - 255)", {0, 255},
               kByte),
        Number("saturation", "ColorizeSat", FIELD(ColorizeSat), "SatEdit",
               "Saturation (0 - 255)", {0, 255}, kByte)}},
      {EffectKind::Threshold, "Threshold", "Threshold*", "Effect: Threshold", "TThresholdForm",
       "Threshold", ApplyThresholdEffect,
       {Number("level", "ThresholdLevel", FIELD(ThresholdLevel), "LevelEdit", "Level (0 - 255)",
               {0, 255}, kByte, WhenClear("optimal")),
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

const std::vector<std::string>& JoinTypeNames() {
  static const std::vector<std::string> names = {"None", "Horizontal", "Vertical",
                                                 "GIF Animation"};
  return names;
}

const std::vector<std::string>& SameNamePolicyNames() {
  static const std::vector<std::string> names = {"Prompt User", "Overwrite",
                                                 "Append Incrementing Number"};
  return names;
}

const std::vector<std::string>& GifCompressionNames() {
  static const std::vector<std::string> names = {"LZW", "None", "RLE"};
  return names;
}

const std::vector<std::string>& TifCompressionNames() {
  static const std::vector<std::string> names = {"Default", "None", "RLE", "FAX3",
                                                 "FAX4",    "LZW",  "JPEG"};
  return names;
}

const std::vector<EffectParam>& GeneralSettingTable() {
  // The join-type rule: bit v of a mask stands for JoinType v.
  constexpr EnabledWhen kPlain = {"jointype", 1u << 0};
  constexpr EnabledWhen kJoining = {"jointype", 1u << 1 | 1u << 2};
  constexpr EnabledWhen kAnimating = {"jointype", 1u << 3};
  constexpr EnabledWhen kNotAnimating = {"jointype", 1u << 0 | 1u << 1 | 1u << 2};
  auto in = [](EffectParam p, const char* group, EnabledWhen andWhen = {}) {
    p.group = group;
    p.andWhen = andWhen;
    return p;
  };
  static const std::vector<EffectParam> table = {
      in({"outputtype", "OutputType", K::OutputType, FIELD(OutputType), "OutputTypeCombo",
          "Output Type",
          C::DropDown, {}, {-1, int(OutputTypeNames().size()) - 1}, &OutputTypeNames(), 0, kPlain,
          {}, nullptr},
         "Output"),
      in({"outputdirectory", "OutputDirectory", K::Text, FIELD(OutputDirectory),
          "OutputDirectoryEdit", "Output Folder or File",
          C::Text, {}, {}, nullptr, 0, {}, {}, nullptr},
         "Output"),
      in(Radio("jointype", "JoinType", K::Int, FIELD(JoinType), "JoinTypeRadio", "Join Type",
               JoinTypeNames(), 2),
         "Image Joining"),
      // Unused by an inline join.
      in(Number("imagesperrow", "ImagesPerRow", FIELD(ImagesPerRow), "ImagesPerRowEdit",
                "Images Per Row/Col", {1, 32000}, {1, INT32_MAX}, kJoining),
         "Image Joining", WhenClear("inline")),
      in(Check("inline", "Inline", FIELD(Inline), "InlineCheck", "Inline", kJoining),
         "Image Joining"),
      in(Check("includesubfolders", "IncludeSubfolders", FIELD(IncludeSubfolders),
               "IncludeSubfoldersCheck", "Include Subfolders (add folder)"),
         "When Converting"),
      in(Check("copyfolderstructure", "CopyFolderStructure", FIELD(CopyFolderStructure),
               "CopyFolderStructureCheck", "Copy Folder Structure", kPlain),
         "When Converting"),
      in(Radio("whenencountername", "WhenEncounterName", K::Int, FIELD(WhenEncounterName),
               "SameFilename", "When encounter same filename", SameNamePolicyNames(), 1,
               kPlain),
         "When encounter same filename"),
      // The GIF delay and loop count are 16-bit fields of the file.
      in(Number("gifframetime", "GifFrameTime", FIELD(GifFrameTime), "GifTimeEditbox",
                "GIF Frame Time", {10, 32000}, {0, 65535}, kAnimating),
         "Image Joining"),
      in(Number("gifloops", "GifLoops", FIELD(GifLoops), "GifLoopsEditbox", "GIF Loops",
                {0, 100}, {0, 65535}, kAnimating),
         "Image Joining", WhenClear("loopforever")),
      in(Check("loopforever", "LoopForever", FIELD(LoopForever), "LoopForeverCheck",
               "Loop Forever", kAnimating),
         "Image Joining"),
      Number("imagequality", "ImageQuality", FIELD(ImageQuality), "QualityEditbox", "JPEG/TIF Quality",
             {0, 100}, {0, 100}),
      in(Radio("gifcompression", "GifCompression", K::Int, FIELD(GifCompression),
               "GIFCompRadio", "GIF Compression", GifCompressionNames(), 2),
         "GIF Compression"),
      in(Radio("tifcompression", "TifCompression", K::Int, FIELD(TifCompression),
               "TifCompRadio", "TIF Compression", TifCompressionNames(), 2, kNotAnimating),
         "TIF Compression"),
      Check("webplossless", "WebpLossless", FIELD(WebpLossless), "WebpLosslessCheck",
            "WebP Lossless"),
      Check("usetrans", "UseTrans", FIELD(UseTrans), "UseTransCheck", "Use Transparency"),
      // The swatch, with the button "Transparency" beside it.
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
  static const std::vector<std::string> names = {"Both", "X (Y - Auto)", "Y (X - Auto)",
                                                 "Fit inside (keep aspect)", "Percent"};
  return names;
}

const std::vector<std::string>& ResizeModeWords() {
  static const std::vector<std::string> words = {"both", "x", "y", "fit", "percent"};
  return words;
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

namespace {

bool Checked(IntRange r) { return r.min != 0 || r.max != 0; }

std::string RangeText(IntRange r) {
  if (r.min == INT32_MIN && r.max == INT32_MAX) return "any whole number";
  if (r.max == INT32_MAX) return std::to_string(r.min) + " or more";
  return std::to_string(r.min) + " to " + std::to_string(r.max);
}

// List items as typed on the command line: lower case, without spaces.
std::string CompactList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + LowerNoSpaces(n);
  return out;
}

const int kBitsPerPixel[] = {1, 4, 8, 24};

// A rule as the command line reads: "with mode=percent", or by the stored name and the value's
// number: "with ResizeMethod=4".
std::string RuleText(const std::vector<EffectParam>& table, const EnabledWhen& when,
                     bool storedNames) {
  const EffectParam* on = FindParam(table, when.key);
  std::string values;
  for (int v = 0; v < 32; ++v) {
    if ((when.values >> v & 1u) == 0) continue;
    std::string value = std::to_string(v);
    if (!storedNames && on != nullptr && on->choices != nullptr && v < int(on->choices->size()))
      value = on->words != nullptr ? (*on->words)[size_t(v)]
                                   : LowerNoSpaces((*on->choices)[size_t(v)]);
    values += (values.empty() ? "" : "|") + value;
  }
  std::string name = storedNames && on != nullptr && on->storedName != nullptr ? on->storedName
                                                                                : when.key;
  return "with " + name + "=" + values;
}

bool RuleHolds(const std::vector<EffectParam>& table, const EnabledWhen& when,
               const ConversionSettings& settings) {
  if (when.key == nullptr) return true;
  const EffectParam* on = FindParam(table, when.key);
  if (on == nullptr) return true;
  int v = ParamNumber(*on, settings);
  return v >= 0 && v < 32 && (when.values >> v & 1u) != 0;
}

}  // namespace

std::string AcceptedText(const EffectParam& param) {
  switch (param.kind) {
    case ParamKind::Flag: return "0, 1, true or false";
    case ParamKind::Colour: return "a colour RRGGBB";
    case ParamKind::Text: return "text";
    case ParamKind::Bits: return "1, 4, 8 or 24";
    case ParamKind::Real:
      return "a number above " + std::to_string(param.accepted.min) + " and at most " +
             std::to_string(param.accepted.max);
    case ParamKind::OutputType:
      return CompactList(OutputTypeNames()) + " (or 0 to " +
             std::to_string(OutputTypeNames().size() - 1) + ", -1 for none)";
    default:
      if (param.choices != nullptr)
        return CompactList(param.words != nullptr ? *param.words : *param.choices) + " (or " +
               RangeText(param.accepted) + ")";
      if (!Checked(param.accepted)) return "any whole number";
      if (param.otherRange.when.key != nullptr)
        if (const std::vector<EffectParam>* table = TableOf(param))
          return RangeText(param.accepted) + "; " + RangeText(param.otherRange.accepted) + " " +
                 RuleText(*table, param.otherRange.when, false);
      return RangeText(param.accepted);
  }
}

bool ParseParamValueAs(const EffectParam& param, const std::string& name,
                       ConversionSettings& settings, const std::string& text,
                       std::string& error) {
  FieldRef ref = param.field(settings);
  auto bad = [&](const std::string& what) {
    error = name + " must be " + what;
    return false;
  };
  switch (param.kind) {
    case ParamKind::Int:
    case ParamKind::Kernel:
    case ParamKind::Overflow:
    case ParamKind::Align: {
      int v;
      if (param.choices != nullptr) {
        v = ListIndexFromText(*param.choices, text);
        if (v < 0 && param.words != nullptr) v = ListIndexFromText(*param.words, text);
        if (v < 0) return bad("one of " + AcceptedText(param));
      } else if (!ParseWholeNumber(text, v)) {
        return bad("a whole number");
      }
      if (Checked(param.accepted) && (v < param.accepted.min || v > param.accepted.max))
        return bad(RangeText(param.accepted));
      SetFieldNumber(ref, v);
      return true;
    }
    case ParamKind::Bits: {
      int v;
      if (ParseWholeNumber(text, v))
        for (int i = 0; i < 4; ++i)
          if (kBitsPerPixel[i] == v) {
            SetFieldNumber(ref, i);
            return true;
          }
      return bad(AcceptedText(param));
    }
    case ParamKind::Flag: {
      bool v;
      if (!ParseFlagText(text, v)) return bad(AcceptedText(param));
      *std::get<bool*>(ref) = v;
      return true;
    }
    case ParamKind::Colour: {
      uint32_t v;
      if (!ParseColourText(text, v)) return bad(AcceptedText(param));
      *std::get<uint32_t*>(ref) = v;
      return true;
    }
    case ParamKind::Real: {
      double v;
      if (!ParseRealNumber(text, v)) return bad("a number");
      if (Checked(param.accepted) && !(v > param.accepted.min && v <= param.accepted.max))
        return bad(AcceptedText(param));
      *std::get<double*>(ref) = v;
      return true;
    }
    case ParamKind::Text:
      *std::get<std::string*>(ref) = text;
      return true;
    case ParamKind::OutputType: {
      const auto& names = OutputTypeNames();
      int index;
      if (ParseWholeNumber(text, index)) {
        if (index < -1 || index >= int(names.size())) return bad(AcceptedText(param));
      } else {
        index = ListIndexFromText(names, text);
        if (index < 0) return bad("one of " + AcceptedText(param));
      }
      *std::get<std::string*>(ref) = index < 0 ? "" : names[size_t(index)];
      return true;
    }
  }
  return false;
}

bool ParseParamValue(const EffectParam& param, ConversionSettings& settings,
                     const std::string& text, std::string& error) {
  return ParseParamValueAs(param, param.key, settings, text, error);
}

const std::vector<EffectParam>* TableOf(const EffectParam& param) {
  auto holds = [&](const std::vector<EffectParam>& table) {
    return !table.empty() && &param >= &table.front() && &param <= &table.back();
  };
  if (holds(GeneralSettingTable())) return &GeneralSettingTable();
  for (const EffectInfo& e : EffectTable())
    if (holds(e.params)) return &e.params;
  return nullptr;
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
  return RuleHolds(table, param.enabledWhen, settings) && RuleHolds(table, param.andWhen, settings);
}

namespace {

bool OtherRangeHolds(const std::vector<EffectParam>& table, const EffectParam& param,
                     const ConversionSettings& settings) {
  return param.otherRange.when.key != nullptr &&
         RuleHolds(table, param.otherRange.when, settings);
}

}  // namespace

IntRange ArrowRange(const std::vector<EffectParam>& table, const EffectParam& param,
                    const ConversionSettings& settings) {
  return OtherRangeHolds(table, param, settings) ? param.otherRange.arrows : param.arrows;
}

bool CheckDependentRanges(const std::vector<EffectParam>& table,
                          const ConversionSettings& settings, bool storedNames,
                          std::string& error) {
  for (const EffectParam& p : table) {
    if (!OtherRangeHolds(table, p, settings)) continue;
    const IntRange r = p.otherRange.accepted;
    const int v = ParamNumber(p, settings);
    if (v >= r.min && v <= r.max) continue;
    error = std::string(storedNames && p.storedName != nullptr ? p.storedName : p.key) +
            " must be " + RangeText(r) + " " + RuleText(table, p.otherRange.when, storedNames) +
            ", not " + std::to_string(v);
    return false;
  }
  return true;
}
