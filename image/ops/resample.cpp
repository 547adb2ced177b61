// Sampling, resizing, resampling, thumbnails and canvas helpers.
//
// Every destination pixel is defined by the per-pixel sampling functions (SampleColor,
// AreaColor). The size-changing loops compute the same values faster: positions and kernel
// weights once per destination column and row, interior pixels read straight from the rows
// (converted once per source row for the windowed kernels), and the per-pixel functions with
// their overflow handling only where a window touches the border. The floating-point
// operations are the same ones in the same order, so the results are identical byte for byte.
#include "image/ops/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/ops/op_result.h"
#include "image/ops/sampling.h"

namespace pixops {
namespace {

constexpr float kPi = 3.1415927f;
// Positions are clamped to this range before any conversion to an integer; it lies far
// outside every image the memory limit admits.
constexpr float kFarPosition = 1.0e9f;

// Four single-precision lanes: blue, green, red, fourth byte. Each lane performs exactly the
// scalar operations, so sums built on it equal the scalar sums.
typedef float Float4 __attribute__((vector_size(16)));

// xi of a sample position: truncated toward zero, one less for negative positions (also for
// negative whole numbers).
inline int CellIndex(float v) {
  int i = int(v);
  if (v < 0.0f) --i;
  return i;
}

inline uint8_t ClampToByte(float v) {
  if (v > 255.0f) return 255;
  if (!(v > 0.0f)) return 0;
  return uint8_t(int(v));
}

inline uint8_t ClampToByte(double v) {
  if (v > 255.0) return 255;
  if (!(v > 0.0)) return 0;
  return uint8_t(int(v));
}

// One colour channel of a weighted sum over pixels with an alpha plane: `premultiplied` is
// Σ w·a·c, `alphaSum` Σ w·a, `weightSum` Σ w and `plain` Σ w·c. Each colour counts by its
// alpha, and the total weight stays the kernel's own (so equal alphas give the plain sum);
// where no alpha contributes, the plain sum stands.
inline double AlphaWeighted(double premultiplied, double plain, double alphaSum,
                            double weightSum) {
  return alphaSum > 0.0 ? premultiplied / alphaSum * weightSum : plain;
}

// The pixel of alpha-weighted sums: `pre` holds Σ w·a·c for blue, green and red, `plain` Σ w·c
// for blue, green, red and alpha; each channel is divided by `area` (1 for a kernel's sums).
inline RGBQUAD FromAlphaWeighted(const double pre[3], const double plain[4], double weightSum,
                                 double area = 1.0) {
  RGBQUAD c;
  c.rgbBlue = ClampToByte(AlphaWeighted(pre[0], plain[0], plain[3], weightSum) / area);
  c.rgbGreen = ClampToByte(AlphaWeighted(pre[1], plain[1], plain[3], weightSum) / area);
  c.rgbRed = ClampToByte(AlphaWeighted(pre[2], plain[2], plain[3], weightSum) / area);
  c.rgbReserved = ClampToByte(plain[3] / area);
  return c;
}

}  // namespace

RGBQUAD Sampler::Sample(float x, float y) const {
  if (!hasPixels) return fill;
  if (!std::isfinite(x) || !std::isfinite(y)) return Read(-1, -1);
  x = std::clamp(x, -kFarPosition, kFarPosition);
  y = std::clamp(y, -kFarPosition, kFarPosition);
  int xi = CellIndex(x);
  int yi = CellIndex(y);
  if (kernel == InterpolationKernel::NearestNeighbour)
    return Read(int(x + 0.5f), int(y + 0.5f));
  const Window w = WindowOf(kernel);
  const int W = view.width, H = view.height;
  if (xi + w.offset + w.taps - 1 < 0 || xi + w.offset >= W || yi + w.offset + w.taps - 1 < 0 ||
      yi + w.offset >= H) {
    if (IsOutsideValueMethod(overflow)) return outside;
    x = WrapRealCoordinate(x, W, overflow);
    y = WrapRealCoordinate(y, H, overflow);
    xi = CellIndex(x);
    yi = CellIndex(y);
  }
  if (kernel == InterpolationKernel::Bilinear) return SampleBilinear(x, y, xi, yi);
  return SampleWindow(x, y, xi, yi, w);
}

namespace {

}  // namespace

RGBQUAD Sampler::SampleBilinear(float x, float y, int xi, int yi) const {
  const float dx = x - float(xi);
  const float dy = y - float(yi);
  const int W = view.width, H = view.height;
  if (!weighted && view.bpp == 24 && xi >= 0 && xi <= W - 2 && yi >= 0 && yi <= H - 2)
    return Bilinear24(xi, yi, dx, dy);
  RGBQUAD c;
  const float d = dx * dy;
  const float w00 = 1.0f - dx - (dy - d);
  const float w10 = dx - d;
  const float w01 = dy - d;
  const float w11 = d;
  RGBQUAD q00, q10, q01, q11;
  if (xi >= 0 && xi <= W - 2 && yi >= 0 && yi <= H - 2) {
    q00 = view.At(xi, yi);
    q10 = view.At(xi + 1, yi);
    q01 = view.At(xi, yi + 1);
    q11 = view.At(xi + 1, yi + 1);
  } else {
    q00 = Read(xi, yi);
    q10 = Read(xi + 1, yi);
    q01 = Read(xi, yi + 1);
    q11 = Read(xi + 1, yi + 1);
  }
  auto mix = [&](uint8_t a, uint8_t b, uint8_t e, uint8_t f) {
    return ClampToByte(w00 * float(a) + w10 * float(b) + w01 * float(e) + w11 * float(f));
  };
  if (weighted) {
    const float w[4] = {w00, w10, w01, w11};
    const RGBQUAD q[4] = {q00, q10, q01, q11};
    double plain[4] = {}, pre[3] = {}, weightSum = 0.0;
    for (int k = 0; k < 4; ++k) {
      const double wa = double(w[k]) * q[k].rgbReserved;
      const uint8_t v[4] = {q[k].rgbBlue, q[k].rgbGreen, q[k].rgbRed, q[k].rgbReserved};
      for (int ch = 0; ch < 4; ++ch) plain[ch] += double(w[k]) * v[ch];
      for (int ch = 0; ch < 3; ++ch) pre[ch] += wa * v[ch];
      weightSum += w[k];
    }
    return FromAlphaWeighted(pre, plain, weightSum);
  }
  c.rgbBlue = mix(q00.rgbBlue, q10.rgbBlue, q01.rgbBlue, q11.rgbBlue);
  c.rgbGreen = mix(q00.rgbGreen, q10.rgbGreen, q01.rgbGreen, q11.rgbGreen);
  c.rgbRed = mix(q00.rgbRed, q10.rgbRed, q01.rgbRed, q11.rgbRed);
  c.rgbReserved =
      hasAlpha ? mix(q00.rgbReserved, q10.rgbReserved, q01.rgbReserved, q11.rgbReserved) : 0;
  return c;
}

namespace {

inline Float4 ToFloat4(RGBQUAD c) {
  return Float4{float(c.rgbBlue), float(c.rgbGreen), float(c.rgbRed), float(c.rgbReserved)};
}

typedef int Int4 __attribute__((vector_size(16)));

// Each sum clamped to 0 … 255 and truncated (ClampToByte lane by lane).
inline RGBQUAD FromSums(Float4 s, bool hasAlpha) {
  const Float4 lo = {0.0f, 0.0f, 0.0f, 0.0f};
  const Float4 hi = {255.0f, 255.0f, 255.0f, 255.0f};
  s = s > hi ? hi : s;
  s = s > lo ? s : lo;
  const Int4 v = __builtin_convertvector(s, Int4);
  RGBQUAD c;
  c.rgbBlue = uint8_t(v[0]);
  c.rgbGreen = uint8_t(v[1]);
  c.rgbRed = uint8_t(v[2]);
  c.rgbReserved = hasAlpha ? uint8_t(v[3]) : 0;
  return c;
}

}  // namespace

RGBQUAD Sampler::SampleWindow(float x, float y, int xi, int yi, const Window& w) const {
  float wx[12], wy[12];
  for (int k = 0; k < w.taps; ++k) {
    wx[k] = KernelWeight(kernel, float(xi + w.offset + k) - x);
    wy[k] = KernelWeight(kernel, float(yi + w.offset + k) - y);
  }
  const int x0 = xi + w.offset, y0 = yi + w.offset;
  const bool interior =
      x0 >= 0 && x0 + w.taps <= view.width && y0 >= 0 && y0 + w.taps <= view.height;
  Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  double pre[3] = {}, weightSum = 0.0;
  for (int r = 0; r < w.taps; ++r) {
    for (int k = 0; k < w.taps; ++k) {
      const float weight = wy[r] * wx[k];
      const RGBQUAD c = interior ? view.At(x0 + k, y0 + r) : Read(x0 + k, y0 + r);
      sum += weight * ToFloat4(c);
      if (weighted) {
        const double wa = double(weight) * c.rgbReserved;
        pre[0] += wa * c.rgbBlue;
        pre[1] += wa * c.rgbGreen;
        pre[2] += wa * c.rgbRed;
        weightSum += weight;
      }
    }
  }
  if (weighted) {
    const double plain[4] = {sum[0], sum[1], sum[2], sum[3]};
    return FromAlphaWeighted(pre, plain, weightSum);
  }
  return FromSums(sum, hasAlpha);
}

namespace {

// The overlap of pixel p's unit square with [lo, hi].
inline float Overlap(int p, float lo, float hi) {
  const float a = std::max(float(p) - 0.5f, lo);
  const float b = std::min(float(p) + 0.5f, hi);
  return b > a ? b - a : 0.0f;
}

// The box average of AreaColor: corners, edges, inner pixels, each weight times the pixel,
// zero weights skipped (they add nothing). `fetch` reads a pixel.
struct BoxGeometry {
  int x1, x2, y1, y2;
  float cx1, cx2, ry1, ry2;
};

BoxGeometry MakeBoxGeometry(float x, float y, float w, float h) {
  const float left = x - w / 2.0f, right = x + w / 2.0f;
  const float top = y - h / 2.0f, bottom = y + h / 2.0f;
  BoxGeometry g;
  g.x1 = int(left + 0.5f);
  g.y1 = int(top + 0.5f);
  g.x2 = int(right + 0.5f);
  g.y2 = int(bottom + 0.5f);
  g.cx1 = Overlap(g.x1, left, right);
  g.cx2 = Overlap(g.x2, left, right);
  g.ry1 = Overlap(g.y1, top, bottom);
  g.ry2 = Overlap(g.y2, top, bottom);
  return g;
}

struct Sums {
  double v[4] = {0.0, 0.0, 0.0, 0.0};
  // With alpha weighting: Σ w·a·c per colour and Σ w.
  bool weighted = false;
  double pre[3] = {0.0, 0.0, 0.0};
  double weightSum = 0.0;
  inline void Add(float weight, RGBQUAD c) {
    const double wd = weight;
    v[0] += wd * c.rgbBlue;
    v[1] += wd * c.rgbGreen;
    v[2] += wd * c.rgbRed;
    v[3] += wd * c.rgbReserved;
    if (weighted) {
      const double wa = wd * c.rgbReserved;
      pre[0] += wa * c.rgbBlue;
      pre[1] += wa * c.rgbGreen;
      pre[2] += wa * c.rgbRed;
      weightSum += wd;
    }
  }
};

template <class Fetch>
inline void BoxSums(const BoxGeometry& g, Fetch&& fetch, Sums& s) {
  auto add = [&](int px, int py, float weight) {
    if (weight != 0.0f) s.Add(weight, fetch(px, py));
  };
  add(g.x1, g.y1, g.cx1 * g.ry1);
  add(g.x2, g.y1, g.cx2 * g.ry1);
  add(g.x1, g.y2, g.cx1 * g.ry2);
  add(g.x2, g.y2, g.cx2 * g.ry2);
  if (g.ry1 != 0.0f)
    for (int px = g.x1 + 1; px < g.x2; ++px) s.Add(g.ry1, fetch(px, g.y1));
  if (g.ry2 != 0.0f)
    for (int px = g.x1 + 1; px < g.x2; ++px) s.Add(g.ry2, fetch(px, g.y2));
  if (g.cx1 != 0.0f)
    for (int py = g.y1 + 1; py < g.y2; ++py) s.Add(g.cx1, fetch(g.x1, py));
  if (g.cx2 != 0.0f)
    for (int py = g.y1 + 1; py < g.y2; ++py) s.Add(g.cx2, fetch(g.x2, py));
  for (int py = g.y1 + 1; py < g.y2; ++py)
    for (int px = g.x1 + 1; px < g.x2; ++px) s.Add(1.0f, fetch(px, py));
}

inline bool IsZeroOrOne(float w) { return w == 0.0f || w == 1.0f; }

inline RGBQUAD FromAreaSums(const Sums& s, float w, float h, bool hasAlpha) {
  const double area = double(w) * double(h);
  if (s.weighted) return FromAlphaWeighted(s.pre, s.v, s.weightSum, area);
  RGBQUAD c;
  c.rgbBlue = ClampToByte(s.v[0] / area);
  c.rgbGreen = ClampToByte(s.v[1] / area);
  c.rgbRed = ClampToByte(s.v[2] / area);
  c.rgbReserved = hasAlpha ? ClampToByte(s.v[3] / area) : 0;
  return c;
}

}  // namespace

RGBQUAD Sampler::Area(float x, float y, float w, float h) const {
  if (w <= 1.0f && h <= 1.0f) return Sample(x, y);
  if (!hasPixels) return fill;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) ||
      std::fabs(x) + std::fabs(w) > kFarPosition || std::fabs(y) + std::fabs(h) > kFarPosition)
    return Sample(x, y);
  Sums s;
  s.weighted = weighted;
  if (w > 1.0f && h > 1.0f) {
    const BoxGeometry g = MakeBoxGeometry(x, y, w, h);
    BoxSums(g, [this](int px, int py) { return Read(px, py); }, s);
    return FromAreaSums(s, w, h, hasAlpha);
  }
  // One side only: the overlap of each pixel square with the area, weighted by its size and
  // sampled at its centre.
  const float left = x - w / 2.0f, right = x + w / 2.0f;
  const float top = y - h / 2.0f, bottom = y + h / 2.0f;
  const int x1 = int(left + 0.5f), y1 = int(top + 0.5f);
  const int x2 = int(right + 0.5f), y2 = int(bottom + 0.5f);
  for (int py = y1; py <= y2; ++py) {
    const float oy0 = std::max(float(py) - 0.5f, top);
    const float oy1 = std::min(float(py) + 0.5f, bottom);
    if (!(oy1 > oy0)) continue;
    for (int px = x1; px <= x2; ++px) {
      const float ox0 = std::max(float(px) - 0.5f, left);
      const float ox1 = std::min(float(px) + 0.5f, right);
      if (!(ox1 > ox0)) continue;
      const float area = (ox1 - ox0) * (oy1 - oy0);
      s.Add(area, Sample((ox0 + ox1) * 0.5f, (oy0 + oy1) * 0.5f));
    }
  }
  return FromAreaSums(s, w, h, hasAlpha);
}

