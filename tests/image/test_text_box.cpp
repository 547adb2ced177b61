// Text boxes: geometry, rounded corners, blending, placement and the corrections of the record,
// through a renderer stub with fixed metrics, and one pass through the real renderer.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "image/ops/text_box.h"

namespace {

// fontconfig keeps state until FcFini; releasing it at the end lets the leak checker see only
// what this program leaks.
class ReleaseFonts : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseTextRendererResources(); }
};
const auto* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

const RGBQUAD kBlack = MakeRgbQuad(0, 0, 0);
const RGBQUAD kRed = MakeRgbQuad(255, 0, 0);
const RGBQUAD kGreen = MakeRgbQuad(0, 255, 0);

// Measures every text as a fixed size and lights chosen pixels of the text rectangle.
class StubRenderer : public TextRenderer {
 public:
  StubRenderer(int w, int h) : w_(w), h_(h) {}
  bool Measure(const TextFontSpec& font, std::string_view text, int& width, int& height) override {
    ++measures;
    lastFont = font;
    lastText = std::string(text);
    width = w_;
    height = h_;
    return measureOk;
  }
  bool Render(const TextFontSpec&, std::string_view, int alignment, int textWidth, int textHeight,
              int bitmapWidth, int bitmapHeight, TextRaster& raster) override {
    ++renders;
    align = alignment;
    wt = textWidth;
    ht = textHeight;
    wb = bitmapWidth;
    hb = bitmapHeight;
    if (!renderOk) return false;
    raster.width = bitmapWidth;
    raster.height = bitmapHeight;
    raster.stride = size_t(bitmapWidth) * 3 + 1;  // rows need not be packed
    raster.bgr.assign(raster.stride * size_t(bitmapHeight), 0);
    for (auto [x, y] : lit) {
      uint8_t* p = raster.bgr.data() + size_t(y) * raster.stride + size_t(x) * 3;
      p[0] = p[1] = p[2] = 255;
    }
    return true;
  }

  int w_, h_;
  bool measureOk = true, renderOk = true;
  int measures = 0, renders = 0;
  int align = -1, wt = 0, ht = 0, wb = 0, hb = 0;
  TextFontSpec lastFont;
  std::string lastText;
  std::vector<std::pair<int, int>> lit;  // top-down raster positions
};

std::unique_ptr<Image> Solid(int w, int h, RGBQUAD c, int bpp = 24) {
  auto image = std::make_unique<Image>(w, h, bpp, ImageFormat::Png);
  if (bpp == 24) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image->WriteColor(x, y, c, false);
  }
  return image;
}

TextBoxInfo Info(const std::string& text, bool background, int rounding) {
  TextBoxInfo info;
  info.text = text;
  info.font.faceName = "MS Sans Serif";
  info.font.height = 13;
  info.textColor = 0x0000FF00;        // green
  info.backgroundColor = 0x000000FF;  // red
  info.background = background ? 1 : 0;
  info.rounding = uint8_t(rounding);
  return info;
}

// Picture coordinates (y from the top).
RGBQUAD At(const Image& image, int x, int pictureY) {
  return image.ReadColor(x, image.Height() - 1 - pictureY, false);
}

TEST(DrawTextBox, RoundedBoxOfTheFortyByThirteenText) {
  StubRenderer stub(40, 13);
  auto image = Solid(80, 40, kBlack);
  TextBoxInfo info = Info("Sample", true, 50);
  ASSERT_EQ(DrawTextBox(*image, &stub, 10, 30, info, false), 1);
  // h = 13, r = 6, e = 1, Wt = 40 + 13 / 3 = 44, box 46 x 15.
  EXPECT_EQ(stub.wt, 44);
  EXPECT_EQ(stub.ht, 13);
  EXPECT_EQ(stub.wb, 46);
  EXPECT_EQ(stub.hb, 15);
  // The box's bottom row is picture row 30; its rows j count upward from there.
  auto painted = [&](int i, int j) { return At(*image, 10 + i, 30 - j) == kRed; };
  struct Column {
    int i, from, to;
  } corners[] = {{0, 6, 8},  {45, 6, 8}, {1, 3, 11}, {44, 3, 11},
                 {2, 2, 12}, {43, 2, 12}, {3, 1, 13}, {42, 1, 13}};
  for (const Column& c : corners)
    for (int j = 0; j < 15; ++j)
      EXPECT_EQ(painted(c.i, j), j >= c.from && j <= c.to) << c.i << "," << j;
  for (int i = 4; i <= 41; ++i)
    for (int j = 0; j < 15; ++j) EXPECT_TRUE(painted(i, j)) << i << "," << j;
  // Nothing outside the box.
  EXPECT_EQ(At(*image, 9, 25), kBlack);
  EXPECT_EQ(At(*image, 56, 25), kBlack);
  EXPECT_EQ(At(*image, 20, 31), kBlack);
  EXPECT_EQ(At(*image, 20, 15), kBlack);
}

