// Bitmaps embedded in metafile records: read with the BMP codec's DIB reader, then turned into
// cairo surfaces for drawing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/codecs/image_bmp.h"
#include "image/image_codec.h"
#include "image/metafile/metafile_canvas.h"

namespace metafile {

namespace {

// Largest bitmap a record may carry: within cairo's surface limit and the memory budget.
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = 64ll << 20;

}  // namespace

SurfaceRef DecodeDibSurface(Canvas& canvas, const uint8_t* dib, size_t size, size_t bitsOffset, bool paletteIndices,
                            const Palette& palette, bool keepAlpha) {
  if (dib == nullptr || size < 16) return nullptr;
  uint32_t headerSize = GetLE32(dib);
  if (headerSize < 12 || headerSize > size) return nullptr;
  int64_t width, height;
  int bits;
  uint32_t compression = 0, colorsUsed = 0;
  if (headerSize == 12) {
    width = GetLE16(dib + 4);
    height = int16_t(GetLE16(dib + 6));
    bits = GetLE16(dib + 10);
  } else {
    if (headerSize < 40 && headerSize != 16) return nullptr;
    if (size < 36) return nullptr;
    width = int32_t(GetLE32(dib + 4));
    height = int32_t(GetLE32(dib + 8));
    bits = GetLE16(dib + 14);
    compression = headerSize >= 20 ? GetLE32(dib + 16) : 0;
    colorsUsed = headerSize >= 36 ? GetLE32(dib + 32) : 0;
  }
  const bool topDown = height < 0;
  int64_t rows = topDown ? -height : height;
  if (width <= 0 || rows <= 0 || width > kMaxSide || rows > kMaxSide || width * rows > kMaxPixels)
    return nullptr;
  if (!BufferSizeAllowed(uint64_t(width) * uint64_t(rows) * 8)) return nullptr;
  if (!canvas.SpendArea(double(width) * double(rows))) return nullptr;

  // Colour tables of palette indices become colours of the selected palette.
  std::vector<uint8_t> copy;
  const uint8_t* data = dib;
  size_t length = size;
  if (paletteIndices && bits >= 1 && bits <= 8 && headerSize != 12) {
    size_t count = colorsUsed != 0 ? std::min<size_t>(colorsUsed, size_t(1) << bits) : size_t(1) << bits;
    size_t tableEnd = headerSize + count * 2;
    if (tableEnd > size) return nullptr;
    copy.reserve(size + count * 2);
    copy.insert(copy.end(), dib, dib + headerSize);
    for (size_t i = 0; i < count; ++i) {
      uint16_t index = GetLE16(dib + headerSize + i * 2);
      uint32_t c = index < palette.entries.size() ? palette.entries[index] : 0;
      // COLORREF red, green, blue → RGBQUAD blue, green, red.
      copy.push_back(uint8_t(c >> 16));
      copy.push_back(uint8_t(c >> 8));
      copy.push_back(uint8_t(c));
      copy.push_back(0);
    }
    // The bits follow the colour table; when their place was given it moves with the table.
    if (bitsOffset != 0 && bitsOffset < tableEnd) return nullptr;
    copy.insert(copy.end(), dib + tableEnd, dib + size);
    if (bitsOffset != 0) bitsOffset += count * 2;
    data = copy.data();
    length = copy.size();
  }

  ImageBMP bmp;
  MemoryStream stream = MakeReadStream(data, length);
  if (!bmp.DecodeDib(&stream, int64_t(bitsOffset))) return nullptr;
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;

  SurfaceRef surface = WrapSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (!surface) return nullptr;
  cairo_surface_flush(surface.get());
  uint8_t* out = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const RGBQUAD* pal = bmp.Palette();
  const int bpp = bmp.Bpp();
  const uint8_t* alpha = keepAlpha ? bmp.AlphaPlane() : nullptr;

  // 32-bit pixels keep their fourth byte as alpha for blending; the reader drops it for plain
  // 32-bit data, so it is taken from the bits themselves.
  const uint8_t* rawAlpha = nullptr;
  size_t rawStride = 0;
  if (keepAlpha && alpha == nullptr && bits == 32 && compression == 0) {
    size_t start = bitsOffset != 0 ? bitsOffset : headerSize;
    rawStride = size_t(w) * 4;
    if (start <= length && rawStride * size_t(h) <= length - start) rawAlpha = data + start;
  }

  for (int y = 0; y < h; ++y) {
    // Surface rows run from the top; the image's from the bottom.
    const int iy = h - 1 - y;
    const uint8_t* src = bmp.RowPointer(iy);
    uint32_t* dst = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x) {
      uint8_t r, g, b;
      if (bpp == 24) {
        b = src[x * 3];
        g = src[x * 3 + 1];
        r = src[x * 3 + 2];
      } else {
        int index;
        if (bpp == 8) index = src[x];
        else if (bpp == 4) index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        else index = (src[x >> 3] >> (7 - (x & 7))) & 1;
        const RGBQUAD& q = pal[index];
        b = q.rgbBlue;
        g = q.rgbGreen;
        r = q.rgbRed;
      }
      uint32_t a = 255;
      if (alpha != nullptr) {
        a = alpha[size_t(iy) * size_t(w) + size_t(x)];
      } else if (rawAlpha != nullptr) {
        // The file row of this image row: bottom-up data stores image row iy at iy.
        size_t fileRow = topDown ? size_t(h - 1 - iy) : size_t(iy);
        a = rawAlpha[fileRow * rawStride + size_t(x) * 4 + 3];
      }
      if (a != 255) {
        // Blending sources are premultiplied already when their colour does not exceed alpha.
        if (r > a || g > a || b > a) {
          r = uint8_t(r * a / 255);
          g = uint8_t(g * a / 255);
          b = uint8_t(b * a / 255);
        }
      }
      dst[x] = (a << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace metafile