namespace {

inline bool Escaped(const Image& image) { return StopRequested(image.Settings()); }

// Destination positions x = s × (j + 0.5) − 0.5, rounded to single precision.
std::vector<float> CentredPositions(float scale, int count) {
  std::vector<float> v(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j) v[size_t(j)] = float(double(scale) * (j + 0.5) - 0.5);
  return v;
}

// A small cache of source rows converted to four float lanes per pixel (the values
// ReadColorUnchecked gives), one slot per window row.
class FloatRowCache {
 public:
  FloatRowCache(const SourceView& view, int slots)
      : view_(view), slots_(slots), rows_(size_t(slots) * size_t(view.width)),
        ids_(size_t(slots), -1) {}
  const Float4* Row(int y) {
    const size_t slot = size_t(y % slots_);
    Float4* row = rows_.data() + slot * size_t(view_.width);
    if (ids_[slot] != y) {
      ids_[slot] = y;
      const uint8_t* src = view_.Row(y);
      if (view_.bpp == 24) {
        const uint8_t* a = view_.alpha ? view_.alpha + size_t(y) * size_t(view_.width) : nullptr;
        for (int x = 0; x < view_.width; ++x) {
          const uint8_t* p = src + 3 * size_t(x);
          row[x] = Float4{float(p[0]), float(p[1]), float(p[2]), a ? float(a[x]) : 0.0f};
        }
      } else {
        for (int x = 0; x < view_.width; ++x) row[x] = ToFloat4(view_.palette[view_.Index(src, x)]);
      }
    }
    return row;
  }