TEST(DrawTextBox, GlyphPixelsLandInsideTheMargin) {
  StubRenderer stub(40, 13);
  stub.lit = {{0, 0}, {43, 12}, {5, 7}};
  auto image = Solid(80, 40, kBlack);
  TextBoxInfo info = Info("Sample", true, 50);
  ASSERT_EQ(DrawTextBox(*image, &stub, 10, 30, info, false), 1);
  // Top-left of the text rectangle: e = 1 in from the box's left and top edges.
  EXPECT_EQ(At(*image, 11, 30 - 14 + 1), kGreen);
  EXPECT_EQ(At(*image, 11 + 43, 30 - 1), kGreen);
  EXPECT_EQ(At(*image, 16, 30 - 14 + 1 + 7), kGreen);
  EXPECT_EQ(At(*image, 15, 30 - 14 + 1), kRed);
  EXPECT_EQ(At(*image, 12, 30 - 14 + 1), kBlack);  // a rounded corner column

  // Without a box the text rectangle starts at x and ends at picture row y.
  StubRenderer plain(40, 13);
  plain.lit = {{0, 0}, {39, 12}};
  auto bare = Solid(80, 40, kBlack);
  TextBoxInfo noBox = Info("Sample", false, 50);
  ASSERT_EQ(DrawTextBox(*bare, &plain, 10, 30, noBox, false), 1);
  EXPECT_EQ(plain.wb, 40);
  EXPECT_EQ(plain.hb, 13);
  EXPECT_EQ(At(*bare, 10, 18), kGreen);
  EXPECT_EQ(At(*bare, 49, 30), kGreen);
  EXPECT_EQ(At(*bare, 11, 18), kBlack);
}

TEST(DrawTextBox, WidthsForRoundingLinesAndItalic) {
  struct Case {
    int measuredW, measuredH;
    std::string text;
    bool background, italic;
    int rounding;
    int wt, wb, hb;
  } cases[] = {
      {40, 13, "a", true, false, 0, 44, 44, 13},     // rounding 0: r = e = 0, Wt + h / 3
      {40, 26, "a\rb", true, false, 50, 44, 46, 28},  // two lines: h = 13, r = 6, e = 1
      {40, 13, "a", false, true, 0, 46, 46, 13},     // italic: + (13 / 2) / 1
      {40, 26, "a\rb", false, true, 0, 46, 46, 26},   // italic: + (26 / 2) / 2
      {40, 13, "a", true, true, 50, 50, 52, 15},     // italic and box
  };
  for (const Case& c : cases) {
    StubRenderer stub(c.measuredW, c.measuredH);
    auto image = Solid(100, 60, kBlack);
    TextBoxInfo info = Info(c.text, c.background, c.rounding);
    info.font.italic = c.italic ? 1 : 0;
    ASSERT_EQ(DrawTextBox(*image, &stub, 0, 59, info, false), 1);
    EXPECT_EQ(stub.wt, c.wt) << c.text << c.italic;
    EXPECT_EQ(stub.wb, c.wb) << c.text << c.italic;
    EXPECT_EQ(stub.hb, c.hb) << c.text << c.italic;
  }
}

TEST(DrawTextBox, OutOfRangeFieldsAreCorrectedInTheRecord) {
  StubRenderer stub(40, 13);
  auto image = Solid(100, 40, kGreen);
  TextBoxInfo info = Info("x", true, 60);
  info.alignment = 7;
  info.opacity = 50;
  ASSERT_EQ(DrawTextBox(*image, &stub, 50, 30, info, false), 1);
  EXPECT_EQ(info.rounding, 10);
  EXPECT_EQ(info.alignment, 1);
  EXPECT_EQ(info.opacity, 0.0f);
  EXPECT_EQ(stub.align, 1);
  // Rounding 10: h = 13, r = 1, e = 0; box 44 x 13; centred, solid red.
  EXPECT_EQ(stub.wb, 44);
  EXPECT_EQ(At(*image, 50, 25), kRed);
  EXPECT_EQ(At(*image, 28, 25), kRed);
  EXPECT_EQ(At(*image, 27, 25), kGreen);

  TextBoxInfo nan = Info("x", true, 0);
  nan.opacity = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(DrawTextBox(*image, &stub, 0, 10, nan, false), 1);
  EXPECT_EQ(nan.opacity, 0.0f);
}

