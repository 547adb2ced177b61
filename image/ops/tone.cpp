// Tone curves, channel shifts, colorize, threshold, negative and greyscale.
#include "image/ops/tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/pixel_access.h"

namespace {

inline uint8_t ClampChannel(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// A real table value truncated toward zero, then clamped to 0 … 255.
inline uint8_t TruncateToByte(double v) {
  if (!(v > 0.0)) return 0;  // also for values above −1, which truncate to 0
  if (v >= 255.0) return 255;
  return uint8_t(int(v));
}

// Gamma tables add this to every value before truncation. The plain formula gives
// 254.99999999999997 for white at several gammas (2.3, 2.4, 4.0, ...): one unit in the last
// place below 255, the most any gamma loses there. The epsilon is a little above that, and far
// below the distance from which any other entry approaches an integer from below, so every
// other entry stays as the formula gives it.
constexpr double kGammaEpsilon = 1e-12;

// Passes the blue, green and red of every colour table entry through one table per channel.
void MapPalette(Image& target, const uint8_t blue[256], const uint8_t green[256],
                const uint8_t red[256]) {
  RGBQUAD* pal = target.Palette();
  for (int i = 0; i < target.PaletteSize(); ++i) {
    pal[i].rgbBlue = blue[pal[i].rgbBlue];
    pal[i].rgbGreen = green[pal[i].rgbGreen];
    pal[i].rgbRed = red[pal[i].rgbRed];
  }
  target.InvalidateMemo();
}

// The 8-bit grey result of ConvertToGray: the target's settings, size and alpha plane, the grey
// ramp as its colour table. False when memory runs out.
bool StartGreyResult(const Image& target, Image& out) {
  out.CopySettingsFrom(target);
  if (out.Create(target.Width(), target.Height(), 8, target.Format()) == nullptr) return false;
  out.LoadGrayRamp();
  return !target.HasAlpha() || out.CopyAlphaFrom(target);
}

}  // namespace

bool ApplyLookupTable(Image& target, const uint8_t table[256]) {
  if (!target.HasBlock() || table == nullptr) return false;
  if (target.Palette() != nullptr) {
    MapPalette(target, table, table, table);
    return true;
  }
  // Every byte of the raster, row padding included, goes through the table.
  uint8_t* p = target.Pixels();
  const size_t n = size_t(target.ImageBytes());
  for (size_t k = 0; k < n; ++k) p[k] = table[p[k]];
  return true;
}

void BuildLightTable(int brightness, int contrast, uint8_t table[256]) {
  const float c = float(double(int64_t(contrast) + 100) * 0.01);
  const double offset = double(int64_t(brightness) + 128);
  // (v − 128) × c is exact in double precision, so this is the extended-precision result.
  for (int v = 0; v < 256; ++v) table[v] = TruncateToByte(double(v - 128) * double(c) + offset);
}

bool AdjustLight(Image& target, int brightness, int contrast) {
  if (!target.HasBlock()) return false;
  uint8_t table[256];
  BuildLightTable(brightness, contrast, table);
  return ApplyLookupTable(target, table);
}

bool BuildGammaTable(float gamma, uint8_t table[256]) {
  if (!std::isfinite(gamma) || !(gamma > 0.0f)) return false;
  const double e = 1.0 / double(gamma);
  const double k = std::pow(255.0, e) / 255.0;
  for (int v = 0; v < 256; ++v) {
    double value = std::pow(double(v), e) / k;
    // Very small gammas overflow v^e and 255^e; the equivalent scaled form stays finite.
    if (!std::isfinite(value)) value = 255.0 * std::pow(double(v) / 255.0, e);
    table[v] = TruncateToByte(value + kGammaEpsilon);
  }
  table[0] = 0;
  return true;
}

bool ApplyGamma(Image& target, float gamma) {
  if (!target.HasBlock()) return false;
  uint8_t table[256];
  if (!BuildGammaTable(gamma, table)) return false;
  return ApplyLookupTable(target, table);
}

bool ShiftChannels(Image& target, int red, int green, int blue) {
  if (!target.HasBlock()) return false;
  uint8_t tr[256], tg[256], tb[256];
  for (int v = 0; v < 256; ++v) {
    tr[v] = ClampChannel(int64_t(v) + red);
    tg[v] = ClampChannel(int64_t(v) + green);
    tb[v] = ClampChannel(int64_t(v) + blue);
  }
  if (target.Palette() != nullptr) {
    MapPalette(target, tb, tg, tr);
    return true;
  }
  const int W = target.Width();
  for (int y = 0; y < target.Height(); ++y) {
    uint8_t* p = target.RowPointer(y);
    for (int x = 0; x < W; ++x, p += 3) {
      p[0] = tb[p[0]];
      p[1] = tg[p[1]];
      p[2] = tr[p[2]];
    }
  }
  return true;
}

RGBQUAD RgbToHsl(RGBQUAD colour) {
  const int R = colour.rgbRed, G = colour.rgbGreen, B = colour.rgbBlue;
  const int mx = std::max({R, G, B});
  const int mn = std::min({R, G, B});
  const int L = ((mx + mn) * 255 + 255) / 510;
  int S = 0, H = 170;
  if (mx != mn) {
    const int d = mx - mn;
    if (L <= 127) S = (d * 255 + (mx + mn) / 2) / (mx + mn);
    else S = (d * 255 + (510 - mx - mn) / 2) / (510 - mx - mn);
    const int Rd = ((mx - R) * 42 + d / 2) / d;
    const int Gd = ((mx - G) * 42 + d / 2) / d;
    const int Bd = ((mx - B) * 42 + d / 2) / d;
    if (R == mx) H = Bd - Gd;
    else if (G == mx) H = 85 + Rd - Bd;
    else H = 170 + Gd - Rd;
  }
  RGBQUAD hsl;
  hsl.rgbRed = uint8_t(H & 0xFF);  // a negative hue wraps modulo 256
  hsl.rgbGreen = uint8_t(S);
  hsl.rgbBlue = uint8_t(L);
  hsl.rgbReserved = 0;
  return hsl;
}

// The HSL variables are single precision; each expression is evaluated in double precision and
// rounded when stored. Evaluated wholly in single precision, white would lose a step
// (l + s − l·s is then not exactly 1 for l = 1).
float HueToChannel(float low, float high, float hue) {
  if (hue > 360.0f) hue = float(double(hue) - 360.0);
  else if (hue < 0.0f) hue = float(double(hue) + 360.0);
  const double lo = low, hi = high, h = hue;
  if (hue < 60.0f) return float(lo + (hi - lo) * h / 60.0);
  if (hue < 180.0f) return high;
  if (hue < 240.0f) return float(lo + (hi - lo) * (240.0 - h) / 60.0);
  return low;
}

RGBQUAD HslToRgb(RGBQUAD hsl) {
  const float h = float(double(hsl.rgbRed) * 360.0 / 255.0);
  const float s = float(double(hsl.rgbGreen) / 255.0);
  const float l = float(double(hsl.rgbBlue) / 255.0);
  const double ld = l, sd = s;
  const float high = float(l <= 0.5f ? ld * (1.0 + sd) : ld + sd - ld * sd);
  const float low = float(2.0 * ld - double(high));
  auto channel = [](float v) { return uint8_t(std::clamp(int(double(v) * 255.0), 0, 255)); };
  RGBQUAD c;
  if (hsl.rgbGreen == 0) {
    c.rgbRed = c.rgbGreen = c.rgbBlue = channel(l);
  } else {
    c.rgbRed = channel(HueToChannel(low, high, float(double(h) + 120.0)));
    c.rgbGreen = channel(HueToChannel(low, high, h));
    c.rgbBlue = channel(HueToChannel(low, high, float(double(h) - 120.0)));
  }
  c.rgbReserved = 0;
  return c;
}

bool ColorizeImage(Image& target, int hue, int saturation, float blend) {
  if (!target.HasBlock()) return false;
  if (!(blend > 0.0f)) blend = 0.0f;  // also a blend that is not a number
  if (blend > 1.0f) blend = 1.0f;
  const int e = int(blend * 256.0f);
  const bool replace = blend > 0.999f;
  // The new colour depends only on the old colour's lightness.
  RGBQUAD byLightness[256];
  for (int l = 0; l < 256; ++l) {
    RGBQUAD hsl;
    hsl.rgbRed = uint8_t(hue);
    hsl.rgbGreen = uint8_t(saturation);
    hsl.rgbBlue = uint8_t(l);
    byLightness[l] = HslToRgb(hsl);
  }
  if (RGBQUAD* pal = target.Palette()) {
    for (int i = 0; i < target.PaletteSize(); ++i) {
      const RGBQUAD old = pal[i];
      const RGBQUAD fresh = byLightness[RgbToHsl(old).rgbBlue];
      if (replace) {
        pal[i] = fresh;
      } else {
        auto mix = [blend](uint8_t o, uint8_t n) {
          return uint8_t(int(float(o) * (1.0f - blend) + float(n) * blend));
        };
        pal[i].rgbBlue = mix(old.rgbBlue, fresh.rgbBlue);
        pal[i].rgbGreen = mix(old.rgbGreen, fresh.rgbGreen);
        pal[i].rgbRed = mix(old.rgbRed, fresh.rgbRed);
      }
    }
    target.InvalidateMemo();
    return true;
  }
  const int W = target.Width();
  for (int y = 0; y < target.Height(); ++y) {
    uint8_t* p = target.RowPointer(y);
    for (int x = 0; x < W; ++x, p += 3) {
      const int mx = std::max({p[0], p[1], p[2]});
      const int mn = std::min({p[0], p[1], p[2]});
      const RGBQUAD fresh = byLightness[((mx + mn) * 255 + 255) / 510];
      if (replace) {
        p[0] = fresh.rgbBlue;
        p[1] = fresh.rgbGreen;
        p[2] = fresh.rgbRed;
      } else {
        p[0] = uint8_t((e * fresh.rgbBlue + (256 - e) * p[0]) >> 8);
        p[1] = uint8_t((e * fresh.rgbGreen + (256 - e) * p[1]) >> 8);
        p[2] = uint8_t((e * fresh.rgbRed + (256 - e) * p[2]) >> 8);
      }
    }
  }
  return true;
}

bool ConvertToGray(Image& target) {
  if (!target.HasBlock()) return false;
  const int W = target.Width(), H = target.Height();
  const int bpp = target.Bpp();
  if (bpp == 24) {
    Image out;
    if (!StartGreyResult(target, out)) return false;
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = target.RowPointer(y);
      uint8_t* d = out.RowPointer(y);
      for (int x = 0; x < W; ++x, s += 3)
        d[x] = uint8_t((s[0] * 117 + s[1] * 601 + s[2] * 306) >> 10);
    }
    target.TakeOver(out);
    return true;
  }
  // Palette images: each entry's blue byte holds its grey level from here on.
  RGBQUAD* pal = target.Palette();
  uint8_t grey[256] = {};
  for (int i = 0; i < target.PaletteSize(); ++i) {
    grey[i] = GrayLevel(pal[i]);
    pal[i].rgbBlue = grey[i];
  }
  target.InvalidateMemo();
  if (target.TransparentIndex() != -1)
    target.SetTransparentIndex(target.PaletteEntry(target.TransparentIndex()).rgbBlue);
  if (bpp == 8) {
    for (int y = 0; y < H; ++y) {
      uint8_t* row = target.RowPointer(y);
      for (uint32_t x = 0; x < target.RowBytes(); ++x) row[x] = grey[row[x]];
    }
    target.LoadGrayRamp();
    return true;
  }
  Image out;
  if (!StartGreyResult(target, out)) return false;
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = target.RowPointer(y);
    uint8_t* d = out.RowPointer(y);
    for (int x = 0; x < W; ++x) d[x] = grey[GetIndex(s, x, bpp)];
  }
  target.TakeOver(out);
  return true;
}

