// Neighbourhood filters: median, dilate and erode windows and borders, and Repair with its
// colour spaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "image/ops/filters.h"
#include "image/ops/tone.h"

namespace {

const RGBQUAD kBlack = MakeRgbQuad(0, 0, 0);
const RGBQUAD kWhite = MakeRgbQuad(255, 255, 255);

std::unique_ptr<Image> Solid24(int w, int h, RGBQUAD c) {
  auto image = std::make_unique<Image>(w, h, 24, ImageFormat::Png);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->WriteColor(x, y, c, false);
  return image;
}

std::unique_ptr<Image> Random24(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  auto image = std::make_unique<Image>(w, h, 24, ImageFormat::Png);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image->WriteColor(x, y, MakeRgbQuad(uint8_t(rng()), uint8_t(rng()), uint8_t(rng())), false);
  return image;
}

int Grey(RGBQUAD c) { return (c.rgbBlue * 117 + c.rgbGreen * 601 + c.rgbRed * 306) >> 10; }

// The window colours of (x, y) read through ReadColor, in window order.
std::vector<RGBQUAD> Window(const Image& image, int x, int y, int n) {
  std::vector<RGBQUAD> w;
  const int h = n / 2;
  for (int dx = -h; dx <= n - h - 1; ++dx)
    for (int dy = -h; dy <= n - h - 1; ++dy) w.push_back(image.ReadColor(x + dx, y + dy, true));
  return w;
}

TEST(DilateErode, SingleWhitePixelWithOddAndEvenWindows) {
  auto source = Solid24(7, 7, kBlack);
  source->WriteColor(3, 3, kWhite, false);
  {
    Image image(*source, true, true);
    ASSERT_TRUE(DilateFilter(image, 3));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        bool inside = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
        EXPECT_EQ(image.ReadColor(x, y, false), inside ? kWhite : kBlack) << x << "," << y;
      }
  }
  {
    // Offsets -1 ... 0: the square grows towards higher x and y.
    Image image(*source, true, true);
    ASSERT_TRUE(DilateFilter(image, 2));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        bool inside = (x == 3 || x == 4) && (y == 3 || y == 4);
        EXPECT_EQ(image.ReadColor(x, y, false), inside ? kWhite : kBlack) << x << "," << y;
      }
  }
  {
    Image image(*source, true, true);
    ASSERT_TRUE(ErodeFilter(image, 3));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(image.ReadColor(x, y, false), kBlack);
  }
}

TEST(DilateErode, ChannelsAreSeparateAndBordersReadAsPixelZeroOrTheTransparentColour) {
  auto image = Solid24(3, 1, kBlack);
  image->WriteColor(0, 0, MakeRgbQuad(255, 0, 0), false);
  image->WriteColor(2, 0, MakeRgbQuad(0, 0, 255), false);
  ASSERT_TRUE(DilateFilter(*image, 3));
  EXPECT_EQ(image->ReadColor(1, 0, false), MakeRgbQuad(255, 0, 255));

  // Pixel (0, 0) white: every position outside reads white, so dilation whitens the border.
  auto border = Solid24(6, 5, kBlack);
  border->WriteColor(0, 0, kWhite, false);
  ASSERT_TRUE(DilateFilter(*border, 3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      bool white = x == 0 || y == 0 || x == 5 || y == 4 || (x == 1 && y == 1);
      EXPECT_EQ(border->ReadColor(x, y, false), white ? kWhite : kBlack) << x << "," << y;
    }
  // With a transparent index the transparent colour is read outside instead.
  auto transparent = Solid24(6, 5, kWhite);
  transparent->SetTransparentIndex(0);
  transparent->SetTransparentColor(MakeRgbQuad(10, 20, 30));
  ASSERT_TRUE(ErodeFilter(*transparent, 3));
  EXPECT_EQ(transparent->ReadColor(0, 2, false), MakeRgbQuad(10, 20, 30));
  EXPECT_EQ(transparent->ReadColor(2, 2, false), kWhite);
}

TEST(DilateErode, MatchTheWindowDefinitionForManySizes) {
  for (int n : {1, 2, 3, 4, 5, 7, 12, 30}) {
    auto source = Random24(23, 13, uint32_t(100 + n));
    Image dilated(*source, true, true), eroded(*source, true, true);
    ASSERT_TRUE(DilateFilter(dilated, n));
    ASSERT_TRUE(ErodeFilter(eroded, n));
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 23; ++x) {
        RGBQUAD hi = MakeRgbQuad(0, 0, 0), lo = MakeRgbQuad(255, 255, 255);
        for (RGBQUAD c : Window(*source, x, y, n)) {
          hi = MakeRgbQuad(std::max(hi.rgbRed, c.rgbRed), std::max(hi.rgbGreen, c.rgbGreen),
                           std::max(hi.rgbBlue, c.rgbBlue));
          lo = MakeRgbQuad(std::min(lo.rgbRed, c.rgbRed), std::min(lo.rgbGreen, c.rgbGreen),
                           std::min(lo.rgbBlue, c.rgbBlue));
        }
        ASSERT_EQ(dilated.ReadColor(x, y, false), hi) << n << " " << x << "," << y;
        ASSERT_EQ(eroded.ReadColor(x, y, false), lo) << n << " " << x << "," << y;
      }
    }
  }
}

