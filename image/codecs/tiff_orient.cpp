#include "image/codecs/tiff_orient.h"

#include <cstring>
#include <vector>

#include "image/pixel_access.h"

namespace {

inline uint8_t* RowAt(const Image& image, int64_t y) {
  return image.Pixels() + uint64_t(image.RowBytes()) * uint64_t(y);
}

// Copies pixel `sx` of row `src` to pixel `dx` of row `dst` at one depth.
template <int Bpp>
inline void CopyPixel(const uint8_t* src, int64_t sx, uint8_t* dst, int64_t dx) {
  if constexpr (Bpp == 24) {
    std::memcpy(dst + 3 * size_t(dx), src + 3 * size_t(sx), 3);
  } else {
    SetIndexAt<Bpp>(dst, size_t(dx), IndexAt<Bpp>(src, size_t(sx)));
  }
}

// Where output pixel (x, y) comes from, counted from the top of the stored picture: at x = 0
// the pixel (sx0, sy0), and each step in x moves it by (dsx, dsy).
struct SourceWalk {
  int64_t sx0, sy0, dsx, dsy;
};

SourceWalk WalkOf(int orientation, int64_t y, int64_t w, int64_t h) {
  switch (orientation) {
    case 2: return {w - 1, y, -1, 0};
    case 3: return {w - 1, h - 1 - y, -1, 0};
    case 4: return {0, h - 1 - y, 1, 0};
    case 5: return {y, 0, 0, 1};
    case 6: return {y, h - 1, 0, -1};
    case 7: return {w - 1 - y, h - 1, 0, -1};
    default: return {w - 1 - y, 0, 0, 1};  // 8
  }
}

// The whole copy at one depth: the orientation and the depth are settled outside the pixel
// loop, which only steps a source row and column.
template <int Bpp>
void CopyOriented(const Image& image, Image& result, int orientation, const uint8_t* alpha,
                  uint8_t* newAlpha) {
  const int64_t w = image.Width(), h = image.Height();
  const int64_t nw = result.Width(), nh = result.Height();
  const int64_t rowBytes = image.RowBytes();
  for (int64_t y = 0; y < nh; ++y) {
    // Image rows are bottom-up: top-down row r lives in image row h - 1 - r.
    uint8_t* dst = RowAt(result, nh - 1 - y);
    const SourceWalk walk = WalkOf(orientation, y, w, h);
    const uint8_t* pixels = image.Pixels();
    int64_t srcRow = h - 1 - walk.sy0;
    int64_t sx = walk.sx0;
    for (int64_t x = 0; x < nw; ++x, srcRow -= walk.dsy, sx += walk.dsx) {
      CopyPixel<Bpp>(pixels + srcRow * rowBytes, sx, dst, x);
    }
    if (newAlpha != nullptr) {
      uint8_t* dstAlpha = newAlpha + size_t(nh - 1 - y) * size_t(nw);
      int64_t at = (h - 1 - walk.sy0) * w + walk.sx0;
      const int64_t step = -walk.dsy * w + walk.dsx;
      for (int64_t x = 0; x < nw; ++x, at += step) dstAlpha[x] = alpha[at];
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
  switch (image.Bpp()) {
    case 24: CopyOriented<24>(image, result, orientation, alpha, newAlpha); break;
    case 8: CopyOriented<8>(image, result, orientation, alpha, newAlpha); break;
    case 4: CopyOriented<4>(image, result, orientation, alpha, newAlpha); break;
    default: CopyOriented<1>(image, result, orientation, alpha, newAlpha); break;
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
