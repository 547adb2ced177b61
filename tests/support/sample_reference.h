// A slow reference of the sampling functions for the tests, written from their definitions:
// the sixteen kernels from their formulas in double precision (the cubic ones from the general
// Keys and Mitchell–Netravali families, J1 from its integral), one pixel at a time, every read
// through the bounds-checked accessors, every sum in double precision.
//
// The library evaluates the kernels and adds the weighted pixels in single precision, so a sum
// that lies within its rounding of a whole number truncates to the neighbouring byte: the
// reference's colours are compared with the library's within ±1 per channel (CloseColor), and
// within ±2 where samples already truncated to bytes are averaged and truncated again (an area
// that exceeds one pixel on one side only).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/image.h"
#include "image/ops/resample.h"

namespace ref {

namespace K = InterpolationKernel;
namespace O = OverflowMethod;

constexpr double kPi = 3.14159265358979323846;

// Bessel function of the first kind of order one from its integral,
// J1(x) = 1/(2π) ∫ cos(τ − x sin τ) dτ over one period: the integrand is periodic and smooth, so
// the trapezoid rule over a full period is exact far beyond double precision for |x| < 20.
inline double RefJ1(double x) {
  constexpr int n = 96;
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    const double tau = -kPi + 2.0 * kPi * k / n;
    sum += std::cos(tau - x * std::sin(tau));
  }
  return sum / n;
}

// Keys' cubic convolution with parameter a.
inline double RefKeys(double a, double t) {
  const double x = std::fabs(t);
  if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
  if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
  return 0;
}

// The Mitchell–Netravali cubic with parameters B and C.
inline double RefMitchellNetravali(double B, double C, double t) {
  const double x = std::fabs(t);
  if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) / 6;
  return 0;
}

inline double RefSinc(double t) { return t == 0 ? 1.0 : std::sin(kPi * t) / (kPi * t); }

// K(t) of the windowed kernels (codes 3 to 16).
inline double RefKernel(int kernel, double t) {
  const double a = std::fabs(t);
  switch (kernel) {
    case K::Bspline: {
      if (t > 2) return 0;
      auto p3 = [](double u) { return u > 0 ? u * u * u : 0.0; };
      return (p3(t + 2) - 4 * p3(t + 1) + 6 * p3(t) - 4 * p3(t - 1)) / 6;
    }
    case K::Bicubic: return RefKeys(-1.0, t);
    case K::Bicubic2: return RefKeys(-0.5, t);
    case K::Lanczos: return a > 6 ? 0.0 : RefSinc(t) * RefSinc(t / 6);
    case K::Box: return t >= -0.5 && t < 0.5 ? 1.0 : 0.0;
    case K::Hermite: return t >= -1 && t < 1 ? 2 * a * a * a - 3 * a * a + 1 : 0.0;
    case K::Hamming: return t >= -1 && t < 1 ? 0.92 * (2 * a - 3) * a * a + 1 : 0.0;
    case K::Sinc: return RefSinc(t);
    case K::Blackman: return 0.42 + 0.5 * std::cos(kPi * t) + 0.08 * std::cos(2 * kPi * t);
    case K::Bessel: return t == 0 ? kPi / 4 : RefJ1(kPi * t) / (2 * t);
    case K::Gaussian: return std::sqrt(2 / kPi) * std::exp(-2 * t * t);
    case K::Quadratic:
      if (t >= -1.5 && t < -0.5) return 0.5 * (t + 1.5) * (t + 1.5);
      if (t >= -0.5 && t < 0.5) return 0.75 - t * t;
      if (t >= 0.5 && t < 1.5) return 0.5 * (t - 1.5) * (t - 1.5);
      return 0;
    case K::Mitchell: return RefMitchellNetravali(1.0 / 3, 1.0 / 3, t);
    case K::Catrom: return RefMitchellNetravali(0.0, 0.5, t);
    default: return 0;
  }
}

inline RGBQUAD RefOverflow(const Image& im, int x, int y, int ov, RGBQUAD fill) {
  if (!im.HasBlock()) return fill;
  if (im.Contains(x, y)) return im.ReadColorUnchecked(x, y);
  const int W = im.Width(), H = im.Height();
  switch (ov) {
    case O::Background:
      return im.TransparentIndex() != -1 ? im.EffectiveTransparentColor() : fill;
    case O::Transparent:
      if (im.HasAlpha()) {
        fill.rgbReserved = 0;
        return fill;
      }
      return im.IsTransparent() ? im.EffectiveTransparentColor() : fill;
    case O::Wrap:
      if (x < 0 || x >= W) x = ((x % W) + W) % W;
      if (y < 0 || y >= H) y = ((y % H) + H) % H;
      return im.ReadColorUnchecked(x, y);
    case O::Repeat:
      return im.ReadColorUnchecked(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1));
    case O::Mirror:
      if (x < 0) x = (-x) % W;
      else if (x >= W) x = W - (x % W) - 1;
      if (y < 0) y = (-y) % H;
      else if (y >= H) y = H - (y % H) - 1;
      return im.ReadColorUnchecked(x, y);
    default:
      return fill;
  }
}

