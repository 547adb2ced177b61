// Tone curves, channel shift, colorize, threshold, negative and greyscale. The randomized tests
// compare the table and row loops with per-pixel references through ReadColor / WriteColor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "image/image.h"
#include "image/ops/tone.h"
#include "tests/support/random_image.h"

namespace {

void MakeSolid(Image& im, int w, int h, RGBQUAD c) {
  im.Create(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.WriteColor(x, y, c, false);
}

// The grey level of a colour: weights out of 1024.
int RefGrey(RGBQUAD c) { return (c.rgbBlue * 117 + c.rgbGreen * 601 + c.rgbRed * 306) >> 10; }

// RGB to HSL bytes in integers, divisions truncating: hue in the red byte, saturation in the
// green, lightness in the blue.
RGBQUAD RefRgbToHsl(RGBQUAD c) {
  const int R = c.rgbRed, G = c.rgbGreen, B = c.rgbBlue;
  const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
  const int L = ((mx + mn) * 255 + 255) / 510;
  if (mx == mn) return MakeRgbQuad(170, 0, uint8_t(L));
  const int d = mx - mn, sum = mx + mn;
  const int S = L <= 127 ? (d * 255 + sum / 2) / sum : (d * 255 + (510 - sum) / 2) / (510 - sum);
  auto part = [&](int v) { return ((mx - v) * 42 + d / 2) / d; };
  const int H = R == mx ? part(B) - part(G) : G == mx ? 85 + part(R) - part(B) : 170 + part(G) - part(R);
  return MakeRgbQuad(uint8_t(H & 255), uint8_t(S), uint8_t(L));
}

// HSL bytes to RGB, a full hue circle being 255 steps, in double precision.
double RefHue(double low, double high, double hue) {
  if (hue > 360) hue -= 360;
  else if (hue < 0) hue += 360;
  if (hue < 60) return low + (high - low) * hue / 60;
  if (hue < 180) return high;
  if (hue < 240) return low + (high - low) * (240 - hue) / 60;
  return low;
}

RGBQUAD RefHslToRgb(RGBQUAD hsl) {
  const double h = hsl.rgbRed * 360.0 / 255, s = hsl.rgbGreen / 255.0, l = hsl.rgbBlue / 255.0;
  const double high = l <= 0.5 ? l * (1 + s) : l + s - l * s, low = 2 * l - high;
  if (s == 0) {
    const uint8_t v = uint8_t(int(l * 255));
    return MakeRgbQuad(v, v, v);
  }
  return MakeRgbQuad(uint8_t(int(RefHue(low, high, h + 120) * 255)),
                     uint8_t(int(RefHue(low, high, h) * 255)),
                     uint8_t(int(RefHue(low, high, h - 120) * 255)));
}

// Both conversions for every colour and every HSL triple. RGB to HSL is integer arithmetic and
// exact; HSL to RGB keeps its values in single precision, so a channel whose value lies within
// that rounding of a whole number truncates to its neighbour: within ±1 of the double-precision
// formula.
TEST(Hsl, EveryValueFollowsTheDefinition) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (int c = 0; c < 256; ++c) {
        const RGBQUAD v = MakeRgbQuad(uint8_t(a), uint8_t(b), uint8_t(c));
        ASSERT_EQ(RgbToHsl(v), RefRgbToHsl(v)) << a << " " << b << " " << c;
        const RGBQUAD got = HslToRgb(v), want = RefHslToRgb(v);
        ASSERT_LE(std::abs(got.rgbRed - want.rgbRed), 1) << "hsl " << a << " " << b << " " << c;
        ASSERT_LE(std::abs(got.rgbGreen - want.rgbGreen), 1) << "hsl " << a << " " << b << " " << c;
        ASSERT_LE(std::abs(got.rgbBlue - want.rgbBlue), 1) << "hsl " << a << " " << b << " " << c;
        ASSERT_EQ(got.rgbReserved, 0);
      }
}

TEST(ToneTables, LightEndPoints) {
  uint8_t t[256];
  BuildLightTable(0, 30, t);  // c is 1.29999995 in single precision
  EXPECT_EQ(t[138], 140);
  EXPECT_EQ(t[118], 115);
  BuildLightTable(20, 0, t);
  EXPECT_EQ(t[0], 20);
  EXPECT_EQ(t[234], 254);
  EXPECT_EQ(t[235], 255);
  EXPECT_EQ(t[255], 255);
  BuildLightTable(0, -50, t);
  EXPECT_EQ(t[0], 64);
  EXPECT_EQ(t[127], 127);
  EXPECT_EQ(t[128], 128);
  EXPECT_EQ(t[255], 191);
  // Extreme arguments saturate instead of overflowing.
  BuildLightTable(2147483647, 2147483647, t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
  BuildLightTable(-2147483647 - 1, 0, t);
  EXPECT_EQ(t[255], 0);
}

TEST(ToneTables, GammaEndPointsAndRefusals) {
  uint8_t t[256];
  ASSERT_TRUE(BuildGammaTable(2.0f, t));
  EXPECT_EQ(t[64], 127);
  EXPECT_EQ(t[128], 180);
  EXPECT_EQ(t[255], 255);
  ASSERT_TRUE(BuildGammaTable(0.5f, t));
  EXPECT_EQ(t[64], 16);
  EXPECT_EQ(t[128], 64);
  ASSERT_TRUE(BuildGammaTable(1.0f, t));
  for (int v = 0; v < 256; ++v) EXPECT_EQ(t[v], v);
  // The plain formula turns white into 254 for these; the table keeps 255.
  for (float g : {2.3f, 2.4f, 2.9f, 3.5f, 3.7f, 4.0f, 0.001f, 1e6f}) {
    ASSERT_TRUE(BuildGammaTable(g, t));
    EXPECT_EQ(t[0], 0) << g;
    EXPECT_EQ(t[255], 255) << g;
  }
  // Every other entry is the formula's value truncated, for a wide range of gammas.
  for (int i = 1; i <= 1000; ++i) {
    const float g = float(i) * 0.01f;
    ASSERT_TRUE(BuildGammaTable(g, t));
    const double e = 1.0 / double(g), k = std::pow(255.0, e) / 255.0;
    for (int v = 1; v < 255; ++v)
      ASSERT_EQ(t[v], std::min(255, int(std::pow(double(v), e) / k))) << g << " " << v;
  }
  for (float g : {0.0f, -1.0f, NAN, INFINITY}) EXPECT_FALSE(BuildGammaTable(g, t)) << g;
  Image im;
  MakeSolid(im, 2, 2, MakeRgbQuad(100, 100, 100));
  EXPECT_FALSE(ApplyGamma(im, 0.0f));
  EXPECT_EQ(im.ReadColor(0, 0, false), MakeRgbQuad(100, 100, 100));
}

// Every table operation on random images of every depth: 24-bit rows byte by byte (padding
// included), palette images through their colour table with the indices untouched.
TEST(ApplyLookupTable, RowsAndColourTables) {
  std::mt19937 rng(3);
  uint8_t t[256];
  for (int v = 0; v < 256; ++v) t[v] = uint8_t((v * 7 + 3) & 255);
  for (int bpp : {1, 4, 8, 24}) {
    Image src;
    MakeRandomImage(src, 13, 5, bpp, true, rng);
    Image im(src, true, true);
    ASSERT_TRUE(ApplyLookupTable(im, t));
    for (int i = 0; i < src.PaletteSize(); ++i) {
      const RGBQUAD a = src.PaletteEntry(i), b = im.PaletteEntry(i);
      EXPECT_EQ(b, MakeRgbQuad(t[a.rgbRed], t[a.rgbGreen], t[a.rgbBlue], a.rgbReserved));
    }
    for (int y = 0; y < 5; ++y)
      for (uint32_t k = 0; k < src.RowBytes(); ++k) {
        const uint8_t before = src.RowPointer(y)[k];
        EXPECT_EQ(im.RowPointer(y)[k], bpp == 24 ? t[before] : before);
      }
  }
  Image empty;
  EXPECT_FALSE(ApplyLookupTable(empty, t));
  EXPECT_FALSE(AdjustLight(empty, 1, 1));
  EXPECT_FALSE(ApplyGamma(empty, 2.0f));
  EXPECT_FALSE(ShiftChannels(empty, 1, 1, 1));
  EXPECT_FALSE(ColorizeImage(empty, 1, 1));
  EXPECT_FALSE(ApplyThreshold(empty, 1));
  EXPECT_FALSE(InvertColors(empty));
  EXPECT_FALSE(ConvertToGray(empty));
  EXPECT_EQ(ComputeOptimalThreshold(empty), 0.0);
}

TEST(ShiftChannels, ClampsAndMatchesPerPixel) {
  Image im;
  MakeSolid(im, 3, 3, MakeRgbQuad(10, 20, 30));
  ASSERT_TRUE(ShiftChannels(im, 300, -300, 0));
  EXPECT_EQ(im.ReadColor(1, 1, false), MakeRgbQuad(255, 0, 30));

  std::mt19937 rng(4);
  for (int bpp : {4, 24}) {
    Image src;
    MakeRandomImage(src, 17, 6, bpp, true, rng);
    Image fast(src, true, true), ref(src, true, true);
    ASSERT_TRUE(ShiftChannels(fast, 17, -40, 200));
    auto clamp = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    if (bpp == 24) {
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 17; ++x) {
          const RGBQUAD c = ref.ReadColor(x, y, false);
          ref.WriteColor(x, y, MakeRgbQuad(clamp(c.rgbRed + 17), clamp(c.rgbGreen - 40), clamp(c.rgbBlue + 200)), false);
        }
    } else {
      for (int i = 0; i < 16; ++i) {
        const RGBQUAD c = ref.PaletteEntry(i);
        ref.SetPaletteEntry(i, clamp(c.rgbRed + 17), clamp(c.rgbGreen - 40), clamp(c.rgbBlue + 200), c.rgbReserved);
      }
    }
    EXPECT_TRUE(SameImage(fast, ref)) << bpp;
  }
}

TEST(Hsl, ConversionsAndColorize) {
  EXPECT_EQ(RgbToHsl(MakeRgbQuad(0, 0, 0)), MakeRgbQuad(170, 0, 0));  // hue 170, sat 0, light 0
  // A hue that comes out negative wraps modulo 256.
  EXPECT_EQ(RgbToHsl(MakeRgbQuad(255, 0, 10)).rgbRed, 254);
  EXPECT_EQ(HslToRgb(MakeRgbQuad(85, 128, 128)), MakeRgbQuad(64, 191, 64));
  // White and black keep their lightness whatever the hue and saturation.
  for (int hue = 0; hue < 256; hue += 5)
    for (int sat = 1; sat < 256; sat += 7) {
      EXPECT_EQ(HslToRgb(MakeRgbQuad(uint8_t(hue), uint8_t(sat), 255)), MakeRgbQuad(255, 255, 255)) << hue << " " << sat;
      EXPECT_EQ(HslToRgb(MakeRgbQuad(uint8_t(hue), uint8_t(sat), 0)), MakeRgbQuad(0, 0, 0));
    }

  Image im(3, 1, 24, ImageFormat::Bmp);
  im.WriteColor(0, 0, MakeRgbQuad(128, 128, 128), false);
  im.WriteColor(1, 0, MakeRgbQuad(255, 255, 255), false);
  im.WriteColor(2, 0, MakeRgbQuad(0, 0, 0), false);
  ASSERT_TRUE(ColorizeImage(im, 85, 128, 1.0f));
  EXPECT_EQ(im.ReadColor(0, 0, false), MakeRgbQuad(64, 191, 64));
  EXPECT_EQ(im.ReadColor(1, 0, false), MakeRgbQuad(255, 255, 255));
  EXPECT_EQ(im.ReadColor(2, 0, false), MakeRgbQuad(0, 0, 0));

  // Random images, full and partial blends, against the per-pixel definition.
  std::mt19937 rng(6);
  for (int bpp : {8, 24})
    for (float blend : {1.0f, 0.3f, 0.0f, 7.0f}) {
      Image src;
      MakeRandomImage(src, 11, 7, bpp, true, rng);
      Image fast(src, true, true), ref(src, true, true);
      ASSERT_TRUE(ColorizeImage(fast, 300, 90, blend));  // the hue's low byte: 44
      const float b = std::clamp(blend, 0.0f, 1.0f);
      const int e = int(b * 256);
      auto target = [](RGBQUAD old) { return HslToRgb(MakeRgbQuad(44, 90, RgbToHsl(old).rgbBlue)); };
      if (bpp == 24) {
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 11; ++x) {
            const RGBQUAD old = ref.ReadColor(x, y, true), n = target(old);
            auto mix = [e](uint8_t o, uint8_t v) { return uint8_t((e * v + (256 - e) * o) >> 8); };
            ref.WriteColor(x, y, b > 0.999f ? n : MakeRgbQuad(mix(old.rgbRed, n.rgbRed), mix(old.rgbGreen, n.rgbGreen), mix(old.rgbBlue, n.rgbBlue)), false);
          }
      } else {
        for (int i = 0; i < 256; ++i) {
          const RGBQUAD old = ref.PaletteEntry(i), n = target(old);
          auto mix = [b](uint8_t o, uint8_t v) { return uint8_t(int(float(o) * (1 - b) + float(v) * b)); };
          ref.SetPaletteEntry(i, b > 0.999f ? n : MakeRgbQuad(mix(old.rgbRed, n.rgbRed), mix(old.rgbGreen, n.rgbGreen), mix(old.rgbBlue, n.rgbBlue), old.rgbReserved));
        }
      }
      EXPECT_TRUE(SameImage(fast, ref)) << bpp << " " << blend;
    }
}