TEST(DrawTextBox, HalfOpacityBlendsThePicture) {
  StubRenderer stub(40, 13);
  auto image = Solid(60, 20, MakeRgbQuad(0, 50, 100));
  TextBoxInfo info = Info("x", true, 0);
  info.backgroundColor = 0x00FFFFFF;
  info.opacity = 0.5f;
  ASSERT_EQ(DrawTextBox(*image, &stub, 0, 15, info, false), 1);
  EXPECT_EQ(At(*image, 5, 10), MakeRgbQuad(127, 152, 177));
  EXPECT_EQ(At(*image, 5, 16), MakeRgbQuad(0, 50, 100));
}

TEST(DrawTextBox, PlacementAtTheEdges) {
  // Centre alignment with x = 10 and a box 46 wide: the box starts at the left edge.
  StubRenderer stub(40, 13);
  auto image = Solid(100, 40, kBlack);
  TextBoxInfo info = Info("x", true, 50);
  info.alignment = 1;
  ASSERT_EQ(DrawTextBox(*image, &stub, 10, 30, info, false), 1);
  EXPECT_EQ(At(*image, 10, 25), kRed);
  EXPECT_EQ(At(*image, 45, 25), kBlack);  // a corner column: rows 6 to 8 only
  EXPECT_EQ(At(*image, 44, 23), kRed);
  EXPECT_EQ(At(*image, 46, 25), kBlack);

  // Right alignment: x is the column just right of the box.
  auto right = Solid(100, 40, kBlack);
  TextBoxInfo r = Info("x", true, 0);
  r.alignment = 2;
  ASSERT_EQ(DrawTextBox(*right, &stub, 99, 30, r, false), 1);
  EXPECT_EQ(At(*right, 98, 25), kRed);
  EXPECT_EQ(At(*right, 99 - 44, 25), kRed);
  EXPECT_EQ(At(*right, 99 - 45, 25), kBlack);

  // y = 5 with a box 15 high: only the bottom six rows are visible.
  auto top = Solid(100, 40, kBlack);
  TextBoxInfo t = Info("x", true, 50);
  ASSERT_EQ(DrawTextBox(*top, &stub, 0, 5, t, false), 1);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(At(*top, 20, row) == kRed, row <= 5) << row;

  // Far outside the image, even at extreme coordinates, nothing is drawn and nothing breaks.
  for (auto [x, y] : {std::pair{1 << 30, 5}, {0, -(1 << 30)}, {0x7FFFFFFF, 0x7FFFFFFF},
                      {-0x7FFFFFFF, -0x7FFFFFFF}}) {
    TextBoxInfo far = Info("x", true, 50);
    ASSERT_EQ(DrawTextBox(*top, &stub, x, y, far, false), 1);
  }
}

TEST(DrawTextBox, VerticalAnchorPutsTheBottomMiddleOrTopRowAtY) {
  // Rounding 0: a plain box 44 x 13.
  StubRenderer stub(40, 13);
  struct Case {
    int anchor, first, last;  // picture rows of the box
  } cases[] = {{0, 30 - 12, 30}, {1, 30 - 6, 30 + 6}, {2, 30, 30 + 12}, {7, 30 - 12, 30}};
  for (const Case& c : cases) {
    auto image = Solid(80, 60, kBlack);
    TextBoxInfo info = Info("x", true, 0);
    info.verticalAnchor = c.anchor;
    ASSERT_EQ(DrawTextBox(*image, &stub, 10, 30, info, false), 1);
    for (int row = 0; row < 60; ++row)
      EXPECT_EQ(At(*image, 20, row) == kRed, row >= c.first && row <= c.last)
          << c.anchor << " row " << row;
  }
}

