// Canvas and trim against ImageMagick's -gravity … -extent, -border and -trim on the same
// pictures: the same pixels in the same places, exactly.
#include <gtest/gtest.h>

#include <random>

#include "image/ops/canvas.h"
#include "image/ops/color_depth.h"
#include "tests/support/magick_reference.h"
#include "tests/support/random_image.h"

namespace {

#define REQUIRE_MAGICK()                                                         \
  if (MagickProgram().empty()) GTEST_SKIP() << "ImageMagick (convert-im6.q16) is not installed"

const char* const kGravity[kCanvasAnchorCount] = {"NorthWest", "North",     "NorthEast",
                                                  "West",      "Center",    "East",
                                                  "SouthWest", "South",     "SouthEast"};

TEST(Canvas, EveryAnchorMatchesImageMagickExtent) {
  REQUIRE_MAGICK();
  Image photo;
  MakeTestPhoto(photo, 31, 20);
  const RgbaPicture input = PictureOf(photo);
  const RGBQUAD fill = MakeRgbQuad(0x30, 0x50, 0xA0);
  // Odd spares on both sides, so that centring has a half to round.
  for (int anchor = 0; anchor < kCanvasAnchorCount; ++anchor) {
    SCOPED_TRACE(kGravity[anchor]);
    Image work(photo, true, true);
    int64_t left, top;
    AnchorOffset(anchor, 40, 27, 31, 20, left, top);
    ASSERT_TRUE(PlaceOnCanvas(work, 40, 27, int(left), int(top), fill, false));
    const RgbaPicture reference = MagickResult(
        input, std::string("-background '#3050A0' -gravity ") + kGravity[anchor] + " -extent 40x27");
    EXPECT_EQ(Compare(PictureOf(work), reference).most, 0);
  }
}

TEST(Canvas, BorderMatchesImageMagickBorder) {
  REQUIRE_MAGICK();
  Image photo;
  MakeTestPhoto(photo, 25, 18);
  Image work(photo, true, true);
  ASSERT_TRUE(PlaceOnCanvas(work, 25 + 2 * 7, 18 + 2 * 3, 7, 3, MakeRgbQuad(250, 10, 10), false));
  EXPECT_EQ(Compare(PictureOf(work),
                    MagickResult(PictureOf(photo), "-bordercolor '#FA0A0A' -border 7x3"))
                .most,
            0);
}

TEST(Canvas, AspectSizes) {
  struct Case {
    int w, h, a, b, cw, ch;
  };
  for (const Case& c : {Case{300, 200, 1, 1, 300, 300}, Case{300, 200, 4, 5, 300, 375},
                        Case{300, 200, 16, 9, 356, 200}, Case{200, 300, 1, 1, 300, 300},
                        Case{300, 200, 3, 2, 300, 200}, Case{1, 1, 16, 9, 2, 1}}) {
    int cw = 0, ch = 0;
    ASSERT_TRUE(AspectCanvasSize(c.w, c.h, c.a, c.b, cw, ch));
    EXPECT_EQ(cw, c.cw) << c.w << "x" << c.h << " to " << c.a << ":" << c.b;
    EXPECT_EQ(ch, c.ch) << c.w << "x" << c.h << " to " << c.a << ":" << c.b;
  }
  int cw, ch;
  EXPECT_FALSE(AspectCanvasSize(300, 200, 0, 1, cw, ch));
  EXPECT_FALSE(AspectCanvasSize(300, 200, 4, -5, cw, ch));
}

// A palette picture keeps its table when it holds the fill colour and is raised to 24 bits when
// not; a transparent canvas gets an alpha plane with the picture opaque.
TEST(Canvas, DepthsAndTransparency) {
  std::mt19937 rng(9);
  Image palette;
  MakeRandomImage(palette, 13, 9, 8, false, rng);
  for (int i = 0; i < 256; ++i) palette.Palette()[i].rgbReserved = 0;
  const RGBQUAD entry = palette.PaletteEntry(17);
  const RgbaPicture before = PictureOf(palette);

  Image kept(palette, true, true);
  ASSERT_TRUE(PlaceOnCanvas(kept, 15, 12, 1, 2, MakeRgbQuad(entry.rgbRed, entry.rgbGreen, entry.rgbBlue), false));
  EXPECT_EQ(kept.Bpp(), 8);
  EXPECT_EQ(kept.ReadIndex(0, 0), 17);

  Image raised(palette, true, true);
  ASSERT_TRUE(PlaceOnCanvas(raised, 15, 12, 1, 2, MakeRgbQuad(1, 2, 3), true));
  EXPECT_EQ(raised.Bpp(), 24);
  ASSERT_TRUE(raised.HasAlpha());
  const RgbaPicture after = PictureOf(raised);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 15; ++x) {
      const bool inside = x >= 1 && x < 14 && y >= 2 && y < 11;
      const uint8_t* p = after.At(x, y);
      if (inside) {
        const uint8_t* q = before.At(x - 1, y - 2);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 3), std::vector<uint8_t>(q, q + 3));
        EXPECT_EQ(p[3], 255);
      } else {
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
      }
    }
  // A picture that does not fit is refused and left as it was.
  Image small(palette, true, true);
  EXPECT_FALSE(PlaceOnCanvas(small, 13, 9, 1, 0, MakeRgbQuad(0, 0, 0), false));
  EXPECT_NE(std::string(small.LastError()), "");
  EXPECT_EQ(Compare(PictureOf(small), before).most, 0);
}

