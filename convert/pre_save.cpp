#include "convert/pre_save.h"


#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "convert/frame_steps.h"
#include "convert/image_ops.h"
#include "image/image_file.h"
#include "image/codecs/image_heif.h"
#include "image/codecs/image_jpg.h"
#include "image/codecs/image_jxl.h"
#include "image/codecs/image_png.h"
#include "image/codecs/image_webp.h"
#include "image/format_table.h"
#include "image/ops/color_depth.h"
#include "image/ops/exact_palette.h"
#include "image/pixel_access.h"

RGBQUAD ColorToImageColor(uint32_t c) {
  return U32ToRgbQuad(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
}

namespace {

// Brings the image to the depth a format or a codec choice needs; the colour reduction, which
// takes a while, is told to the one watching first.
void BringToDepth(Image& image, SaveDepth depth, const PreSaveStatus& status) {
  switch (depth) {
    case SaveDepth::Raise24:
      RaiseTo24Bits(image);
      break;
    case SaveDepth::Palette256:
      if (status) status("Please Wait...Converting to 256 colors", true);
      // Pixels below half alpha share one transparent index; the others are quantized alone.
      if (!ReduceWithTransparentIndex(image, 128)) QuantizeTo(image, 256, 8);
      break;
    case SaveDepth::OneBit:
      DitherToOneBit(image);
      break;
    case SaveDepth::Any:
      break;
  }
}

bool IsBlackAndWhite(const Image& image) {
  const RGBQUAD a = image.PaletteEntry(0), b = image.PaletteEntry(1);
  auto is = [](RGBQUAD c, uint8_t v) {
    return c.rgbRed == v && c.rgbGreen == v && c.rgbBlue == v;
  };
  return (is(a, 0) && is(b, 255)) || (is(a, 255) && is(b, 0));
}

}  // namespace

bool FlattenOnto(Image& image, RGBQUAD background) {
  if (!image.HasBlock()) return false;
  bool changed = false;
  if (image.HasAlpha() && image.Bpp() != 24) {
    // A palette picture with a plane of its own is blended in full colour.
    const size_t n = size_t(image.Width()) * size_t(image.Height());
    std::vector<uint8_t> plane(image.AlphaPlane(), image.AlphaPlane() + n);
    RaiseTo24Bits(image);
    if (!image.HasAlpha()) image.CreateAlpha();
    if (image.HasAlpha() && image.Bpp() == 24) std::copy(plane.begin(), plane.end(), image.AlphaPlane());
  }
  if (image.HasAlpha() && image.Bpp() == 24) {
    const uint8_t* plane = image.AlphaPlane();
    const size_t w = size_t(image.Width());
    for (int y = 0; y < image.Height(); ++y) {
      uint8_t* row = image.RowPointer(y);
      if (row == nullptr) continue;
      for (size_t x = 0; x < w; ++x) {
        const uint8_t a = plane[size_t(y) * w + x];
        row[3 * x] = BlendOver(row[3 * x], background.rgbBlue, a);
        row[3 * x + 1] = BlendOver(row[3 * x + 1], background.rgbGreen, a);
        row[3 * x + 2] = BlendOver(row[3 * x + 2], background.rgbRed, a);
      }
    }
    image.DropAlpha();
    changed = true;
  }
  if (image.IsTransparent() && image.Bpp() <= 8) {
    RGBQUAD c = background;
    c.rgbReserved = 0;
    image.SetPaletteEntry(image.TransparentIndex(), c);
    image.SetTransparentIndex(-1);
    changed = true;
  }
  return changed;
}

int CodecChoiceSetting(const ConversionSettings& settings, int format) {
  switch (format) {
    case ImageFormat::Gif: return settings.GifCompression;
    case ImageFormat::Tif: return settings.TifCompression;
    case ImageFormat::Webp: return settings.WebpLossless ? 1 : 0;
    case ImageFormat::Avif: return settings.AvifLossless ? 1 : 0;
    case ImageFormat::Jxl: return settings.JxlLossless ? 1 : 0;
    default: return -1;
  }
}

const std::vector<EncoderSetting>& EncoderSettings() {
  static const std::vector<EncoderSetting> list = {
      {"gifcompression", ImageFormat::Gif},    {"tifcompression", ImageFormat::Tif},
      {"webplossless", ImageFormat::Webp},     {"jpegprogressive", ImageFormat::Jpg},
      {"jpegoptimize", ImageFormat::Jpg},      {"jpegsubsampling", ImageFormat::Jpg},
      {"pnglevel", ImageFormat::Png},          {"pngpalette", ImageFormat::Png},
      {"webpmethod", ImageFormat::Webp},       {"webpnearlossless", ImageFormat::Webp},
      {"avifspeed", ImageFormat::Avif},        {"avifchroma", ImageFormat::Avif},
      {"avifdepth", ImageFormat::Avif},        {"aviflossless", ImageFormat::Avif},
      {"heicspeed", ImageFormat::Heif},        {"heicchroma", ImageFormat::Heif},
      {"heicdepth", ImageFormat::Heif},        {"jxleffort", ImageFormat::Jxl},
      {"jxllossless", ImageFormat::Jxl},
  };
  return list;
}

namespace {

uint32_t HeifBits(int speed, int chroma, int depth) {
  uint32_t bits = uint32_t(speed < 0 ? 0 : speed > 9 ? 9 : speed) + 1;
  if (chroma == 1) bits |= HeifOption::Chroma422;
  if (chroma == 2) bits |= HeifOption::Chroma444;
  if (depth == 1) bits |= HeifOption::TenBit;
  return bits;
}

// The option bits of the encoder choices, beside the codec choice's own code. Only the choices
// the settings hold are set: a choice at its start-up value writes what the writer wrote
// before the choice existed.
uint32_t EncoderChoiceBits(const ConversionSettings& s, int format) {
  auto clamp = [](int v, int lo, int hi) { return uint32_t(v < lo ? lo : v > hi ? hi : v); };
  switch (format) {
    case ImageFormat::Jpg: {
      uint32_t bits = 0;
      if (s.JpegProgressive) bits |= JpegOption::Progressive;
      if (s.JpegOptimize) bits |= JpegOption::OptimizeCoding;
      if (s.JpegSubsampling == 1) bits |= JpegOption::Chroma422;
      if (s.JpegSubsampling == 2) bits |= JpegOption::Chroma444;
      return bits;
    }
    case ImageFormat::Png:
      return (clamp(s.PngLevel, 0, 9) + 1) << PngOption::LevelShift;
    case ImageFormat::Webp:
      return ((clamp(s.WebpMethod, 0, 6) + 1) << WebpOption::MethodShift) |
             ((clamp(s.WebpNearLossless, 0, 100) + 1) << WebpOption::NearLosslessShift);
    case ImageFormat::Avif: return HeifBits(s.AvifSpeed, s.AvifChroma, s.AvifDepth);
    case ImageFormat::Heif: return HeifBits(s.HeicSpeed, s.HeicChroma, s.HeicDepth);
    case ImageFormat::Jxl: return clamp(s.JxlEffort, 1, 9);
    default: return 0;
  }
}

}  // namespace

bool FitFormatLimit(int format, int width, int height, int& newWidth, int& newHeight) {
  const FormatRow* row = FindFormat(format);
  const int side = row != nullptr ? row->maxSide : 0;
  newWidth = width;
  newHeight = height;
  if (side <= 0 || (width <= side && height <= side)) return false;
  // Inside the format's limit with the picture's aspect kept, each side at least 1.
  const double scale = std::min(double(side) / width, double(side) / height);
  newWidth = std::clamp(int(std::lround(width * scale)), 1, side);
  newHeight = std::clamp(int(std::lround(height * scale)), 1, side);
  return true;
}

namespace {

void PrepareOne(const ConversionSettings& settings, Image& image, int format,
                const PreSaveStatus& status, std::vector<std::string>* warnings) {
  if (const FormatRow* row = FindFormat(format)) {
    const int side = row->maxSide;
    const int w = image.Width(), h = image.Height();
    int nw, nh;
    if (FitFormatLimit(format, w, h, nw, nh)) {
      ResampleTo(image, nw, nh);
      if (warnings != nullptr)
        warnings->push_back("resized from " + std::to_string(w) + " × " + std::to_string(h) +
                            " to " + std::to_string(nw) + " × " + std::to_string(nh) +
                            " to fit the " + row->outputTypes[0] + " limit of " +
                            std::to_string(side) + " × " + std::to_string(side));
    }
    if (row->opaque) FlattenOnto(image, ColorToImageColor(settings.BackgroundColor));
    BringToDepth(image, row->depth, status);
    // Two colours other than black and white keep their colours in a 16-entry palette.
    if (row->oneBitIsBlackWhite && image.HasBlock() && image.Bpp() == 1 && !IsBlackAndWhite(image))
      IncreaseColorDepth(image, 4);
  }
  if (settings.UseTrans) {
    if (status) status("Setting Transparency...", false);
    SetTransparency(image, ColorToImageColor(settings.TransColor));
  }
}

void ApplyCodecOptionsToOne(const ConversionSettings& settings, Image& image, int format);

}  // namespace

void PrepareForSave(const ConversionSettings& settings, Image& image, int format,
                    const PreSaveStatus& status, std::vector<std::string>* warnings) {
  // A writer that keeps frames gets every frame prepared as the first; any other writes the
  // first alone.
  FrameSequencePtr frames = image.TakeFrames();
  PrepareOne(settings, image, format, status, warnings);
  if (!frames || !FormatWritesFrames(format)) return;
  for (auto& frame : frames->more) {
    if (CancelTokenSet(image.Settings())) break;
    ShareRunSettings(image, *frame);
    PrepareOne(settings, *frame, format, {}, nullptr);
  }
  image.SetFrames(std::move(frames));
}

void SetTransparency(Image& image, RGBQUAD color) {
  if (!image.HasBlock()) return;
  if (image.Bpp() == 24) {
    image.SetTransparentIndex(0);
    RGBQUAD c = color;
    c.rgbReserved = 0;
    image.SetTransparentColor(c);
    return;
  }
  RGBQUAD p = image.PaletteEntry(image.NearestIndex(color));
  // Which indices show P's colour; then the first pixel, bottom row first, holding one of them.
  bool match[256];
  for (int i = 0; i < 256; ++i) {
    RGBQUAD c = image.PaletteEntry(i);
    match[i] = c.rgbRed == p.rgbRed && c.rgbGreen == p.rgbGreen && c.rgbBlue == p.rgbBlue;
  }
  const int w = image.Width(), h = image.Height(), bpp = image.Bpp();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = image.RowPointer(y);
    if (row == nullptr) continue;
    for (int x = 0; x < w; ++x) {
      const uint8_t index = GetIndex(row, size_t(x), bpp);
      if (match[index]) {
        image.SetTransparentIndex(index);
        return;
      }
    }
  }
}