TEST(ConvertToGray, LevelsAndDepths) {
  const struct {
    RGBQUAD colour;
    int grey;
  } cases[] = {{MakeRgbQuad(255, 0, 0), 76},
               {MakeRgbQuad(0, 255, 0), 149},
               {MakeRgbQuad(0, 0, 255), 29},
               {MakeRgbQuad(255, 255, 255), 255}};
  for (const auto& c : cases) {
    Image im;
    MakeSolid(im, 2, 1, c.colour);
    im.SetQuality(44);
    ASSERT_TRUE(ConvertToGray(im));
    ASSERT_EQ(im.Bpp(), 8);
    EXPECT_EQ(im.ReadIndex(1, 0), c.grey);
    EXPECT_EQ(im.PaletteEntry(c.grey), MakeRgbQuad(uint8_t(c.grey), uint8_t(c.grey), uint8_t(c.grey)));
    EXPECT_EQ(im.Quality(), 44);
  }
  // Every depth against the definition: index = grey level of the old colour, alpha kept, a
  // palette image's transparent index moved to its entry's grey level.
  std::mt19937 rng(7);
  for (int bpp : {1, 4, 8, 24}) {
    Image src;
    MakeRandomImage(src, 15, 4, bpp, true, rng);
    if (bpp != 24) src.SetTransparentIndex(1);
    Image im(src, true, true);
    ASSERT_TRUE(ConvertToGray(im));
    ASSERT_EQ(im.Bpp(), 8);
    ASSERT_TRUE(im.IsIdentityGray());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 15; ++x) {
        ASSERT_EQ(im.ReadIndex(x, y), RefGrey(src.ReadColor(x, y, false))) << bpp;
        ASSERT_EQ(im.AlphaAt(x, y), src.AlphaAt(x, y));
      }
    if (bpp != 24) {
      EXPECT_EQ(im.TransparentIndex(), RefGrey(src.PaletteEntry(1)));
    }
  }
}

