// The record that tells a conversion run everything it needs: files, output, joining, naming
// policy, codec options and the effect chain with every effect's parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The effects in their fixed order: the start-up order of the effect list and the order used
// when several effects claim the same chain row. New effects are added at the end: stored
// settings and the rows of older files rely on the numbers.
enum class EffectKind : int {
  Resize,
  Flip,
  Mirror,
  Bpp,
  Rotate,
  Crop,
  Thumbnail,
  AddText,
  Repair,
  AdjustRgb,
  Gamma,
  Median,
  Dilate,
  Erode,
  Light,
  Colorize,
  Threshold,
  Negative,
  Grayscale,
  Dither,
  Sharpen,
  Watermark,
  Canvas,
  AutoLevels,
  Normalize,
  Blur,
  Trim,
};
constexpr int EffectKindCount = 27;

// Colours of the settings: red in the lowest byte (0x00BBGGRR).
constexpr uint32_t ColorWhite = 0x00FFFFFF;
constexpr uint32_t ColorBlack = 0x00000000;
// The window-text system colour as the start-up colour of the Add Text font. Its top byte marks
// a system colour; the image layer sees only the low three bytes.
constexpr uint32_t ColorWindowText = 0x80000008;

// The Add Text font: a copy of the dialog font's properties.
struct EffectFont {
  std::string name = "MS Sans Serif";
  int size = 8;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  uint32_t color = ColorWindowText;
};

// How the files of a run are put together. The stored and command-line value is the number; a
// stored number outside the four kinds is kept as it is and runs as a plain conversion.
enum class JoinKind : int { None = 0, Horizontal = 1, Vertical = 2, GifAnimation = 3 };

// What a run does when the output name exists. A stored number outside the three policies is
// kept as it is; the run then stops at the first existing name.
enum class SameNamePolicy : int {
  PromptUser = 0,
  Overwrite = 1,
  AppendNumber = 2,
};

// How Resize reads its width and height: both sides exactly, the width or the height with the
// other side in proportion, fit inside width × height keeping the aspect ratio, or percentages
// of the sides. The stored and command-line value is the number, in the mode group's order; a
// stored number outside the five is kept as it is and leaves the picture unchanged.
enum class ResizeKind : int { Both = 0, ByWidth = 1, ByHeight = 2, Fit = 3, Percent = 4 };

struct ConversionSettings {
  // Output and joining.
  std::vector<std::string> Files;
  std::string OutputType = "BMP";
  std::string OutputDirectory;
  JoinKind JoinType = JoinKind::None;
  int ImagesPerRow = 1;
  bool Inline = true;
  bool CopyFolderStructure = false;
  SameNamePolicy WhenEncounterName = SameNamePolicy::PromptUser;
  int GifFrameTime = 100;
  int GifLoops = 0;
  bool LoopForever = true;
  int ImageQuality = 75;
  int GifCompression = 0;
  int TifCompression = 5;
  // WebP output: lossless instead of lossy at ImageQuality.
  bool WebpLossless = false;
  bool UseTrans = false;
  uint32_t TransColor = ColorBlack;
  // The "Include Subfolders (add folder)" check: not read by the run, kept here so that the
  // stored defaults map onto one record.
  bool IncludeSubfolders = false;
  // Decode every picture whole, also where the chain shrinks it and a reader could decode it
  // at a fraction of its size (shrink-on-load): outputs are then byte for byte what a full
  // decode gives.
  bool ExactDecode = false;
  // Each output takes its input's modification and access time (a join or an animation those
  // of its newest input).
  bool KeepDates = false;
  // Command-line policy, never stored: an existing output file is left alone, logged as
  // "Skipped" and the run goes on. Takes precedence over WhenEncounterName.
  bool SkipExisting = false;
  // Command-line text, never stored: added to every output's base name ("photo-web.jpg").
  std::string OutputSuffix;
  // Command-line rule, never stored: with CopyFolderStructure, each file's folders are taken
  // below the input folder it was found under (FileRoots) instead of below the file-system
  // root; a file named by itself goes straight into the output folder.
  bool CopyStructureRelative = false;
  // Beside Files: for each file, the folder named as input that it was found under; "" (or a
  // shorter list) for a file named by itself.
  std::vector<std::string> FileRoots;
  // Read frame or page N of multi-frame inputs (never stored).
  int FrameToRead = 0;
  // Turn photographs upright from their EXIF tag (stored; the window's start-up and factory
  // value is on, the command line's is off unless --auto-orient).
  bool AutoOrient = false;
  // What of an input's EXIF, ICC profile and XMP its output carries where the format has a
  // place for them: a MetadataKeep (image/metadata_fields.h) as a number, 0 keeping all.
  int Metadata = 0;

