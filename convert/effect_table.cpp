#include "convert/effect_table.h"

#include <cstdint>
#include <type_traits>

#include "convert/effect_apply.h"
#include "convert/output_rules.h"
#include "platform/text_compare.h"

#define FIELD(member) [](ConversionSettings& s) -> FieldRef { return &s.member; }

namespace {

using K = ParamKind;
using C = ControlKind;

// The indexes of a list's items, which is what a list parameter accepts as a number.
IntRange IndexesOf(const std::vector<std::string>& names) { return {0, int(names.size()) - 1}; }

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
  constexpr RangeWhen kPercentMode = {
      {"mode", 1u << int(ResizeKind::Percent)}, {1, 10000}, {1, 10000}};
  // Each parameter's `about` and unit say what the operation does with the number (the help
  // texts print them with the accepted range and the factory value).
  const char* const kKernelAbout = "interpolation kernel that samples the picture";
  const char* const kOverflowAbout = "what samples beyond the picture's edges read";
  const char* const kWindowUnit = "pixels (the side of the window)";
  static const std::vector<EffectInfo> table = {
      {.kind = EffectKind::Resize,
       .name = "Resize",
       .caption = "Resize*",
       .status = "Effect: Resize",
       .about = "scales the picture to a new size",
       .dialogClass = "TResizeForm",
       .dialogCaption = "Resize",
       .apply = ApplyResize,
       .params = {
           {.key = "mode", .storedName = "ResizeMethod", .kind = K::Int,
            .field = FIELD(ResizeMode), .accepted = IndexesOf(ResizeModeNames()),
            .choices = &ResizeModeNames(), .words = &ResizeModeWords(),
            .controlKind = C::RadioGroup, .control = "ResizeRadio", .label = "Resize",
            .columns = 2,
            .about = "both: width x height exactly; x: the width, the height keeps the aspect "
                     "ratio; y: the height, the width keeps it; fit: the largest size inside "
                     "width x height with the aspect ratio kept; percent: width and height are "
                     "percentages of the sides"},
           // "Both", "Fit inside" and "Percent" use both sides, "X (Y - Auto)" only the width
           // and "Y (X - Auto)" only the height. In percent mode they are percentages, up to a
           // hundredfold.
           {.key = "width", .storedName = "ResizeWidth", .kind = K::Int,
            .field = FIELD(ResizeWidth), .accepted = kPixels, .otherRange = kPercentMode,
            .controlKind = C::NumberBox, .control = "WidthEditbox", .label = "Width (X)",
            .arrows = kSize, .enabledWhen = {"mode", 0b11011},
            .about = "new width (unused with mode=y)", .unit = "pixels (% with mode=percent)"},
           {.key = "height", .storedName = "ResizeHeight", .kind = K::Int,
            .field = FIELD(ResizeHeight), .accepted = kPixels, .otherRange = kPercentMode,
            .controlKind = C::NumberBox, .control = "HeightEditbox", .label = "Height (Y)",
            .arrows = kSize, .enabledWhen = {"mode", 0b11101},
            .about = "new height (unused with mode=x)", .unit = "pixels (% with mode=percent)"},
           {.key = "kernel", .storedName = "ResizeType", .kind = K::Kernel,
            .field = FIELD(ResizeKernel), .accepted = IndexesOf(KernelNames()),
            .choices = &KernelNames(),
            .controlKind = C::DropDown, .control = "ResizeTypeRadio", .label = "Resize Method",
            .about = kKernelAbout},
           {.key = "overflow", .storedName = "ResizeOverflow", .kind = K::Overflow,
            .field = FIELD(ResizeOverflow), .accepted = IndexesOf(OverflowNames()),
            .choices = &OverflowNames(),
            .controlKind = C::DropDown, .control = "OverflowMethod", .label = "Overflow Method",
            .about = kOverflowAbout},
           {.key = "disableaveraging", .storedName = "ResizeDisableAveraging", .kind = K::Flag,
            .field = FIELD(ResizeDisableAveraging),
            .controlKind = C::Check, .control = "DisableAveragingCheck",
            .label = "Disable Averaging",
            .about = "1: shrinking samples the kernel only, without averaging the area each "
                     "new pixel covers"},
           {.key = "shrinkonly", .storedName = "ResizeShrinkOnly", .kind = K::Flag,
            .field = FIELD(ResizeShrinkOnly),
            .controlKind = C::Check, .control = "ShrinkOnlyCheck",
            .label = "Only shrink larger pictures",
            .about = "1: a picture no larger than the new size is left as it is"},
       }},
      {.kind = EffectKind::Flip,
       .name = "Flip",
       .caption = "Flip",
       .status = "Effect: Flip",
       .about = "turns the picture upside down (top and bottom exchanged)",
       .apply = ApplyFlip},
      {.kind = EffectKind::Mirror,
       .name = "Mirror",
       .caption = "Mirror",
       .status = "Effect: Mirror",
       .about = "mirrors the picture (left and right exchanged)",
       .apply = ApplyMirror},
      {.kind = EffectKind::Bpp,
       .name = "Bpp",
       .caption = "BPP*",
       .status = "Effect: BPP",
       .about = "reduces or raises the colour depth",
       .dialogClass = "TReduceForm",
       .dialogCaption = "Reduce/Increase Color",
       .apply = ApplyBpp,
       .params = {
           {.key = "bits", .storedName = "ReduceBpp", .kind = K::Bits, .field = FIELD(ReduceBpp),
            .accepted = IndexesOf(BitsPerPixelNames()), .choices = &BitsPerPixelNames(),
            .controlKind = C::RadioGroup, .control = "BitsPerPixel", .label = "Bits Per Pixel",
            .columns = 2,
            .about = "colour depth: fewer bits reduce the colours to a palette, 24 raises",
            .unit = "bits per pixel"},
       }},
      {.kind = EffectKind::Rotate,
       .name = "Rotate",
       .caption = "Rotate*",
       .status = "Effect: Rotate",
       .about = "turns the picture by an angle",
       .dialogClass = "TRotateForm",
       .dialogCaption = "Rotate",
       .apply = ApplyRotate,
       .params = {
           {.key = "degrees", .storedName = "RoateDegrees", .kind = K::Int,
            .field = FIELD(RotateDegrees), .accepted = {-360, 360},
            .controlKind = C::NumberBox, .control = "DegreesEditbox",
            .label = "Degrees (0 - 360)", .arrows = {0, 360},
            .about = "angle of the turn, positive clockwise", .unit = "degrees"},
           {.key = "overflow", .storedName = "RoateOverflowMethod", .kind = K::Overflow,
            .field = FIELD(RotateOverflow), .accepted = IndexesOf(OverflowNames()),
            .choices = &OverflowNames(),
            .controlKind = C::DropDown, .control = "OverflowMethod", .label = "Overflow Method",
            .about = "what the corners the turn uncovers show"},
           {.key = "kernel", .storedName = "RoateMethod", .kind = K::Kernel,
            .field = FIELD(RotateKernel), .accepted = IndexesOf(KernelNames()),
            .choices = &KernelNames(),
            .controlKind = C::DropDown, .control = "RotateMethod", .label = "Rotate Method",
            .about = kKernelAbout},
           {.key = "background", .storedName = "RotateBackgroundColor", .kind = K::Colour,
            .field = FIELD(RotateBackgroundColor),
            .controlKind = C::Colour, .control = "ColorShape", .label = "Background Color",
            .about = "colour of the uncovered corners (overflow color, background)"},
           {.key = "optimizerightangles", .kind = K::Flag,
            .field = FIELD(RotateOptimizeRightAngles),
            .controlKind = C::Check, .control = "OptimizeRightAnglesCheck",
            .label = "Optimize Right Angles",
            .about = "1: quarter and half turns move pixels exactly, without sampling"},
           {.key = "keeporiginalsize", .storedName = "RotateKeepOriginalSize", .kind = K::Flag,
            .field = FIELD(RotateKeepOriginalSize),
            .controlKind = C::Check, .control = "KeepOriginalSizeCheck",
            .label = "Keep Original Size",
            .about = "1: the picture keeps its size and the corners are cut off; 0: it grows to "
                     "hold the whole turned picture"},
       }},
      {.kind = EffectKind::Crop,
       .name = "Crop",
       .caption = "Crop*",
       .status = "Effect: Crop",
       .about = "keeps a rectangle of the picture (edges beyond the picture are taken at its "
                "border)",
       .dialogClass = "TCropForm",
       .dialogCaption = "Crop",
       .apply = ApplyCrop,
       .params = {
           {.key = "left", .storedName = "CropLeft", .kind = K::Int, .field = FIELD(CropLeft),
            .accepted = kEdge,
            .controlKind = C::NumberBox, .control = "LeftEditbox", .label = "Left",
            .arrows = kSize,
            .about = "left edge of the rectangle kept, from the left", .unit = "pixels"},
           {.key = "top", .storedName = "CropTop", .kind = K::Int, .field = FIELD(CropTop),
            .accepted = kEdge,
            .controlKind = C::NumberBox, .control = "TopEditbox", .label = "Top",
            .arrows = kSize,
            .about = "top edge of the rectangle kept, from the top", .unit = "pixels"},
           {.key = "right", .storedName = "CropRight", .kind = K::Int, .field = FIELD(CropRight),
            .accepted = kEdge,
            .controlKind = C::NumberBox, .control = "RightEditbox", .label = "Right",
            .arrows = kSize,
            .about = "right edge (the first column not kept), from the left", .unit = "pixels"},
           {.key = "bottom", .storedName = "CropBottom", .kind = K::Int,
            .field = FIELD(CropBottom), .accepted = kEdge,
            .controlKind = C::NumberBox, .control = "BottomEditbox", .label = "Bottom",
            .arrows = kSize,
            .about = "bottom edge (the first row not kept), from the top", .unit = "pixels"},
       }},
      {.kind = EffectKind::Thumbnail,
       .name = "Thumbnail",
       .caption = "Thumbnail*",
       .status = "Effect: Thumbnail",
       .about = "shrinks the picture to fit a width x height thumbnail (never enlarging it), "
                "aspect ratio kept, centred on a border colour",
       .dialogClass = "TThumbnailForm",
       .dialogCaption = "Thumbnail",
       .apply = ApplyThumbnail,
       .params = {
           {.key = "width", .storedName = "ThumbWidth", .kind = K::Int,
            .field = FIELD(ThumbWidth), .accepted = kPixels,
            .controlKind = C::NumberBox, .control = "WidthEditbox", .label = "New Width",
            .arrows = kSize,
            .about = "width of the thumbnail", .unit = "pixels"},
           {.key = "height", .storedName = "ThumbHeight", .kind = K::Int,
            .field = FIELD(ThumbHeight), .accepted = kPixels,
            .controlKind = C::NumberBox, .control = "HeightEditbox", .label = "New Height",
            .arrows = kSize,
            .about = "height of the thumbnail", .unit = "pixels"},
           {.key = "color", .storedName = "ThumbColor", .kind = K::Colour,
            .field = FIELD(ThumbColor),
            .controlKind = C::Colour, .control = "ColorShape", .label = "Border Color",
            .about = "colour around the picture where it does not fill the thumbnail"},
       }},
      {.kind = EffectKind::AddText,
       .name = "AddText",
       .caption = "Add Text*",
       .status = "Effect: Add Text",
       .about = "writes a line or more of text on the picture",
       .dialogClass = "TTextForm",
       .dialogCaption = "Add Text",
       .apply = ApplyAddText,
       .params = {
           {.key = "text", .storedName = "TextText", .kind = K::Text, .field = FIELD(TextText),
            .controlKind = C::Text, .control = "TextEditbox", .label = "Text",
            .about = "the text; \\n starts a new line"},
           {.key = "x", .storedName = "TextPosX", .kind = K::Int, .field = FIELD(TextPosX),
            .accepted = kOffset,
            .controlKind = C::NumberBox, .control = "PosXEdit", .label = "Position X",
            .arrows = kPercent,
            .about = "distance of the text from the anchor's side (or from the centre)",
            .unit = "pixels"},
           {.key = "y", .storedName = "TextPosY", .kind = K::Int, .field = FIELD(TextPosY),
            .accepted = kOffset,
            .controlKind = C::NumberBox, .control = "PosYEdit", .label = "Position Y",
            .arrows = kPercent,
            .about = "distance of the text from the anchor's top or bottom (or the centre)",
            .unit = "pixels"},
           {.key = "align", .storedName = "TextAlign", .kind = K::Align, .field = FIELD(TextAlign),
            .accepted = IndexesOf(AlignNames()), .choices = &AlignNames(),
            .controlKind = C::RadioGroup, .control = "AlignRadio", .label = "Align From",
            .columns = 2,
            .about = "the corner, edge or centre that x and y are measured from"},
           // The box's controls share the "Background" group; its colour has no caption of its
           // own. The drawing takes the rounding as one byte and clamps the opacity to 0..100.
           {.key = "background", .storedName = "TextAddBackground", .kind = K::Flag,
            .field = FIELD(TextAddBackground),
            .controlKind = C::Check, .control = "BackgroundCheck",
            .label = "Add Background Color", .group = "Background",
            .about = "1: a box is drawn behind the text"},
           {.key = "backgroundcolor", .storedName = "TextBorderColor", .kind = K::Colour,
            .field = FIELD(TextBorderColor),
            .controlKind = C::Colour, .control = "ColorShape", .label = "",
            .group = "Background", .enabledWhen = WhenSet("background"),
            .about = "colour of the box"},
           {.key = "opacity", .storedName = "TextOpacity", .kind = K::Int,
            .field = FIELD(TextOpacity), .accepted = kPercent,
            .controlKind = C::NumberBox, .control = "OpacityEdit", .label = "Opacity",
            .arrows = kPercent, .group = "Background", .enabledWhen = WhenSet("background"),
            .about = "opacity of the box: 0 no box, 100 solid", .unit = "%"},
           {.key = "round", .storedName = "TextRound", .kind = K::Int, .field = FIELD(TextRound),
            .accepted = kByte,
            .controlKind = C::NumberBox, .control = "RoundEdit", .label = "Round Edge",
            .arrows = kPercent, .group = "Background", .enabledWhen = WhenSet("background"),
            .about = "radius of the box's corners, up to 50 (a larger value gives 10)",
            .unit = "% of a line's height"},
           // The font's parts: only "font" carries the button.
           {.key = "size", .storedName = "TextFontSize", .kind = K::Int,
            .field = FIELD(TextFont.size), .accepted = {1, 1000}, .controlKind = C::Font,
            .about = "height of the character cell", .unit = "pixels"},
           {.key = "font", .storedName = "TextFontName", .kind = K::Text,
            .field = FIELD(TextFont.name),
            .controlKind = C::Font, .control = "FontButton", .label = "Font",
            .about = "font family name (fontconfig finds the nearest installed)"},
           {.key = "bold", .storedName = "TextFontBold", .kind = K::Flag,
            .field = FIELD(TextFont.bold), .controlKind = C::Font, .about = "1: bold"},
           {.key = "italic", .storedName = "TextFontItalic", .kind = K::Flag,
            .field = FIELD(TextFont.italic), .controlKind = C::Font, .about = "1: italic"},
           {.key = "underline", .storedName = "TextFontUnderline", .kind = K::Flag,
            .field = FIELD(TextFont.underline), .controlKind = C::Font,
            .about = "1: underlined"},
           {.key = "color", .storedName = "TextColor", .kind = K::Colour,
            .field = FIELD(TextFont.color), .controlKind = C::Font,
            .about = "colour of the text"},
       }},
      {.kind = EffectKind::Repair,
       .name = "Repair",
       .caption = "Repair*",
       .status = "Effect: Repair",
       .about = "smooths noise and scratches by curvature-driven diffusion",
       .dialogClass = "TRepairForm",
       .dialogCaption = "Repair",
       .apply = ApplyRepair,
       .params = {
           {.key = "radius", .storedName = "RepairRadius", .kind = K::Int,
            .field = FIELD(RepairRadius), .accepted = kPercent,
            .controlKind = C::NumberBox, .control = "RadiusEditbox", .label = "Radius",
            .arrows = kPercent,
            .about = "strength of each step: pixels move by it times the curvature of their "
                     "level line"},
           {.key = "iterations", .storedName = "RepairNiterations", .kind = K::Int,
            .field = FIELD(RepairNiterations), .accepted = {0, 1000},
            .controlKind = C::NumberBox, .control = "NiterationsEditbox", .label = "Niterations",
            .arrows = kPercent,
            .about = "smoothing steps; 0 leaves the picture as it is", .unit = "steps"},
           {.key = "colorspace", .storedName = "RepairColorspace", .kind = K::Int,
            .field = FIELD(RepairColorspace), .accepted = {0, 4},
            .controlKind = C::NumberBox, .control = "ColorspaceEditbox", .label = "Colorspace",
            .arrows = kPercent,
            .about = "colour space smoothed in: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ"},
       }},
      {.kind = EffectKind::AdjustRgb,
       .name = "AdjustRgb",
       .caption = "Adjust RGB*",
       .status = "Effect: Adjust RGB",
       .about = "shifts the red, green and blue channels",
       .dialogClass = "TAdjustRgbForm",
       .dialogCaption = "Adjust RGB Values",
       .apply = ApplyAdjustRgb,
       .params = {
           {.key = "red", .storedName = "PlaceRed", .kind = K::Int, .field = FIELD(AdjustRed),
            .accepted = {-255, 255},
            .controlKind = C::NumberBox, .control = "RedEditbox", .label = "Red",
            .arrows = kPercent,
            .about = "added to every red value (the result kept within 0 to 255)",
            .unit = "levels of 255"},
           {.key = "green", .storedName = "PlaceGreen", .kind = K::Int,
            .field = FIELD(AdjustGreen), .accepted = {-255, 255},
            .controlKind = C::NumberBox, .control = "GreenEditbox", .label = "Green",
            .arrows = kPercent,
            .about = "added to every green value", .unit = "levels of 255"},
           {.key = "blue", .storedName = "PlaceBlue", .kind = K::Int, .field = FIELD(AdjustBlue),
            .accepted = {-255, 255},
            .controlKind = C::NumberBox, .control = "BlueEditbox", .label = "Blue",
            .arrows = kPercent,
            .about = "added to every blue value", .unit = "levels of 255"},
       }},
      {.kind = EffectKind::Gamma,
       .name = "Gamma",
       .caption = "Gamma*",
       .status = "Effect: Gamma",
       .about = "applies a gamma curve",
       .dialogClass = "TGammaForm",
       .dialogCaption = "Adjust Gamma",
       .apply = ApplyGammaEffect,
       .params = {
           // A real number: the arrows step whole numbers, the command line takes any finite
           // number.
           {.key = "gamma", .storedName = "GammaGamma", .kind = K::Real,
            .field = FIELD(GammaGamma), .accepted = {0, 100},
            .controlKind = C::NumberBox, .control = "GammaEditbox",
            .label = "Gamma (0.1 - 5.0)", .arrows = kPercent,
            .about = "gamma: above 1 brightens the mid-tones, below 1 darkens them"},
       }},
      {.kind = EffectKind::Median,
       .name = "Median",
       .caption = "Median*",
       .status = "Effect: Median",
       .about = "removes specks: each pixel becomes the median colour of its neighbourhood",
       .dialogClass = "TMedianForm",
       .dialogCaption = "Median",
       .apply = ApplyMedian,
       .params = {
           {.key = "radius", .storedName = "MedianRadius", .kind = K::Int,
            .field = FIELD(MedianRadius), .accepted = kByte,
            .controlKind = C::NumberBox, .control = "RadiusEditbox", .label = "Radius",
            .arrows = kPercent,
            .about = "window size N (not a radius): each pixel takes the colour of median grey "
                     "level in the N x N square around it; 0 and 1 leave the picture as it is",
            .unit = kWindowUnit},
       }},
      {.kind = EffectKind::Dilate,
       .name = "Dilate",
       .caption = "Dilate*",
       .status = "Effect: Dilate",
       .about = "grows light areas",
       .dialogClass = "TDilateForm",
       .dialogCaption = "Dilate",
       .apply = ApplyDilate,
       .params = {
           {.key = "radius", .storedName = "DilateRadius", .kind = K::Int,
            .field = FIELD(DilateRadius), .accepted = kByte,
            .controlKind = C::NumberBox, .control = "RadiusEditbox", .label = "Radius",
            .arrows = kPercent,
            .about = "window size N (not a radius): red, green and blue each take their largest "
                     "value in the N x N square around the pixel; 0 and 1 leave the picture as "
                     "it is",
            .unit = kWindowUnit},
       }},
      {.kind = EffectKind::Erode,
       .name = "Erode",
       .caption = "Erode*",
       .status = "Effect: Erode",
       .about = "grows dark areas",
       .dialogClass = "TErodeForm",
       .dialogCaption = "Erode",
       .apply = ApplyErode,
       .params = {
           {.key = "radius", .storedName = "ErodeRadius", .kind = K::Int,
            .field = FIELD(ErodeRadius), .accepted = kByte,
            .controlKind = C::NumberBox, .control = "RadiusEditbox", .label = "Radius",
            .arrows = {0, 360},
            .about = "window size N (not a radius): red, green and blue each take their "
                     "smallest value in the N x N square around the pixel; 0 and 1 leave the "
                     "picture as it is",
            .unit = kWindowUnit},
       }},
      {.kind = EffectKind::Light,
       .name = "Light",
       .caption = "Light*",
       .status = "Effect: Light",
       .about = "lightens or darkens, and changes the contrast",
       .dialogClass = "TLightenForm",
       .dialogCaption = "Lighten / Darken",
       .apply = ApplyLight,
       .params = {
           {.key = "brightness", .storedName = "LightBrightness", .kind = K::Int,
            .field = FIELD(LightBrightness), .accepted = {-255, 255},
            .controlKind = C::NumberBox, .control = "BrightnessEdit",
            .label = "Brightness (-255 - 255)", .arrows = {-255, 255},
            .about = "added to every channel value", .unit = "levels of 255"},
           {.key = "contrast", .storedName = "LightContrast", .kind = K::Int,
            .field = FIELD(LightContrast), .accepted = {-100, 1000},
            .controlKind = C::NumberBox, .control = "ContrastEdit",
            .label = "Contrast (-100 - 100)", .arrows = {-100, 100},
            .about = "change of each value's distance from mid-grey: -100 all grey, -50 half, "
                     "0 kept, 100 double",
            .unit = "%"},
       }},
      {.kind = EffectKind::Colorize,
       .name = "Colorize",
       .caption = "Colorize*",
       .status = "Effect: Colorize",
       .about = "gives every colour one hue and saturation, keeping its lightness",
       .dialogClass = "TColorizeForm",
       .dialogCaption = "Colorize",
       .apply = ApplyColorize,
       .params = {
           {.key = "hue", .storedName = "ColorizeHue", .kind = K::Int, .field = FIELD(ColorizeHue),
            .accepted = kByte,
            .controlKind = C::NumberBox, .control = "HueEdit", .label = "Hue (0 - 255)",
            .arrows = {0, 255},
            .about = "hue every colour takes (0 to 255 go once round the colour circle)"},
           {.key = "saturation", .storedName = "ColorizeSat", .kind = K::Int,
            .field = FIELD(ColorizeSat), .accepted = kByte,
            .controlKind = C::NumberBox, .control = "SatEdit", .label = "Saturation (0 - 255)",
            .arrows = {0, 255},
            .about = "saturation every colour takes: 0 grey, 255 full"},
       }},
      {.kind = EffectKind::Threshold,
       .name = "Threshold",
       .caption = "Threshold*",
       .status = "Effect: Threshold",
       .about = "turns the picture into black and white at a grey level",
       .dialogClass = "TThresholdForm",
       .dialogCaption = "Threshold",
       .apply = ApplyThresholdEffect,
       .params = {
           {.key = "level", .storedName = "ThresholdLevel", .kind = K::Int,
            .field = FIELD(ThresholdLevel), .accepted = kByte,
            .controlKind = C::NumberBox, .control = "LevelEdit", .label = "Level (0 - 255)",
            .arrows = {0, 255}, .enabledWhen = WhenClear("optimal"),
            .about = "grey level above which a pixel turns white (used when optimal is 0)",
            .unit = "levels of 255"},
           {.key = "optimal", .storedName = "ThresholdOptimal", .kind = K::Flag,
            .field = FIELD(ThresholdOptimal),
            .controlKind = C::Check, .control = "OptimalCheck", .label = "Optimal",
            .about = "1: the level is the picture's mean grey level"},
       }},
      {.kind = EffectKind::Negative,
       .name = "Negative",
       .caption = "Negative",
       .status = "Effect: Negative",
       .about = "inverts every colour",
       .apply = ApplyNegative},
      {.kind = EffectKind::Grayscale,
       .name = "Grayscale",
       .caption = "Grayscale",
       .status = "Effect: Grayscale",
       .about = "turns the picture grey",
       .apply = ApplyGrayscale},
      {.kind = EffectKind::Dither,
       .name = "Dither",
       .caption = "Dither",
       .status = "Effect: Dither",
       .about = "dithers the picture to black and white",
       .apply = ApplyDither},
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
  static const std::vector<EffectParam> table = {
      {.key = "outputtype", .storedName = "OutputType", .kind = K::OutputType,
       .field = FIELD(OutputType), .accepted = {-1, int(OutputTypeNames().size()) - 1},
       .choices = &OutputTypeNames(),
       .controlKind = C::DropDown, .control = "OutputTypeCombo", .label = "Output Type",
       .group = "Output", .enabledWhen = kPlain},
      {.key = "outputdirectory", .storedName = "OutputDirectory", .kind = K::Text,
       .field = FIELD(OutputDirectory),
       .controlKind = C::Text, .control = "OutputDirectoryEdit",
       .label = "Output Folder or File", .group = "Output"},
      {.key = "jointype", .storedName = "JoinType", .kind = K::Int, .field = FIELD(JoinType),
       .accepted = IndexesOf(JoinTypeNames()), .choices = &JoinTypeNames(),
       .controlKind = C::RadioGroup, .control = "JoinTypeRadio", .label = "Join Type",
       .columns = 2, .group = "Image Joining"},
      // Unused by an inline join.
      {.key = "imagesperrow", .storedName = "ImagesPerRow", .kind = K::Int,
       .field = FIELD(ImagesPerRow), .accepted = {1, INT32_MAX},
       .controlKind = C::NumberBox, .control = "ImagesPerRowEdit", .label = "Images Per Row/Col",
       .arrows = {1, 32000}, .group = "Image Joining", .enabledWhen = kJoining,
       .andWhen = WhenClear("inline")},
      {.key = "inline", .storedName = "Inline", .kind = K::Flag, .field = FIELD(Inline),
       .controlKind = C::Check, .control = "InlineCheck", .label = "Inline",
       .group = "Image Joining", .enabledWhen = kJoining},
      {.key = "includesubfolders", .storedName = "IncludeSubfolders", .kind = K::Flag,
       .field = FIELD(IncludeSubfolders),
       .controlKind = C::Check, .control = "IncludeSubfoldersCheck",
       .label = "Include Subfolders (add folder)", .group = "When Converting"},
      {.key = "copyfolderstructure", .storedName = "CopyFolderStructure", .kind = K::Flag,
       .field = FIELD(CopyFolderStructure),
       .controlKind = C::Check, .control = "CopyFolderStructureCheck",
       .label = "Copy Folder Structure", .group = "When Converting", .enabledWhen = kPlain},
      {.key = "whenencountername", .storedName = "WhenEncounterName", .kind = K::Int,
       .field = FIELD(WhenEncounterName), .accepted = IndexesOf(SameNamePolicyNames()),
       .choices = &SameNamePolicyNames(),
       .controlKind = C::RadioGroup, .control = "SameFilename",
       .label = "When encounter same filename", .columns = 1,
       .group = "When encounter same filename", .enabledWhen = kPlain,
       .readWhileDisabled = true},
      // The GIF delay and loop count are 16-bit fields of the file.
      {.key = "gifframetime", .storedName = "GifFrameTime", .kind = K::Int,
       .field = FIELD(GifFrameTime), .accepted = {0, 65535},
       .controlKind = C::NumberBox, .control = "GifTimeEditbox", .label = "GIF Frame Time",
       .arrows = {10, 32000}, .group = "Image Joining", .enabledWhen = kAnimating},
      {.key = "gifloops", .storedName = "GifLoops", .kind = K::Int, .field = FIELD(GifLoops),
       .accepted = {0, 65535},
       .controlKind = C::NumberBox, .control = "GifLoopsEditbox", .label = "GIF Loops",
       .arrows = {0, 100}, .group = "Image Joining", .enabledWhen = kAnimating,
       .andWhen = WhenClear("loopforever")},
      {.key = "loopforever", .storedName = "LoopForever", .kind = K::Flag,
       .field = FIELD(LoopForever),
       .controlKind = C::Check, .control = "LoopForeverCheck", .label = "Loop Forever",
       .group = "Image Joining", .enabledWhen = kAnimating},
      {.key = "imagequality", .storedName = "ImageQuality", .kind = K::Int,
       .field = FIELD(ImageQuality), .accepted = {0, 100},
       .controlKind = C::NumberBox, .control = "QualityEditbox", .label = "JPEG/TIF Quality",
       .arrows = {0, 100}},
      {.key = "gifcompression", .storedName = "GifCompression", .kind = K::Int,
       .field = FIELD(GifCompression), .accepted = IndexesOf(GifCompressionNames()),
       .choices = &GifCompressionNames(),
       .controlKind = C::RadioGroup, .control = "GIFCompRadio", .label = "GIF Compression",
       .columns = 2, .group = "GIF Compression"},
      {.key = "tifcompression", .storedName = "TifCompression", .kind = K::Int,
       .field = FIELD(TifCompression), .accepted = IndexesOf(TifCompressionNames()),
       .choices = &TifCompressionNames(),
       .controlKind = C::RadioGroup, .control = "TifCompRadio", .label = "TIF Compression",
       .columns = 2, .group = "TIF Compression", .enabledWhen = kNotAnimating},
      {.key = "webplossless", .storedName = "WebpLossless", .kind = K::Flag,
       .field = FIELD(WebpLossless),
       .controlKind = C::Check, .control = "WebpLosslessCheck", .label = "WebP Lossless"},
      {.key = "usetrans", .storedName = "UseTrans", .kind = K::Flag, .field = FIELD(UseTrans),
       .controlKind = C::Check, .control = "UseTransCheck", .label = "Use Transparency",
       .enabledWhen = kTransparencyApplies},
      // The swatch, with the button "Transparency" beside it; solid only while transparency is
      // used.
      {.key = "transcolor", .storedName = "TransColor", .kind = K::Colour,
       .field = FIELD(TransColor),
       .controlKind = C::Colour, .control = "ColorShape", .label = "Transparency",
       .enabledWhen = WhenSet("usetrans"), .andWhen = kTransparencyApplies},
      // Off: a JPEG or WebP that the chain shrinks first is decoded at a fraction of its size.
      {.key = "exactdecode", .storedName = "ExactDecode", .kind = K::Flag,
       .field = FIELD(ExactDecode),
       .controlKind = C::Check, .control = "ExactDecodeCheck",
       .label = "Decode Pictures Whole", .group = "When Converting",
       .about = "decode every picture whole, so that outputs are byte for byte what a full "
                "decode gives; otherwise a JPEG or WebP that the first resize or thumbnail "
                "shrinks is decoded at a fraction of its size (faster, pixels within a small "
                "difference)"},
  };
  return table;
}

const EffectInfo& EffectInfoOf(EffectKind kind) { return EffectTable()[size_t(kind)]; }

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const EffectInfo& e : EffectTable()) names.push_back(e.name);
  return names;
}

const EffectInfo* FindEffect(const std::string& name) {
  for (const EffectInfo& e : EffectTable())
    if (SameText(e.name, name)) return &e;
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
  for (const EffectParam& p : table)
    if (SameText(p.key, key)) return &p;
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

bool RuleHolds(const std::vector<EffectParam>& table, const EnabledWhen& when,
               const ConversionSettings& settings) {
  if (when.holds != nullptr) return when.holds(settings);
  if (when.key == nullptr) return true;
  const EffectParam* on = FindParam(table, when.key);
  if (on == nullptr) return true;
  int v = ParamNumber(*on, settings);
  return v >= 0 && v < 32 && (when.values >> v & 1u) != 0;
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