TEST(ApplyThreshold, LevelsAndOneBit) {
  Image im(3, 1, 8, ImageFormat::Png);
  im.LoadGrayRamp();
  im.WriteIndex(0, 0, 128);
  im.WriteIndex(1, 0, 129);
  im.WriteIndex(2, 0, 0);
  im.SetQuality(5);
  ASSERT_TRUE(ApplyThreshold(im, 128));
  ASSERT_EQ(im.Bpp(), 1);
  EXPECT_EQ(im.ReadIndex(0, 0), 0);
  EXPECT_EQ(im.ReadIndex(1, 0), 1);
  EXPECT_EQ(im.ReadIndex(2, 0), 0);
  EXPECT_EQ(im.PaletteEntry(0), MakeRgbQuad(0, 0, 0));
  EXPECT_EQ(im.PaletteEntry(1), MakeRgbQuad(255, 255, 255));
  EXPECT_EQ(im.Format(), 0);
  EXPECT_EQ(im.Quality(), 90);
  // A 1-bit image stays as it is, whatever its colour table.
  im.SetPaletteEntry(1, 9, 9, 9, 0);
  ASSERT_TRUE(ApplyThreshold(im, 0));
  EXPECT_EQ(im.PaletteEntry(1), MakeRgbQuad(9, 9, 9));
  EXPECT_EQ(im.ReadIndex(2, 0), 0);

  std::mt19937 rng(9);
  for (int bpp : {4, 8, 24}) {
    Image src;
    MakeRandomImage(src, 21, 5, bpp, false, rng);
    Image out(src, true, true);
    ASSERT_TRUE(ApplyThreshold(out, 100));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 21; ++x)
        ASSERT_EQ(out.ReadIndex(x, y), RefGrey(src.ReadColor(x, y, false)) > 100 ? 1 : 0);
  }
}