  // Effect chain: Do and Place indexed by EffectKind; Place is the row of the effect list.
  int EffectCount = EffectKindCount;
  bool Do[EffectKindCount] = {};
  int Place[EffectKindCount] = {};

  // Effect parameters.
  ResizeKind ResizeMode = ResizeKind::Both;
  int ResizeWidth = 100;
  int ResizeHeight = 100;
  int ResizeKernel = 13;
  int ResizeOverflow = 0;
  bool ResizeDisableAveraging = false;
  // A picture that the resize would make no smaller on either side is left as it is.
  bool ResizeShrinkOnly = false;
  int ReduceBpp = 0;
  int RotateDegrees = 90;
  int RotateOverflow = 0;
  int RotateKernel = 13;
  uint32_t RotateBackgroundColor = ColorWhite;
  bool RotateOptimizeRightAngles = false;
  bool RotateKeepOriginalSize = false;
  int CropLeft = 0, CropTop = 0, CropRight = 100, CropBottom = 100;
  int ThumbWidth = 100, ThumbHeight = 100;
  uint32_t ThumbColor = ColorWhite;
  std::string TextText;
  int TextPosX = 10, TextPosY = 10;
  int TextAlign = 0;
  bool TextAddBackground = false;
  uint32_t TextBorderColor = ColorWhite;
  int TextOpacity = 50;
  int TextRound = 50;
  EffectFont TextFont;
  int RepairRadius = 1;
  int RepairNiterations = 1;
  int RepairColorspace = 0;
  int AdjustRed = 0, AdjustGreen = 0, AdjustBlue = 0;
  double GammaGamma = 1.0;
  int MedianRadius = 0;
  int DilateRadius = 0;
  int ErodeRadius = 0;
  int LightBrightness = 0;
  int LightContrast = 0;
  int ColorizeHue = 0, ColorizeSat = 0;
  int ThresholdLevel = 100;
  bool ThresholdOptimal = true;
  // Sharpen: unsharp mask of standard deviation SharpenRadius (pixels), SharpenAmount percent of
  // the difference from the blurred picture added where it reaches SharpenThreshold levels; on
  // the grey level unless SharpenPerChannel.
  double SharpenRadius = 1.0;
  int SharpenAmount = 100;
  int SharpenThreshold = 0;
  bool SharpenPerChannel = false;
  // Watermark: a picture file (kind 0) or a text (kind 1) at one of nine anchors (0 top left …
  // 8 bottom right, row by row), WatermarkMargin pixels in, its longer side WatermarkScale
  // percent of the picture's shorter side (0: its own size), WatermarkOpacity percent, tiled
  // over the picture when WatermarkTiled.
  int WatermarkKind = 0;
  std::string WatermarkFile;
  std::string WatermarkText;
  std::string WatermarkFontName = "Sans";
  int WatermarkFontSize = 24;
  bool WatermarkFontBold = false;
  uint32_t WatermarkColor = ColorWhite;
  int WatermarkEdge = 2;  // 0 none, 1 shadow, 2 outline
  int WatermarkAnchor = 8;
  int WatermarkMargin = 10;
  int WatermarkScale = 0;
  int WatermarkOpacity = 50;
  bool WatermarkTiled = false;
  // Canvas: mode 0 a size (CanvasWidth × CanvasHeight), 1 an aspect ratio (CanvasWidth :
  // CanvasHeight), 2 a border in pixels, 3 a border in percent of the shorter side (left, top,
  // right, bottom); the picture at CanvasAnchor; the new area CanvasColor or transparent.
  int CanvasMode = 0;
  int CanvasWidth = 1000;
  int CanvasHeight = 1000;
  int CanvasLeft = 10, CanvasTop = 10, CanvasRight = 10, CanvasBottom = 10;
  int CanvasAnchor = 4;
  uint32_t CanvasColor = ColorWhite;
  bool CanvasTransparent = false;
  // Auto levels: tenths of a percent of the pixels clipped at the dark and the light end.
  int AutoLevelsBlack = 5;
  int AutoLevelsWhite = 5;
  bool AutoLevelsPerChannel = true;
  bool NormalizePerChannel = false;
  // Blur: Gaussian of standard deviation BlurRadius pixels.
  double BlurRadius = 2.0;
  // Trim: the border within TrimTolerance levels of the top-left corner's colour.
  int TrimTolerance = 10;

