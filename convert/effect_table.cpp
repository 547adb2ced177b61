#include "convert/effect_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "convert/effect_apply.h"
#include "convert/output_rules.h"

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

// The parameter with what it means and its unit, for help texts.
EffectParam About(EffectParam param, const char* about, const char* unit = nullptr) {
  param.about = about;
  param.unit = unit;
  return param;
}

// The same parameter, read by the run also while its control is disabled.
EffectParam ReadWhileDisabled(EffectParam param) {
  param.readWhileDisabled = true;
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
  // Each parameter's `about` and unit say what the operation does with the number (the help
  // texts print them with the accepted range and the factory value).
  const char* const kKernelAbout = "interpolation kernel that samples the picture";
  const char* const kOverflowAbout = "what samples beyond the picture's edges read";
  const char* const kWindowUnit = "pixels (the side of the window)";
  static const std::vector<EffectInfo> table = {
      {EffectKind::Resize, "Resize", "Resize*", "Effect: Resize", "TResizeForm", "Resize",
       ApplyResize,
       {About(WithWords(Radio("mode", "ResizeMethod", K::Int, FIELD(ResizeMode), "ResizeRadio",
                              "Resize", ResizeModeNames(), 2),
                        ResizeModeWords()),
              "both: width x height exactly; x: the width, the height keeps the aspect ratio; "
              "y: the height, the width keeps it; fit: the largest size inside width x height "
              "with the aspect ratio kept; percent: width and height are percentages of the "
              "sides"),
        // "Both", "Fit inside" and "Percent" use both sides, "X (Y - Auto)" only the width and
        // "Y (X - Auto)" only the height. In percent mode they are percentages, up to a
        // hundredfold.
        About(WithRange(Number("width", "ResizeWidth", FIELD(ResizeWidth), "WidthEditbox",
                               "Width (X)", kSize, kPixels, {"mode", 0b11011}),
                        kPercentMode),
              "new width (unused with mode=y)", "pixels (% with mode=percent)"),
        About(WithRange(Number("height", "ResizeHeight", FIELD(ResizeHeight), "HeightEditbox",
                               "Height (Y)", kSize, kPixels, {"mode", 0b11101}),
                        kPercentMode),
              "new height (unused with mode=x)", "pixels (% with mode=percent)"),
        About(List("kernel", "ResizeType", K::Kernel, FIELD(ResizeKernel), "ResizeTypeRadio",
                   "Resize Method", KernelNames()),
              kKernelAbout),
        About(List("overflow", "ResizeOverflow", K::Overflow, FIELD(ResizeOverflow),
                   "OverflowMethod", "Overflow Method", OverflowNames()),
              kOverflowAbout),
        About(Check("disableaveraging", "ResizeDisableAveraging", FIELD(ResizeDisableAveraging),
                    "DisableAveragingCheck", "Disable Averaging"),
              "1: shrinking samples the kernel only, without averaging the area each new pixel "
              "covers"),
        About(Check("shrinkonly", "ResizeShrinkOnly", FIELD(ResizeShrinkOnly), "ShrinkOnlyCheck",
                    "Only shrink larger pictures"),
              "1: a picture no larger than the new size is left as it is")},
       "scales the picture to a new size"},
      {EffectKind::Flip, "Flip", "Flip", "Effect: Flip", nullptr, nullptr, ApplyFlip, {},
       "turns the picture upside down (top and bottom exchanged)"},
      {EffectKind::Mirror, "Mirror", "Mirror", "Effect: Mirror", nullptr, nullptr, ApplyMirror,
       {}, "mirrors the picture (left and right exchanged)"},
      {EffectKind::Bpp, "Bpp", "BPP*", "Effect: BPP", "TReduceForm", "Reduce/Increase Color",
       ApplyBpp,
       {About(Radio("bits", "ReduceBpp", K::Bits, FIELD(ReduceBpp), "BitsPerPixel",
                    "Bits Per Pixel", BitsPerPixelNames(), 2),
              "colour depth: fewer bits reduce the colours to a palette, 24 raises", "bits per pixel")},
       "reduces or raises the colour depth"},
      {EffectKind::Rotate, "Rotate", "Rotate*", "Effect: Rotate", "TRotateForm", "Rotate",
       ApplyRotate,
       {About(Number("degrees", "RoateDegrees", FIELD(RotateDegrees), "DegreesEditbox",
                     "Degrees (0 - 360)", {0, 360}, {-360, 360}),
              "angle of the turn, positive clockwise", "degrees"),
        About(List("overflow", "RoateOverflowMethod", K::Overflow, FIELD(RotateOverflow),
                   "OverflowMethod", "Overflow Method", OverflowNames()),
              "what the corners the turn uncovers show"),
        About(List("kernel", "RoateMethod", K::Kernel, FIELD(RotateKernel), "RotateMethod",
                   "Rotate Method", KernelNames()),
              kKernelAbout),
        About(Swatch("background", "RotateBackgroundColor", FIELD(RotateBackgroundColor),
                     "Background Color"),
              "colour of the uncovered corners (overflow color, background)"),
        About(Check("optimizerightangles", nullptr, FIELD(RotateOptimizeRightAngles),
                    "OptimizeRightAnglesCheck", "Optimize Right Angles"),
              "1: quarter and half turns move pixels exactly, without sampling"),
        About(Check("keeporiginalsize", "RotateKeepOriginalSize", FIELD(RotateKeepOriginalSize),
                    "KeepOriginalSizeCheck", "Keep Original Size"),
              "1: the picture keeps its size and the corners are cut off; 0: it grows to hold "
              "the whole turned picture")},
       "turns the picture by an angle"},
      {EffectKind::Crop, "Crop", "Crop*", "Effect: Crop", "TCropForm", "Crop", ApplyCrop,
       {About(Number("left", "CropLeft", FIELD(CropLeft), "LeftEditbox", "Left", kSize, kEdge),
              "left edge of the rectangle kept, from the left", "pixels"),
        About(Number("top", "CropTop", FIELD(CropTop), "TopEditbox", "Top", kSize, kEdge),
              "top edge of the rectangle kept, from the top", "pixels"),
        About(Number("right", "CropRight", FIELD(CropRight), "RightEditbox", "Right", kSize,
                     kEdge),
              "right edge (the first column not kept), from the left", "pixels"),
        About(Number("bottom", "CropBottom", FIELD(CropBottom), "BottomEditbox", "Bottom",
                     kSize, kEdge),
              "bottom edge (the first row not kept), from the top", "pixels")},
       "keeps a rectangle of the picture (edges beyond the picture are taken at its border)"},
      {EffectKind::Thumbnail, "Thumbnail", "Thumbnail*", "Effect: Thumbnail", "TThumbnailForm",
       "Thumbnail", ApplyThumbnail,
       {About(Number("width", "ThumbWidth", FIELD(ThumbWidth), "WidthEditbox", "New Width",
                     kSize, kPixels),
              "width of the thumbnail", "pixels"),
        About(Number("height", "ThumbHeight", FIELD(ThumbHeight), "HeightEditbox",
                     "New Height", kSize, kPixels),
              "height of the thumbnail", "pixels"),
        About(Swatch("color", "ThumbColor", FIELD(ThumbColor), "Border Color"),
              "colour around the picture where it does not fill the thumbnail")},
       "shrinks the picture to fit a width x height thumbnail (never enlarging it), aspect "
       "ratio kept, centred on a border colour"},
      {EffectKind::AddText, "AddText", "Add Text*", "Effect: Add Text", "TTextForm", "Add Text",
       ApplyAddText,
       {About({"text", "TextText", K::Text, FIELD(TextText), "TextEditbox", "Text", C::Text, {},
               {}, nullptr, 0, {}, {}, nullptr},
              "the text; \\n starts a new line"),
        About(Number("x", "TextPosX", FIELD(TextPosX), "PosXEdit", "Position X", kPercent,
                     kOffset),
              "distance of the text from the anchor's side (or from the centre)", "pixels"),
        About(Number("y", "TextPosY", FIELD(TextPosY), "PosYEdit", "Position Y", kPercent,
                     kOffset),
              "distance of the text from the anchor's top or bottom (or the centre)", "pixels"),
        About(Radio("align", "TextAlign", K::Align, FIELD(TextAlign), "AlignRadio",
                    "Align From", AlignNames(), 2),
              "the corner, edge or centre that x and y are measured from"),
        // The box's controls share the "Background" group; its colour has no caption of its
        // own. The drawing takes the rounding as one byte and clamps the opacity to 0..100.
        About(InGroup(Check("background", "TextAddBackground", FIELD(TextAddBackground),
                            "BackgroundCheck", "Add Background Color"),
                      "Background"),
              "1: a box is drawn behind the text"),
        About(InGroup(Swatch("backgroundcolor", "TextBorderColor", FIELD(TextBorderColor), "",
                             WhenSet("background")),
                      "Background"),
              "colour of the box"),
        About(InGroup(Number("opacity", "TextOpacity", FIELD(TextOpacity), "OpacityEdit",
                             "Opacity", kPercent, kPercent, WhenSet("background")),
                      "Background"),
              "opacity of the box: 0 no box, 100 solid", "%"),
        About(InGroup(Number("round", "TextRound", FIELD(TextRound), "RoundEdit", "Round Edge",
                             kPercent, kByte, WhenSet("background")),
                      "Background"),
              "radius of the box's corners, up to 50 (a larger value gives 10)",
              "% of a line's height"),
        About(FontPart("size", "TextFontSize", K::Int, FIELD(TextFont.size), {1, 1000}),
              "height of the character cell", "pixels"),
        About(FontPart("font", "TextFontName", K::Text, FIELD(TextFont.name)),
              "font family name (fontconfig finds the nearest installed)"),
        About(FontPart("bold", "TextFontBold", K::Flag, FIELD(TextFont.bold)), "1: bold"),
        About(FontPart("italic", "TextFontItalic", K::Flag, FIELD(TextFont.italic)),
              "1: italic"),
        About(FontPart("underline", "TextFontUnderline", K::Flag, FIELD(TextFont.underline)),
              "1: underlined"),
        About(FontPart("color", "TextColor", K::Colour, FIELD(TextFont.color)),
              "colour of the text")},
       "writes a line or more of text on the picture"},
      {EffectKind::Repair, "Repair", "Repair*", "Effect: Repair", "TRepairForm", "Repair",
       ApplyRepair,
       {About(Number("radius", "RepairRadius", FIELD(RepairRadius), "RadiusEditbox", "Radius",
                     kPercent, kPercent),
              "strength of each step: pixels move by it times the curvature of their level line"),
        About(Number("iterations", "RepairNiterations", FIELD(RepairNiterations),
                     "NiterationsEditbox", "Niterations", kPercent, {0, 1000}),
              "smoothing steps; 0 leaves the picture as it is", "steps"),
        About(Number("colorspace", "RepairColorspace", FIELD(RepairColorspace),
                     "ColorspaceEditbox", "Colorspace", kPercent, {0, 4}),
              "colour space smoothed in: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ")},
       "smooths noise and scratches by curvature-driven diffusion"},
      {EffectKind::AdjustRgb, "AdjustRgb", "Adjust RGB*", "Effect: Adjust RGB", "TAdjustRgbForm",
       "Adjust RGB Values", ApplyAdjustRgb,
       {About(Number("red", "PlaceRed", FIELD(AdjustRed), "RedEditbox", "Red", kPercent,
                     {-255, 255}),
              "added to every red value (the result kept within 0 to 255)", "levels of 255"),
        About(Number("green", "PlaceGreen", FIELD(AdjustGreen), "GreenEditbox", "Green",
                     kPercent, {-255, 255}),
              "added to every green value", "levels of 255"),
        About(Number("blue", "PlaceBlue", FIELD(AdjustBlue), "BlueEditbox", "Blue", kPercent,
                     {-255, 255}),
              "added to every blue value", "levels of 255")},
       "shifts the red, green and blue channels"},
      {EffectKind::Gamma, "Gamma", "Gamma*", "Effect: Gamma", "TGammaForm", "Adjust Gamma",
       ApplyGammaEffect,
       // A real number: the arrows step whole numbers, the command line takes any finite number.
       {About({"gamma", "GammaGamma", K::Real, FIELD(GammaGamma), "GammaEditbox",
               "Gamma (0.1 - 5.0)", C::NumberBox, kPercent, {0, 100}, nullptr, 0, {}, {},
               nullptr},
              "gamma: above 1 brightens the mid-tones, below 1 darkens them")},
       "applies a gamma curve"},
      {EffectKind::Median, "Median", "Median*", "Effect: Median", "TMedianForm", "Median",
       ApplyMedian,
       {About(Number("radius", "MedianRadius", FIELD(MedianRadius), "RadiusEditbox", "Radius",
                     kPercent, kByte),
              "window size N (not a radius): each pixel takes the colour of median grey level "
              "in the N x N square around it; 0 and 1 leave the picture as it is",
              kWindowUnit)},
       "removes specks: each pixel becomes the median colour of its neighbourhood"},
      {EffectKind::Dilate, "Dilate", "Dilate*", "Effect: Dilate", "TDilateForm", "Dilate",
       ApplyDilate,
       {About(Number("radius", "DilateRadius", FIELD(DilateRadius), "RadiusEditbox", "Radius",
                     kPercent, kByte),
              "window size N (not a radius): red, green and blue each take their largest value "
              "in the N x N square around the pixel; 0 and 1 leave the picture as it is",
              kWindowUnit)},
       "grows light areas"},
      {EffectKind::Erode, "Erode", "Erode*", "Effect: Erode", "TErodeForm", "Erode", ApplyErode,
       {About(Number("radius", "ErodeRadius", FIELD(ErodeRadius), "RadiusEditbox", "Radius",
                     {0, 360}, kByte),
              "window size N (not a radius): red, green and blue each take their smallest value "
              "in the N x N square around the pixel; 0 and 1 leave the picture as it is",
              kWindowUnit)},
       "grows dark areas"},
      {EffectKind::Light, "Light", "Light*", "Effect: Light", "TLightenForm", "Lighten / Darken",
       ApplyLight,
       {About(Number("brightness", "LightBrightness", FIELD(LightBrightness), "BrightnessEdit",
                     "Brightness (-255 - 255)", {-255, 255}, {-255, 255}),
              "added to every channel value", "levels of 255"),
        About(Number("contrast", "LightContrast", FIELD(LightContrast), "ContrastEdit",
                     "Contrast (-100 - 100)", {-100, 100}, {-100, 1000}),
              "change of each value's distance from mid-grey: -100 all grey, -50 half, 0 kept, "
              "100 double",
              "%")},
       "lightens or darkens, and changes the contrast"},
      {EffectKind::Colorize, "Colorize", "Colorize*", "Effect: Colorize", "TColorizeForm",
       "Colorize", ApplyColorize,
       {About(Number("hue", "ColorizeHue", FIELD(ColorizeHue), "HueEdit", "Hue (0 - 255)",
                     {0, 255}, kByte),
              "hue every colour takes (0 to 255 go once round the colour circle)"),
        About(Number("saturation", "ColorizeSat", FIELD(ColorizeSat), "SatEdit",
                     "Saturation (0 - 255)", {0, 255}, kByte),
              "saturation every colour takes: 0 grey, 255 full")},
       "gives every colour one hue and saturation, keeping its lightness"},
      {EffectKind::Threshold, "Threshold", "Threshold*", "Effect: Threshold", "TThresholdForm",
       "Threshold", ApplyThresholdEffect,
       {About(Number("level", "ThresholdLevel", FIELD(ThresholdLevel), "LevelEdit",
                     "Level (0 - 255)", {0, 255}, kByte, WhenClear("optimal")),
              "grey level above which a pixel turns white (used when optimal is 0)",
              "levels of 255"),
        About(Check("optimal", "ThresholdOptimal", FIELD(ThresholdOptimal), "OptimalCheck",
                    "Optimal"),
              "1: the level is the picture's mean grey level")},
       "turns the picture into black and white at a grey level"},
      {EffectKind::Negative, "Negative", "Negative", "Effect: Negative", nullptr, nullptr,
       ApplyNegative, {}, "inverts every colour"},
      {EffectKind::Grayscale, "Grayscale", "Grayscale", "Effect: Grayscale", nullptr, nullptr,
       ApplyGrayscale, {}, "turns the picture grey"},
      {EffectKind::Dither, "Dither", "Dither", "Effect: Dither", nullptr, nullptr, ApplyDither,
       {}, "dithers the picture to black and white"},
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
  constexpr EnabledWhen kTransparencyApplies = {nullptr, 0, TransparencyApplies};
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
      ReadWhileDisabled(
          in(Radio("whenencountername", "WhenEncounterName", K::Int, FIELD(WhenEncounterName),
                   "SameFilename", "When encounter same filename", SameNamePolicyNames(), 1,
                   kPlain),
             "When encounter same filename")),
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
      Check("usetrans", "UseTrans", FIELD(UseTrans), "UseTransCheck", "Use Transparency",
            kTransparencyApplies),
      // The swatch, with the button "Transparency" beside it; solid only while transparency is
      // used.
      in(Swatch("transcolor", "TransColor", FIELD(TransColor), "Transparency", WhenSet("usetrans")),
         nullptr, kTransparencyApplies),
  };
  return table;
}