 private:
  const SourceView& view_;
  int slots_;
  std::vector<Float4> rows_;
  std::vector<int> ids_;
};

// Writes a sampled colour into the new image: 24 bits store blue, green, red and the fourth
// byte into the alpha plane when there is one; palette images take the nearest entry.
class PixelWriter {
 public:
  explicit PixelWriter(Image& out) : out_(out), cache_(out), bpp_(out.Bpp()), alpha_(out.AlphaPlane()) {}
  inline void Put(uint8_t* row, int x, int y, RGBQUAD c) {
    if (bpp_ == 24) {
      uint8_t* p = row + 3 * size_t(x);
      p[0] = c.rgbBlue;
      p[1] = c.rgbGreen;
      p[2] = c.rgbRed;
      if (alpha_ != nullptr) alpha_[size_t(y) * size_t(out_.Width()) + size_t(x)] = c.rgbReserved;
    } else {
      PutIndex(row, x, bpp_, cache_.Get(c));
    }
  }

 private:
  Image& out_;
  NearestCache cache_;
  int bpp_;
  uint8_t* alpha_;
};

bool IsBufferAllowed(uint64_t count, uint64_t elementSize) {
  return BufferSizeAllowed(count * elementSize);
}

// Sampling without averaging: the kernel at each destination position.
bool ResizeSampled(Image& target, Image& out, const Sampler& s, const std::vector<float>& xs,
                   const std::vector<float>& ys) {
  const int newW = out.Width(), newH = out.Height();
  const int W = s.view.width, H = s.view.height;
  PixelWriter writer(out);
  if (s.kernel == InterpolationKernel::NearestNeighbour) {
    std::vector<int> cols(size_t(newW) + 0);
    for (int j = 0; j < newW; ++j) cols[size_t(j)] = int(xs[size_t(j)] + 0.5f);
    for (int i = 0; i < newH; ++i) {
      SetProgress(target, i, newH);
      if (Escaped(target)) return false;
      uint8_t* dst = out.RowPointer(i);
      const int sy = int(ys[size_t(i)] + 0.5f);
      for (int j = 0; j < newW; ++j) {
        const int sx = cols[size_t(j)];
        writer.Put(dst, j, i, s.Inside(sx, sy) ? s.view.At(sx, sy) : s.Read(sx, sy));
      }
    }
    return true;
  }
  if (s.kernel == InterpolationKernel::Bilinear) {
    // 24 bits: cell and fixed-point fraction once per column and per row.
    const bool bilinear24 = s.view.bpp == 24 && !s.weighted;
    std::vector<int> xis(static_cast<size_t>(newW)), ixs(static_cast<size_t>(newW));
    for (int j = 0; j < newW; ++j) {
      const float x = xs[size_t(j)];
      const bool inside = x >= 0.0f && x < float(W - 1);
      xis[size_t(j)] = inside ? int(x) : -1;
      ixs[size_t(j)] = inside ? int((x - float(int(x))) * 256.0f) : 0;
    }
    for (int i = 0; i < newH; ++i) {
      SetProgress(target, i, newH);
      if (Escaped(target)) return false;
      uint8_t* dst = out.RowPointer(i);
      const float y = ys[size_t(i)];
      const bool rowInside = bilinear24 && y >= 0.0f && y < float(H - 1);
      const int yi = rowInside ? int(y) : -1;
      const int iy = rowInside ? int((y - float(yi)) * 256.0f) : 0;
      for (int j = 0; j < newW; ++j) {
        const int xi = xis[size_t(j)];
        const RGBQUAD c = (rowInside && xi >= 0) ? s.Bilinear24Fixed(xi, yi, ixs[size_t(j)], iy)
                                                 : s.Sample(xs[size_t(j)], y);
        writer.Put(dst, j, i, c);
      }
    }
    return true;
  }
  if (s.weighted) {
    // Alpha-weighted sums: the per-pixel function.
    for (int i = 0; i < newH; ++i) {
      SetProgress(target, i, newH);
      if (Escaped(target)) return false;
      uint8_t* dst = out.RowPointer(i);
      for (int j = 0; j < newW; ++j) writer.Put(dst, j, i, s.Sample(xs[size_t(j)], ys[size_t(i)]));
    }
    return true;
  }
  // Windowed kernels: weights once per column and per row, interior windows from float rows.
  const Window w = WindowOf(s.kernel);
  const size_t taps = size_t(w.taps);
  if (!IsBufferAllowed(uint64_t(newW) * taps, sizeof(float)) ||
      !IsBufferAllowed(uint64_t(W) * taps, sizeof(Float4)))
    return false;
  std::vector<float> wx(size_t(newW) * taps);
  std::vector<int> x0s(static_cast<size_t>(newW));
  std::vector<uint8_t> colInterior(static_cast<size_t>(newW));
  for (int j = 0; j < newW; ++j) {
    const float x = xs[size_t(j)];
    const int xi = CellIndex(x);
    x0s[size_t(j)] = xi + w.offset;
    colInterior[size_t(j)] = xi + w.offset >= 0 && xi + w.offset + w.taps <= W;
    for (size_t k = 0; k < taps; ++k)
      wx[size_t(j) * taps + k] = KernelWeight(s.kernel, float(xi + w.offset + int(k)) - x);
  }
  std::vector<Float4> wx4(taps == 4 ? size_t(newW) : 0);
  for (size_t j = 0; j < wx4.size(); ++j)
    wx4[j] = Float4{wx[4 * j], wx[4 * j + 1], wx[4 * j + 2], wx[4 * j + 3]};
  FloatRowCache cache(s.view, w.taps);
  std::vector<const Float4*> rows(taps);
  float wy[12];
  for (int i = 0; i < newH; ++i) {
    SetProgress(target, i, newH);
    if (Escaped(target)) return false;
    uint8_t* dst = out.RowPointer(i);
    const float y = ys[size_t(i)];
    const int yi = CellIndex(y);
    const int y0 = yi + w.offset;
    const bool rowInterior = y0 >= 0 && y0 + w.taps <= H;
    if (!rowInterior) {
      for (int j = 0; j < newW; ++j) writer.Put(dst, j, i, s.Sample(xs[size_t(j)], y));
      continue;
    }
    for (size_t r = 0; r < taps; ++r) {
      wy[r] = KernelWeight(s.kernel, float(y0 + int(r)) - y);
      rows[r] = cache.Row(y0 + int(r));
    }
    // Interior columns form one run [jA, jB): the columns' windows move right with j.
    int j = 0;
    for (; j < newW && !colInterior[size_t(j)]; ++j) writer.Put(dst, j, i, s.Sample(xs[size_t(j)], y));
    int jB = j;
    while (jB < newW && colInterior[size_t(jB)]) ++jB;
    if (taps == 4) {
      // Two destination pixels at a time: two independent chains of additions, each in the
      // same order as the per-pixel sum.
      for (; j + 1 < jB; j += 2) {
        Float4 s0 = {0.0f, 0.0f, 0.0f, 0.0f}, s1 = s0;
        const Float4 wa = wx4[size_t(j)], wb = wx4[size_t(j) + 1];
        const int xa = x0s[size_t(j)], xb = x0s[size_t(j) + 1];
        for (size_t r = 0; r < 4; ++r) {
          const Float4 ca = wy[r] * wa, cb = wy[r] * wb;
          const Float4* pa = rows[r] + xa;
          const Float4* pb = rows[r] + xb;
          s0 += ca[0] * pa[0];
          s1 += cb[0] * pb[0];
          s0 += ca[1] * pa[1];
          s1 += cb[1] * pb[1];
          s0 += ca[2] * pa[2];
          s1 += cb[2] * pb[2];
          s0 += ca[3] * pa[3];
          s1 += cb[3] * pb[3];
        }
        writer.Put(dst, j, i, FromSums(s0, s.hasAlpha));
        writer.Put(dst, j + 1, i, FromSums(s1, s.hasAlpha));
      }
      for (; j < jB; ++j) {
        Float4 s0 = {0.0f, 0.0f, 0.0f, 0.0f};
        const Float4 wa = wx4[size_t(j)];
        const int xa = x0s[size_t(j)];
        for (size_t r = 0; r < 4; ++r) {
          const Float4 ca = wy[r] * wa;
          const Float4* pa = rows[r] + xa;
          s0 += ca[0] * pa[0];
          s0 += ca[1] * pa[1];
          s0 += ca[2] * pa[2];
          s0 += ca[3] * pa[3];
        }
        writer.Put(dst, j, i, FromSums(s0, s.hasAlpha));
      }
    } else {
      for (; j < jB; ++j) {
        const float* wxj = &wx[size_t(j) * taps];
        const int x0 = x0s[size_t(j)];
        Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t r = 0; r < taps; ++r) {
          const Float4* p = rows[r] + x0;
          const float wr = wy[r];
          for (size_t k = 0; k < taps; ++k) sum += (wr * wxj[k]) * p[k];
        }
        writer.Put(dst, j, i, FromSums(sum, s.hasAlpha));
      }
    }
    for (; j < newW; ++j) writer.Put(dst, j, i, s.Sample(xs[size_t(j)], y));
  }
  return true;
}