bool ApplyThreshold(Image& target, uint8_t level) {
  if (!target.HasBlock()) return false;
  if (target.Bpp() == 1) return true;
  if (!ConvertToGray(target)) return false;
  const int W = target.Width(), H = target.Height();
  Image out(ImageFormat::AutoDetect);
  if (out.Create(W, H, 1, ImageFormat::AutoDetect) == nullptr) return false;
  for (int y = 0; y < H; ++y) {
    if (StopRequested(target.Settings())) return false;
    target.Settings().progress = int32_t(int64_t(y) * 100 / H);
    const uint8_t* s = target.RowPointer(y);
    uint8_t* d = out.RowPointer(y);
    for (int x = 0; x < W; x += 8) {
      uint8_t bits = 0;
      const int n = std::min(8, W - x);
      for (int k = 0; k < n; ++k)
        if (s[x + k] > level) bits = uint8_t(bits | (0x80 >> k));
      d[x >> 3] = bits;
    }
  }
  out.SetPaletteEntry(0, 0, 0, 0, 0);
  out.SetPaletteEntry(1, 255, 255, 255, 0);
  target.TakeOver(out);
  return true;
}

double ComputeOptimalThreshold(const Image& image) {
  if (!image.HasBlock() || image.Width() <= 0 || image.Height() <= 0) return 0.0;
  // The grey level of every pixel, as ConvertToGray would leave it in the index, summed
  // exactly; the image itself is not touched.
  const int W = image.Width(), H = image.Height();
  const int bpp = image.Bpp();
  uint8_t grey[256] = {};
  if (const RGBQUAD* pal = image.Palette())
    for (int i = 0; i < image.PaletteSize(); ++i) grey[i] = GrayLevel(pal[i]);
  uint64_t sum = 0;
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = image.RowPointer(y);
    uint64_t rowSum = 0;
    if (bpp == 24) {
      for (int x = 0; x < W; ++x, s += 3) rowSum += (s[0] * 117 + s[1] * 601 + s[2] * 306) >> 10;
    } else if (bpp == 8) {
      for (int x = 0; x < W; ++x) rowSum += grey[s[x]];
    } else {
      for (int x = 0; x < W; ++x) rowSum += grey[GetIndex(s, x, bpp)];
    }
    sum += rowSum;
  }
  return double(sum) / double(W) / double(H);
}

