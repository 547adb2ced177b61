// Private helpers of the pixel operations: unchecked raster reads for positions the caller has
// already checked, index packing and a nearest-colour cache.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "image/image.h"
#include "image/ops/resample.h"

namespace pixops {

inline int NormalizeKernel(int kernel) {
  return (kernel >= 1 && kernel <= 16) ? kernel : InterpolationKernel::Bilinear;
}

inline int NormalizeOverflow(int overflow) {
  return (overflow >= 1 && overflow <= 6) ? overflow : OverflowMethod::Color;
}

inline uint8_t GetIndex(const uint8_t* row, int x, int bpp) {
  switch (bpp) {
    case 8: return row[x];
    case 4: return (x & 1) ? uint8_t(row[x >> 1] & 15) : uint8_t(row[x >> 1] >> 4);
    default: return uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1);
  }
}

inline void PutIndex(uint8_t* row, int x, int bpp, uint8_t index) {
  switch (bpp) {
    case 8: row[x] = index; break;
    case 4: {
      uint8_t& b = row[x >> 1];
      if (x & 1) b = uint8_t((b & 0xF0) | (index & 15));
      else b = uint8_t((b & 0x0F) | ((index & 15) << 4));
      break;
    }
    default: {
      uint8_t& b = row[x >> 3];
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      b = (index & 1) ? uint8_t(b | mask) : uint8_t(b & ~mask);
      break;
    }
  }
}

// The raster of an image for reads at positions known to be inside. At() gives what
// ReadColorUnchecked gives: the colour table entry for palette images (fourth byte from the
// table), blue, green, red and the alpha plane's value (or 0) for 24 bits.
struct SourceView {
  const uint8_t* pixels = nullptr;
  size_t rowBytes = 0;
  int width = 0;
  int height = 0;
  int bpp = 0;
  const RGBQUAD* palette = nullptr;
  const uint8_t* alpha = nullptr;

  explicit SourceView(const Image& image) {
    if (!image.HasBlock()) return;
    pixels = image.Pixels();
    rowBytes = image.RowBytes();
    width = image.Width();
    height = image.Height();
    bpp = image.Bpp();
    palette = image.Palette();
    alpha = image.AlphaPlane();
  }
  bool Inside(int x, int y) const {
    return unsigned(x) < unsigned(width) && unsigned(y) < unsigned(height);
  }
  const uint8_t* Row(int y) const { return pixels + size_t(y) * rowBytes; }
  uint8_t Index(const uint8_t* row, int x) const { return GetIndex(row, x, bpp); }
  RGBQUAD At(int x, int y) const {
    const uint8_t* row = Row(y);
    if (bpp == 24) {
      const uint8_t* p = row + 3 * size_t(x);
      RGBQUAD c;
      c.rgbBlue = p[0];
      c.rgbGreen = p[1];
      c.rgbRed = p[2];
      c.rgbReserved = alpha != nullptr ? alpha[size_t(y) * size_t(width) + size_t(x)] : 0;
      return c;
    }
    return palette[GetIndex(row, x, bpp)];
  }
};

// Image::NearestIndex depends only on the colour's blue, green and red and on the colour
// table, so its answers can be remembered per colour. A direct-mapped table of recent colours
// in front of it makes palette output cost one lookup for colours seen before.
class NearestCache {
 public:
  explicit NearestCache(Image& image) : image_(image) {}
  uint8_t Get(RGBQUAD c) {
    const uint32_t key = 0x1000000u | uint32_t(c.rgbBlue) | (uint32_t(c.rgbGreen) << 8) |
                         (uint32_t(c.rgbRed) << 16);
    const uint32_t slot = (key * 2654435761u) >> (32 - kBits);
    if (keys_[slot] != key) {
      keys_[slot] = key;
      values_[slot] = image_.NearestIndex(c);
    }
    return values_[slot];
  }

 private:
  static constexpr int kBits = 12;
  Image& image_;
  uint32_t keys_[1u << kBits] = {};
  uint8_t values_[1u << kBits] = {};
};

// Window of a kernel: the first column's offset from xi and the number of taps.
struct Window {
  int offset;
  int taps;
};

inline Window WindowOf(int kernel) {
  if (kernel == InterpolationKernel::Lanczos) return {-5, 12};
  if (kernel == InterpolationKernel::Bilinear) return {0, 2};
  return {-1, 4};
}

inline bool IsOutsideValueMethod(int overflow) {
  return overflow == OverflowMethod::Color || overflow == OverflowMethod::Background ||
         overflow == OverflowMethod::Transparent;
}

// Everything a sampling call needs, fixed for the whole operation.
// One sampling set-up (kernel, overflow method, fill colour) over one image, fixed for a whole
// operation. Read() is ReadColorOverflow, Sample() SampleColor and Area() AreaColor.
struct Sampler {
  SourceView view;
  int kernel;
  int overflow;
  RGBQUAD fill;
  RGBQUAD outside;  // the value of the outside-value methods
  bool hasPixels;
  bool hasAlpha;