TEST(WindowFilters, NonPositiveWindowsLeaveTheImageAndHugeOnesAreCapped) {
  auto source = Random24(9, 4, 1);
  for (auto filter : {MedianFilter, DilateFilter, ErodeFilter}) {
    for (int n : {0, -1, -100000}) {
      Image image(*source, true, true);
      ASSERT_TRUE(filter(image, n));
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
          ASSERT_EQ(image.ReadColor(x, y, false), source->ReadColor(x, y, false));
    }
    // A window far beyond the image covers it and everything outside (pixel (0, 0)).
    Image capped(*source, true, true);
    ASSERT_TRUE(filter(capped, 1 << 30));
    Image limit(*source, true, true);
    ASSERT_TRUE(filter(limit, kMaxFilterWindow));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(capped.ReadColor(x, y, false), limit.ReadColor(x, y, false));
  }
  Image empty;
  EXPECT_FALSE(MedianFilter(empty, 3));
  EXPECT_FALSE(DilateFilter(empty, 3));
  EXPECT_FALSE(ErodeFilter(empty, 3));
}

TEST(MedianFilter, EvenWindowTakesTheUpperMiddleColour) {
  // n = 2 at (1, 1): offsets -1 ... 0, four colours of grey 10, 20, 30, 40; position 4 / 2 = 2
  // of the sorted list is grey 30.
  auto image = Solid24(2, 2, kBlack);
  image->WriteColor(0, 0, MakeRgbQuad(10, 10, 10), false);
  image->WriteColor(1, 0, MakeRgbQuad(40, 40, 40), false);
  image->WriteColor(0, 1, MakeRgbQuad(30, 30, 30), false);
  image->WriteColor(1, 1, MakeRgbQuad(20, 20, 20), false);
  ASSERT_TRUE(MedianFilter(*image, 2));
  EXPECT_EQ(image->ReadColor(1, 1, false), MakeRgbQuad(30, 30, 30));
  // (0, 0): three outside positions read pixel (0, 0), grey 10: sorted 10 10 10 10.
  EXPECT_EQ(image->ReadColor(0, 0, false), MakeRgbQuad(10, 10, 10));
}

TEST(MedianFilter, ChoosesAWindowColourOfMedianGreyForManyWindowSizes) {
  for (int n : {1, 2, 3, 4, 5, 8}) {
    auto source = Random24(17, 11, uint32_t(n));
    Image image(*source, true, true);
    ASSERT_TRUE(MedianFilter(image, n));
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 17; ++x) {
        std::vector<RGBQUAD> w = Window(*source, x, y, n);
        std::vector<int> greys;
        for (RGBQUAD c : w) greys.push_back(Grey(c));
        std::sort(greys.begin(), greys.end());
        const int median = greys[greys.size() / 2];
        const RGBQUAD got = image.ReadColor(x, y, false);
        ASSERT_EQ(Grey(got), median) << n << " " << x << "," << y;
        bool inWindow = std::any_of(w.begin(), w.end(), [&](RGBQUAD c) {
          return c.rgbRed == got.rgbRed && c.rgbGreen == got.rgbGreen && c.rgbBlue == got.rgbBlue;
        });
        ASSERT_TRUE(inWindow) << n << " " << x << "," << y;
      }
    }
  }
}