TEST(ComputeOptimalThreshold, MeanGreyLevel) {
  Image im(4, 2, 24, ImageFormat::Bmp);
  for (int x = 0; x < 4; ++x) {
    im.WriteColor(x, 0, MakeRgbQuad(0, 0, 0), false);
    im.WriteColor(x, 1, MakeRgbQuad(255, 255, 255), false);
  }
  EXPECT_DOUBLE_EQ(ComputeOptimalThreshold(im), 127.5);
  EXPECT_EQ(im.Bpp(), 24);  // the image itself is not changed
  std::mt19937 rng(10);
  for (int bpp : {1, 4, 8, 24}) {
    Image src;
    MakeRandomImage(src, 19, 7, bpp, false, rng);
    double sum = 0;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 19; ++x) sum += RefGrey(src.ReadColor(x, y, false));
    EXPECT_DOUBLE_EQ(ComputeOptimalThreshold(src), sum / 19 / 7) << bpp;
  }
}

TEST(InvertColors, RowsTablesAndIndices) {
  // 24 bits: every row byte and the transparent colour.
  Image rgb;
  MakeSolid(rgb, 2, 2, MakeRgbQuad(10, 20, 30));
  rgb.SetTransparentColor(MakeRgbQuad(1, 2, 3));
  ASSERT_TRUE(InvertColors(rgb));
  EXPECT_EQ(rgb.ReadColor(0, 0, false), MakeRgbQuad(245, 235, 225));
  EXPECT_EQ(rgb.TransparentColor(), MakeRgbQuad(254, 253, 252));

  // Grey ramp: the indices are complemented (all depths), the padding left alone.
  for (int bpp : {1, 4, 8}) {
    std::mt19937 rng(11);
    Image src;
    MakeRandomImage(src, 13, 3, bpp, false, rng);
    for (int i = 0; i < src.PaletteSize(); ++i) src.SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i), 0);
    src.SetTransparentIndex(1);
    Image im(src, true, true);
    ASSERT_TRUE(InvertColors(im));
    const int mask = (1 << bpp) - 1;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 13; ++x) ASSERT_EQ(im.ReadIndex(x, y), (~src.ReadIndex(x, y)) & mask) << bpp;
      for (uint32_t k = uint32_t((13 * bpp + 7) / 8); k < im.RowBytes(); ++k) ASSERT_EQ(im.RowPointer(y)[k], 0);
    }
    EXPECT_EQ(im.TransparentIndex(), 1);
  }
  Image ramp(2, 1, 8, ImageFormat::Bmp);
  ramp.LoadGrayRamp();
  ASSERT_TRUE(InvertColors(ramp));
  EXPECT_EQ(ramp.ReadIndex(0, 0), 255);
  // A colour table is inverted and the indices stay.
  Image pal(2, 1, 8, ImageFormat::Bmp);
  pal.SetPaletteEntry(0, 200, 100, 0, 7);
  ASSERT_TRUE(InvertColors(pal));
  EXPECT_EQ(pal.ReadIndex(0, 0), 0);
  EXPECT_EQ(pal.PaletteEntry(0), MakeRgbQuad(55, 155, 255, 7));
}

}  // namespace
