#include "convert/effect_table.h"

#include <cstdint>
#include <type_traits>

#include "convert/effect_apply.h"
#include "convert/output_rules.h"
#include "image/ops/convolve.h"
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
  // A blur's standard deviation: above 0, at most the largest the convolution takes.
  constexpr IntRange kSigma = {0, int(kMaxBlurSigma)};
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
            .about = "1: a picture no larger than the new size is left as it is",
            .addedLater = true},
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
      {.kind = EffectKind::Sharpen,
       .name = "Sharpen",
       .caption = "Sharpen*",
       .status = "Effect: Sharpen",
       .about = "sharpens by an unsharp mask (for a picture that looks soft after a downscale)",
       .dialogClass = "TSharpenForm",
       .dialogCaption = "Sharpen",
       .apply = ApplySharpen,
       .params = {
           {.key = "radius", .storedName = "SharpenRadius", .kind = K::Real,
            .field = FIELD(SharpenRadius), .accepted = kSigma,
            .controlKind = C::NumberBox, .control = "RadiusEditbox", .label = "Radius",
            .arrows = {1, 100},
            .about = "standard deviation of the Gaussian blur the picture is compared with",
            .unit = "pixels"},
           {.key = "amount", .storedName = "SharpenAmount", .kind = K::Int,
            .field = FIELD(SharpenAmount), .accepted = {0, 1000},
            .controlKind = C::NumberBox, .control = "AmountEditbox", .label = "Amount (%)",
            .arrows = {0, 500},
            .about = "how much of the difference from the blurred picture is added", .unit = "%"},
           {.key = "threshold", .storedName = "SharpenThreshold", .kind = K::Int,
            .field = FIELD(SharpenThreshold), .accepted = kByte,
            .controlKind = C::NumberBox, .control = "ThresholdEditbox", .label = "Threshold",
            .arrows = kByte,
            .about = "smallest difference from the blurred picture that is sharpened (larger "
                     "ones only: flat areas and their noise stay)",
            .unit = "levels of 255"},
           {.key = "perchannel", .storedName = "SharpenPerChannel", .kind = K::Flag,
            .field = FIELD(SharpenPerChannel),
            .controlKind = C::Check, .control = "PerChannelCheck",
            .label = "Each color channel on its own",
            .about = "1: red, green and blue each sharpened on their own; 0: the grey level, so "
                     "colours keep their hue"},
       }},
      {.kind = EffectKind::Watermark,
       .name = "Watermark",
       .caption = "Watermark*",
       .status = "Effect: Watermark",
       .about = "lays a picture or a text over the picture",
       .dialogClass = "TWatermarkForm",
       .dialogCaption = "Watermark",
       .apply = ApplyWatermarkAlone,
       .params = {
           {.key = "kind", .storedName = "WatermarkKind", .kind = K::Int,
            .field = FIELD(WatermarkKind), .accepted = IndexesOf(WatermarkKindNames()),
            .choices = &WatermarkKindNames(), .words = &WatermarkKindWords(),
            .controlKind = C::RadioGroup, .control = "KindRadio", .label = "Watermark",
            .columns = 2, .about = "picture: a picture file; text: a text"},
           {.key = "file", .storedName = "WatermarkFile", .kind = K::Text,
            .field = FIELD(WatermarkFile),
            .controlKind = C::Text, .control = "FileEdit", .label = "Picture File",
            .enabledWhen = {"kind", 1u << 0},
            .about = "the watermark picture (any readable type; a PNG with alpha keeps its "
                     "transparent parts), read once per run"},
           {.key = "text", .storedName = "WatermarkText", .kind = K::Text,
            .field = FIELD(WatermarkText),
            .controlKind = C::Text, .control = "TextEditbox", .label = "Text",
            .enabledWhen = {"kind", 1u << 1},
            .about = "the text; {name} is the file's name without extension, {n} its number in "
                     "the run, {date} or {date:%d.%m.%Y} today's date"},
           {.key = "font", .storedName = "WatermarkFontName", .kind = K::Text,
            .field = FIELD(WatermarkFontName),
            .controlKind = C::Text, .control = "FontEdit", .label = "Font",
            .enabledWhen = {"kind", 1u << 1},
            .about = "font family name (fontconfig finds the nearest installed)"},
           {.key = "size", .storedName = "WatermarkFontSize", .kind = K::Int,
            .field = FIELD(WatermarkFontSize), .accepted = {1, 1000},
            .controlKind = C::NumberBox, .control = "SizeEditbox", .label = "Font Size",
            .arrows = {1, 500}, .enabledWhen = {"kind", 1u << 1},
            .about = "height of the text's lines (unless scale sets the size)",
            .unit = "pixels"},
           {.key = "bold", .storedName = "WatermarkFontBold", .kind = K::Flag,
            .field = FIELD(WatermarkFontBold),
            .controlKind = C::Check, .control = "BoldCheck", .label = "Bold",
            .enabledWhen = {"kind", 1u << 1}, .about = "1: bold"},
           {.key = "color", .storedName = "WatermarkColor", .kind = K::Colour,
            .field = FIELD(WatermarkColor),
            .controlKind = C::Colour, .control = "ColorShape", .label = "Text Color",
            .enabledWhen = {"kind", 1u << 1}, .about = "colour of the text"},
           {.key = "edge", .storedName = "WatermarkEdge", .kind = K::Int,
            .field = FIELD(WatermarkEdge), .accepted = IndexesOf(WatermarkEdgeNames()),
            .choices = &WatermarkEdgeNames(),
            .controlKind = C::DropDown, .control = "EdgeList", .label = "Edge",
            .enabledWhen = {"kind", 1u << 1},
            .about = "a shadow or an outline around the text in black or white, whichever "
                     "contrasts with its colour, so that it reads on any background"},
           {.key = "anchor", .storedName = "WatermarkAnchor", .kind = K::Int,
            .field = FIELD(WatermarkAnchor), .accepted = IndexesOf(AnchorNames()),
            .choices = &AnchorNames(), .words = &AnchorWords(),
            .controlKind = C::DropDown, .control = "AnchorList", .label = "Position",
            .about = "where the watermark sits (with tile: where one of the tiles sits)"},
           {.key = "margin", .storedName = "WatermarkMargin", .kind = K::Int,
            .field = FIELD(WatermarkMargin), .accepted = {0, 65535},
            .controlKind = C::NumberBox, .control = "MarginEditbox", .label = "Margin",
            .arrows = {0, 1000},
            .about = "distance from the sides the watermark is placed against (with tile: "
                     "between tiles)",
            .unit = "pixels"},
           {.key = "scale", .storedName = "WatermarkScale", .kind = K::Int,
            .field = FIELD(WatermarkScale), .accepted = {0, 1000},
            .controlKind = C::NumberBox, .control = "ScaleEditbox", .label = "Scale (%)",
            .arrows = kPercent,
            .about = "the watermark's longer side in percent of the picture's shorter side; 0: "
                     "its own size",
            .unit = "%"},
           {.key = "opacity", .storedName = "WatermarkOpacity", .kind = K::Int,
            .field = FIELD(WatermarkOpacity), .accepted = kPercent,
            .controlKind = C::NumberBox, .control = "OpacityEdit", .label = "Opacity (%)",
            .arrows = kPercent,
            .about = "0 invisible, 100 as opaque as the watermark itself", .unit = "%"},
           {.key = "tile", .storedName = "WatermarkTiled", .kind = K::Flag,
            .field = FIELD(WatermarkTiled),
            .controlKind = C::Check, .control = "TileCheck", .label = "Tile over the picture",
            .about = "1: the watermark is repeated over the whole picture"},
       },
       .applyFor = ApplyWatermark},
      {.kind = EffectKind::Canvas,
       .name = "Canvas",
       .caption = "Canvas*",
       .status = "Effect: Canvas",
       .about = "pads the picture to a size, an aspect ratio or by a border",
       .dialogClass = "TCanvasForm",
       .dialogCaption = "Canvas",
       .apply = ApplyCanvas,
       .params = {
           {.key = "mode", .storedName = "CanvasMode", .kind = K::Int,
            .field = FIELD(CanvasMode), .accepted = IndexesOf(CanvasModeNames()),
            .choices = &CanvasModeNames(), .words = &CanvasModeWords(),
            .controlKind = C::RadioGroup, .control = "ModeRadio", .label = "Canvas",
            .columns = 2,
            .about = "size: pad to width x height (a larger picture keeps its side); aspect: "
                     "pad to the aspect ratio width:height; border: add left, top, right and "
                     "bottom pixels; percent: the same in percent of the picture's shorter "
                     "side"},
           {.key = "width", .storedName = "CanvasWidth", .kind = K::Int,
            .field = FIELD(CanvasWidth), .accepted = kPixels,
            .controlKind = C::NumberBox, .control = "WidthEditbox", .label = "Width",
            .arrows = kSize, .enabledWhen = {"mode", 0b0011},
            .about = "canvas width (with mode=aspect the ratio's first number)",
            .unit = "pixels"},
           {.key = "height", .storedName = "CanvasHeight", .kind = K::Int,
            .field = FIELD(CanvasHeight), .accepted = kPixels,
            .controlKind = C::NumberBox, .control = "HeightEditbox", .label = "Height",
            .arrows = kSize, .enabledWhen = {"mode", 0b0011},
            .about = "canvas height (with mode=aspect the ratio's second number)",
            .unit = "pixels"},
           {.key = "left", .storedName = "CanvasLeft", .kind = K::Int,
            .field = FIELD(CanvasLeft), .accepted = {0, 65535},
            .controlKind = C::NumberBox, .control = "LeftEditbox", .label = "Left",
            .arrows = kSize, .enabledWhen = {"mode", 0b1100},
            .about = "border added on the left", .unit = "pixels (% with mode=percent)"},
           {.key = "top", .storedName = "CanvasTop", .kind = K::Int,
            .field = FIELD(CanvasTop), .accepted = {0, 65535},
            .controlKind = C::NumberBox, .control = "TopEditbox", .label = "Top",
            .arrows = kSize, .enabledWhen = {"mode", 0b1100},
            .about = "border added at the top", .unit = "pixels (% with mode=percent)"},
           {.key = "right", .storedName = "CanvasRight", .kind = K::Int,
            .field = FIELD(CanvasRight), .accepted = {0, 65535},
            .controlKind = C::NumberBox, .control = "RightEditbox", .label = "Right",
            .arrows = kSize, .enabledWhen = {"mode", 0b1100},
            .about = "border added on the right", .unit = "pixels (% with mode=percent)"},
           {.key = "bottom", .storedName = "CanvasBottom", .kind = K::Int,
            .field = FIELD(CanvasBottom), .accepted = {0, 65535},
            .controlKind = C::NumberBox, .control = "BottomEditbox", .label = "Bottom",
            .arrows = kSize, .enabledWhen = {"mode", 0b1100},
            .about = "border added at the bottom", .unit = "pixels (% with mode=percent)"},
           {.key = "anchor", .storedName = "CanvasAnchor", .kind = K::Int,
            .field = FIELD(CanvasAnchor), .accepted = IndexesOf(AnchorNames()),
            .choices = &AnchorNames(), .words = &AnchorWords(),
            .controlKind = C::DropDown, .control = "AnchorList", .label = "Picture Position",
            .enabledWhen = {"mode", 0b0011},
            .about = "where the picture sits on the canvas"},
           {.key = "color", .storedName = "CanvasColor", .kind = K::Colour,
            .field = FIELD(CanvasColor),
            .controlKind = C::Colour, .control = "ColorShape", .label = "Canvas Color",
            .about = "colour of the added area"},
           {.key = "transparent", .storedName = "CanvasTransparent", .kind = K::Flag,
            .field = FIELD(CanvasTransparent),
            .controlKind = C::Check, .control = "TransparentCheck",
            .label = "Transparent (where the output type holds alpha)",
            .about = "1: the added area is transparent; a type without alpha shows the "
                     "colour"},
       }},
      {.kind = EffectKind::AutoLevels,
       .name = "AutoLevels",
       .caption = "Auto Levels*",
       .status = "Effect: Auto Levels",
       .about = "stretches the levels so that a small share of the pixels turns black and "
                "white",
       .dialogClass = "TAutoLevelsForm",
       .dialogCaption = "Auto Levels",
       .apply = ApplyAutoLevels,
       .params = {
           {.key = "black", .storedName = "AutoLevelsBlack", .kind = K::Int,
            .field = FIELD(AutoLevelsBlack), .accepted = {0, 500},
            .controlKind = C::NumberBox, .control = "BlackEditbox",
            .label = "Dark clip (0.1 %)", .arrows = {0, 100},
            .about = "share of the pixels that turns black",
            .unit = "tenths of a percent (5 = 0.5 %)"},
           {.key = "white", .storedName = "AutoLevelsWhite", .kind = K::Int,
            .field = FIELD(AutoLevelsWhite), .accepted = {0, 500},
            .controlKind = C::NumberBox, .control = "WhiteEditbox",
            .label = "Light clip (0.1 %)", .arrows = {0, 100},
            .about = "share of the pixels that turns white",
            .unit = "tenths of a percent (5 = 0.5 %)"},
           {.key = "perchannel", .storedName = "AutoLevelsPerChannel", .kind = K::Flag,
            .field = FIELD(AutoLevelsPerChannel),
            .controlKind = C::Check, .control = "PerChannelCheck",
            .label = "Each color channel on its own",
            .about = "1: red, green and blue each stretched by their own levels (a colour cast "
                     "goes); 0: one stretch by the grey level, the colours keep their balance"},
       }},
      {.kind = EffectKind::Normalize,
       .name = "Normalize",
       .caption = "Normalize*",
       .status = "Effect: Normalize",
       .about = "stretches the levels so that the darkest value becomes black and the "
                "lightest white",
       .dialogClass = "TNormalizeForm",
       .dialogCaption = "Normalize",
       .apply = ApplyNormalize,
       .params = {
           {.key = "perchannel", .storedName = "NormalizePerChannel", .kind = K::Flag,
            .field = FIELD(NormalizePerChannel),
            .controlKind = C::Check, .control = "PerChannelCheck",
            .label = "Each color channel on its own",
            .about = "1: red, green and blue each stretched on their own; 0: one stretch by "
                     "the grey level"},
       }},
      {.kind = EffectKind::Blur,
       .name = "Blur",
       .caption = "Blur*",
       .status = "Effect: Blur",
       .about = "blurs the picture (Gaussian)",
       .dialogClass = "TBlurForm",
       .dialogCaption = "Blur",
       .apply = ApplyBlur,
       .params = {
           {.key = "radius", .storedName = "BlurRadius", .kind = K::Real,
            .field = FIELD(BlurRadius), .accepted = kSigma,
            .controlKind = C::NumberBox, .control = "RadiusEditbox", .label = "Radius",
            .arrows = {1, 100},
            .about = "standard deviation of the Gaussian", .unit = "pixels"},
       }},
      {.kind = EffectKind::Trim,
       .name = "Trim",
       .caption = "Trim*",
       .status = "Effect: Trim",
       .about = "cuts off a uniform border (the colour of the top-left corner), keeping at "
                "least one pixel",
       .dialogClass = "TTrimForm",
       .dialogCaption = "Trim",
       .apply = ApplyTrim,
       .params = {
           {.key = "tolerance", .storedName = "TrimTolerance", .kind = K::Int,
            .field = FIELD(TrimTolerance), .accepted = kByte,
            .controlKind = C::NumberBox, .control = "ToleranceEditbox", .label = "Tolerance",
            .arrows = kByte,
            .about = "how far a border pixel may differ from the top-left corner's colour, in "
                     "each of red, green, blue and alpha",
            .unit = "levels of 255"},
       }},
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