// Shrinking with averaging: the area average at each destination position.
// floor(n / d) for sums of bytes (0 <= n <= 255 × d) by one multiply and a shift instead of a
// division: with m = ceil(2^40 / d) the error n × (m - 2^40 / d) / 2^40 stays below 1 / d, so
// the quotient is exact while d < 65536; larger divisors divide.
class WholeDivider {
 public:
  explicit WholeDivider(uint64_t d)
      : d_(d), m_(d > 0 && d < 65536 ? ((uint64_t(1) << 40) + d - 1) / d : 0) {}
  uint64_t Divide(uint64_t n) const { return m_ != 0 ? (n * m_) >> 40 : n / d_; }

 private:
  uint64_t d_;
  uint64_t m_;
};

bool ResizeAveraged(Image& target, Image& out, const Sampler& s, const std::vector<float>& xs,
                    const std::vector<float>& ys, float sX, float sY) {
  const int newW = out.Width(), newH = out.Height();
  const int W = s.view.width, H = s.view.height;
  PixelWriter writer(out);
  if (!(sX > 1.0f && sY > 1.0f)) {
    // Only one side shrinks: the per-pixel area function (it samples with the kernel).
    for (int i = 0; i < newH; ++i) {
      SetProgress(target, i, newH);
      if (Escaped(target)) return false;
      uint8_t* dst = out.RowPointer(i);
      for (int j = 0; j < newW; ++j)
        writer.Put(dst, j, i, s.Area(xs[size_t(j)], ys[size_t(i)], sX, sY));
    }
    return true;
  }
  // Box geometry per column and per row; the pixels actually read (non-zero weights) decide
  // whether a box lies inside the image.
  std::vector<BoxGeometry> cols(static_cast<size_t>(newW));
  std::vector<uint8_t> colInside(static_cast<size_t>(newW));
  std::vector<uint8_t> colWhole(static_cast<size_t>(newW));
  for (int j = 0; j < newW; ++j) {
    const BoxGeometry g = MakeBoxGeometry(xs[size_t(j)], 0.0f, sX, sY);
    cols[size_t(j)] = g;
    colWhole[size_t(j)] = g.x1 < g.x2 && IsZeroOrOne(g.cx1) && IsZeroOrOne(g.cx2);
    const int lo = g.cx1 != 0.0f ? g.x1 : g.x1 + 1;
    const int hi = g.cx2 != 0.0f ? g.x2 : g.x2 - 1;
    colInside[size_t(j)] = lo >= 0 && hi < W;
  }
  const uint8_t* pixels = s.view.pixels;
  const size_t rowBytes = s.view.rowBytes;
  const bool direct24 = s.view.bpp == 24 && s.view.alpha == nullptr;
  // The divisor of the averages when it is a whole number (0 otherwise).
  const double area = double(sX) * double(sY);
  const uint64_t wholeArea =
      direct24 && out.Bpp() == 24 && area >= 1.0 && area < 2147483648.0 && area == std::floor(area)
          ? uint64_t(area)
          : 0;
  const WholeDivider byArea(wholeArea);
  // Whole ratios on both sides (3000 × 2000 to 1500 × 1000): every box is kx × ky whole pixels
  // at (j·kx, i·ky). Each output row adds its ky source rows into column sums, then kx columns
  // per pixel: the same integer sums and quotients as the general path below, at a fraction
  // of its work.
  const int kx = int(sX), ky = int(sY);
  if (wholeArea != 0 && float(kx) == sX && float(ky) == sY && int64_t(kx) * newW == W &&
      int64_t(ky) * newH == H) {
    const size_t rowValues = 3 * size_t(W);
    std::vector<uint32_t> columns(rowValues);
    for (int i = 0; i < newH; ++i) {
      SetProgress(target, i, newH);
      if (Escaped(target)) return false;
      uint32_t* __restrict sums = columns.data();
      const uint8_t* first = pixels + size_t(i) * size_t(ky) * rowBytes;
      for (size_t c = 0; c < rowValues; ++c) sums[c] = first[c];
      for (int r = 1; r < ky; ++r) {
        const uint8_t* __restrict p = first + size_t(r) * rowBytes;
        for (size_t c = 0; c < rowValues; ++c) sums[c] += p[c];
      }
      uint8_t* dst = out.RowPointer(i);
      const uint32_t* a = columns.data();
      for (int j = 0; j < newW; ++j, dst += 3) {
        uint32_t b = 0, gr = 0, r = 0;
        for (int t = 0; t < kx; ++t, a += 3) {
          b += a[0];
          gr += a[1];
          r += a[2];
        }
        dst[0] = uint8_t(std::min<uint64_t>(255, byArea.Divide(b)));
        dst[1] = uint8_t(std::min<uint64_t>(255, byArea.Divide(gr)));
        dst[2] = uint8_t(std::min<uint64_t>(255, byArea.Divide(r)));
      }
    }
    return true;
  }
  for (int i = 0; i < newH; ++i) {
    SetProgress(target, i, newH);
    if (Escaped(target)) return false;
    uint8_t* dst = out.RowPointer(i);
    const BoxGeometry rg = MakeBoxGeometry(0.0f, ys[size_t(i)], sX, sY);
    const int lo = rg.ry1 != 0.0f ? rg.y1 : rg.y1 + 1;
    const int hi = rg.ry2 != 0.0f ? rg.y2 : rg.y2 - 1;
    const bool rowInside = lo >= 0 && hi < H;
    const bool rowWhole = rg.y1 < rg.y2 && IsZeroOrOne(rg.ry1) && IsZeroOrOne(rg.ry2);
    const int ya = lo, yb = hi;
    for (int j = 0; j < newW; ++j) {
      BoxGeometry g = cols[size_t(j)];
      g.y1 = rg.y1;
      g.y2 = rg.y2;
      g.ry1 = rg.ry1;
      g.ry2 = rg.ry2;
      Sums sums;
      sums.weighted = s.weighted;
      if (!(rowInside && colInside[size_t(j)])) {
        BoxSums(g, [&s](int px, int py) { return s.Read(px, py); }, sums);
      } else if (direct24 && rowWhole && colWhole[size_t(j)]) {
        // Every weight is 0 or 1 (a whole-number ratio): the sums are whole numbers, exact in
        // any order, so they are added up row by row as integers.
        const int xa = g.cx1 != 0.0f ? g.x1 : g.x1 + 1, xb = g.cx2 != 0.0f ? g.x2 : g.x2 - 1;
        uint64_t b = 0, gr = 0, r = 0;
        for (int py = ya; py <= yb; ++py) {
          const uint8_t* p = pixels + size_t(py) * rowBytes + 3 * size_t(xa);
          for (int px = xa; px <= xb; ++px, p += 3) {
            b += p[0];
            gr += p[1];
            r += p[2];
          }
        }
        if (wholeArea != 0) {
          // Whole sums over a whole area: the truncated quotient is the integer quotient.
          uint8_t* d = dst + 3 * size_t(j);
          d[0] = uint8_t(std::min<uint64_t>(255, byArea.Divide(b)));
          d[1] = uint8_t(std::min<uint64_t>(255, byArea.Divide(gr)));
          d[2] = uint8_t(std::min<uint64_t>(255, byArea.Divide(r)));
          continue;
        }
        sums.v[0] = double(b);
        sums.v[1] = double(gr);
        sums.v[2] = double(r);
      } else if (direct24) {
        BoxSums(
            g,
            [pixels, rowBytes](int px, int py) {
              const uint8_t* p = pixels + size_t(py) * rowBytes + 3 * size_t(px);
              return MakeRgbQuad(p[2], p[1], p[0], 0);
            },
            sums);
      } else {
        BoxSums(g, [&s](int px, int py) { return s.view.At(px, py); }, sums);
      }
      writer.Put(dst, j, i, FromAreaSums(sums, sX, sY, s.hasAlpha));
    }
  }
  return true;
}