TEST(DrawTextBox, EmptyTextsFailuresAndEmptyImages) {
  StubRenderer stub(40, 13);
  auto image = Solid(60, 30, kBlack);
  TextBoxInfo empty = Info("", true, 0);
  EXPECT_EQ(DrawTextBox(*image, &stub, 0, 20, empty, false), 1);
  EXPECT_EQ(stub.measures, 0);
  EXPECT_EQ(At(*image, 5, 15), kBlack);

  stub.renderOk = false;
  TextBoxInfo failing = Info("x", true, 0);
  EXPECT_EQ(DrawTextBox(*image, &stub, 0, 20, failing, false), 1);
  EXPECT_EQ(At(*image, 5, 15), kBlack);
  stub.renderOk = true;
  stub.measureOk = false;
  EXPECT_EQ(DrawTextBox(*image, &stub, 0, 20, failing, false), 1);
  EXPECT_EQ(At(*image, 5, 15), kBlack);

  StubRenderer nothing(0, 0);
  TextBoxInfo zero = Info("x", false, 0);
  EXPECT_EQ(DrawTextBox(*image, &nothing, 0, 20, zero, false), 1);
  EXPECT_EQ(nothing.renders, 0);

  Image none;
  EXPECT_EQ(DrawTextBox(none, &stub, 0, 0, failing, false), -1);
}

TEST(DrawTextBox, LongTextsAndFaceNamesAreCutAtCharacterBoundaries) {
  StubRenderer stub(10, 10);
  auto image = Solid(20, 20, kBlack);
  TextBoxInfo info = Info(std::string(4094, 'a') + "\xC3\xA9" + "tail", false, 0);
  info.font.faceName = std::string(30, 'F') + "\xC3\xA9" + "xyz";
  ASSERT_EQ(DrawTextBox(*image, &stub, 0, 10, info, false), 1);
  EXPECT_EQ(stub.lastText, std::string(4094, 'a'));
  EXPECT_EQ(stub.lastFont.faceName, std::string(30, 'F'));
  // A zero byte ends the text as it ends the fixed field.
  TextBoxInfo zero = Info(std::string("ab\0cd", 5), false, 0);
  ASSERT_EQ(DrawTextBox(*image, &stub, 0, 10, zero, false), 1);
  EXPECT_EQ(stub.lastText, "ab");
  EXPECT_EQ(stub.lastFont.height, 13);
}

TEST(DrawTextBox, PaletteImagesTakeTheNearestEntriesAndAlphaIsOptional) {
  StubRenderer stub(40, 13);
  stub.lit = {{2, 2}};
  auto image = Solid(60, 30, kBlack, 8);
  image->SetPaletteEntry(1, 250, 0, 0, 0);
  image->SetPaletteEntry(2, 0, 240, 0, 0);
  TextBoxInfo info = Info("x", true, 0);
  ASSERT_EQ(DrawTextBox(*image, &stub, 0, 20, info, false), 1);
  EXPECT_EQ(image->ReadIndex(20, image->Height() - 1 - 15), 1);
  EXPECT_EQ(image->ReadIndex(2, image->Height() - 1 - (20 - 13 + 1 + 2)), 2);

  auto alpha = Solid(60, 30, kBlack);
  alpha->CreateAlpha();
  TextBoxInfo a = Info("x", true, 0);
  ASSERT_EQ(DrawTextBox(*alpha, &stub, 0, 20, a, true), 1);
  EXPECT_EQ(alpha->AlphaAt(20, alpha->Height() - 1 - 15), 0);
  EXPECT_EQ(alpha->AlphaAt(20, alpha->Height() - 1 - 25), 255);
}

TEST(DrawTextBox, RealRendererPutsGlyphsInsideTheBox) {
  for (int size : {8, 12, 24}) {
    auto image = Solid(300, 80, kBlack);
    TextBoxInfo info = Info("Hello, world", true, 50);
    info.font.height = size;
    info.backgroundColor = 0x00FF0000;  // blue box
    info.textColor = 0x00FFFFFF;
    ASSERT_EQ(DrawTextBox(*image, nullptr, 20, 70, info, false), 1);
    int glyph = 0, box = 0, stray = 0;
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int py = 0; py < 80; ++py)
      for (int x = 0; x < 300; ++x) {
        RGBQUAD c = At(*image, x, py);
        if (c == MakeRgbQuad(0, 0, 255)) {
          ++box;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, py);
          maxY = std::max(maxY, py);
        }
      }
    for (int py = 0; py < 80; ++py)
      for (int x = 0; x < 300; ++x) {
        RGBQUAD c = At(*image, x, py);
        if (c != MakeRgbQuad(255, 255, 255)) continue;
        ++glyph;
        if (x < minX || x > maxX || py < minY || py > maxY) ++stray;
      }
    EXPECT_GT(glyph, 5 * size) << size;
    EXPECT_GT(box, glyph) << size;
    EXPECT_EQ(stray, 0) << size;
    EXPECT_EQ(maxY, 70) << size;
    EXPECT_EQ(minX, 20) << size;
  }
}

}  // namespace
