// Gaussian blur and unsharp mask against ImageMagick on the same pictures. ImageMagick's
// -gaussian-blur samples the Gaussian as the blur here does; its -blur (and -unsharp, which
// blurs with it) averages the Gaussian over three points across each pixel, which widens small
// kernels, so those agree with the sampled kernel only from a sigma of a few pixels on. Where
// ImageMagick reaches further than the blur here (to where a weight falls below 1 / 65535, past
// four sigma) a value may differ by one level of 255; a sharpened value, where the amount
// multiplies that difference, by one level more per whole amount.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "image/ops/color_depth.h"
#include "image/ops/convolve.h"
#include "image/ops/tone.h"
#include "tests/support/magick_reference.h"
#include "tests/support/random_image.h"

namespace {

#define REQUIRE_MAGICK()                                                         \
  if (MagickProgram().empty()) GTEST_SKIP() << "ImageMagick (convert-im6.q16) is not installed"

std::string Real(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

TEST(Blur, MatchesImageMagickGaussianBlur) {
  REQUIRE_MAGICK();
  Image photo;
  MakeTestPhoto(photo, 97, 61);
  const RgbaPicture input = PictureOf(photo);
  for (double sigma : {0.5, 1.0, 2.5, 6.0}) {
    SCOPED_TRACE("sigma " + Real(sigma));
    Image work(photo, true, true);
    ASSERT_TRUE(GaussianBlur(work, sigma));
    const PictureDifference d =
        Compare(PictureOf(work), MagickResult(input, "-gaussian-blur 0x" + Real(sigma)));
    EXPECT_LE(d.most, 1);
    EXPECT_LT(d.differing, input.rgba.size() / 50);
    EXPECT_GT(Compare(PictureOf(work), input).most, 20);  // and the blur did something
  }
  // With a kernel this wide ImageMagick's -blur comes to the same.
  Image work(photo, true, true);
  ASSERT_TRUE(GaussianBlur(work, 6.0));
  EXPECT_LE(Compare(PictureOf(work), MagickResult(input, "-blur 0x6")).most, 1);
}

TEST(Sharpen, PerChannelMatchesImageMagick) {
  REQUIRE_MAGICK();
  Image photo;
  MakeTestPhoto(photo, 83, 57);
  const RgbaPicture input = PictureOf(photo);
  for (double sigma : {0.8, 2.0})
    for (double amount : {1.0, 3.0}) {
      SCOPED_TRACE("sigma " + Real(sigma) + " amount " + Real(amount));
      Image work(photo, true, true);
      ASSERT_TRUE(UnsharpMask(work, sigma, amount, 0, true));
      // v + amount (v - blurred): the mathematics composition of the blurred copy over the
      // picture, 0 x y + (-amount) blurred + (1 + amount) v + 0.
      const RgbaPicture reference = MagickResult(
          input, "\\( +clone -gaussian-blur 0x" + Real(sigma) +
                     " \\) -compose mathematics -define compose:args=0," + Real(-amount) + "," +
                     Real(1 + amount) + ",0 -composite");
      const PictureDifference d = Compare(PictureOf(work), reference);
      EXPECT_LE(d.most, 1 + int(amount));
      EXPECT_LT(d.differing, input.rgba.size() / 20);
      EXPECT_GT(Compare(PictureOf(work), input).most, 20);
    }
  // ImageMagick's own unsharp mask, where its kernel has come close to the sampled one.
  Image work(photo, true, true);
  ASSERT_TRUE(UnsharpMask(work, 4.0, 1.0, 0, true));
  const PictureDifference d = Compare(PictureOf(work), MagickResult(input, "-unsharp 0x4+1+0"));
  EXPECT_LE(d.most, 2);
  EXPECT_LT(d.differing, input.rgba.size() / 20);
}

// The threshold leaves every value whose difference from the blurred value is below it, and
// sharpens the others as without a threshold.
TEST(Sharpen, ThresholdLeavesSmallDifferences) {
  Image photo;
  MakeTestPhoto(photo, 40, 30);
  Image blurred(photo, true, true), full(photo, true, true), some(photo, true, true);
  ASSERT_TRUE(GaussianBlur(blurred, 1.5));
  ASSERT_TRUE(UnsharpMask(full, 1.5, 2.0, 0, true));
  ASSERT_TRUE(UnsharpMask(some, 1.5, 2.0, 12, true));
  const RgbaPicture p = PictureOf(photo), b = PictureOf(blurred), f = PictureOf(full),
                    s = PictureOf(some);
  size_t kept = 0, sharpened = 0;
  for (size_t i = 0; i < p.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(int(p.rgba[i]) - int(b.rgba[i]));
    if (d <= 10) {  // clear of the threshold by more than the rounding of the blurred value
      EXPECT_EQ(s.rgba[i], p.rgba[i]) << i;
      ++kept;
    } else if (d >= 14) {
      EXPECT_EQ(s.rgba[i], f.rgba[i]) << i;
      ++sharpened;
    }
  }
  EXPECT_GT(kept, 100u);
  EXPECT_GT(sharpened, 100u);
}

// By default the grey level is sharpened: a grey picture comes out as with each channel on its
// own, and in a colour picture red, green and blue change alike wherever none is clipped.
TEST(Sharpen, LuminanceKeepsHue) {
  Image photo;
  MakeTestPhoto(photo, 50, 40);
  Image grey(photo, true, true);
  ASSERT_TRUE(ConvertToGray(grey));
  Image a(grey, true, true), b(grey, true, true);
  ASSERT_TRUE(UnsharpMask(a, 1.2, 1.5, 0, false));
  ASSERT_TRUE(UnsharpMask(b, 1.2, 1.5, 0, true));
  EXPECT_EQ(a.Bpp(), 8);  // grey stays grey
  EXPECT_TRUE(SameImage(a, b));

  Image colour(photo, true, true);
  ASSERT_TRUE(UnsharpMask(colour, 1.2, 1.5, 0, false));
  const RgbaPicture before = PictureOf(photo), after = PictureOf(colour);
  size_t changed = 0;
  for (size_t i = 0; i < before.rgba.size(); i += 4) {
    int change[3];
    bool clipped = false;
    for (int c = 0; c < 3; ++c) {
      change[c] = int(after.rgba[i + c]) - int(before.rgba[i + c]);
      clipped |= after.rgba[i + c] == 0 || after.rgba[i + c] == 255;
    }
    if (clipped) continue;
    EXPECT_LE(std::abs(change[0] - change[1]), 1) << i;
    EXPECT_LE(std::abs(change[0] - change[2]), 1) << i;
    changed += change[0] != 0;
  }
  EXPECT_GT(changed, before.rgba.size() / 40);
}

// A palette picture is raised to 24 bits (the blurred colours are not in its table) and comes
// out as its 24-bit copy does; the alpha plane is blurred with the colours weighted by it, so a
// transparent neighbour lends no colour.
TEST(Blur, DepthsAndAlpha) {
  std::mt19937 rng(5);
  for (int bpp : {1, 4, 8}) {
    SCOPED_TRACE(bpp);
    Image palette;
    MakeRandomImage(palette, 23, 17, bpp, false, rng);
    Image raised(palette, true, true);
    ASSERT_TRUE(IncreaseColorDepth(raised, 24));
    ASSERT_TRUE(GaussianBlur(palette, 1.3));
    ASSERT_TRUE(GaussianBlur(raised, 1.3));
    EXPECT_EQ(palette.Bpp(), 24);
    EXPECT_TRUE(SameImage(palette, raised));
  }
  // Left half opaque red, right half transparent black.
  Image alpha(20, 10, 24, ImageFormat::Png);
  alpha.CreateAlpha();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      alpha.WriteColor(x, y, x < 10 ? MakeRgbQuad(255, 0, 0) : MakeRgbQuad(0, 0, 0), false);
      alpha.SetAlphaAt(x, y, x < 10 ? 255 : 0);
    }
  ASSERT_TRUE(GaussianBlur(alpha, 2.0));
  for (int x = 0; x < 14; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(alpha.ReadColor(x, 5, false), MakeRgbQuad(255, 0, 0));  // no dark fringe
  }
  EXPECT_EQ(alpha.AlphaAt(0, 5), 255);
  EXPECT_GT(alpha.AlphaAt(10, 5), 60);
  EXPECT_LT(alpha.AlphaAt(10, 5), 200);
  EXPECT_EQ(alpha.AlphaAt(19, 5), 0);
}

TEST(Blur, RefusalsAndStop) {
  Image photo;
  MakeTestPhoto(photo, 30, 20);
  const RgbaPicture before = PictureOf(photo);
  for (double sigma : {0.0, -1.0, std::nan(""), kMaxBlurSigma * 2}) {
    EXPECT_FALSE(GaussianBlur(photo, sigma));
    EXPECT_FALSE(UnsharpMask(photo, sigma, 1, 0, false));
  }
  EXPECT_FALSE(UnsharpMask(photo, 1, -1, 0, false));
  EXPECT_EQ(Compare(PictureOf(photo), before).most, 0);
  Image empty;
  EXPECT_FALSE(GaussianBlur(empty, 1));
  // A stop request ends the work at the next row.
  photo.Settings().escape = 1;
  EXPECT_FALSE(GaussianBlur(photo, 2));
  EXPECT_FALSE(UnsharpMask(photo, 2, 1, 0, false));
}

}  // namespace