// The exact box average of a 24-bit image shrinking on both sides, in thousandths of a pixel,
// with two accumulator rows. Accumulators are 64-bit (a destination value collects about
// 1000 × 255 × sX × sY), and column and accumulator indices are guarded against the drift of
// the repeated single-precision boundary additions.
bool BoxShrink(Image& target, Image& out, float sX, float sY) {
  const int W = target.Width(), H = target.Height();
  const int newW = out.Width(), newH = out.Height();
  const size_t n = 3 * size_t(newW) + 3;
  if (!IsBufferAllowed(uint64_t(n) * 2, sizeof(int64_t))) return false;
  std::vector<int64_t> bufA(n, 0), bufB(n, 0);
  int64_t* A = bufA.data();
  int64_t* B = bufB.data();
  const int64_t divisor = std::max<int64_t>(1, int64_t(1000.0f * sX * sY));
  auto store = [divisor](int64_t v) { return uint8_t(std::min<int64_t>(255, std::max<int64_t>(0, v / divisor))); };
  float yl = sY - 1.0f;
  int outRow = 0;
  const size_t lastS = 3 * size_t(newW);  // s + 3 + c stays below n while s <= lastS - 3
  for (int y = 0; y < H; ++y) {
    SetProgress(target, y, H);
    if (Escaped(target)) return false;
    const uint8_t* src = target.RowPointer(y);
    size_t s = 0;
    int col = 0;
    float xl = sX - 1.0f;
    if (float(y) < yl) {
      for (int x = 0; x < W; ++x) {
        const uint8_t* v = src + 3 * size_t(x);
        if (float(x) < xl) {
          A[s] += 1000 * int64_t(v[0]);
          A[s + 1] += 1000 * int64_t(v[1]);
          A[s + 2] += 1000 * int64_t(v[2]);
        } else {
          const int64_t fx = int64_t((float(x) - xl) * 1000.0f);
          for (size_t c = 0; c < 3; ++c) {
            A[s + c] += (1000 - fx) * v[c];
            if (s + 3 + c < n) A[s + 3 + c] += fx * v[c];
          }
          if (s + 3 < lastS + 1) s += 3;
          xl += sX;
        }
      }
      continue;
    }
    // This source row straddles the boundary to the next destination row.
    const int64_t fy = int64_t((float(y) - yl) * 1000.0f);
    uint8_t* dst = outRow < newH ? out.RowPointer(outRow) : nullptr;
    for (int x = 0; x < W; ++x) {
      const uint8_t* v = src + 3 * size_t(x);
      if (float(x) < xl) {
        for (size_t c = 0; c < 3; ++c) {
          A[s + c] += (1000 - fy) * v[c];
          B[s + c] += fy * v[c];
        }
      } else {
        const int64_t fx = int64_t((float(x) - xl) * 1000.0f);
        for (size_t c = 0; c < 3; ++c) {
          const int64_t value = v[c];
          A[s + c] += (1000 - fy) * (1000 - fx) * value / 1000;
          if (dst != nullptr && col < newW) dst[3 * size_t(col) + c] = store(A[s + c]);
          B[s + c] += (1000 - fx) * fy * value / 1000;
          if (s + 3 + c < n) {
            A[s + 3 + c] += (1000 - fy) * fx * value / 1000;
            B[s + 3 + c] = fy * fx * value / 1000;
          }
        }
        if (s + 3 < lastS + 1) s += 3;
        ++col;
        xl += sX;
      }
    }
    if (dst != nullptr && col < newW)
      for (size_t c = 0; c < 3; ++c) dst[3 * size_t(col) + c] = store(A[s + c]);
    std::swap(A, B);
    B[0] = B[1] = B[2] = 0;
    ++outRow;
    yl += sY;
  }
  if (outRow < newH) {
    uint8_t* dst = out.RowPointer(outRow);
    for (size_t k = 0; k < 3 * size_t(newW); ++k) dst[k] = store(A[k]);
  }
  return true;
}

}  // namespace
}  // namespace pixops

