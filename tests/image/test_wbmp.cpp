// The WBMP codec: multi-byte sizes, the writer's limits and bit sense, and every WBMP of the
// shared corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_wbmp.h"
#include "tests/support/corpus.h"

namespace {

bool Decode(const std::vector<uint8_t>& bytes, Image& out) {
  return DecodeBytes(bytes, out, ImageFormat::Wbmp);
}

bool Encode(Image& image, std::vector<uint8_t>& out) {
  return EncodeBytes(image, out, ImageFormat::Wbmp);
}

// A 1-bit image with a diagonal of set (white) pixels on black.
void MakeDiagonal(Image& image, int w, int h) {
  ASSERT_NE(image.Create(w, h, 1, ImageFormat::Bmp), nullptr);
  image.LoadGrayRamp();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.WriteIndex(x, y, uint8_t(x == y || x == w - 1));
}

TEST(WbmpRead, MultiByteSizesAndTopRowFirst) {
  // 130 × 2: width as two bytes (0x81 0x02); rows top first, set bit = white.
  std::vector<uint8_t> file = {0, 0, 0x81, 0x02, 0x02};
  std::vector<uint8_t> top(17, 0), bottom(17, 0);
  top[0] = 0x80;       // pixel (0, top) white
  bottom[16] = 0x40;   // pixel (129, bottom) white
  file.insert(file.end(), top.begin(), top.end());
  file.insert(file.end(), bottom.begin(), bottom.end());
  Image image;
  ASSERT_TRUE(Decode(file, image)) << image.LastError();
  EXPECT_EQ(image.Width(), 130);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(image.Bpp(), 1);
  EXPECT_EQ(image.ReadIndex(0, 1), 1);
  EXPECT_EQ(image.ReadIndex(1, 1), 0);
  EXPECT_EQ(image.ReadIndex(129, 0), 1);
  EXPECT_EQ(image.PaletteEntry(0), MakeRgbQuad(0, 0, 0));
  EXPECT_EQ(image.PaletteEntry(1), MakeRgbQuad(255, 255, 255));
}

TEST(WbmpRead, RefusalsCarryTheCodecText) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{0, 0, 4}, "Not a WBMP"},
      {{}, "Not a WBMP"},
      {{1, 0, 4, 4, 0, 0, 0, 0}, "Unsupported WBMP type"},
      {{0, 0, 0, 4, 0, 0, 0, 0}, "Corrupted WBMP"},
      {{0, 0, 4, 0}, "Corrupted WBMP"},
      {{0, 0, 8, 4, 0xFF, 0xFF}, "Corrupted WBMP"},  // rows cut short
      {{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0}, "Corrupted WBMP"},  // size overflows
      {{0, 0, 0x81}, "Not a WBMP"},  // multi-byte width cut short
  };
  for (const Case& c : cases) {
    Image image;
    EXPECT_FALSE(Decode(c.bytes, image));
    EXPECT_STREQ(image.LastError(), c.text);
  }
}

TEST(WbmpWrite, RoundTripAndHeaderBytes) {
  Image image;
  MakeDiagonal(image, 13, 7);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Encode(image, bytes)) << image.LastError();
  ASSERT_EQ(bytes.size(), 4u + 2u * 7u);
  EXPECT_EQ(bytes[2], 13);
  EXPECT_EQ(bytes[3], 7);
  Image back;
  ASSERT_TRUE(Decode(bytes, back)) << back.LastError();
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));

  // 255 wide is written as the two-byte integer 0x81 0x7F, which reads back as 255.
  Image wide;
  MakeDiagonal(wide, 255, 3);
  ASSERT_TRUE(Encode(wide, bytes));
  EXPECT_EQ(bytes[2], 0x81);
  EXPECT_EQ(bytes[3], 0x7F);
  EXPECT_EQ(bytes[4], 3);
  ASSERT_TRUE(Decode(bytes, back));
  EXPECT_EQ(back.Width(), 255);
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(wide));
}

TEST(WbmpWrite, InvertedTableKeepsTheLook) {
  // Entry 0 white, entry 1 black: the written bits are complemented so that white stays white.
  Image image;
  MakeDiagonal(image, 9, 9);
  image.SetPaletteEntry(0, 255, 255, 255, 0);
  image.SetPaletteEntry(1, 0, 0, 0, 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Encode(image, bytes));
  Image back;
  ASSERT_TRUE(Decode(bytes, back));
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
}

TEST(WbmpWrite, RefusesLargeOrDeepImages) {
  for (auto [w, h, bpp] : {std::tuple{256, 10, 1}, {10, 256, 1}, {10, 10, 8}, {10, 10, 24}}) {
    Image image(w, h, bpp, ImageFormat::Bmp);
    image.FillBytes(0);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(Encode(image, bytes));
    EXPECT_STREQ(image.LastError(), "Can't save this image as WBMP");
  }
}

TEST(WbmpCorpus, EveryFileDecodesOrFailsCleanly) {
  if (CorpusEntries("wbmp").empty()) GTEST_SKIP() << "corpus not present";
  EXPECT_GT(CheckCorpusFolder("wbmp", ImageFormat::Wbmp), 0);
}

TEST(WbmpFixtures, EachFileGivesItsOutcome) {
  // Small hand-made files (also seeds for the fuzzers): the text of a refusal, or one pixel.
  CheckFixtureOutcomes({
      {"wbmp/width_overflow.wbmp", "Corrupted WBMP", 0, 0, {}},
      {"wbmp/width_130.wbmp", nullptr, 129, 0, MakeRgbQuad(255, 255, 255)},
  }, ImageFormat::Wbmp);
}

}  // namespace
