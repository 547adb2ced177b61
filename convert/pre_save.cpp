#include "convert/pre_save.h"

#include "convert/image_ops.h"
#include "image/image_file.h"

RGBQUAD ColorToImageColor(uint32_t c) {
  return U32ToRgbQuad(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
}

void PrepareForSave(const ConversionSettings& settings, Image& image, int format,
                    const PreSaveStatus& status) {
  using namespace ImageFormat;
  switch (format) {
    case Jpg:
    case Tga:
    case Jp2:
    case Jpc:
    case Pnm:
    case Ras:
      RaiseTo24Bits(image);
      break;
    case Ico:
      if (image.Width() > 255 || image.Height() > 255) ResampleTo(image, 255, 255);
      break;
    case Gif:
      if (status) status("Please Wait...Converting to 256 colors", true);
      QuantizeTo(image, 256, 8);
      break;
    case Wbmp:
      if (image.Width() > 255 || image.Height() > 255) ResampleTo(image, 255, 255);
      DitherToOneBit(image);
      break;
    default:
      break;
  }
  if (settings.UseTrans) {
    if (status) status("Setting Transparency...", false);
    SetTransparency(image, ColorToImageColor(settings.TransColor));
  }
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
      int index;
      if (bpp == 8) index = row[x];
      else if (bpp == 4) index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
      else index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (match[index]) {
        image.SetTransparentIndex(index);
        return;
      }
    }
  }
}

void ApplyCodecOptions(const ConversionSettings& settings, Image& image, int format) {
  if (format == ImageFormat::Gif) {
    image.SetFormatOption(uint32_t(settings.GifCompression), ImageFormat::Gif);
  } else if (format == ImageFormat::Tif) {
    static const int codes[] = {0, 1, 2, 3, 4, 5, 7};
    int t = settings.TifCompression;
    int code = t >= 0 && t < 7 ? codes[t] : 0;
    image.SetFormatOption(uint32_t(code), ImageFormat::Tif);
    if (code == 2 || code == 3 || code == 4) DitherToOneBit(image);
    if (code == 7) RaiseTo24Bits(image);
  }
  // Clamped rather than wrapped: a typed 300 means "as good as possible", not 44.
  int q = settings.ImageQuality;
  image.SetQuality(uint8_t(q < 0 ? 0 : q > 100 ? 100 : q));
}
