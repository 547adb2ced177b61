// Watermark placement and opacity pixel by pixel at each anchor, tiling, the mark's alpha from
// every kind of source, and text marks with an outline or a shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "image/ops/watermark.h"
#include "tests/support/magick_reference.h"
#include "tests/support/random_image.h"

namespace {

// A 7 × 5 mark whose alpha runs through transparent, half and opaque values.
void MakeMark(Image& mark) {
  Image source(7, 5, 24, ImageFormat::Png);
  source.CreateAlpha();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      source.WriteColor(x, y, MakeRgbQuad(uint8_t(30 * x), uint8_t(200 - 20 * y), 250), false);
      source.SetAlphaAt(x, y, uint8_t(std::min(255, (x + 7 * y) * 9)));
    }
  ASSERT_TRUE(MakeMarkImage(source, mark));
}

// What a pixel becomes under a mark pixel of alpha a at opacity o, as straight arithmetic.
uint8_t Expected(int picture, int mark, int a, double o) {
  return uint8_t(std::lround(picture + (mark - picture) * (a / 255.0) * o - 1e-9));
}

// Checks every pixel of the picture: those under a mark placed at one of `corners` (top-left,
// from the top) are blended, the others unchanged.
void ExpectMarksAt(const RgbaPicture& before, const RgbaPicture& after, const RgbaPicture& mark,
                   const std::vector<std::pair<int, int>>& corners, double opacity) {
  ASSERT_EQ(after.width, before.width);
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      const uint8_t* p = before.At(x, y);
      const uint8_t* q = after.At(x, y);
      const uint8_t* m = nullptr;
      for (const auto& [cx, cy] : corners)
        if (x >= cx && y >= cy && x < cx + mark.width && y < cy + mark.height)
          m = mark.At(x - cx, y - cy);
      for (int c = 0; c < 3; ++c) {
        const int want = m == nullptr ? p[c] : Expected(p[c], m[c], m[3], opacity);
        ASSERT_LE(std::abs(int(q[c]) - want), 1) << "pixel " << x << "," << y << " channel " << c;
      }
    }
}

TEST(Watermark, PlacementAndOpacityAtEveryAnchor) {
  Image mark;
  MakeMark(mark);
  const RgbaPicture markPicture = PictureOf(mark);
  Image photo;
  MakeTestPhoto(photo, 40, 30);
  const RgbaPicture before = PictureOf(photo);
  // 40 × 30 picture, 7 × 5 mark, margin 3: flush sides 3 in, centres by middle pixels.
  const int lefts[3] = {3, 17, 30}, tops[3] = {3, 13, 22};
  for (int anchor = 0; anchor < 9; ++anchor) {
    SCOPED_TRACE(anchor);
    Image work(photo, true, true);
    ASSERT_TRUE(DrawWatermark(work, mark, anchor, 3, 0.6, false));
    ExpectMarksAt(before, PictureOf(work), markPicture, {{lefts[anchor % 3], tops[anchor / 3]}},
                  0.6);
  }
  // Full opacity puts the opaque pixels' colours exactly; opacity 0 changes nothing.
  Image full(photo, true, true);
  ASSERT_TRUE(DrawWatermark(full, mark, 8, 0, 1.0, false));
  const RgbaPicture after = PictureOf(full);
  ASSERT_EQ(markPicture.At(6, 0)[3], 255);  // the mark's top row is opaque
  EXPECT_EQ(std::vector<uint8_t>(after.At(39, 25), after.At(39, 25) + 3),
            std::vector<uint8_t>(markPicture.At(6, 0), markPicture.At(6, 0) + 3));
  Image none(photo, true, true);
  ASSERT_TRUE(DrawWatermark(none, mark, 4, 0, 0.0, false));
  EXPECT_EQ(Compare(PictureOf(none), before).most, 0);
}

TEST(Watermark, TilesRepeatFromTheAnchor) {
  Image mark;
  MakeMark(mark);
  Image photo;
  MakeTestPhoto(photo, 30, 20);
  const RgbaPicture before = PictureOf(photo);
  ASSERT_TRUE(DrawWatermark(photo, mark, 0, 2, 0.8, true));
  // Tiles 7 + 2 apart across and 5 + 2 down, one at (2, 2); the ones cut by the edges too.
  std::vector<std::pair<int, int>> corners;
  for (int y = -5; y < 20; y += 7)
    for (int x = -7; x < 30; x += 9) corners.push_back({x, y});
  ExpectMarksAt(before, PictureOf(photo), PictureOf(mark), corners, 0.8);
}