using namespace pixops;

float KernelWeight(int kernel, float t) {
  switch (NormalizeKernel(kernel)) {
    case InterpolationKernel::NearestNeighbour:
      return (t >= -0.5f && t < 0.5f) ? 1.0f : 0.0f;
    case InterpolationKernel::Bilinear: {
      const float a = std::fabs(t);
      return a < 1.0f ? 1.0f - a : 0.0f;
    }
    case InterpolationKernel::Bspline: {
      if (t > 2.0f) return 0.0f;
      auto p = [](float u) { return u > 0.0f ? u : 0.0f; };
      const float a = p(t + 2.0f), b = p(t + 1.0f), c = p(t), d = p(t - 1.0f);
      return (a * a * a - 4.0f * b * b * b + 6.0f * c * c * c - 4.0f * d * d * d) * 0.16666667f;
    }
    case InterpolationKernel::Bicubic: {
      const float a = std::fabs(t);
      if (a < 1.0f) return 1.0f - 2.0f * a * a + a * a * a;
      if (a < 2.0f) return 4.0f - 8.0f * a + 5.0f * a * a - a * a * a;
      return 0.0f;
    }
    case InterpolationKernel::Bicubic2: {
      const float p = -0.5f;
      const float a = std::fabs(t);
      if (a < 1.0f) return (p + 2.0f) * a * a * a - (p + 3.0f) * a * a + 1.0f;
      if (a < 2.0f) return p * a * a * a - 5.0f * p * a * a + 8.0f * p * a - 4.0f * p;
      return 0.0f;
    }
    case InterpolationKernel::Lanczos: {
      if (std::fabs(t) > 6.0f) return 0.0f;
      if (t == 0.0f) return 1.0f;
      const float c = kPi * t;
      return (std::sin(c) / c) * (std::sin(c / 6.0f) / (c / 6.0f));
    }
    case InterpolationKernel::Box:
      return (t >= -0.5f && t < 0.5f) ? 1.0f : 0.0f;
    case InterpolationKernel::Hermite:
      if (t >= -1.0f && t < 0.0f) return -2.0f * t * t * t - 3.0f * t * t + 1.0f;
      if (t >= 0.0f && t < 1.0f) return 2.0f * t * t * t - 3.0f * t * t + 1.0f;
      return 0.0f;
    case InterpolationKernel::Hamming:
      if (t >= -1.0f && t < 0.0f) return 0.92f * (-2.0f * t - 3.0f) * (t * t) + 1.0f;
      if (t >= 0.0f && t < 1.0f) return 0.92f * (2.0f * t - 3.0f) * (t * t) + 1.0f;
      return 0.0f;
    case InterpolationKernel::Sinc: {
      if (t == 0.0f) return 1.0f;
      const float c = kPi * t;
      return std::sin(c) / c;
    }
    case InterpolationKernel::Blackman:
      return 0.42f + 0.5f * std::cos(kPi * t) + 0.08f * std::cos(2.0f * kPi * t);
    case InterpolationKernel::Bessel:
      if (t == 0.0f) return 0.7853982f;
      return float(::j1(double(kPi * t))) / (2.0f * t);
    case InterpolationKernel::Gaussian:
      return 0.7978846f * std::exp(-2.0f * t * t);
    case InterpolationKernel::Quadratic:
      if (t >= -1.5f && t < -0.5f) return 0.5f * (t + 1.5f) * (t + 1.5f);
      if (t >= -0.5f && t < 0.5f) return 0.75f - t * t;
      if (t >= 0.5f && t < 1.5f) return 0.5f * (t - 1.5f) * (t - 1.5f);
      return 0.0f;
    case InterpolationKernel::Mitchell: {
      const float a = std::fabs(t);
      if (a < 1.0f) return 1.1666666f * a * a * a - 2.0f * a * a + 0.8888889f;
      if (a < 2.0f)
        return -0.38888887f * a * a * a + 2.0f * a * a - 3.3333333f * a + 1.7777778f;
      return 0.0f;
    }
    case InterpolationKernel::Catrom: {
      const float a = std::fabs(t);
      if (a < 1.0f) return 1.5f * a * a * a - 2.5f * a * a + 1.0f;
      if (a < 2.0f) return -0.5f * a * a * a + 2.5f * a * a - 4.0f * a + 2.0f;
      return 0.0f;
    }
    default:
      return 0.0f;
  }
}

