// The sampling set-up shared by resizing and rotation: kernel and overflow codes made valid,
// the window of a kernel, the Sampler that reads colours at real positions of an image with a
// fixed kernel and overflow method, and a nearest-colour cache for writing palette results.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "image/image.h"
#include "image/pixel_access.h"
#include "image/ops/resample.h"

namespace pixops {

inline int NormalizeKernel(int kernel) {
  return (kernel >= 1 && kernel <= 16) ? kernel : InterpolationKernel::Bilinear;
}

inline int NormalizeOverflow(int overflow) {
  return (overflow >= 1 && overflow <= 6) ? overflow : OverflowMethod::Color;
}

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
  // The alpha plane holds more than one value: each colour then counts by its alpha, so that
  // transparent pixels lend no colour to their neighbours (a plane of one value changes no
  // weight, and the plain sums stand).
  bool weighted;

  Sampler(const Image& image, int kernelCode, int overflowCode, std::optional<RGBQUAD> fillColor)
      : view(image),
        kernel(NormalizeKernel(kernelCode)),
        overflow(NormalizeOverflow(overflowCode)),
        fill(fillColor.value_or(DefaultFillColor())),
        hasPixels(image.HasBlock() && image.Width() > 0 && image.Height() > 0),
        hasAlpha(image.HasAlpha()),
        weighted(AlphaVaries(image)) {
    outside = fill;
    if (overflow == OverflowMethod::Background) {
      if (image.TransparentIndex() != -1) outside = image.EffectiveTransparentColor();
    } else if (overflow == OverflowMethod::Transparent) {
      if (image.HasAlpha()) outside.rgbReserved = 0;
      else if (image.IsTransparent()) outside = image.EffectiveTransparentColor();
    }
  }

  static bool AlphaVaries(const Image& image) {
    const uint8_t* a = image.AlphaPlane();
    if (a == nullptr || !image.HasBlock()) return false;
    const size_t n = size_t(image.Width()) * size_t(image.Height());
    for (size_t i = 1; i < n; ++i)
      if (a[i] != a[0]) return true;
    return false;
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
    if (weighted ||
        !(x >= 0.0f && x < float(view.width - 1) && y >= 0.0f && y < float(view.height - 1)))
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
