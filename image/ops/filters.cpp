#include "image/ops/filters.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "image/ops/color_depth.h"
#include "image/ops/tone.h"
#include "image/pixel_access.h"

namespace {

inline uint32_t PackColor(RGBQUAD c) {
  return uint32_t(c.rgbBlue) | (uint32_t(c.rgbGreen) << 8) | (uint32_t(c.rgbRed) << 16);
}

inline uint8_t GreyOf(uint32_t c) {
  return uint8_t(((c & 0xFF) * 117 + ((c >> 8) & 0xFF) * 601 + ((c >> 16) & 0xFF) * 306) >> 10);
}

inline void SetProgress(Image& image, int y, int rows) {
  image.Settings().progress = int(int64_t(y) * 100 / rows);
}

// The rows of an image widened by the window's reach on every side, as packed colours
// (blue | green << 8 | red << 16), kept in a ring of n rows. Positions outside the image hold
// the colour ReadColor gives there.
class PaddedRing {
 public:
  // `rows` is the number of rows kept: n for a full window, fewer when rows are used at once.
  PaddedRing(const Image& source, int n, int rows)
      : source_(source),
        rows_(rows),
        h_(n / 2),
        width_(source.Width()),
        height_(source.Height()),
        paddedWidth_(size_t(source.Width()) + size_t(n) - 1),
        outside_(PackColor(source.ReadColor(-1, -1, true))),
        storage_(paddedWidth_ * size_t(rows)),
        indices_(source.Bpp() == 24 ? 0 : size_t(source.Width())) {
    if (const RGBQUAD* pal = source.Palette()) {
      for (int i = 0; i < source.PaletteSize() && i < 256; ++i) palette_[i] = PackColor(pal[i]);
    }
  }

  size_t PaddedWidth() const { return paddedWidth_; }
  int Reach() const { return h_; }
  // Row of padded row number p (image row p - h).
  uint32_t* Row(int p) { return storage_.data() + size_t(p % rows_) * paddedWidth_; }

  void Load(int p) {
    uint32_t* out = Row(p);
    const int y = p - h_;
    if (y < 0 || y >= height_) {
      std::fill(out, out + paddedWidth_, outside_);
      return;
    }
    std::fill(out, out + h_, outside_);
    std::fill(out + h_ + width_, out + paddedWidth_, outside_);
    uint32_t* d = out + h_;
    const uint8_t* row = source_.RowPointer(y);
    if (source_.Bpp() == 24) {
      for (int x = 0; x < width_; ++x, row += 3)
        d[x] = uint32_t(row[0]) | (uint32_t(row[1]) << 8) | (uint32_t(row[2]) << 16);
    } else {
      UnpackRowIndices(row, width_, source_.Bpp(), indices_.data());
      for (int x = 0; x < width_; ++x) d[x] = palette_[indices_[size_t(x)]];
    }
  }

 private:
  const Image& source_;
  int rows_, h_, width_, height_;
  size_t paddedWidth_;
  uint32_t outside_;
  std::vector<uint32_t> storage_;
  std::vector<uint8_t> indices_;
  uint32_t palette_[256] = {};
};

// Writes one row of packed colours into the result: bytes for 24 bits, nearest entries for
// palette images.
class RowWriter {
 public:
  explicit RowWriter(Image& result)
      : result_(result),
        nearest_(result),
        indices_(result.Bpp() == 24 ? 0 : size_t(result.Width())) {}

  void Write(int y, const uint32_t* colours) {
    const int width = result_.Width();
    uint8_t* row = result_.RowPointer(y);
    if (result_.Bpp() == 24) {
      for (int x = 0; x < width; ++x, row += 3) {
        const uint32_t c = colours[x];
        row[0] = uint8_t(c);
        row[1] = uint8_t(c >> 8);
        row[2] = uint8_t(c >> 16);
      }
      return;
    }
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colours[x];
      indices_[size_t(x)] = nearest_(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    }
    PackRowIndices(indices_.data(), width, result_.Bpp(), row);
  }