inline float RefWrapReal(float v, int size, int ov) {
  if (v >= 0 && v < float(size)) return v;
  const float s = float(size);
  if (ov == O::Wrap) {
    float r = std::fmod(v, s);
    return r < 0 ? r + s : r;
  }
  if (ov == O::Repeat) return std::clamp(v, 0.0f, s - 1.0f);
  if (ov == O::Mirror) return v < 0 ? std::fmod(-v, s) : s - (std::fmod(v, s) + 1.0f);
  return v;
}

inline int RefCell(float v) {
  int i = int(v);
  if (v < 0) --i;
  return i;
}

inline uint8_t RefByte(double v) { return v > 255 ? 255 : v < 0 ? 0 : uint8_t(int(v)); }

// An alpha plane of more than one value makes every colour count by its alpha.
inline bool RefAlphaVaries(const Image& im) {
  if (!im.HasAlpha()) return false;
  for (int y = 0; y < im.Height(); ++y)
    for (int x = 0; x < im.Width(); ++x)
      if (im.AlphaAt(x, y) != im.AlphaAt(0, 0)) return true;
  return false;
}

// The colour of an alpha-weighted sum: Σ w·a·c / Σ w·a, times Σ w so that the kernel keeps its
// own total weight; the plain Σ w·c where no alpha contributes.
inline double RefWeighted(double pre, double plain, double alphaSum, double weightSum) {
  return alphaSum > 0 ? pre / alphaSum * weightSum : plain;
}

// Weighted sums of the four channels, with the alpha-weighted colours beside them.
struct RefSums {
  double plain[4] = {0, 0, 0, 0}, pre[3] = {0, 0, 0}, weight = 0;
  void Add(double w, RGBQUAD c) {
    const uint8_t v[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved};
    for (int ch = 0; ch < 4; ++ch) plain[ch] += w * v[ch];
    for (int ch = 0; ch < 3; ++ch) pre[ch] += w * v[3] * v[ch];
    weight += w;
  }
  // The colour of the sums divided by `area`; `weighted` when the image's alpha varies.
  RGBQUAD Colour(bool weighted, bool alpha, double area = 1) const {
    uint8_t out[4];
    for (int ch = 0; ch < 3; ++ch)
      out[ch] = RefByte((weighted ? RefWeighted(pre[ch], plain[ch], plain[3], weight) : plain[ch]) /
                        area);
    out[3] = alpha ? RefByte(plain[3] / area) : 0;
    return MakeRgbQuad(out[2], out[1], out[0], out[3]);
  }
};

inline RGBQUAD RefSample(const Image& im, float x, float y, int kernel, int ov, RGBQUAD fill) {
  if (kernel < 1 || kernel > 16) kernel = K::Bilinear;
  if (ov < 1 || ov > 6) ov = O::Color;
  int xi = RefCell(x), yi = RefCell(y);
  if (kernel == K::NearestNeighbour) return RefOverflow(im, int(x + 0.5f), int(y + 0.5f), ov, fill);
  const int W = im.Width(), H = im.Height();
  // The window: columns and rows first … first + taps − 1 around the cell.
  const int first = kernel == K::Lanczos ? -5 : kernel == K::Bilinear ? 0 : -1;
  const int taps = kernel == K::Lanczos ? 12 : kernel == K::Bilinear ? 2 : 4;
  if (xi + first + taps - 1 < 0 || xi + first >= W || yi + first + taps - 1 < 0 ||
      yi + first >= H) {
    if (ov <= O::Transparent) return RefOverflow(im, -100000, -100000, ov, fill);
    x = RefWrapReal(x, W, ov);
    y = RefWrapReal(y, H, ov);
    xi = RefCell(x);
    yi = RefCell(y);
  }
  const bool alpha = im.HasAlpha();
  const bool weighted = RefAlphaVaries(im);
  RefSums s;
  if (kernel == K::Bilinear) {
    const double dx = double(x) - xi, dy = double(y) - yi;
    if (!weighted && xi >= 0 && xi <= W - 2 && yi >= 0 && yi <= H - 2 && im.Bpp() == 24) {
      // Interior 24-bit samples: the weights in 256ths, integer sums shifted down.
      const int ix = int(dx * 256), iy = int(dy * 256);
      const int wD = (ix * iy) >> 8, wB = ix - wD, wC = iy - wD, wA = 256 - ix - wC;
      const RGBQUAD a = im.ReadColor(xi, yi, true), b = im.ReadColor(xi + 1, yi, true);
      const RGBQUAD c = im.ReadColor(xi, yi + 1, true), d = im.ReadColor(xi + 1, yi + 1, true);
      auto f = [&](int pa, int pb, int pc, int pd) {
        return uint8_t((wA * pa + wB * pb + wC * pc + wD * pd) >> 8);
      };
      return MakeRgbQuad(f(a.rgbRed, b.rgbRed, c.rgbRed, d.rgbRed),
                         f(a.rgbGreen, b.rgbGreen, c.rgbGreen, d.rgbGreen),
                         f(a.rgbBlue, b.rgbBlue, c.rgbBlue, d.rgbBlue),
                         alpha ? f(im.AlphaAt(xi, yi), im.AlphaAt(xi + 1, yi),
                                   im.AlphaAt(xi, yi + 1), im.AlphaAt(xi + 1, yi + 1))
                               : 0);
    }
    s.Add((1 - dx) * (1 - dy), RefOverflow(im, xi, yi, ov, fill));
    s.Add(dx * (1 - dy), RefOverflow(im, xi + 1, yi, ov, fill));
    s.Add((1 - dx) * dy, RefOverflow(im, xi, yi + 1, ov, fill));
    s.Add(dx * dy, RefOverflow(im, xi + 1, yi + 1, ov, fill));
    return s.Colour(weighted, alpha);
  }
  double wx[12];
  for (int c = 0; c < taps; ++c) wx[c] = RefKernel(kernel, xi + first + c - double(x));
  for (int r = 0; r < taps; ++r) {
    const int cy = yi + first + r;
    const double wy = RefKernel(kernel, cy - double(y));
    for (int c = 0; c < taps; ++c)
      s.Add(wy * wx[c], RefOverflow(im, xi + first + c, cy, ov, fill));
  }
  return s.Colour(weighted, alpha);
}

