// The FreeType and fontconfig text renderer: measuring, line breaks, alignment, clipping,
// one-bit glyphs, font styles and the fall-back face.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text_renderer.h"

namespace {

// fontconfig keeps state until FcFini; releasing it at the end lets the leak checker see only
// what this program leaks.
class ReleaseFonts : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseTextRendererResources(); }
};
const auto* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

TextFontSpec Font(const std::string& face, int height, int weight = 0, bool italic = false,
                  bool underline = false) {
  TextFontSpec f;
  f.faceName = face;
  f.height = height;
  f.weight = weight;
  f.italic = italic;
  f.underline = underline;
  return f;
}

struct Lit {
  int count = 0;
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  bool onlyBlackOrWhite = true;
};

Lit Scan(const TextRaster& r) {
  Lit lit;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const uint8_t* p = r.bgr.data() + size_t(y) * r.stride + size_t(x) * 3;
      if (!((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255)))
        lit.onlyBlackOrWhite = false;
      if (p[0] == 0) continue;
      ++lit.count;
      lit.minX = std::min(lit.minX, x);
      lit.maxX = std::max(lit.maxX, x);
      lit.minY = std::min(lit.minY, y);
      lit.maxY = std::max(lit.maxY, y);
    }
  return lit;
}

TEST(TextRenderer, MeasuresCellHeightsAndLines) {
  TextRenderer& tr = SystemTextRenderer();
  int w8 = 0, h8 = 0, w24 = 0, h24 = 0;
  ASSERT_TRUE(tr.Measure(Font("MS Sans Serif", 8), "Hello", w8, h8));
  ASSERT_TRUE(tr.Measure(Font("MS Sans Serif", 24), "Hello", w24, h24));
  EXPECT_EQ(h8, 8);
  EXPECT_EQ(h24, 24);
  EXPECT_GT(w8, 0);
  EXPECT_GT(w24, 2 * w8);

  int w = 0, h = 0;
  ASSERT_TRUE(tr.Measure(Font("MS Sans Serif", 12), "Hello\rworld, wide line", w, h));
  EXPECT_EQ(h, 24);
  int wideW = 0, wideH = 0;
  ASSERT_TRUE(tr.Measure(Font("MS Sans Serif", 12), "world, wide line", wideW, wideH));
  EXPECT_EQ(w, wideW);
  // CR LF is one break, a lone LF is one too.
  ASSERT_TRUE(tr.Measure(Font("MS Sans Serif", 12), "a\r\nb\nc", w, h));
  EXPECT_EQ(h, 36);
  ASSERT_TRUE(tr.Measure(Font("MS Sans Serif", 12), "", w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 12);
}

TEST(TextRenderer, DrawsOneBitGlyphsAlignedAndClippedToTheTextRectangle) {
  TextRenderer& tr = SystemTextRenderer();
  const TextFontSpec font = Font("MS Sans Serif", 20);
  int w = 0, h = 0;
  ASSERT_TRUE(tr.Measure(font, "Hi", w, h));
  const int wt = w + 40, ht = h, wb = wt + 10, hb = ht + 10;
  Lit at[3];
  for (int align = 0; align < 3; ++align) {
    TextRaster r;
    ASSERT_TRUE(tr.Render(font, "Hi", align, wt, ht, wb, hb, r));
    ASSERT_EQ(r.width, wb);
    ASSERT_EQ(r.height, hb);
    ASSERT_GE(r.stride, size_t(wb) * 3);
    at[align] = Scan(r);
    EXPECT_TRUE(at[align].onlyBlackOrWhite);
    EXPECT_GT(at[align].count, 20);
    EXPECT_GE(at[align].minX, 0);
    EXPECT_LT(at[align].maxX, wt);
    EXPECT_LT(at[align].maxY, ht);
  }
  EXPECT_LT(at[0].minX, at[1].minX);
  EXPECT_LT(at[1].minX, at[2].minX);
  EXPECT_NEAR(at[2].minX - at[0].minX, 40, 1);
  EXPECT_EQ(at[0].count, at[2].count);

  // A rectangle smaller than the text cuts it off.
  TextRaster clipped;
  ASSERT_TRUE(tr.Render(font, "Hi", 0, w / 2, h, wb, hb, clipped));
  Lit c = Scan(clipped);
  EXPECT_LT(c.maxX, w / 2);
  EXPECT_LT(c.count, at[0].count);
}

TEST(TextRenderer, StylesChangeTheGlyphs) {
  TextRenderer& tr = SystemTextRenderer();
  auto render = [&](const TextFontSpec& f) {
    int w = 0, h = 0;
    EXPECT_TRUE(tr.Measure(f, "Bold text", w, h));
    TextRaster r;
    EXPECT_TRUE(tr.Render(f, "Bold text", 0, w + h, h, w + h, h, r));
    return Scan(r);
  };
  Lit regular = render(Font("DejaVu Sans", 24));
  Lit bold = render(Font("DejaVu Sans", 24, 700));
  Lit italic = render(Font("DejaVu Sans", 24, 0, true));
  Lit underline = render(Font("DejaVu Sans", 24, 0, false, true));
  EXPECT_GT(bold.count, regular.count * 11 / 10);
  EXPECT_NE(italic.count, regular.count);
  EXPECT_GT(underline.count, regular.count);
  EXPECT_GT(underline.maxY, regular.maxY);
  EXPECT_NE(MatchFont(Font("DejaVu Sans", 24, 700, true)).style.find("Bold"), std::string::npos);
}

TEST(TextRenderer, UnknownFacesFallBackAndBadRequestsFailCleanly) {
  MatchedFont unknown = MatchFont(Font("No Such Face 7f3a", 12));
  EXPECT_FALSE(unknown.file.empty());
  MatchedFont ms = MatchFont(Font("MS Sans Serif", 12));
  EXPECT_FALSE(ms.file.empty());

  TextRenderer& tr = SystemTextRenderer();
  int w = 0, h = 0;
  EXPECT_FALSE(tr.Measure(Font("MS Sans Serif", 1 << 20), "x", w, h));
  TextRaster r;
  EXPECT_FALSE(tr.Render(Font("MS Sans Serif", 12), "x", 0, 10, 10, 0, 10, r));
  EXPECT_FALSE(tr.Render(Font("MS Sans Serif", 12), "x", 0, 10, 10, 1 << 20, 1 << 20, r));
  // Bytes that are not UTF-8 are drawn as Latin-1 characters, never a crash.
  const std::string odd = std::string("caf\xE9 \xF0\x9F", 7) + "\xC3\xA9";
  ASSERT_TRUE(tr.Measure(Font("MS Sans Serif", 12), odd, w, h));
  EXPECT_GT(w, 0);
  ASSERT_TRUE(tr.Render(Font("MS Sans Serif", 12), odd, 1, w, h, w, h, r));
  EXPECT_GT(Scan(r).count, 0);
}

}  // namespace