TEST(MedianFilter, PaletteImagesKeepTheirTableSettingsAndAlpha) {
  Image image(5, 5, 8, ImageFormat::Gif);
  for (int i = 0; i < 256; ++i) image.SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i), 0);
  std::mt19937 rng(3);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) image.WriteIndex(x, y, uint8_t(rng()));
  image.CreateAlpha();
  image.SetAlphaAt(2, 2, 9);
  image.SetQuality(33);
  Image source(image, true, true);
  ASSERT_TRUE(MedianFilter(image, 3));
  EXPECT_EQ(image.Bpp(), 8);
  EXPECT_EQ(image.Format(), ImageFormat::Gif);
  EXPECT_EQ(image.Quality(), 33);
  EXPECT_EQ(image.AlphaAt(2, 2), 9);
  std::vector<RGBQUAD> w = Window(source, 2, 2, 3);
  std::vector<int> greys;
  for (RGBQUAD c : w) greys.push_back(c.rgbRed);
  std::sort(greys.begin(), greys.end());
  EXPECT_EQ(image.ReadIndex(2, 2), greys[4]);
}

TEST(ColourSpaces, KnownValuesAndRoundTrips) {
  EXPECT_EQ(RgbToYuv(kWhite), MakeRgbQuad(255, 128, 128));
  EXPECT_EQ(YuvToRgb(MakeRgbQuad(255, 128, 128)), kWhite);
  EXPECT_EQ(RgbToYuv(kBlack), MakeRgbQuad(0, 128, 128));
  // Y of pure red: 0.299 * 255 = 76; V = (255 - 76) * 0.713 + 128 = 255.6, cut to 255.
  EXPECT_EQ(RgbToYuv(MakeRgbQuad(255, 0, 0)), MakeRgbQuad(76, 85, 255));
  EXPECT_EQ(RgbToYiq(kBlack), MakeRgbQuad(0, 128, 128));
  EXPECT_EQ(RgbToXyz(kBlack), kBlack);
  // Greys survive every round trip within truncation error.
  for (int v = 0; v < 256; v += 15) {
    const RGBQUAD grey = MakeRgbQuad(uint8_t(v), uint8_t(v), uint8_t(v));
    const RGBQUAD trips[] = {YuvToRgb(RgbToYuv(grey)), YiqToRgb(RgbToYiq(grey)),
                             XyzToRgb(RgbToXyz(grey))};
    for (const RGBQUAD& t : trips) {
      EXPECT_NEAR(t.rgbRed, v, 3) << v;
      EXPECT_NEAR(t.rgbGreen, v, 3) << v;
      EXPECT_NEAR(t.rgbBlue, v, 3) << v;
    }
  }
}

RGBQUAD RoundTrip(RGBQUAD c, int space) {
  switch (space) {
    case kRepairHsl: return HslToRgb(RgbToHsl(c));
    case kRepairYuv: return YuvToRgb(RgbToYuv(c));
    case kRepairYiq: return YiqToRgb(RgbToYiq(c));
    case kRepairXyz: return XyzToRgb(RgbToXyz(c));
    default: return c;
  }
}