bool InvertColors(Image& target) {
  if (!target.HasBlock()) return false;
  if (target.Bpp() == 24) {
    uint8_t* p = target.Pixels();
    const size_t n = size_t(target.ImageBytes());
    for (size_t k = 0; k < n; ++k) p[k] = uint8_t(255 - p[k]);
    RGBQUAD& t = target.Settings().transparentColor;
    t.rgbBlue = uint8_t(255 - t.rgbBlue);
    t.rgbGreen = uint8_t(255 - t.rgbGreen);
    t.rgbRed = uint8_t(255 - t.rgbRed);
    return true;
  }
  if (!target.IsIdentityGray()) {
    RGBQUAD* pal = target.Palette();
    for (int i = 0; i < target.PaletteSize(); ++i) {
      pal[i].rgbBlue = uint8_t(255 - pal[i].rgbBlue);
      pal[i].rgbGreen = uint8_t(255 - pal[i].rgbGreen);
      pal[i].rgbRed = uint8_t(255 - pal[i].rgbRed);
    }
    target.InvalidateMemo();
    return true;
  }
  // Identity grey table: complement each pixel's index (all bits of the pixel), leaving the
  // padding after the last pixel as it is.
  const int W = target.Width(), bpp = target.Bpp();
  const size_t whole = size_t(uint64_t(W) * uint64_t(bpp) / 8);
  const int restBits = int(uint64_t(W) * uint64_t(bpp) % 8);
  const uint8_t restMask = uint8_t(0xFF00 >> restBits);
  for (int y = 0; y < target.Height(); ++y) {
    uint8_t* row = target.RowPointer(y);
    for (size_t k = 0; k < whole; ++k) row[k] = uint8_t(~row[k]);
    if (restBits != 0) row[whole] = uint8_t(row[whole] ^ restMask);
  }
  return true;
}