// A picture framed by a border of one colour, its sides of different widths, with a speck in the
// border's colour inside it; `noise` jitters the border's red except at the four corners.
void MakeFramed(Image& image, RGBQUAD frame, int noise, unsigned seed) {
  MakeTestPhoto(image, 40, 30, seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x >= 3 && x < 33 && y >= 5 && y < 28 && !(x == 10 && y == 10)) continue;
      RGBQUAD c = frame;
      const bool corner = (x == 0 || x == 39) && (y == 0 || y == 29);
      if (!corner)
        c.rgbRed = uint8_t(std::clamp(int(frame.rgbRed) + jitter(rng), 0, 255));
      image.WriteColor(x, image.Height() - 1 - y, c, false);
    }
}

TEST(Trim, MatchesImageMagickTrim) {
  REQUIRE_MAGICK();
  // ImageMagick's -fuzz is a distance over all channels; with the border's noise in one channel
  // it is that channel's difference, as the tolerance here. It compares the top and left sides
  // with the top-left corner, the right side with the top-right corner and the bottom with the
  // bottom-left one, where the border here is the top-left corner's colour all round: the
  // corners are alike in these pictures.
  struct Case {
    int noise, tolerance;
    const char* options;
  };
  for (const Case& c : {Case{0, 0, "-trim +repage"}, Case{6, 6, "-fuzz 2.36% -trim +repage"}}) {
    SCOPED_TRACE(c.options);
    Image framed;
    MakeFramed(framed, MakeRgbQuad(200, 40, 90), c.noise, 4);
    const RgbaPicture input = PictureOf(framed);
    ASSERT_TRUE(TrimBorder(framed, c.tolerance));
    EXPECT_EQ(framed.Width(), 30);
    EXPECT_EQ(framed.Height(), 23);
    EXPECT_EQ(Compare(PictureOf(framed), MagickResult(input, c.options)).most, 0);
  }
  // Below the noise nothing is trimmed.
  Image framed;
  MakeFramed(framed, MakeRgbQuad(200, 40, 90), 6, 4);
  ASSERT_TRUE(TrimBorder(framed, 2));
  EXPECT_EQ(framed.Width(), 40);
}

TEST(Trim, UniformPictureKeepsOnePixelAndDepth) {
  Image grey(7, 5, 8, ImageFormat::Png);
  grey.LoadGrayRamp();
  grey.FillBytes(77);
  grey.CreateAlpha();
  ASSERT_TRUE(TrimBorder(grey, 0));
  EXPECT_EQ(grey.Width(), 1);
  EXPECT_EQ(grey.Height(), 1);
  EXPECT_EQ(grey.Bpp(), 8);
  EXPECT_TRUE(grey.HasAlpha());
  EXPECT_EQ(grey.ReadIndex(0, 0), 77);
  // Alpha counts: an opaque pixel on a transparent frame of the same colour stays.
  Image alpha(6, 6, 24, ImageFormat::Png);
  alpha.CreateAlpha();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) alpha.SetAlphaAt(x, y, x == 2 && y == 3 ? 255 : 0);
  ASSERT_TRUE(TrimBorder(alpha, 0));
  EXPECT_EQ(alpha.Width(), 1);
  EXPECT_EQ(alpha.AlphaAt(0, 0), 255);
  Image empty;
  EXPECT_FALSE(TrimBorder(empty, 0));
}

}  // namespace