// The overlap of pixel p's unit square with [lo, hi]. Positions stay in single precision, as
// the sample positions are defined: the kernels with a window narrower than their support are
// not continuous where a position crosses a whole number.
inline float RefOverlap(int p, float lo, float hi) {
  const float a = std::max(float(p) - 0.5f, lo), b = std::min(float(p) + 0.5f, hi);
  return b > a ? b - a : 0.0f;
}

inline RGBQUAD RefArea(const Image& im, float x, float y, float w, float h, int kernel, int ov,
                       RGBQUAD fill) {
  if (w <= 1 && h <= 1) return RefSample(im, x, y, kernel, ov, fill);
  const float left = x - w / 2, right = x + w / 2, top = y - h / 2, bottom = y + h / 2;
  const int x1 = int(left + 0.5f), y1 = int(top + 0.5f), x2 = int(right + 0.5f),
            y2 = int(bottom + 0.5f);
  RefSums s;
  if (w > 1 && h > 1) {
    // Corners by both overlaps, edge pixels by the overlap of their edge, inner pixels whole.
    const double cx1 = RefOverlap(x1, left, right), cx2 = RefOverlap(x2, left, right);
    const double ry1 = RefOverlap(y1, top, bottom), ry2 = RefOverlap(y2, top, bottom);
    auto px = [&](int a, int b) { return RefOverflow(im, a, b, ov, fill); };
    s.Add(cx1 * ry1, px(x1, y1));
    s.Add(cx2 * ry1, px(x2, y1));
    s.Add(cx1 * ry2, px(x1, y2));
    s.Add(cx2 * ry2, px(x2, y2));
    for (int p = x1 + 1; p < x2; ++p) s.Add(ry1, px(p, y1));
    for (int p = x1 + 1; p < x2; ++p) s.Add(ry2, px(p, y2));
    for (int q = y1 + 1; q < y2; ++q) s.Add(cx1, px(x1, q));
    for (int q = y1 + 1; q < y2; ++q) s.Add(cx2, px(x2, q));
    for (int q = y1 + 1; q < y2; ++q)
      for (int p = x1 + 1; p < x2; ++p) s.Add(1.0, px(p, q));
  } else {
    // Each pixel's overlap with the area, by its size, sampled at its centre.
    for (int q = y1; q <= y2; ++q)
      for (int p = x1; p <= x2; ++p) {
        const float ox0 = std::max(float(p) - 0.5f, left), ox1 = std::min(float(p) + 0.5f, right);
        const float oy0 = std::max(float(q) - 0.5f, top), oy1 = std::min(float(q) + 0.5f, bottom);
        if (ox1 <= ox0 || oy1 <= oy0) continue;
        s.Add(double(ox1 - ox0) * double(oy1 - oy0),
              RefSample(im, (ox0 + ox1) * 0.5f, (oy0 + oy1) * 0.5f, kernel, ov, fill));
      }
  }
  return s.Colour(RefAlphaVaries(im), im.HasAlpha(), double(w) * double(h));
}