RGBQUAD ReadColorOverflow(const Image& image, int x, int y, int overflow,
                          std::optional<RGBQUAD> fill) {
  return Sampler(image, InterpolationKernel::NearestNeighbour, overflow, fill).Read(x, y);
}

void WrapCoordinates(const Image& image, int& x, int& y, int overflow) {
  if (image.Contains(x, y)) return;
  x = Sampler::WrapIntCoordinate(x, image.Width(), overflow);
  y = Sampler::WrapIntCoordinate(y, image.Height(), overflow);
}

void WrapCoordinates(const Image& image, float& x, float& y, int overflow) {
  x = Sampler::WrapRealCoordinate(x, image.Width(), overflow);
  y = Sampler::WrapRealCoordinate(y, image.Height(), overflow);
}

RGBQUAD SampleColor(const Image& image, float x, float y, int kernel, int overflow,
                    std::optional<RGBQUAD> fill) {
  return Sampler(image, kernel, overflow, fill).Sample(x, y);
}

RGBQUAD AreaColor(const Image& image, float x, float y, float w, float h, int kernel,
                  int overflow, std::optional<RGBQUAD> fill) {
  return Sampler(image, kernel, overflow, fill).Area(x, y, w, h);
}

bool ResizeImage(Image& target, int newWidth, int newHeight, int kernel, int overflow,
                 Image* destination, bool disableAveraging) {
  if (newWidth <= 0 || newHeight <= 0 || !target.HasBlock()) return false;
  const int W = target.Width(), H = target.Height();
  if (newWidth == W && newHeight == H) return CopyInto(target, destination);
  Image out;
  if (!StartLike(target, out, newWidth, newHeight, true)) return false;
  const float sX = float(W) / float(newWidth);
  const float sY = float(H) / float(newHeight);
  const Sampler s(target, kernel, overflow, std::nullopt);
  const std::vector<float> xs = CentredPositions(sX, newWidth);
  const std::vector<float> ys = CentredPositions(sY, newHeight);
  const bool ok = (!disableAveraging && (sX > 1.0f || sY > 1.0f))
                      ? ResizeAveraged(target, out, s, xs, ys, sX, sY)
                      : ResizeSampled(target, out, s, xs, ys);
  if (!ok) return false;
  Deliver(target, destination, out);
  return true;
}

bool ResampleImage(Image& target, int newWidth, int newHeight, int mode, Image* destination) {
  if (newWidth <= 0 || newHeight <= 0 || !target.HasBlock()) return false;
  const int W = target.Width(), H = target.Height();
  if (newWidth == W && newHeight == H) return CopyInto(target, destination);
  const float sX = float(W) / float(newWidth);
  const float sY = float(H) / float(newHeight);
  Image out;
  if (!StartLike(target, out, newWidth, newHeight, false)) return false;
  const SourceView view(target);
  const int bpp = target.Bpp();
  // Nearest source column and row of each destination column and row (every mode's alpha).
  std::vector<int> nearX(static_cast<size_t>(newWidth));
  for (int j = 0; j < newWidth; ++j) nearX[size_t(j)] = int(float(j) * sX);
  auto nearY = [sY](int i) { return int(float(i) * sY); };

  const bool weighted = mode == 0 && Sampler::AlphaVaries(target);
  if (weighted) {
    // An alpha plane of more than one value: colours weighted by their alpha and the alpha
    // resampled with the same weights. Shrinking on both sides averages each destination
    // pixel's box of the source; otherwise bilinear between the four pixels at and after the
    // top-left aligned position.
    if (!out.HasAlpha()) out.CreateAlpha();
    if (!out.HasAlpha()) return false;
    PixelWriter writer(out);
    const bool box = newWidth < W && newHeight < H;
    const Sampler s(target, InterpolationKernel::Bilinear, OverflowMethod::Repeat, std::nullopt);
    for (int i = 0; i < newHeight; ++i) {
      SetProgress(target, i, newHeight);
      if (Escaped(target)) return false;
      uint8_t* dst = out.RowPointer(i);
      for (int j = 0; j < newWidth; ++j) {
        RGBQUAD c;
        if (box) {
          c = s.Area((float(j) + 0.5f) * sX - 0.5f, (float(i) + 0.5f) * sY - 0.5f, sX, sY);
        } else {
          const float x = std::min(float(j) * sX, float(W - 1));
          const float y = std::min(float(i) * sY, float(H - 1));
          c = s.Sample(x, y);
        }
        writer.Put(dst, j, i, c);
        out.SetAlphaAt(j, i, c.rgbReserved);
      }
    }
  } else if (mode == 0 && newWidth < W && newHeight < H && bpp == 24) {
    if (!BoxShrink(target, out, sX, sY)) return false;
  } else if (mode == 0) {
    // Bilinear between the four pixels at and after the top-left aligned position.
    PixelWriter writer(out);
    std::vector<int> ix0(static_cast<size_t>(newWidth)), ix1(static_cast<size_t>(newWidth));
    std::vector<float> fxs(static_cast<size_t>(newWidth));
    for (int j = 0; j < newWidth; ++j) {
      const float sx = float(j) * sX;
      const int ix = std::min(int(sx), W - 1);
      ix0[size_t(j)] = ix;
      ix1[size_t(j)] = std::min(ix + 1, W - 1);
      fxs[size_t(j)] = sx - float(ix);
    }
    for (int i = 0; i < newHeight; ++i) {
      SetProgress(target, i, newHeight);
      if (Escaped(target)) return false;
      const float sy = float(i) * sY;
      const int iy = std::min(int(sy), H - 1);
      const int iy1 = std::min(iy + 1, H - 1);
      const float fy = sy - float(iy);
      uint8_t* dst = out.RowPointer(i);
      for (int j = 0; j < newWidth; ++j) {
        const int xa = ix0[size_t(j)], xb = ix1[size_t(j)];
        const float fx = fxs[size_t(j)];
        const RGBQUAD c00 = view.At(xa, iy), c01 = view.At(xa, iy1);
        const RGBQUAD c10 = view.At(xb, iy), c11 = view.At(xb, iy1);
        auto mix = [fx, fy](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
          const float cl = float(a) * (1.0f - fy) + float(b) * fy;
          const float cr = float(c) * (1.0f - fy) + float(d) * fy;
          return ClampToByte((1.0f - fx) * cl + fx * cr);
        };
        RGBQUAD c;
        c.rgbBlue = mix(c00.rgbBlue, c01.rgbBlue, c10.rgbBlue, c11.rgbBlue);
        c.rgbGreen = mix(c00.rgbGreen, c01.rgbGreen, c10.rgbGreen, c11.rgbGreen);
        c.rgbRed = mix(c00.rgbRed, c01.rgbRed, c10.rgbRed, c11.rgbRed);
        writer.Put(dst, j, i, c);
      }
    }
  } else {
    // Nearest pixel (mode 1 and every other mode).
    NearestCache cache(out);
    for (int i = 0; i < newHeight; ++i) {
      SetProgress(target, i, newHeight);
      if (Escaped(target)) return false;
      const int sy = nearY(i);
      uint8_t* dst = out.RowPointer(i);
      for (int j = 0; j < newWidth; ++j) {
        const int sx = nearX[size_t(j)];
        RGBQUAD c = view.Inside(sx, sy) ? view.At(sx, sy) : target.ReadColor(sx, sy, true);
        if (bpp == 24) {
          uint8_t* p = dst + 3 * size_t(j);
          p[0] = c.rgbBlue;
          p[1] = c.rgbGreen;
          p[2] = c.rgbRed;
        } else {
          PutIndex(dst, j, bpp, cache.Get(c));
        }
      }
    }
  }
  if (target.HasAlpha() && !weighted) {
    out.CreateAlpha();
    if (!out.HasAlpha()) return false;
    uint8_t* a = out.AlphaPlane();
    for (int i = 0; i < newHeight; ++i) {
      const int sy = nearY(i);
      for (int j = 0; j < newWidth; ++j)
        a[size_t(i) * size_t(newWidth) + size_t(j)] = target.AlphaAt(nearX[size_t(j)], sy);
    }
  }
  Deliver(target, destination, out);
  return true;
}

