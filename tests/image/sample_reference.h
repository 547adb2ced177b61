// A slow reference of the sampling functions for the tests, written straight from their
// definitions: one pixel at a time, every read through the bounds-checked accessors.
#pragma once

#include <algorithm>
#include <cmath>

#include "image/image.h"
#include "image/ops/resample.h"

namespace ref {

namespace K = InterpolationKernel;
namespace O = OverflowMethod;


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

inline RGBQUAD RefSample(const Image& im, float x, float y, int kernel, int ov, RGBQUAD fill) {
  if (kernel < 1 || kernel > 16) kernel = K::Bilinear;
  if (ov < 1 || ov > 6) ov = O::Color;
  int xi = RefCell(x), yi = RefCell(y);
  if (kernel == K::NearestNeighbour) return RefOverflow(im, int(x + 0.5f), int(y + 0.5f), ov, fill);
  const int W = im.Width(), H = im.Height();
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
  RGBQUAD out;
  if (kernel == K::Bilinear) {
    const float dx = x - float(xi), dy = y - float(yi);
    if (!weighted && xi >= 0 && xi <= W - 2 && yi >= 0 && yi <= H - 2 && im.Bpp() == 24) {
      const int ix = int(dx * 256), iy = int(dy * 256);
      const int wD = (ix * iy) >> 8, wB = ix - wD, wC = iy - wD, wA = 256 - ix - wC;
      const RGBQUAD a = im.ReadColor(xi, yi, true), b = im.ReadColor(xi + 1, yi, true);
      const RGBQUAD c = im.ReadColor(xi, yi + 1, true), d = im.ReadColor(xi + 1, yi + 1, true);
      auto f = [&](int pa, int pb, int pc, int pd) {
        return uint8_t((wA * pa + wB * pb + wC * pc + wD * pd) >> 8);
      };
      out.rgbBlue = f(a.rgbBlue, b.rgbBlue, c.rgbBlue, d.rgbBlue);
      out.rgbGreen = f(a.rgbGreen, b.rgbGreen, c.rgbGreen, d.rgbGreen);
      out.rgbRed = f(a.rgbRed, b.rgbRed, c.rgbRed, d.rgbRed);
      out.rgbReserved = alpha ? f(im.AlphaAt(xi, yi), im.AlphaAt(xi + 1, yi),
                                  im.AlphaAt(xi, yi + 1), im.AlphaAt(xi + 1, yi + 1))
                              : 0;
      return out;
    }
    const float dd = dx * dy;
    const float w[4] = {1.0f - dx - (dy - dd), dx - dd, dy - dd, dd};
    const RGBQUAD p[4] = {RefOverflow(im, xi, yi, ov, fill), RefOverflow(im, xi + 1, yi, ov, fill),
                          RefOverflow(im, xi, yi + 1, ov, fill),
                          RefOverflow(im, xi + 1, yi + 1, ov, fill)};
    if (weighted) {
      double plain[4] = {0, 0, 0, 0}, pre[3] = {0, 0, 0}, ws = 0;
      for (int k = 0; k < 4; ++k) {
        const uint8_t v[4] = {p[k].rgbBlue, p[k].rgbGreen, p[k].rgbRed, p[k].rgbReserved};
        for (int ch = 0; ch < 4; ++ch) plain[ch] += double(w[k]) * v[ch];
        for (int ch = 0; ch < 3; ++ch) pre[ch] += double(w[k]) * v[3] * v[ch];
        ws += w[k];
      }
      return MakeRgbQuad(RefByte(RefWeighted(pre[2], plain[2], plain[3], ws)),
                         RefByte(RefWeighted(pre[1], plain[1], plain[3], ws)),
                         RefByte(RefWeighted(pre[0], plain[0], plain[3], ws)), RefByte(plain[3]));
    }
    float s[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      s[0] += w[k] * float(p[k].rgbBlue);
      s[1] += w[k] * float(p[k].rgbGreen);
      s[2] += w[k] * float(p[k].rgbRed);
      s[3] += w[k] * float(p[k].rgbReserved);
    }
    out = MakeRgbQuad(RefByte(s[2]), RefByte(s[1]), RefByte(s[0]), alpha ? RefByte(s[3]) : 0);
    return out;
  }
  float s[4] = {0, 0, 0, 0};
  double pre[3] = {0, 0, 0}, ws = 0;
  for (int r = 0; r < taps; ++r) {
    const int cy = yi + first + r;
    const float wy = KernelWeight(kernel, float(cy) - y);
    for (int c = 0; c < taps; ++c) {
      const int cx = xi + first + c;
      const float wx = KernelWeight(kernel, float(cx) - x);
      const RGBQUAD p = RefOverflow(im, cx, cy, ov, fill);
      s[0] += wy * wx * float(p.rgbBlue);
      s[1] += wy * wx * float(p.rgbGreen);
      s[2] += wy * wx * float(p.rgbRed);
      s[3] += wy * wx * float(p.rgbReserved);
      const double wa = double(wy * wx) * p.rgbReserved;
      pre[0] += wa * p.rgbBlue;
      pre[1] += wa * p.rgbGreen;
      pre[2] += wa * p.rgbRed;
      ws += wy * wx;
    }
  }
  if (weighted)
    return MakeRgbQuad(RefByte(RefWeighted(pre[2], s[2], s[3], ws)),
                       RefByte(RefWeighted(pre[1], s[1], s[3], ws)),
                       RefByte(RefWeighted(pre[0], s[0], s[3], ws)), RefByte(s[3]));
  return MakeRgbQuad(RefByte(s[2]), RefByte(s[1]), RefByte(s[0]), alpha ? RefByte(s[3]) : 0);
}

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
  double s[4] = {0, 0, 0, 0}, pre[3] = {0, 0, 0}, ws = 0;
  auto add = [&](double weight, RGBQUAD c) {
    s[0] += weight * c.rgbBlue;
    s[1] += weight * c.rgbGreen;
    s[2] += weight * c.rgbRed;
    s[3] += weight * c.rgbReserved;
    pre[0] += weight * c.rgbReserved * c.rgbBlue;
    pre[1] += weight * c.rgbReserved * c.rgbGreen;
    pre[2] += weight * c.rgbReserved * c.rgbRed;
    ws += weight;
  };
  if (w > 1 && h > 1) {
    const float cx1 = RefOverlap(x1, left, right), cx2 = RefOverlap(x2, left, right);
    const float ry1 = RefOverlap(y1, top, bottom), ry2 = RefOverlap(y2, top, bottom);
    auto px = [&](int a, int b) { return RefOverflow(im, a, b, ov, fill); };
    add(cx1 * ry1, px(x1, y1));
    add(cx2 * ry1, px(x2, y1));
    add(cx1 * ry2, px(x1, y2));
    add(cx2 * ry2, px(x2, y2));
    for (int p = x1 + 1; p < x2; ++p) add(ry1, px(p, y1));
    for (int p = x1 + 1; p < x2; ++p) add(ry2, px(p, y2));
    for (int p = y1 + 1; p < y2; ++p) add(cx1, px(x1, p));
    for (int p = y1 + 1; p < y2; ++p) add(cx2, px(x2, p));
    for (int q = y1 + 1; q < y2; ++q)
      for (int p = x1 + 1; p < x2; ++p) add(1.0, px(p, q));
  } else {
    for (int q = y1; q <= y2; ++q)
      for (int p = x1; p <= x2; ++p) {
        const float ox0 = std::max(float(p) - 0.5f, left), ox1 = std::min(float(p) + 0.5f, right);
        const float oy0 = std::max(float(q) - 0.5f, top), oy1 = std::min(float(q) + 0.5f, bottom);
        if (ox1 <= ox0 || oy1 <= oy0) continue;
        add((ox1 - ox0) * (oy1 - oy0),
            RefSample(im, (ox0 + ox1) * 0.5f, (oy0 + oy1) * 0.5f, kernel, ov, fill));
      }
  }
  const double area = double(w) * double(h);
  if (RefAlphaVaries(im))
    return MakeRgbQuad(RefByte(RefWeighted(pre[2], s[2], s[3], ws) / area),
                       RefByte(RefWeighted(pre[1], s[1], s[3], ws) / area),
                       RefByte(RefWeighted(pre[0], s[0], s[3], ws) / area), RefByte(s[3] / area));
  return MakeRgbQuad(RefByte(s[2] / area), RefByte(s[1] / area), RefByte(s[0] / area),
                     im.HasAlpha() ? RefByte(s[3] / area) : 0);
}

}  // namespace ref