const EffectInfo& EffectInfoOf(EffectKind kind) { return EffectTable()[size_t(kind)]; }

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const EffectInfo& e : EffectTable()) names.push_back(e.name);
  return names;
}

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
  if (when.holds != nullptr) return when.holds(settings);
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

std::string ValueText(const EffectParam& param, const ConversionSettings& settings) {
  // The accessors take a mutable record; nothing is written through them here.
  FieldRef ref = param.field(const_cast<ConversionSettings&>(settings));
  switch (param.kind) {
    case ParamKind::Flag: return *std::get<bool*>(ref) ? "1" : "0";
    case ParamKind::Colour: {
      const uint32_t c = *std::get<uint32_t*>(ref);  // red in the lowest byte
      char text[8];
      std::snprintf(text, sizeof text, "%02X%02X%02X", unsigned(c & 0xFF),
                    unsigned(c >> 8 & 0xFF), unsigned(c >> 16 & 0xFF));
      return text;
    }
    case ParamKind::Real: {
      char text[32];
      std::snprintf(text, sizeof text, "%g", *std::get<double*>(ref));
      return text;
    }
    case ParamKind::Text:
    case ParamKind::OutputType: return "\"" + *std::get<std::string*>(ref) + "\"";
    case ParamKind::Bits: {
      const int index = FieldNumber(ref);
      return index >= 0 && index < 4 ? std::to_string(kBitsPerPixel[index]) : "24";
    }
    default: {
      const int v = FieldNumber(ref);
      if (param.words != nullptr && v >= 0 && v < int(param.words->size()))
        return (*param.words)[size_t(v)];
      if (param.choices != nullptr && v >= 0 && v < int(param.choices->size()))
        return LowerNoSpaces((*param.choices)[size_t(v)]);
      return std::to_string(v);
    }
  }
}

std::string RangeAndDefaultText(const EffectParam& param) {
  std::string text = AcceptedText(param);
  if (param.unit != nullptr) text += std::string(", in ") + param.unit;
  return text + "; default " + ValueText(param, FactorySettings());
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
        index = OutputTypeIndexOfWord(text);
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
  return FailingRule(table, param, settings) == nullptr;
}

bool HasEnablingRule(const EffectParam& param) {
  for (const EnabledWhen* when : {&param.enabledWhen, &param.andWhen})
    if (when->key != nullptr || when->holds != nullptr) return true;
  return false;
}

const EnabledWhen* FailingRule(const std::vector<EffectParam>& table, const EffectParam& param,
                               const ConversionSettings& settings) {
  for (const EnabledWhen* when : {&param.enabledWhen, &param.andWhen})
    if (!RuleHolds(table, *when, settings)) return when;
  return nullptr;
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