  // Encoder choices of the output formats. The start-up values write what the writers wrote
  // before the choices existed.
  bool JpegProgressive = false;
  bool JpegOptimize = false;      // optimised Huffman tables
  int JpegSubsampling = 0;        // chroma: 0 4:2:0, 1 4:2:2, 2 4:4:4
  int PngLevel = 6;               // zlib level 0..9
  bool PngPalette = false;        // a picture of at most 256 colours is written with a palette
  int WebpMethod = 4;             // 0 fastest .. 6 smallest
  int WebpNearLossless = 100;     // with lossless: 100 exact, lower values let colours move
  int AvifSpeed = 6;              // 0 slowest .. 9 fastest
  int AvifChroma = 0;             // 0 4:2:0, 1 4:2:2, 2 4:4:4
  int AvifDepth = 0;              // 0 8 bits, 1 10 bits
  bool AvifLossless = false;
  int HeicSpeed = 3;              // 0 slowest .. 9 fastest (x265's presets)
  int HeicChroma = 0;
  int HeicDepth = 0;
  int JxlEffort = 7;              // 1 fastest .. 9 smallest
  bool JxlLossless = false;
  // The largest output file wanted, in bytes (0: no limit): the quality is searched for the
  // largest output that fits.
  int MaxSize = 0;
  // Camera raw inputs are read through the preview picture the camera stored in the file.
  bool RawPreview = false;
  // How a grid join fills its lines: from the top left (0) or, as earlier versions did, from
  // the bottom (1, "From the bottom").
  int JoinOrder = 0;
  // What a join's empty cells and the transparent parts of its pictures show, and what alpha is
  // flattened onto for an output type without transparency (0x00BBGGRR).
  uint32_t BackgroundColor = ColorWhite;
  // What happens to colours: 0 the embedded profile is kept with the pixels as they are; 1
  // the pixels are converted from it to sRGB (ColourMode).
  int Colour = 0;
  // The output name template ("{name}-{width}x{height}"; convert/name_template.h); empty: the
  // input's name. {n} counts from CounterStart by CounterStep in the run's order.
  std::string NameTemplate;
  int CounterStart = 1;
  int CounterStep = 1;
  // A plain conversion writes each output into its input's own folder instead of
  // OutputDirectory; an output that would replace one of the run's inputs is skipped.
  bool NextToInput = false;
  // How many frames or pages of an input are written where the output type holds several
  // (GIF, WebP, TIFF): 0 all, N the first N. One-frame types take the first (stored).
  int KeepFrames = 0;
  // Command-line choice, never stored: each frame of an input is written as a file of its
  // own, numbered from 1 with a "-N" suffix.
  bool SplitFrames = false;

  ConversionSettings();
};

namespace ColourMode {
enum : int { Keep = 0, ConvertToSrgb = 1 };
}  // namespace ColourMode

// What the window holds when no stored defaults exist: the constructor's values with
// Auto-orient on.
ConversionSettings StartupSettings();
// What "Reset Defaults" sets. RotateOptimizeRightAngles is not part of a reset; the factory
// record carries false.
ConversionSettings FactorySettings();
// Resets every field that a factory reset touches, keeping Files and RotateOptimizeRightAngles.
void ApplyFactoryValues(ConversionSettings& settings);

// The effect list as rows: element r is the effect at row r, with its check mark in Do.
std::vector<EffectKind> EffectRows(const ConversionSettings& settings);
// Lays the rows out again in the given order (every effect once), setting Place to row numbers.
void SetEffectRows(ConversionSettings& settings, const std::vector<EffectKind>& rows);
// Enables an effect and moves its row right after the last other enabled effect.
void EnableEffectNext(ConversionSettings& settings, EffectKind kind);

// The output type names in list order ("BMP" ... "WBMP", "WEBP").
const std::vector<std::string>& OutputTypeNames();
// Index in that list (exact, upper case), or -1.
int OutputTypeIndex(const std::string& name);
// The index of an output type as people type it: a name in any case, or the formats' full
// names JPEG and TIFF; -1 for none of them.
int OutputTypeIndexOfWord(const std::string& word);