void ApplyCodecOptions(const ConversionSettings& settings, Image& image, int format) {
  ApplyCodecOptionsToOne(settings, image, format);
  if (const FrameSequence* frames = image.Frames())
    for (const auto& frame : frames->more) ApplyCodecOptionsToOne(settings, *frame, format);
}

namespace {

void ApplyCodecOptionsToOne(const ConversionSettings& settings, Image& image, int format) {
  const uint32_t bits = EncoderChoiceBits(settings, format);
  if (const CodecChoice* choice = FindCodecChoice(format, CodecChoiceSetting(settings, format))) {
    image.SetFormatOption(choice->code | bits, format);
    BringToDepth(image, choice->needs, {});
  } else if (bits != 0) {
    image.SetFormatOption(image.GetFormatOption(format) | bits, format);
  }
  if (format == ImageFormat::Png && settings.PngPalette) ReduceToExactPalette(image);
  // Clamped rather than wrapped: a typed 300 means "as good as possible", not 44.
  int q = settings.ImageQuality;
  image.SetQuality(uint8_t(q < 0 ? 0 : q > 100 ? 100 : q));
}

}  // namespace

bool RecompressesJpeg(const ConversionSettings& settings) {
  if (settings.JoinType != JoinKind::None || !settings.JxlLossless || settings.UseTrans ||
      settings.Metadata != 0 || FormatFromOutputType(settings.OutputType) != ImageFormat::Jxl)
    return false;
  for (int k = 0; k < EffectKindCount; ++k)
    if (settings.Do[k]) return false;
  return true;
}