// The tolerance of AreaColor's result: ±2 when it averages truncated samples, else ±1.
inline int AreaTolerance(float w, float h) { return (w > 1) != (h > 1) ? 2 : 1; }

// The library's colour against the reference's: each channel within `tolerance`. Where the
// alpha varies, colours count by their alpha: with the reference's alpha 0 the colour is left
// unchecked (its sum of alphas is at the rounding's noise and an invisible pixel carries no
// colour), and where truncated samples are averaged (tolerance 2) each sample's alpha is itself
// off by one, which moves the colour by up to 255 / alpha more.
inline ::testing::AssertionResult CloseColor(RGBQUAD got, RGBQUAD want, bool weighted,
                                             int tolerance = 1) {
  const int d[4] = {got.rgbBlue - want.rgbBlue, got.rgbGreen - want.rgbGreen,
                    got.rgbRed - want.rgbRed, got.rgbReserved - want.rgbReserved};
  const bool colourChecked = !(weighted && want.rgbReserved == 0);
  const int colourTolerance =
      weighted && tolerance > 1 && want.rgbReserved > 0
          ? tolerance + (255 + want.rgbReserved - 1) / want.rgbReserved
          : tolerance;
  for (int ch = colourChecked ? 0 : 3; ch < 4; ++ch)
    if (std::abs(d[ch]) > (ch < 3 ? colourTolerance : tolerance))
      return ::testing::AssertionFailure()
             << "got " << int(got.rgbRed) << "," << int(got.rgbGreen) << "," << int(got.rgbBlue)
             << "," << int(got.rgbReserved) << " want " << int(want.rgbRed) << ","
             << int(want.rgbGreen) << "," << int(want.rgbBlue) << "," << int(want.rgbReserved);
  return ::testing::AssertionSuccess();
}

// The reference's colours of a whole destination, row by row, with how they are stored: a
// 24-bit destination keeps the colour (and its fourth byte in the alpha plane); a palette
// destination stores the nearest colour table entry.
struct RefPicture {
  int width = 0, height = 0;
  bool weighted = false;
  int tolerance = 1;  // per channel, see CloseColor
  std::vector<RGBQUAD> colours;
  RGBQUAD& At(int x, int y) { return colours[size_t(y) * size_t(width) + size_t(x)]; }
  RGBQUAD At(int x, int y) const { return colours[size_t(y) * size_t(width) + size_t(x)]; }
};

inline int SquaredDistance(RGBQUAD a, RGBQUAD b) {
  const int db = a.rgbBlue - b.rgbBlue, dg = a.rgbGreen - b.rgbGreen, dr = a.rgbRed - b.rgbRed;
  return db * db + dg * dg + dr * dr;
}

// The library's destination against the reference picture. 24 bits: every channel (the alpha
// plane's value for the fourth byte) within the tolerance t. Palette: the stored entry is a
// nearest entry of a colour within t of the reference's, so its distance from the reference
// colour exceeds the nearest entry's by at most twice the length of (t, t, t).
inline ::testing::AssertionResult MatchesReference(const Image& got, const RefPicture& want,
                                                   bool alphaPlane) {
  if (got.Width() != want.width || got.Height() != want.height)
    return ::testing::AssertionFailure() << "size " << got.Width() << "x" << got.Height();
  if (got.HasAlpha() != alphaPlane) return ::testing::AssertionFailure() << "alpha presence";
  const bool palette = got.Palette() != nullptr;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const RGBQUAD w = want.At(x, y);
      RGBQUAD g = got.ReadColor(x, y, false);
      if (!palette) {
        g.rgbReserved = alphaPlane ? got.AlphaAt(x, y) : 0;
        RGBQUAD expected = w;
        if (!alphaPlane) expected.rgbReserved = 0;
        if (auto r = CloseColor(g, expected, want.weighted, want.tolerance); !r)
          return r << " at (" << x << ", " << y << ")";
        continue;
      }
      if (want.weighted && w.rgbReserved == 0) continue;  // see CloseColor
      int best = 1 << 30;
      for (int i = 0; i < got.PaletteSize(); ++i)
        best = std::min(best, SquaredDistance(got.PaletteEntry(i), w));
      const double slack = 2 * want.tolerance * std::sqrt(3.0);
      if (std::sqrt(double(SquaredDistance(g, w))) > std::sqrt(double(best)) + slack)
        return ::testing::AssertionFailure()
               << "entry " << int(g.rgbRed) << "," << int(g.rgbGreen) << "," << int(g.rgbBlue)
               << " is not a nearest entry of " << int(w.rgbRed) << "," << int(w.rgbGreen) << ","
               << int(w.rgbBlue) << " at (" << x << ", " << y << ")";
    }
  return ::testing::AssertionSuccess();
}

}  // namespace ref