const std::vector<std::string>& JoinOrderNames() {
  static const std::vector<std::string> names = {"From the Top", "From the Bottom"};
  return names;
}

const std::vector<std::string>& MetadataNames() {
  static const std::vector<std::string> names = {
      "Keep All", "Strip All", "Strip Location and Serial Numbers",
      "Keep Only Profile, Artist and Copyright"};
  return names;
}
const std::vector<std::string>& MetadataWords() {
  static const std::vector<std::string> words = {"keep", "strip", "location", "private"};
  return words;
}
const std::vector<std::string>& ColourNames() {
  static const std::vector<std::string> names = {"Keep the Embedded Profile", "Convert to sRGB"};
  return names;
}
const std::vector<std::string>& ColourWords() {
  static const std::vector<std::string> words = {"keep", "srgb"};
  return words;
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

namespace {

bool OutputBoxApplies(const ConversionSettings& s) {
  return s.JoinType != JoinKind::None || !s.NextToInput;
}

}  // namespace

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
      // Not needed when a plain conversion writes next to each input.
      {.key = "outputdirectory", .storedName = "OutputDirectory", .kind = K::Text,
       .field = FIELD(OutputDirectory),
       .controlKind = C::Text, .control = "OutputDirectoryEdit",
       .label = "Output Folder or File", .group = "Output",
       .enabledWhen = {nullptr, 0, OutputBoxApplies}},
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
       .controlKind = C::Check, .control = "WebpLosslessCheck", .label = "WebP Lossless",
       .addedLater = true},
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
                "difference)",
       .addedLater = true},
      // On for a new user in the window; the command line's --auto-orient sets it.
      {.key = "autoorient", .storedName = "AutoOrient", .kind = K::Flag,
       .field = FIELD(AutoOrient),
       .controlKind = C::Check, .control = "AutoOrientCheck",
       .label = "Auto-orient by EXIF", .group = "When Converting",
       .about = "turn photographs upright from their EXIF orientation before the effects (the "
                "written orientation tag then says 1)",
       .addedLater = true},
      {.key = "keepdates", .storedName = "KeepDates", .kind = K::Flag,
       .field = FIELD(KeepDates),
       .controlKind = C::Check, .control = "KeepDatesCheck",
       .label = "Keep File Dates", .group = "When Converting",
       .about = "each output gets its input's modification and access time; a joined picture "
                "or an animation those of its newest input",
       .addedLater = true},
      // Encoder choices, each read by one output format.
      {.key = "jpegprogressive", .storedName = "JpegProgressive", .kind = K::Flag,
       .field = FIELD(JpegProgressive), .controlKind = C::Check, .control = "JpegProgressiveCheck",
       .label = "Progressive", .group = "JPEG",
       .about = "1: progressive scans (the picture builds up in passes)",
       .addedLater = true},
      {.key = "jpegoptimize", .storedName = "JpegOptimize", .kind = K::Flag,
       .field = FIELD(JpegOptimize), .controlKind = C::Check, .control = "JpegOptimizeCheck",
       .label = "Optimised Huffman Tables", .group = "JPEG",
       .about = "1: Huffman tables fitted to the picture (smaller, same pixels)",
       .addedLater = true},
      {.key = "jpegsubsampling", .storedName = "JpegSubsampling", .kind = K::Int,
       .field = FIELD(JpegSubsampling), .accepted = IndexesOf(ChromaNames()),
       .choices = &ChromaNames(), .words = &ChromaWords(), .controlKind = C::DropDown,
       .control = "JpegSubsamplingCombo", .label = "Chroma Subsampling", .group = "JPEG",
       .about = "colour resolution: 420 half across and down, 422 half across, 444 full",
       .addedLater = true},
      {.key = "pnglevel", .storedName = "PngLevel", .kind = K::Int, .field = FIELD(PngLevel),
       .accepted = {0, 9}, .controlKind = C::NumberBox, .control = "PngLevelEditbox",
       .label = "Compression Level", .arrows = {0, 9}, .group = "PNG",
       .about = "zlib level: 0 stored, 9 smallest",
       .addedLater = true},
      {.key = "pngpalette", .storedName = "PngPalette", .kind = K::Flag, .field = FIELD(PngPalette),
       .controlKind = C::Check, .control = "PngPaletteCheck",
       .label = "Palette for 256 Colours or Fewer", .group = "PNG",
       .about = "1: a picture of at most 256 colours is written with a palette, its colours kept",
       .addedLater = true},
      {.key = "webpmethod", .storedName = "WebpMethod", .kind = K::Int, .field = FIELD(WebpMethod),
       .accepted = {0, 6}, .controlKind = C::NumberBox, .control = "WebpMethodEditbox",
       .label = "Method", .arrows = {0, 6}, .group = "WebP",
       .about = "encoder effort: 0 fastest, 6 smallest",
       .addedLater = true},
      {.key = "webpnearlossless", .storedName = "WebpNearLossless", .kind = K::Int,
       .field = FIELD(WebpNearLossless), .accepted = {0, 100}, .controlKind = C::NumberBox,
       .control = "WebpNearLosslessEditbox", .label = "Near Lossless", .arrows = {0, 100},
       .group = "WebP", .enabledWhen = WhenSet("webplossless"),
       .about = "with lossless: 100 exact, lower values let colours move for smaller files",
       .addedLater = true},
      {.key = "avifspeed", .storedName = "AvifSpeed", .kind = K::Int, .field = FIELD(AvifSpeed),
       .accepted = {0, 9}, .controlKind = C::NumberBox, .control = "AvifSpeedEditbox",
       .label = "Speed", .arrows = {0, 9}, .group = "AVIF",
       .about = "encoder speed: 0 slowest and smallest, 9 fastest",
       .addedLater = true},
      {.key = "avifchroma", .storedName = "AvifChroma", .kind = K::Int, .field = FIELD(AvifChroma),
       .accepted = IndexesOf(ChromaNames()), .choices = &ChromaNames(), .words = &ChromaWords(),
       .controlKind = C::DropDown, .control = "AvifChromaCombo", .label = "Chroma Subsampling",
       .group = "AVIF",
       .about = "colour resolution: 420 half across and down, 422 half across, 444 full",
       .addedLater = true},
      {.key = "avifdepth", .storedName = "AvifDepth", .kind = K::Int, .field = FIELD(AvifDepth),
       .accepted = IndexesOf(DepthNames()), .choices = &DepthNames(), .words = &DepthWords(),
       .controlKind = C::DropDown, .control = "AvifDepthCombo", .label = "Bit Depth",
       .group = "AVIF", .about = "bits per channel in the file",
       .addedLater = true},
      {.key = "aviflossless", .storedName = "AvifLossless", .kind = K::Flag,
       .field = FIELD(AvifLossless), .controlKind = C::Check, .control = "AvifLosslessCheck",
       .label = "Lossless", .group = "AVIF",
       .about = "1: every colour kept (the quality is not used)",
       .addedLater = true},
      {.key = "heicspeed", .storedName = "HeicSpeed", .kind = K::Int, .field = FIELD(HeicSpeed),
       .accepted = {0, 9}, .controlKind = C::NumberBox, .control = "HeicSpeedEditbox",
       .label = "Speed", .arrows = {0, 9}, .group = "HEIC",
       .about = "encoder speed: 0 slowest and smallest, 9 fastest",
       .addedLater = true},
      {.key = "heicchroma", .storedName = "HeicChroma", .kind = K::Int, .field = FIELD(HeicChroma),
       .accepted = IndexesOf(ChromaNames()), .choices = &ChromaNames(), .words = &ChromaWords(),
       .controlKind = C::DropDown, .control = "HeicChromaCombo", .label = "Chroma Subsampling",
       .group = "HEIC",
       .about = "colour resolution: 420 half across and down, 422 half across, 444 full",
       .addedLater = true},
      {.key = "heicdepth", .storedName = "HeicDepth", .kind = K::Int, .field = FIELD(HeicDepth),
       .accepted = IndexesOf(DepthNames()), .choices = &DepthNames(), .words = &DepthWords(),
       .controlKind = C::DropDown, .control = "HeicDepthCombo", .label = "Bit Depth",
       .group = "HEIC", .about = "bits per channel in the file",
       .addedLater = true},
      {.key = "jxleffort", .storedName = "JxlEffort", .kind = K::Int, .field = FIELD(JxlEffort),
       .accepted = {1, 9}, .controlKind = C::NumberBox, .control = "JxlEffortEditbox",
       .label = "Effort", .arrows = {1, 9}, .group = "JPEG XL",
       .about = "encoder effort: 1 fastest, 9 smallest",
       .addedLater = true},
      {.key = "jxllossless", .storedName = "JxlLossless", .kind = K::Flag,
       .field = FIELD(JxlLossless), .controlKind = C::Check, .control = "JxlLosslessCheck",
       .label = "Lossless", .group = "JPEG XL",
       .about = "1: every colour kept; a JPEG input whose pixels no effect changes is recompressed "
                "and comes back bit for bit",
       .addedLater = true},
      {.key = "maxsize", .storedName = "MaxSize", .kind = K::Int, .field = FIELD(MaxSize),
       .accepted = {0, INT32_MAX}, .controlKind = C::NumberBox, .control = "MaxSizeEditbox",
       .label = "Target Size (bytes, 0 = none)", .arrows = {0, 1000000000}, .group = "Target Size",
       .about = "the largest output file wanted: the highest quality whose file fits is found "
                "(JPEG, WebP, AVIF, HEIC and JPEG XL)",
       .unit = "bytes",
       .addedLater = true},
      {.key = "rawpreview", .storedName = "RawPreview", .kind = K::Flag,
       .field = FIELD(RawPreview), .controlKind = C::Check, .control = "RawPreviewCheck",
       .label = "Use the Embedded Preview (camera RAW)", .group = "When Converting",
       .about = "1: camera RAW inputs are read through the preview picture the camera stored "
                "(fast); 0: the sensor data is developed with the camera's white balance",
       .addedLater = true},
      {.key = "joinorder", .storedName = "JoinOrder", .kind = K::Int, .field = FIELD(JoinOrder),
       .accepted = IndexesOf(JoinOrderNames()), .choices = &JoinOrderNames(),
       .controlKind = C::DropDown, .control = "JoinOrderCombo", .label = "Join Order",
       .group = "Image Joining", .enabledWhen = kJoining, .andWhen = WhenClear("inline"),
       .addedLater = true},
      // Also what alpha is flattened onto for an output type without transparency.
      {.key = "backgroundcolor", .storedName = "BackgroundColor", .kind = K::Colour,
       .field = FIELD(BackgroundColor),
       .controlKind = C::Colour, .control = "BackgroundShape", .label = "Background",
       .about = "the colour of a join's empty cells and of transparent parts where the output "
                "has no transparency (JPEG, BMP, PCX, ...)",
       .addedLater = true},
      {.key = "metadata", .storedName = "Metadata", .kind = K::Int, .field = FIELD(Metadata),
       .accepted = IndexesOf(MetadataNames()), .choices = &MetadataNames(),
       .words = &MetadataWords(), .controlKind = C::DropDown, .control = "MetadataCombo",
       .label = "Metadata", .group = "When Converting",
       .about = "what of a picture's EXIF, XMP and colour profile its output carries: all; "
                "none; all but GPS positions, place names and serial numbers; or only the "
                "colour profile, artist and copyright (a picture whose orientation tag is left "
                "out is turned upright first)",
       .addedLater = true},
      {.key = "colour", .storedName = "Colour", .kind = K::Int, .field = FIELD(Colour),
       .accepted = IndexesOf(ColourNames()), .choices = &ColourNames(), .words = &ColourWords(),
       .controlKind = C::DropDown, .control = "ColourCombo", .label = "Colour",
       .group = "When Converting",
       .about = "keep: pixels and embedded colour profile as they are; srgb: pixels converted "
                "from the embedded profile to sRGB (relative colorimetric, black point "
                "compensated), then the sRGB profile written, or none for JPEG, PNG, WebP, GIF, "
                "AVIF and JPEG XL, which are taken as sRGB",
       .addedLater = true},
      {.key = "nametemplate", .storedName = "NameTemplate", .kind = K::Text,
       .field = FIELD(NameTemplate),
       .controlKind = C::Text, .control = "NameTemplateEdit", .label = "Name Template",
       .group = "Output Names", .enabledWhen = kPlain,
       .about = "each output's base name from tokens: {name} {ext} {folder} {type} {n} {n:03} "
                "{date} {date:FORMAT} {width} {height}, :lower or :upper on text tokens; empty: "
                "the input's name",
       .addedLater = true},
      {.key = "counterstart", .storedName = "CounterStart", .kind = K::Int,
       .field = FIELD(CounterStart), .accepted = {0, 999999999},
       .controlKind = C::NumberBox, .control = "CounterStartEditbox", .label = "Counter Start",
       .arrows = {0, 999999}, .group = "Output Names", .enabledWhen = kPlain,
       .about = "the number {n} gives the first file", .addedLater = true},
      {.key = "counterstep", .storedName = "CounterStep", .kind = K::Int,
       .field = FIELD(CounterStep), .accepted = {1, 999999},
       .controlKind = C::NumberBox, .control = "CounterStepEditbox", .label = "Counter Step",
       .arrows = {1, 1000}, .group = "Output Names", .enabledWhen = kPlain,
       .about = "what {n} adds from one file to the next", .addedLater = true},
      {.key = "nexttoinput", .storedName = "NextToInput", .kind = K::Flag,
       .field = FIELD(NextToInput),
       .controlKind = C::Check, .control = "NextToInputCheck", .label = "Next to Each Picture",
       .group = "Output", .enabledWhen = kPlain,
       .about = "write each output into its input's own folder instead of the output folder; "
                "an output that would replace an input is skipped",
       .addedLater = true},
      {.key = "keepframes", .storedName = "KeepFrames", .kind = K::Int,
       .field = FIELD(KeepFrames), .accepted = {0, INT32_MAX}, .controlKind = C::NumberBox,
       .control = "KeepFramesEditbox", .label = "Frames Kept (0 = all)",
       .arrows = {0, 10000}, .group = "When Converting",
       .about = "the frames or pages of an animation or document written where the output type "
                "holds several (GIF, WebP, TIFF): 0 all, N the first N; other types take the "
                "first",
       .addedLater = true},
  };
  return table;
}