 private:
  Image& result_;
  NearestColorIndex nearest_;
  std::vector<uint8_t> indices_;
};

// Common frame of the window filters: checks, window limit, the result image (a copy of the
// target's settings, colour table and alpha plane) and the final move.
template <typename Body>
bool RunWindowFilter(Image& target, int n, Body body) {
  if (!target.HasBlock()) return false;
  if (n <= 0) return true;
  n = std::min(n, kMaxFilterWindow);
  // Work rows: a ring of n padded rows with grey levels (median) or three blocks of n rows
  // (dilate, erode).
  const uint64_t ringBytes = (uint64_t(target.Width()) + uint64_t(n)) * uint64_t(n) * 12;
  if (!BufferSizeAllowed(ringBytes)) return false;
  try {
    Image result(target, false, true);
    if (!result.HasBlock() || (target.HasAlpha() && !result.HasAlpha())) return false;
    if (!body(result, n)) return false;
    result.InvalidateMemo();
    target.TakeOver(result);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool MedianBody(Image& target, Image& result, int n) {
  const int width = target.Width();
  const int height = target.Height();
  PaddedRing ring(target, n, n);
  const size_t pw = ring.PaddedWidth();
  // Grey levels beside the colours, in a ring of the same shape.
  std::vector<uint8_t> greys(pw * size_t(n));
  auto greyRow = [&](int p) { return greys.data() + size_t(p % n) * pw; };
  auto load = [&](int p) {
    ring.Load(p);
    const uint32_t* c = ring.Row(p);
    uint8_t* g = greyRow(p);
    for (size_t i = 0; i < pw; ++i) g[i] = GreyOf(c[i]);
  };
  for (int p = 0; p < n - 1; ++p) load(p);

  RowWriter writer(result);
  std::vector<uint32_t> out(static_cast<size_t>(width));
  std::vector<const uint32_t*> colourRows(static_cast<size_t>(n));
  std::vector<const uint8_t*> greyRows(static_cast<size_t>(n));
  // Rank of the chosen colour in the ascending grey order of the n * n window colours.
  const uint64_t k = uint64_t(n) * uint64_t(n) / 2;
  uint32_t hist[256];

  for (int y = 0; y < height; ++y) {
    SetProgress(target, y, height);
    if (StopRequested(target.Settings())) return false;
    load(y + n - 1);
    for (int i = 0; i < n; ++i) {
      colourRows[size_t(i)] = ring.Row(y + i);
      greyRows[size_t(i)] = greyRow(y + i);
    }
    std::memset(hist, 0, sizeof hist);
    for (int i = 0; i < n; ++i)
      for (int dx = 0; dx < n; ++dx) ++hist[greyRows[size_t(i)][dx]];
    // g is the median grey level and below the count of window colours darker than g; both
    // follow the window as it slides one column at a time.
    int g = 0;
    uint64_t below = 0;
    for (int x = 0; x < width; ++x) {
      if (x > 0) {
        const size_t leaving = size_t(x) - 1, entering = size_t(x) + size_t(n) - 1;
        for (int i = 0; i < n; ++i) {
          const uint8_t a = greyRows[size_t(i)][leaving];
          const uint8_t b = greyRows[size_t(i)][entering];
          --hist[a];
          if (a < g) --below;
          ++hist[b];
          if (b < g) ++below;
        }
      }
      while (below > k) {
        --g;
        below -= hist[g];
      }
      while (below + hist[g] <= k) {
        below += hist[g];
        ++g;
      }
      // Of the colours with the median grey level, the first in window order (x outer, y
      // inner) is taken.
      uint32_t chosen = colourRows[0][x];
      bool found = false;
      for (int dx = 0; dx < n && !found; ++dx) {
        const size_t col = size_t(x) + size_t(dx);
        for (int i = 0; i < n; ++i) {
          if (greyRows[size_t(i)][col] == g) {
            chosen = colourRows[size_t(i)][col];
            found = true;
            break;
          }
        }
      }
      out[size_t(x)] = chosen;
    }
    writer.Write(y, out.data());
  }
  return true;
}

// Channel-wise maximum or minimum of two packed colours; the fourth byte is always 0.
template <bool kMax>
inline uint32_t Pick(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    r |= (kMax ? std::max(x, y) : std::min(x, y)) << shift;
  }
  return r;
}

// The extreme over every run of n consecutive values, at a constant cost per value whatever
// n is: within blocks of n the running extremes from the block's start (prefix) and to its
// end (suffix) are formed, and each window, which spans at most two blocks, joins the suffix
// of its first block with the prefix of its second.
template <bool kMax>
void SlidingExtreme(const uint32_t* in, size_t length, size_t n, uint32_t* prefix,
                    uint32_t* suffix, uint32_t* out, size_t count) {
  for (size_t start = 0; start < length; start += n) {
    const size_t end = std::min(start + n, length);
    prefix[start] = in[start];
    for (size_t i = start + 1; i < end; ++i) prefix[i] = Pick<kMax>(prefix[i - 1], in[i]);
    suffix[end - 1] = in[end - 1];
    for (size_t i = end - 1; i > start; --i) suffix[i - 1] = Pick<kMax>(suffix[i], in[i - 1]);
  }
  for (size_t x = 0; x < count; ++x) out[x] = Pick<kMax>(suffix[x], prefix[x + n - 1]);
}

template <bool kMax>
bool MorphologyBody(Image& target, Image& result, int n) {
  const int width = target.Width();
  const int height = target.Height();
  const size_t w = size_t(width);
  const size_t nn = size_t(n);
  // The window is separable: first the extreme over each padded row's windows, then over
  // windows of n of those rows, both with the block method of SlidingExtreme. Rows are
  // handled in blocks of n: the suffixes of one block and the prefixes of the next give
  // every output row whose window starts in the first.
  PaddedRing ring(target, n, 1);
  const size_t pw = ring.PaddedWidth();
  std::vector<uint32_t> rowPrefix(pw), rowSuffix(pw);
  const int paddedRows = height + n - 1;
  std::vector<uint32_t> suffix(nn * w), current(nn * w), prefix(nn * w);
  // Loads block `k` of horizontal extremes into `current`, with running prefixes.
  auto loadBlock = [&](int k) {
    const int first = k * n;
    const int last = std::min(first + n, paddedRows);
    for (int p = first; p < last; ++p) {
      ring.Load(p);
      uint32_t* row = current.data() + size_t(p - first) * w;
      SlidingExtreme<kMax>(ring.Row(p), pw, nn, rowPrefix.data(), rowSuffix.data(), row, w);
      uint32_t* pre = prefix.data() + size_t(p - first) * w;
      if (p == first) {
        std::memcpy(pre, row, w * 4);
      } else {
        const uint32_t* before = pre - w;
        for (size_t x = 0; x < w; ++x) pre[x] = Pick<kMax>(before[x], row[x]);
      }
    }
    return last - first;
  };
  // Turns `current` (rows of one block) into its suffixes, in `suffix`.
  auto makeSuffix = [&](int rows) {
    std::memcpy(suffix.data() + size_t(rows - 1) * w, current.data() + size_t(rows - 1) * w, w * 4);
    for (int r = rows - 2; r >= 0; --r) {
      const uint32_t* cur = current.data() + size_t(r) * w;
      const uint32_t* after = suffix.data() + size_t(r + 1) * w;
      uint32_t* out = suffix.data() + size_t(r) * w;
      for (size_t x = 0; x < w; ++x) out[x] = Pick<kMax>(cur[x], after[x]);
    }
  };

  RowWriter writer(result);
  std::vector<uint32_t> out(w);
  const int blocks = (paddedRows + n - 1) / n;
  makeSuffix(loadBlock(0));
  for (int k = 0; k < blocks && k * n < height; ++k) {
    const int nextRows = k + 1 < blocks ? loadBlock(k + 1) : 0;
    const int first = k * n;
    for (int y = first; y < std::min(first + n, height); ++y) {
      SetProgress(target, y, height);
      if (StopRequested(target.Settings())) return false;
      const uint32_t* suf = suffix.data() + size_t(y - first) * w;
      if (y == first) {
        writer.Write(y, suf);
        continue;
      }
      const uint32_t* pre = prefix.data() + size_t(y + n - 1 - (first + n)) * w;
      for (size_t x = 0; x < w; ++x) out[x] = Pick<kMax>(suf[x], pre[x]);
      writer.Write(y, out.data());
    }
    if (nextRows > 0) makeSuffix(nextRows);
  }
  return true;
}

// Colour space arithmetic: constants in single precision, products and sums in extended
// precision, results truncated toward zero and clamped to a byte.
using Real = long double;

inline uint8_t ToByte(Real v) {
  if (!(v > -1)) return 0;  // also catches NaN
  if (v >= 256) return 255;
  const int i = int(v);
  return uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

inline RGBQUAD Components(uint8_t first, uint8_t second, uint8_t third) {
  return MakeRgbQuad(first, second, third, 0);
}

}  // namespace

bool MedianFilter(Image& target, int n) {
  return RunWindowFilter(target, n, [&](Image& result, int m) { return MedianBody(target, result, m); });
}

bool DilateFilter(Image& target, int n) {
  return RunWindowFilter(target, n,
                         [&](Image& result, int m) { return MorphologyBody<true>(target, result, m); });
}

bool ErodeFilter(Image& target, int n) {
  return RunWindowFilter(target, n,
                         [&](Image& result, int m) { return MorphologyBody<false>(target, result, m); });
}

// ---------------------------------------------------------------------------------------------
// Colour spaces

RGBQUAD RgbToYuv(RGBQUAD c) {
  const Real r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
  const int y = int(Real(0.299f) * r + Real(0.587f) * g + Real(0.114f) * b);
  const Real u = Real(int(c.rgbBlue) - y) * Real(0.565f) + 128;
  const Real v = Real(int(c.rgbRed) - y) * Real(0.713f) + 128;
  return Components(ToByte(y), ToByte(u), ToByte(v));
}

RGBQUAD YuvToRgb(RGBQUAD c) {
  const Real y = c.rgbRed, u = Real(int(c.rgbGreen) - 128), v = Real(int(c.rgbBlue) - 128);
  const Real r = y + Real(1.403f) * v;
  const Real g = y - Real(0.344f) * u - Real(0.714f) * v;
  const Real b = y + Real(1.77f) * u;
  return MakeRgbQuad(ToByte(r), ToByte(g), ToByte(b), 0);
}

RGBQUAD RgbToYiq(RGBQUAD c) {
  const Real r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
  const Real y = Real(0.2992f) * r + Real(0.5868f) * g + Real(0.114f) * b;
  const Real i = Real(0.596f) * r - Real(0.2742f) * g - Real(0.3219f) * b + 128;
  const Real q = Real(0.2109f) * r - Real(0.5229f) * g + Real(0.312f) * b + 128;
  return Components(ToByte(y), ToByte(i), ToByte(q));
}

RGBQUAD YiqToRgb(RGBQUAD c) {
  const Real y = c.rgbRed, i = Real(int(c.rgbGreen) - 128), q = Real(int(c.rgbBlue) - 128);
  const Real r = y + Real(0.956f) * i + Real(0.621f) * q;
  const Real g = y - Real(0.273f) * i - Real(0.647f) * q;
  const Real b = y - Real(1.104f) * i + Real(1.701f) * q;
  return MakeRgbQuad(ToByte(r), ToByte(g), ToByte(b), 0);
}

RGBQUAD RgbToXyz(RGBQUAD c) {
  const Real r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
  const Real x = Real(0.412453f) * r + Real(0.35758f) * g + Real(0.180423f) * b;
  const Real y = Real(0.212671f) * r + Real(0.71516f) * g + Real(0.072169f) * b;
  const Real z = (Real(0.019334f) * r + Real(0.119193f) * g + Real(0.950227f) * b) * Real(0.9184837f);
  // These stay within 0 ... 255; the clamp only guards the byte store.
  return Components(ToByte(x), ToByte(y), ToByte(z));
}

RGBQUAD XyzToRgb(RGBQUAD c) {
  const Real x = c.rgbRed, y = c.rgbGreen;
  const Real z = Real(double(c.rgbBlue) * 1.088751);
  const Real r = Real(3.240479f) * x - Real(1.53715f) * y - Real(0.498535f) * z;
  const Real g = Real(-0.969256f) * x + Real(1.875992f) * y + Real(0.041556f) * z;
  const Real b = Real(0.055648f) * x - Real(0.204043f) * y + Real(1.057311f) * z;
  return MakeRgbQuad(ToByte(r), ToByte(g), ToByte(b), 0);
}

namespace {

RGBQUAD ToSpace(RGBQUAD c, int space) {
  switch (space) {
    case kRepairHsl: return RgbToHsl(c);
    case kRepairYuv: return RgbToYuv(c);
    case kRepairYiq: return RgbToYiq(c);
    case kRepairXyz: return RgbToXyz(c);
    default: return c;
  }
}

RGBQUAD FromSpace(RGBQUAD c, int space) {
  switch (space) {
    case kRepairHsl: return HslToRgb(c);
    case kRepairYuv: return YuvToRgb(c);
    case kRepairYiq: return YiqToRgb(c);
    case kRepairXyz: return XyzToRgb(c);
    default: return c;
  }
}

bool IsPlaneOf(const Image& plane, int width, int height) {
  return plane.HasBlock() && plane.Bpp() == 8 && plane.Width() == width && plane.Height() == height;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Repair

bool SplitChannels(const Image& source, int colorSpace, Image& plane1, Image& plane2,
                   Image& plane3) {
  if (!source.HasBlock()) return false;
  const int width = source.Width();
  const int height = source.Height();
  Image* planes[3] = {&plane1, &plane2, &plane3};
  for (Image* plane : planes) {
    if (plane->Create(width, height, 8, ImageFormat::AutoDetect) == nullptr) return false;
    plane->LoadGrayRamp();
  }
  std::vector<uint8_t> indices(source.Bpp() == 24 ? 0 : size_t(width));
  const RGBQUAD* pal = source.Palette();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = source.RowPointer(y);
    uint8_t* p1 = plane1.RowPointer(y);
    uint8_t* p2 = plane2.RowPointer(y);
    uint8_t* p3 = plane3.RowPointer(y);
    if (pal != nullptr) UnpackRowIndices(row, width, source.Bpp(), indices.data());
    for (int x = 0; x < width; ++x) {
      RGBQUAD c;
      if (pal != nullptr) {
        c = pal[indices[size_t(x)]];
      } else {
        c = MakeRgbQuad(row[3 * size_t(x) + 2], row[3 * size_t(x) + 1], row[3 * size_t(x)], 0);
      }
      const RGBQUAD s = ToSpace(c, colorSpace);
      p1[x] = s.rgbRed;
      p2[x] = s.rgbGreen;
      p3[x] = s.rgbBlue;
    }
  }
  return true;
}

bool CombineChannels(Image& target, const Image& plane1, const Image& plane2, const Image& plane3,
                     const Image* alpha, int colorSpace) {
  if (!target.HasBlock()) return false;
  const int width = target.Width();
  const int height = target.Height();
  if (!IsPlaneOf(plane1, width, height) || !IsPlaneOf(plane2, width, height) ||
      !IsPlaneOf(plane3, width, height))
    return false;
  if (alpha != nullptr && !IsPlaneOf(*alpha, width, height)) return false;
  Image result(ImageFormat::AutoDetect);
  result.CopySettingsFrom(target);
  result.Header().biXPelsPerMeter = target.Header().biXPelsPerMeter;
  result.Header().biYPelsPerMeter = target.Header().biYPelsPerMeter;
  if (result.Create(width, height, 24, ImageFormat::AutoDetect) == nullptr) return false;
  if (alpha != nullptr) {
    result.CreateAlpha();
    if (!result.HasAlpha()) return false;
  }
  for (int y = 0; y < height; ++y) {
    SetProgress(target, y, height);
    const uint8_t* p1 = plane1.RowPointer(y);
    const uint8_t* p2 = plane2.RowPointer(y);
    const uint8_t* p3 = plane3.RowPointer(y);
    uint8_t* d = result.RowPointer(y);
    for (int x = 0; x < width; ++x, d += 3) {
      const RGBQUAD c = FromSpace(Components(p1[x], p2[x], p3[x]), colorSpace);
      d[0] = c.rgbBlue;
      d[1] = c.rgbGreen;
      d[2] = c.rgbRed;
    }
    if (alpha != nullptr)
      std::memcpy(result.AlphaPlane() + size_t(y) * size_t(width), alpha->RowPointer(y),
                  size_t(width));
  }
  result.Settings().progress = target.Settings().progress;
  target.TakeOver(result);
  return true;
}

bool RepairChannel(Image& plane, float radius) {
  if (!plane.HasBlock() || plane.Bpp() != 8) return false;
  const int width = plane.Width();
  const int height = plane.Height();
  if (width < 3 || height < 3) return true;
  // Every value is computed from the old plane; the new values go to a copy.
  const size_t stride = plane.RowBytes();
  std::vector<uint8_t> old(plane.Pixels(), plane.Pixels() + stride * size_t(height));
  const double rad = radius;
  for (int y = 1; y < height - 1; ++y) {
    const uint8_t* dn = old.data() + size_t(y - 1) * stride;
    const uint8_t* mid = old.data() + size_t(y) * stride;
    const uint8_t* up = old.data() + size_t(y + 1) * stride;
    uint8_t* out = plane.RowPointer(y);
    for (int x = 1; x < width - 1; ++x) {
      const double i = mid[x];
      const double ix = (double(mid[x + 1]) - mid[x - 1]) * 0.5;
      const double iy = (double(up[x]) - dn[x]) * 0.5;
      const double ixx = double(mid[x + 1]) - 2 * i + mid[x - 1];
      const double iyy = double(up[x]) - 2 * i + dn[x];
      const double ixy = (double(up[x + 1]) + dn[x - 1] - up[x - 1] - dn[x + 1]) * 0.25;
      const double num = (iy * iy + 1) * ixx - ix * iy * ixy + (ix * ix + 1) * iyy;
      const double den = ix * ix + 1 + iy * iy;
      double v = i + rad * num / den;
      if (!(v >= 0)) v = 0;  // also catches NaN from a non-finite radius
      if (v > 255) v = 255;
      out[x] = uint8_t(int(v));
    }
  }
  plane.InvalidateMemo();
  return true;
}

bool RepairImage(Image& target, float radius, int iterations, int colorSpace) {
  if (!target.HasBlock()) return false;
  try {
    Image planes[3];
    if (!SplitChannels(target, colorSpace, planes[0], planes[1], planes[2])) return false;
    for (int it = 0; it < iterations; ++it) {
      for (Image& plane : planes) {
        if (!RepairChannel(plane, radius)) return false;
      }
    }
    Image alpha;
    if (target.HasAlpha() && !target.AlphaToGrayImage(alpha)) return false;
    return CombineChannels(target, planes[0], planes[1], planes[2],
                           alpha.HasBlock() ? &alpha : nullptr, colorSpace);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