TEST(RepairImage, WithoutIterationsOnlyTheColourSpaceRoundTripShows) {
  // 2 x 2: no pixel has four neighbours, whatever the radius and iterations.
  for (int space : {0, 1, 2, 3, 4, 99}) {
    auto source = Random24(2, 2, uint32_t(space + 20));
    Image image(*source, true, true);
    ASSERT_TRUE(RepairImage(image, 5.0f, 3, space));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        RGBQUAD expected = RoundTrip(source->ReadColor(x, y, false), space);
        expected.rgbReserved = 0;
        EXPECT_EQ(image.ReadColor(x, y, false), expected) << space;
      }
  }
  // Radius 0 in RGB changes nothing but the depth and format of a palette image.
  Image gif(6, 4, 8, ImageFormat::Gif);
  std::mt19937 rng(2);
  for (int i = 0; i < 256; ++i)
    gif.SetPaletteEntry(i, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) gif.WriteIndex(x, y, uint8_t(rng()));
  gif.SetTransparentIndex(4);
  gif.CreateAlpha();
  gif.SetAlphaAt(5, 3, 17);
  Image before(gif, true, true);
  ASSERT_TRUE(RepairImage(gif, 0.0f, 4, kRepairRgb));
  EXPECT_EQ(gif.Bpp(), 24);
  EXPECT_EQ(gif.Format(), ImageFormat::AutoDetect);
  EXPECT_EQ(gif.TransparentIndex(), 4);
  ASSERT_TRUE(gif.HasAlpha());
  EXPECT_EQ(gif.AlphaAt(5, 3), 17);
  EXPECT_EQ(gif.AlphaAt(0, 0), 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      RGBQUAD c = before.ReadColor(x, y, false);
      c.rgbReserved = 0;
      EXPECT_EQ(gif.ReadColor(x, y, false), c);
    }
  Image empty;
  EXPECT_FALSE(RepairImage(empty, 1.0f, 1, 0));
}

TEST(RepairChannel, CurvatureStepOnKnownPlanes) {
  Image plane(5, 5, 8, 0);
  plane.LoadGrayRamp();
  plane.FillBytes(0);
  plane.WriteIndex(2, 2, 255);
  plane.WriteIndex(0, 0, 200);
  ASSERT_TRUE(RepairChannel(plane, 1.0f));
  // The peak: 255 + (-510 - 0 - 510) / 1, clamped to 0.
  EXPECT_EQ(plane.ReadIndex(2, 2), 0);
  // Its right neighbour: Ix = -127.5, Ixx = 255, so 0 + 255 / (127.5^2 + 1) = 0.0157 -> 0.
  EXPECT_EQ(plane.ReadIndex(3, 2), 0);
  // The outer ring keeps its values.
  EXPECT_EQ(plane.ReadIndex(0, 0), 200);

  // Columns 0 | 100 | 200 | 200: a straight ramp has no curvature and keeps its value.
  Image edge(4, 3, 8, 0);
  edge.LoadGrayRamp();
  for (int y = 0; y < 3; ++y) {
    edge.WriteIndex(0, y, 0);
    edge.WriteIndex(1, y, 100);
    edge.WriteIndex(2, y, 200);
    edge.WriteIndex(3, y, 200);
  }
  ASSERT_TRUE(RepairChannel(edge, 0.5f));
  EXPECT_EQ(edge.ReadIndex(1, 1), 100);
  // (2, 1): Ix = 50, Ixx = -100: 200 + 0.5 * (1 * -100) / (2501) = 199.98 -> 199.
  EXPECT_EQ(edge.ReadIndex(2, 1), 199);

  Image thin(2, 9, 8, 0);
  thin.FillBytes(7);
  EXPECT_TRUE(RepairChannel(thin, 3.0f));
  EXPECT_EQ(thin.ReadIndex(1, 4), 7);
}

TEST(RepairImage, SmoothsNoiseInEverySpace) {
  for (int space : {0, 1, 2, 3, 4}) {
    auto image = Solid24(12, 12, MakeRgbQuad(100, 120, 140));
    image->WriteColor(6, 6, MakeRgbQuad(250, 20, 40), false);
    ASSERT_TRUE(RepairImage(*image, 0.2f, 2, space));
    RGBQUAD c = image->ReadColor(6, 6, false);
    // The outlier moves towards its surroundings.
    EXPECT_LT(std::abs(c.rgbRed - 100) + std::abs(c.rgbGreen - 120) + std::abs(c.rgbBlue - 140),
              std::abs(250 - 100) + std::abs(20 - 120) + std::abs(40 - 140))
        << space;
  }
}

}  // namespace