  Sampler(const Image& image, int kernelCode, int overflowCode, std::optional<RGBQUAD> fillColor)
      : view(image),
        kernel(NormalizeKernel(kernelCode)),
        overflow(NormalizeOverflow(overflowCode)),
        fill(fillColor.value_or(DefaultFillColor())),
        hasPixels(image.HasBlock() && image.Width() > 0 && image.Height() > 0),
        hasAlpha(image.HasAlpha()) {
    outside = fill;
    if (overflow == OverflowMethod::Background) {
      if (image.TransparentIndex() != -1) outside = image.EffectiveTransparentColor();
    } else if (overflow == OverflowMethod::Transparent) {
      if (image.HasAlpha()) outside.rgbReserved = 0;
      else if (image.IsTransparent()) outside = image.EffectiveTransparentColor();
    }
  }

  bool Inside(int x, int y) const {
    return unsigned(x) < unsigned(view.width) && unsigned(y) < unsigned(view.height);
  }

  // ReadColorOverflow.
  RGBQUAD Read(int x, int y) const {
    if (!hasPixels) return fill;
    if (Inside(x, y)) return view.At(x, y);
    if (IsOutsideValueMethod(overflow)) return outside;
    WrapInt(x, y);
    return view.At(x, y);
  }

  void WrapInt(int& x, int& y) const {
    x = WrapIntCoordinate(x, view.width, overflow);
    y = WrapIntCoordinate(y, view.height, overflow);
  }

  static int WrapIntCoordinate(int v, int size, int method) {
    if (size <= 0 || (v >= 0 && v < size)) return v;
    switch (method) {
      case OverflowMethod::Wrap: {
        int64_t r = int64_t(v) % size;
        if (r < 0) r += size;
        return int(r);
      }
      case OverflowMethod::Repeat:
        return v < 0 ? 0 : size - 1;
      case OverflowMethod::Mirror:
        if (v < 0) return int((-int64_t(v)) % size);
        return size - int(int64_t(v) % size) - 1;
      default:
        return v;
    }
  }

  static float WrapRealCoordinate(float v, int size, int method) {
    if (size <= 0 || (v >= 0.0f && v < float(size))) return v;
    const float s = float(size);
    switch (method) {
      case OverflowMethod::Wrap: {
        float r = std::fmod(v, s);
        if (r < 0.0f) r += s;
        return r;
      }
      case OverflowMethod::Repeat:
        return std::clamp(v, 0.0f, s - 1.0f);
      case OverflowMethod::Mirror:
        if (v < 0.0f) return std::fmod(-v, s);
        return s - (std::fmod(v, s) + 1.0f);
      default:
        return v;
    }
  }

  RGBQUAD Sample(float x, float y) const;

  // The fixed-point Bilinear sample of a 24-bit image whose 2 × 2 window (xi, yi) …
  // (xi + 1, yi + 1) lies inside; dx = x − xi and dy = y − yi.
  inline RGBQUAD Bilinear24(int xi, int yi, float dx, float dy) const {
    return Bilinear24Fixed(xi, yi, int(dx * 256.0f), int(dy * 256.0f));
  }
  // The same with the fractions already in 1/256 steps: ix = (int)(dx × 256), iy likewise.
  inline RGBQUAD Bilinear24Fixed(int xi, int yi, int ix, int iy) const {
    const int wD = (ix * iy) >> 8;
    const int wB = ix - wD;
    const int wC = iy - wD;
    const int wA = 256 - ix - wC;
    const uint8_t* p0 = view.Row(yi) + 3 * size_t(xi);
    const uint8_t* p1 = p0 + view.rowBytes;
    RGBQUAD c;
    c.rgbBlue = uint8_t((wA * p0[0] + wB * p0[3] + wC * p1[0] + wD * p1[3]) >> 8);
    c.rgbGreen = uint8_t((wA * p0[1] + wB * p0[4] + wC * p1[1] + wD * p1[4]) >> 8);
    c.rgbRed = uint8_t((wA * p0[2] + wB * p0[5] + wC * p1[2] + wD * p1[5]) >> 8);
    if (view.alpha != nullptr) {
      const uint8_t* a0 = view.alpha + size_t(yi) * size_t(view.width) + size_t(xi);
      const uint8_t* a1 = a0 + size_t(view.width);
      c.rgbReserved = uint8_t((wA * a0[0] + wB * a0[1] + wC * a1[0] + wD * a1[1]) >> 8);
    }
    return c;
  }

  // Sample() for Bilinear on a 24-bit image when the window lies inside: true and the colour;
  // false when the general path is needed.
  inline bool TryBilinear24(float x, float y, RGBQUAD& c) const {
    // Inside means 0 <= xi <= W - 2, that is 0 <= x < W - 1 (and the same for y).
    if (!(x >= 0.0f && x < float(view.width - 1) && y >= 0.0f && y < float(view.height - 1)))
      return false;
    const int xi = int(x), yi = int(y);
    if (xi > view.width - 2 || yi > view.height - 2) return false;
    c = Bilinear24(xi, yi, x - float(xi), y - float(yi));
    return true;
  }
  RGBQUAD SampleBilinear(float x, float y, int xi, int yi) const;
  RGBQUAD SampleWindow(float x, float y, int xi, int yi, const Window& w) const;
  RGBQUAD Area(float x, float y, float w, float h) const;
};

}  // namespace pixops