// The mark's alpha from a colour table's fourth bytes, a transparent index, an alpha plane; a
// palette picture under a mark becomes 24 bits; a picture with alpha takes the mark "over" it.
TEST(Watermark, AlphaSourcesAndPictureDepths) {
  Image palette(4, 1, 8, ImageFormat::Gif);
  for (int i = 0; i < 4; ++i) palette.SetPaletteEntry(i, uint8_t(60 * i), 0, 0, 0);
  for (int x = 0; x < 4; ++x) palette.WriteIndex(x, 0, uint8_t(x));
  palette.SetTransparentIndex(2);
  Image mark;
  ASSERT_TRUE(MakeMarkImage(palette, mark));
  EXPECT_EQ(mark.AlphaAt(1, 0), 255);
  EXPECT_EQ(mark.AlphaAt(2, 0), 0);
  EXPECT_EQ(mark.ReadColor(3, 0, false).rgbRed, 180);

  Image target(6, 3, 4, ImageFormat::Bmp);
  target.LoadGrayRamp();
  ASSERT_TRUE(DrawWatermark(target, mark, 4, 0, 1.0, false));
  EXPECT_EQ(target.Bpp(), 24);
  EXPECT_EQ(target.ReadColor(2, 1, false).rgbRed, 60);  // index 1 of the mark at (1 + 1, 1)

  Image clear(3, 3, 24, ImageFormat::Png);
  clear.CreateAlpha();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) clear.SetAlphaAt(x, y, 0);
  Image dot(1, 1, 24, ImageFormat::Png);
  dot.WriteColor(0, 0, MakeRgbQuad(10, 20, 30), false);
  Image dotMark;
  ASSERT_TRUE(MakeMarkImage(dot, dotMark));
  ASSERT_TRUE(DrawWatermark(clear, dotMark, 4, 0, 0.5, false));
  // Half a mark over nothing: its own colour, half opaque.
  EXPECT_EQ(clear.ReadColor(1, 1, false), MakeRgbQuad(10, 20, 30));
  EXPECT_EQ(clear.AlphaAt(1, 1), 128);
  EXPECT_EQ(clear.AlphaAt(0, 0), 0);
}

TEST(Watermark, ScaledByThePicturesShorterSide) {
  Image mark;
  MakeMark(mark);  // 7 × 5
  ASSERT_TRUE(ScaleMark(mark, 400, 200, 10));
  EXPECT_EQ(mark.Width(), 20);  // the longer side, 10 % of 200
  EXPECT_EQ(mark.Height(), 14);
  ASSERT_TRUE(mark.HasAlpha());
  ASSERT_TRUE(ScaleMark(mark, 400, 200, 0));
  EXPECT_EQ(mark.Width(), 20);
}

TEST(Watermark, TextMarkWithOutlineAndShadow) {
  TextFontSpec font;
  font.faceName = "DejaVu Sans";
  font.height = 24;
  Image plain, outlined, shadowed;
  const RGBQUAD white = MakeRgbQuad(255, 255, 255), black = MakeRgbQuad(0, 0, 0);
  ASSERT_TRUE(MakeTextMark(SystemTextRenderer(), font, "Tx", white, TextMarkEdge::None, black, plain));
  ASSERT_TRUE(MakeTextMark(SystemTextRenderer(), font, "Tx", white, TextMarkEdge::Outline, black, outlined, 2));
  ASSERT_TRUE(MakeTextMark(SystemTextRenderer(), font, "Tx", white, TextMarkEdge::Shadow, black, shadowed, 2));
  EXPECT_EQ(outlined.Width(), plain.Width() + 4);
  EXPECT_EQ(outlined.Height(), plain.Height() + 4);
  size_t glyph = 0, edge = 0, clearPixels = 0;
  for (int y = 0; y < plain.Height(); ++y)
    for (int x = 0; x < plain.Width(); ++x) {
      const bool lit = plain.AlphaAt(x, y) == 255;
      EXPECT_TRUE(lit || plain.AlphaAt(x, y) == 0);
      // The same glyph pixel in the outlined mark, two in and two up (rows count from the bottom).
      if (lit) {
        ++glyph;
        EXPECT_EQ(outlined.ReadColor(x + 2, y + 2, false), white);
        EXPECT_EQ(outlined.AlphaAt(x + 2, y + 2), 255);
        // The shadow's pixel lies two right and two down of the glyph's.
        EXPECT_EQ(shadowed.AlphaAt(x + 4, y), 255);
      }
    }
  for (int y = 0; y < outlined.Height(); ++y)
    for (int x = 0; x < outlined.Width(); ++x) {
      if (outlined.AlphaAt(x, y) == 0) ++clearPixels;
      else if (outlined.ReadColor(x, y, false) == black) ++edge;
    }
  EXPECT_GT(glyph, 20u);
  EXPECT_GT(edge, glyph / 2);
  EXPECT_GT(clearPixels, 0u);
  Image none;
  EXPECT_FALSE(MakeTextMark(SystemTextRenderer(), font, "", white, 0, black, none));
}

}  // namespace
