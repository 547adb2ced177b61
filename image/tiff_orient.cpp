#include "image/tiff_orient.h"

#include <cstring>
#include <vector>

namespace {

inline uint8_t* RowAt(const Image& image, int64_t y) {
  return image.Pixels() + uint64_t(image.RowBytes()) * uint64_t(y);
}

// Copies pixel `sx` of row `src` to pixel `dx` of row `dst` at any supported depth.
inline void CopyPixel(const uint8_t* src, int sx, uint8_t* dst, int dx, int bpp) {
  switch (bpp) {
    case 24:
      std::memcpy(dst + 3 * size_t(dx), src + 3 * size_t(sx), 3);
      break;
    case 8:
      dst[dx] = src[sx];
      break;
    case 4: {
      uint8_t v = (sx & 1) ? (src[sx >> 1] & 0x0F) : (src[sx >> 1] >> 4);
      uint8_t& d = dst[dx >> 1];
      d = (dx & 1) ? uint8_t((d & 0xF0) | v) : uint8_t((d & 0x0F) | (v << 4));
      break;
    }
    default: {
      uint8_t v = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
      uint8_t mask = uint8_t(0x80 >> (dx & 7));
      uint8_t& d = dst[dx >> 3];
      d = v ? uint8_t(d | mask) : uint8_t(d & ~mask);
      break;
    }
  }
}

}  // namespace

bool ApplyTiffOrientation(Image& image, int orientation) {
  if (orientation < 2 || orientation > 8 || !image.HasBlock()) return true;
  const int w = image.Width();
  const int h = image.Height();
  const bool swap = orientation >= 5;
  const int nw = swap ? h : w;
  const int nh = swap ? w : h;

  Image result(image.Format());
  result.CopySettingsFrom(image);
  if (result.Create(nw, nh, image.Bpp(), image.Format()) == nullptr) {
    image.SetLastError(result.LastError());
    return false;
  }
  std::memset(result.Pixels(), 0, size_t(result.ImageBytes()));
  if (image.HasPalette()) result.LoadPalette(image.Palette(), image.PaletteSize());
  const uint8_t* alpha = image.AlphaPlane();
  uint8_t* newAlpha = nullptr;
  if (alpha != nullptr) {
    result.CreateAlpha();
    newAlpha = result.AlphaPlane();
  }
  const int bpp = image.Bpp();

  // Source coordinates are counted from the top of the stored picture; image rows are
  // bottom-up, so top-down row r lives in image row height - 1 - r.
  for (int y = 0; y < nh; ++y) {
    uint8_t* dst = RowAt(result, nh - 1 - y);
    uint8_t* dstAlpha = newAlpha ? newAlpha + size_t(nh - 1 - y) * size_t(nw) : nullptr;
    for (int x = 0; x < nw; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
      }
      const int64_t srcRow = int64_t(h) - 1 - sy;
      CopyPixel(RowAt(image, srcRow), sx, dst, x, bpp);
      if (dstAlpha) dstAlpha[x] = alpha[size_t(srcRow) * size_t(w) + size_t(sx)];
    }
  }
  if (swap) {
    const int xDpi = image.Settings().xDpi;
    const int yDpi = image.Settings().yDpi;
    result.SetHorizontalDpi(yDpi);
    result.SetVerticalDpi(xDpi);
  }
  image.TakeOver(result);
  return true;
}
