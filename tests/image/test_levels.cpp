// Auto levels and Normalize against ImageMagick's -contrast-stretch, -auto-level and -normalize,
// which pick the same levels from the same histograms. Without -channel ImageMagick stretches a
// colour picture by the range of all channel values together; the stretch here that keeps the
// colours' balance goes by the grey level instead, so that one is compared on grey pictures,
// where the two agree.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "image/ops/color_depth.h"
#include "image/ops/levels.h"
#include "image/ops/tone.h"
#include "tests/support/magick_reference.h"
#include "tests/support/random_image.h"

namespace {

#define REQUIRE_MAGICK()                                                         \
  if (MagickProgram().empty()) GTEST_SKIP() << "ImageMagick (convert-im6.q16) is not installed"

// A dull photograph: each channel squeezed into a range of its own.
void MakeFlatPhoto(Image& image, int width, int height) {
  MakeTestPhoto(image, width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = image.RowPointer(y);
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = uint8_t(60 + p[0] * 100 / 255);  // blue 60 … 160
      p[1] = uint8_t(30 + p[1] * 150 / 255);  // green 30 … 180
      p[2] = uint8_t(90 + p[2] * 120 / 255);  // red 90 … 210
    }
  }
}

TEST(Levels, MatchesImageMagick) {
  REQUIRE_MAGICK();
  Image photo;
  MakeFlatPhoto(photo, 90, 70);
  const RgbaPicture input = PictureOf(photo);
  struct Case {
    double black, white;
    const char* options;
  };
  for (const Case& c : {Case{0, 0, "-channel RGB -auto-level"},
                        Case{1, 1, "-channel RGB -contrast-stretch 1%x1%"},
                        Case{2, 0.5, "-channel RGB -contrast-stretch 2%x0.5%"}}) {
    SCOPED_TRACE(c.options);
    Image work(photo, true, true);
    ASSERT_TRUE(AutoLevels(work, c.black, c.white, true));
    const PictureDifference d = Compare(PictureOf(work), MagickResult(input, c.options));
    EXPECT_LE(d.most, 1);
    EXPECT_GT(Compare(PictureOf(work), input).most, 30);
  }
}

TEST(Levels, GreyLevelStretchMatchesImageMagickOnGrey) {
  REQUIRE_MAGICK();
  Image grey;
  MakeFlatPhoto(grey, 90, 70);
  ASSERT_TRUE(ConvertToGray(grey));
  const RgbaPicture input = PictureOf(grey);
  struct Case {
    double black, white;
    const char* options;
  };
  // -normalize clips 0.15 % at the dark end and 0.05 % at the light end.
  for (const Case& c : {Case{0, 0, "-auto-level"}, Case{0.15, 0.05, "-normalize"}}) {
    SCOPED_TRACE(c.options);
    Image work(grey, true, true);
    ASSERT_TRUE(AutoLevels(work, c.black, c.white, false));
    EXPECT_EQ(work.Bpp(), 8);
    EXPECT_TRUE(work.IsIdentityGray());  // the ramp stays; the indices move
    EXPECT_EQ(Compare(PictureOf(work), MagickResult(input, c.options)).most, 0);
  }
}

// One stretch for all three channels: a colour keeps the order of its channels and a grey
// pixel stays grey.
TEST(Levels, GreyLevelStretchKeepsBalance) {
  Image photo;
  MakeFlatPhoto(photo, 60, 40);
  photo.WriteColor(0, 0, MakeRgbQuad(120, 120, 120), false);
  ASSERT_TRUE(AutoLevels(photo, 0, 0, false));
  const RGBQUAD g = photo.ReadColor(0, 0, false);
  EXPECT_EQ(g.rgbRed, g.rgbGreen);
  EXPECT_EQ(g.rgbGreen, g.rgbBlue);
  EXPECT_NE(g.rgbRed, 120);
}

// A palette picture keeps its depth and indices and gets the table the 24-bit picture's
// colours go through; invisible pixels are not counted; refusals leave the picture.
TEST(Levels, PaletteAlphaAndRefusals) {
  std::mt19937 rng(3);
  Image palette;
  MakeRandomImage(palette, 31, 19, 4, false, rng);
  for (int i = 0; i < 16; ++i)
    palette.SetPaletteEntry(i, uint8_t(50 + 6 * i), uint8_t(70 + 3 * i), uint8_t(40 + 9 * i), 0);
  Image raised(palette, true, true);
  ASSERT_TRUE(IncreaseColorDepth(raised, 24));
  ASSERT_TRUE(AutoLevels(palette, 0, 0, true));
  ASSERT_TRUE(AutoLevels(raised, 0, 0, true));
  EXPECT_EQ(palette.Bpp(), 4);
  EXPECT_EQ(Compare(PictureOf(palette), PictureOf(raised)).most, 0);

  // A transparent pixel of black does not hold the dark end down.
  Image alpha(10, 10, 24, ImageFormat::Png);
  alpha.CreateAlpha();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      alpha.WriteColor(x, y, MakeRgbQuad(uint8_t(100 + x * 5), uint8_t(100 + y * 5), 100), false);
  alpha.WriteColor(0, 0, MakeRgbQuad(0, 0, 0), false);
  alpha.SetAlphaAt(0, 0, 0);
  ASSERT_TRUE(AutoLevels(alpha, 0, 0, true));
  EXPECT_EQ(alpha.ReadColor(0, 5, false).rgbRed, 0);  // red 100, the darkest counted, to 0
  EXPECT_EQ(alpha.ReadColor(9, 5, false).rgbRed, 255);
  EXPECT_EQ(alpha.AlphaAt(0, 0), 0);

  const RgbaPicture before = PictureOf(raised);
  EXPECT_FALSE(AutoLevels(raised, -1, 0, true));
  EXPECT_FALSE(AutoLevels(raised, 0, 60, true));
  EXPECT_FALSE(AutoLevels(raised, std::nan(""), 0, true));
  EXPECT_EQ(Compare(PictureOf(raised), before).most, 0);
  raised.Settings().escape = 1;
  EXPECT_FALSE(AutoLevels(raised, 0, 0, true));
}

}  // namespace