const std::vector<std::string>& ChromaNames() {
  static const std::vector<std::string> names = {"4:2:0", "4:2:2", "4:4:4"};
  return names;
}
const std::vector<std::string>& ChromaWords() {
  static const std::vector<std::string> words = {"420", "422", "444"};
  return words;
}
const std::vector<std::string>& DepthNames() {
  static const std::vector<std::string> names = {"8 bits", "10 bits"};
  return names;
}
const std::vector<std::string>& DepthWords() {
  static const std::vector<std::string> words = {"8", "10"};
  return words;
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

const std::vector<std::string>& AnchorNames() {
  static const std::vector<std::string> names = {"Top Left",    "Top",    "Top Right",
                                                 "Left",        "Center", "Right",
                                                 "Bottom Left", "Bottom", "Bottom Right"};
  return names;
}

const std::vector<std::string>& AnchorWords() {
  static const std::vector<std::string> words = {"topleft",    "top",    "topright",
                                                 "left",       "center", "right",
                                                 "bottomleft", "bottom", "bottomright"};
  return words;
}

const std::vector<std::string>& WatermarkKindNames() {
  static const std::vector<std::string> names = {"Picture", "Text"};
  return names;
}

const std::vector<std::string>& WatermarkKindWords() {
  static const std::vector<std::string> words = {"picture", "text"};
  return words;
}

const std::vector<std::string>& WatermarkEdgeNames() {
  static const std::vector<std::string> names = {"None", "Shadow", "Outline"};
  return names;
}

const std::vector<std::string>& CanvasModeNames() {
  static const std::vector<std::string> names = {"Size", "Aspect Ratio", "Border (pixels)",
                                                 "Border (percent)"};
  return names;
}

const std::vector<std::string>& CanvasModeWords() {
  static const std::vector<std::string> words = {"size", "aspect", "border", "percent"};
  return words;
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