bool OverflowShowsFill(const Image& image, int overflow) {
  switch (NormalizeOverflow(overflow)) {
    case OverflowMethod::Color: return true;
    case OverflowMethod::Background: return image.TransparentIndex() == -1;
    case OverflowMethod::Transparent: return image.HasAlpha() || !image.IsTransparent();
    default: return false;
  }
}

bool ThumbnailPictureSize(int W, int H, int width, int height, int& newWidth, int& newHeight) {
  if (W <= 0 || H <= 0 || width <= 0 || height <= 0) return false;
  newWidth = W;
  newHeight = H;
  if (width < W || height < H) {
    const float r = float(width) / float(height);
    const float s = float(W) >= float(H) * r ? float(width) / float(W) : float(height) / float(H);
    // The scale is single precision, the products double: 1000 × 0.255f gives 254, not 255.
    // A very thin picture still keeps one pixel across.
    newWidth = std::max(1, int(double(W) * double(s)));
    newHeight = std::max(1, int(double(H) * double(s)));
  }
  return true;
}

bool MakeThumbnail(Image& target, int width, int height, RGBQUAD canvasColor) {
  int newW, newH;
  if (!target.HasBlock() ||
      !ThumbnailPictureSize(target.Width(), target.Height(), width, height, newW, newH))
    return false;
  return MakeThumbnailOfSize(target, newW, newH, width, height, canvasColor);
}

bool MakeThumbnailOfSize(Image& target, int pictureWidth, int pictureHeight, int width,
                         int height, RGBQUAD canvasColor) {
  if (!target.HasBlock() || width <= 0 || height <= 0 || pictureWidth <= 0 ||
      pictureHeight <= 0 || pictureWidth > width || pictureHeight > height)
    return false;
  // Resampled in place, without a copy of the whole picture first: the averaging resize of the
  // Resize effect (a box average where both sides shrink, bilinear where one side grows).
  if ((pictureWidth != target.Width() || pictureHeight != target.Height()) &&
      !ResizeImage(target, pictureWidth, pictureHeight, InterpolationKernel::Bilinear,
                   OverflowMethod::Repeat))
    return false;
  return CenterOnCanvas(target, width, height, canvasColor);
}

bool CenterOnCanvas(Image& target, int width, int height, RGBQUAD color, Image* destination) {
  if (!target.HasBlock()) return false;
  const int W = target.Width(), H = target.Height();
  if (width < W || height < H) return false;
  const int left = (width - W) / 2;
  const int top = (height - H) / 2;
  return ExpandCanvas(target, left, top, width - W - left, height - H - top, color, destination);
}

bool ExpandCanvas(Image& target, int left, int top, int right, int bottom, RGBQUAD color,
                  Image* destination) {
  if (!target.HasBlock() || left < 0 || top < 0 || right < 0 || bottom < 0) return false;
  const int W = target.Width(), H = target.Height();
  const int64_t newW = int64_t(left) + W + right;
  const int64_t newH = int64_t(top) + H + bottom;
  if (newW > std::numeric_limits<int32_t>::max() || newH > std::numeric_limits<int32_t>::max())
    return false;
  const int bpp = target.Bpp();
  Image out(target.Format());
  if (out.Create(newW, newH, bpp, target.Format()) == nullptr) {
    target.SetLastError(out.LastError());
    return false;
  }
  if (target.Palette() != nullptr) out.LoadPalette(target.Palette(), 256);
  out.Settings().transparentIndex = target.TransparentIndex();
  out.Settings().transparentColor = target.TransparentColor();
  const size_t outRowBytes = out.RowBytes();
  if (bpp == 24) {
    for (int64_t y = 0; y < newH; ++y) {
      uint8_t* row = out.RowPointer(int(y));
      for (int64_t x = 0; x < newW; ++x) {
        row[3 * x] = color.rgbBlue;
        row[3 * x + 1] = color.rgbGreen;
        row[3 * x + 2] = color.rgbRed;
      }
    }
    for (int y = 0; y < H; ++y)
      std::memcpy(out.RowPointer(bottom + y) + 3 * size_t(left), target.RowPointer(y),
                  3 * size_t(W));
  } else if (bpp == 8) {
    std::memset(out.Pixels(), out.NearestIndex(color), outRowBytes * size_t(newH));
    for (int y = 0; y < H; ++y)
      std::memcpy(out.RowPointer(bottom + y) + size_t(left), target.RowPointer(y), size_t(W));
  } else {
    const uint8_t index = out.NearestIndex(color);
    const uint8_t pattern = bpp == 4 ? uint8_t((index & 15) * 17) : ((index & 1) ? 0xFF : 0x00);
    const size_t usedBytes = size_t((uint64_t(newW) * uint64_t(bpp) + 7) / 8);
    for (int64_t y = 0; y < newH; ++y) std::memset(out.RowPointer(int(y)), pattern, usedBytes);
    const SourceView view(target);
    for (int y = 0; y < H; ++y) {
      const uint8_t* src = view.Row(y);
      uint8_t* dst = out.RowPointer(bottom + y);
      for (int x = 0; x < W; ++x) PutIndex(dst, left + x, bpp, view.Index(src, x));
    }
  }
  Deliver(target, destination, out);
  return true;
}
