// The PCX codec: plane layouts, run-length coding both ways, the line-length check, the writer's
// line layout, and every PCX of the shared corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_pcx.h"
#include "tests/support/corpus.h"

namespace {

struct Pcx {
  int bits = 8, planes = 1, width = 2, height = 1, bytesPerLine = 2;
  int encoding = 1, manufacturer = 10;
  std::vector<uint8_t> headerPalette;  // up to 48 bytes
  std::vector<uint8_t> data;           // coded lines and whatever follows

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> v(128 + data.size(), 0);
    std::copy(data.begin(), data.end(), v.begin() + 128);
    v[0] = uint8_t(manufacturer);
    v[1] = 5;
    v[2] = uint8_t(encoding);
    v[3] = uint8_t(bits);
    v[8] = uint8_t(width - 1);
    v[9] = uint8_t((width - 1) >> 8);
    v[10] = uint8_t(height - 1);
    v[11] = uint8_t((height - 1) >> 8);
    v[12] = 72;
    v[14] = 150;
    if (!headerPalette.empty())
      std::memcpy(v.data() + 16, headerPalette.data(), std::min<size_t>(48, headerPalette.size()));
    v[65] = uint8_t(planes);
    v[66] = uint8_t(bytesPerLine);
    v[67] = uint8_t(bytesPerLine >> 8);
    return v;
  }
};

bool Decode(const std::vector<uint8_t>& bytes, Image& out) {
  return DecodeBytes(bytes, out, ImageFormat::Pcx);
}

bool Encode(Image& image, std::vector<uint8_t>& out) {
  return EncodeBytes(image, out, ImageFormat::Pcx);
}

RGBQUAD Rgb(int r, int g, int b) { return MakeRgbQuad(uint8_t(r), uint8_t(g), uint8_t(b)); }

std::vector<uint8_t> VgaPalette() {
  std::vector<uint8_t> p = {12};
  for (int i = 0; i < 256; ++i) {
    p.push_back(uint8_t(i));
    p.push_back(uint8_t(255 - i));
    p.push_back(uint8_t(i / 2));
  }
  return p;
}

TEST(PcxRead, EightBitPaletteRunsAndResolution) {
  // 4 × 2, top row first: a run of 3 (0xC3 5), 200 as a run of one (0xC1 200), then 1, 2, 9, 3.
  Pcx p;
  p.width = 4;
  p.height = 2;
  p.bytesPerLine = 4;
  p.data = {0xC3, 5, 0xC1, 200, 1, 2, 9, 3};
  std::vector<uint8_t> pal = VgaPalette();
  p.data.insert(p.data.end(), pal.begin(), pal.end());
  Image image;
  ASSERT_TRUE(Decode(p.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 8);
  EXPECT_EQ(image.ReadIndex(0, 1), 5);
  EXPECT_EQ(image.ReadIndex(2, 1), 5);
  EXPECT_EQ(image.ReadIndex(3, 1), 200);
  EXPECT_EQ(image.ReadIndex(0, 0), 1);
  EXPECT_EQ(image.ReadIndex(2, 0), 9);
  EXPECT_EQ(image.PaletteEntry(200), Rgb(200, 55, 100));
  // The header's resolution is taken as it stands.
  EXPECT_EQ(image.Settings().xDpi, 72);
  EXPECT_EQ(image.Settings().yDpi, 150);
}

TEST(PcxRead, EightBitPaletteInTheLast769BytesAfterAGap) {
  ExpectFixtureMatchesPicture("pcx/pcx8-gap-before-palette.pcx", ImageFormat::Pcx);
  // Padding after the picture data: the table is found at the end of the file. Without a
  // signature there either, or with the table's place overlapping the picture data, the file
  // is refused.
  Pcx p;
  p.data = {7, 0xC1, 200, 0, 0, 0};
  std::vector<uint8_t> pal = VgaPalette();
  p.data.insert(p.data.end(), pal.begin(), pal.end());
  Image image;
  ASSERT_TRUE(Decode(p.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.ReadColor(0, 0, false), Rgb(7, 248, 3));
  EXPECT_EQ(image.ReadColor(1, 0, false), Rgb(200, 55, 100));
  p.data[6] = 11;
  EXPECT_FALSE(Decode(p.Bytes(), image));
  EXPECT_STREQ(image.LastError(), "bad color map signature");
  Pcx overlap;
  overlap.width = 800;
  overlap.bytesPerLine = 800;
  overlap.data.assign(800, 12);  // picture bytes that would pass for the signature
  overlap.data.push_back(0);
  EXPECT_FALSE(Decode(overlap.Bytes(), image));
  EXPECT_STREQ(image.LastError(), "bad color map signature");
}

TEST(PcxRead, PlaneLayouts) {
  // Three planes of 8 bits: red, green and blue lines.
  Pcx rgb;
  rgb.planes = 3;
  rgb.data = {10, 11, 20, 21, 30, 31};
  Image image;
  ASSERT_TRUE(Decode(rgb.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 24);
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(image.ReadColor(1, 0, false), Rgb(11, 21, 31));

  // Four planes of 8 bits: the fourth is alpha.
  Pcx rgba = rgb;
  rgba.planes = 4;
  rgba.data = {10, 11, 20, 21, 30, 31, 0, 128};
  ASSERT_TRUE(Decode(rgba.Bytes(), image)) << image.LastError();
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.AlphaAt(0, 0), 0);
  EXPECT_EQ(image.AlphaAt(1, 0), 128);

  // Planes of 1 bit: plane i gives bit i of the index; 2 planes make 4 distinct indices.
  for (int planes : {2, 3, 4}) {
    Pcx bits;
    bits.bits = 1;
    bits.planes = planes;
    bits.width = 4;
    bits.bytesPerLine = 1;
    bits.headerPalette.assign(48, 0);
    for (int i = 0; i < 16; ++i) bits.headerPalette[3 * i] = uint8_t(i * 16);
    const uint8_t lines[4] = {0x60, 0x50, 0x80, 0x80};  // indices 0, 3, 1, 2 (+4 +8 on pixel 0)
    bits.data.assign(lines, lines + planes);
    ASSERT_TRUE(Decode(bits.Bytes(), image)) << planes << ": " << image.LastError();
    EXPECT_EQ(image.Bpp(), 4);
    int extra = (planes >= 3 ? 4 : 0) + (planes == 4 ? 8 : 0);
    EXPECT_EQ(image.ReadIndex(0, 0), extra) << planes;
    EXPECT_EQ(image.ReadIndex(1, 0), 3) << planes;
    EXPECT_EQ(image.ReadIndex(2, 0), 1) << planes;
    EXPECT_EQ(image.ReadIndex(3, 0), 2) << planes;
    EXPECT_EQ(image.PaletteEntry(3), Rgb(48, 0, 0));
  }

  // One plane of 2 bits widens to 4 bits; one plane of 1 bit is black and white.
  Pcx two;
  two.bits = 2;
  two.width = 4;
  two.bytesPerLine = 2;
  two.data = {0x1B, 0};  // 0, 1, 2, 3
  ASSERT_TRUE(Decode(two.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 4);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(image.ReadIndex(x, 0), x);
  Pcx one;
  one.bits = 1;
  one.width = 9;
  one.bytesPerLine = 2;
  one.headerPalette = {1, 2, 3, 4, 5, 6};
  one.data = {0x80, 0x80};
  ASSERT_TRUE(Decode(one.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 1);
  EXPECT_EQ(image.ReadIndex(0, 0), 1);
  EXPECT_EQ(image.ReadIndex(8, 0), 1);
  EXPECT_EQ(image.ReadIndex(7, 0), 0);
  EXPECT_EQ(image.PaletteEntry(0), Rgb(0, 0, 0));
  EXPECT_EQ(image.PaletteEntry(1), Rgb(255, 255, 255));
}

TEST(PcxRead, RefusalsCarryTheCodecText) {
  auto with = [](auto change) {
    Pcx p;
    p.data = {1, 2};
    change(p);
    return p.Bytes();
  };
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {std::vector<uint8_t>(127, 10), "Can't read PCX image"},
      {with([](Pcx& p) { p.manufacturer = 11; }), "Not a PCX file"},
      {with([](Pcx& p) { p.encoding = 0; }), "PCX file has unknown encoding scheme"},
      {with([](Pcx& p) { p.planes = 5; }), "Can't handle image with more than 4 planes"},
      {with([](Pcx& p) { p.planes = 2; p.bits = 4; }), "Can't handle packed pixels with more than 1 plane."},
      {with([](Pcx& p) { p.planes = 2; p.bits = 8; }), "Can't handle more than 1 bit per pixel"},
      {with([](Pcx& p) { p.bits = 16; }), "Can't handle more than 1 bit per pixel"},
      // Plane lines shorter than the width are refused before anything is read.
      {with([](Pcx& p) { p.width = 3; }), "corrupted PCX"},
      {with([](Pcx& p) { p.bits = 1; p.width = 17; p.bytesPerLine = 2; }), "corrupted PCX"},
      {with([](Pcx& p) { p.data = {1}; }), "corrupted PCX"},
      {with([](Pcx& p) { p.data = {0xC1}; }), "corrupted PCX"},
      {with([](Pcx& p) { p.data = {0xC3, 7}; }), "repeat count spans end of image"},
      {with([](Pcx& p) { p.data = {1, 2, 11}; }), "bad color map signature"},
      {with([](Pcx& p) { p.data = {1, 2, 12, 0, 0}; }), "corrupted PCX"},
      {with([](Pcx& p) { p.width = 60000; p.height = 60000; p.bytesPerLine = 60000; }),
       "corrupted PCX"},
  };
  for (const Case& c : cases) {
    Image image;
    EXPECT_FALSE(Decode(c.bytes, image));
    EXPECT_STREQ(image.LastError(), c.text);
  }
}

// An image of the given depth whose pixels all differ from their neighbours.
void Fill(Image& image, int bpp, int w, int h, bool alpha) {
  ASSERT_NE(image.Create(w, h, bpp, ImageFormat::Bmp), nullptr);
  if (bpp == 1) {
    image.SetPaletteEntry(0, 0, 0, 0, 0);
    image.SetPaletteEntry(1, 255, 255, 255, 0);
  } else if (bpp <= 8) {
    for (int i = 0; i < image.PaletteSize(); ++i)
      image.SetPaletteEntry(i, uint8_t(i * 13), uint8_t(i * 7), uint8_t(255 - i), 0);
  }
  if (alpha) image.CreateAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bpp == 24) image.WriteColor(x, y, Rgb(x * 9, y * 17, (x + y) * 5), false);
      else image.WriteIndex(x, y, uint8_t((x * 3 + y) % image.PaletteSize()));
      if (alpha) image.SetAlphaAt(x, y, uint8_t(x * 31 + y));
    }
}

TEST(PcxWrite, EveryDepthRoundTrips) {
  for (int bpp : {1, 4, 8, 24, 32})
    for (int w : {1, 7, 8, 17}) {
      Image image;
      Fill(image, bpp == 32 ? 24 : bpp, w, 5, bpp == 32);
      image.SetHorizontalDpi(300);
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(Encode(image, bytes)) << image.LastError();
      EXPECT_EQ(bytes[65], bpp == 4 ? 4 : bpp == 24 ? 3 : bpp == 32 ? 4 : 1) << "planes";
      EXPECT_EQ(bytes[66] % 2, 0) << "bytes per line are even";
      EXPECT_EQ(bytes[68], bpp >= 24 ? 1 : 0) << "palette information";
      Image back;
      ASSERT_TRUE(Decode(bytes, back)) << bpp << "/" << w << ": " << back.LastError();
      EXPECT_EQ(back.Bpp(), bpp == 32 ? 24 : bpp);
      EXPECT_EQ(RgbaBytes(back), RgbaBytes(image)) << bpp << "/" << w;
      EXPECT_EQ(back.Settings().xDpi, 300);
    }
}

TEST(PcxWrite, OneBitIsWrittenBlackOnZero) {
  // Entry 0 white, entry 1 black: the indices are inverted so that 0 is black in the file.
  Image image;
  Fill(image, 1, 10, 3, false);
  image.SetPaletteEntry(0, 255, 255, 255, 0);
  image.SetPaletteEntry(1, 0, 0, 0, 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Encode(image, bytes));
  Image back;
  ASSERT_TRUE(Decode(bytes, back));
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
}

TEST(PcxWrite, OddWidthLinesAndLongRuns) {
  // 101 equal pixels in one 8-bit row: runs of 63 and 38, then the uncoded 0 of an odd line.
  Image image(101, 1, 8, ImageFormat::Bmp);
  image.FillBytes(7);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Encode(image, bytes));
  EXPECT_EQ(bytes[66], 102);
  const std::vector<uint8_t> line = {0xFF, 7, 0xC0 + 38, 7, 0};
  ASSERT_GE(bytes.size(), 128 + line.size() + 769);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 128, bytes.begin() + 128 + line.size()), line);
  EXPECT_EQ(bytes.size(), 128 + line.size() + 769);
  EXPECT_EQ(bytes[128 + line.size()], 12);

  // A 24-bit row of 3 pixels: each of the three plane lines gets its own 0 byte; bytes of 192
  // and more are always coded as runs.
  Image rgb(3, 1, 24, ImageFormat::Bmp);
  for (int x = 0; x < 3; ++x) rgb.WriteColor(x, 0, Rgb(200, x, 5), false);
  ASSERT_TRUE(Encode(rgb, bytes));
  const std::vector<uint8_t> lines = {0xC3, 200, 0, 0, 1, 2, 0, 0xC3, 5, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 128, bytes.end()), lines);
}

TEST(PcxCorpus, EveryFileDecodesOrFailsCleanly) {
  if (CorpusEntries("pcx").empty()) GTEST_SKIP() << "corpus not present";
  EXPECT_GT(CheckCorpusFolder("pcx", ImageFormat::Pcx), 0);
}

TEST(PcxFixtures, EachFileGivesItsOutcome) {
  // Small hand-made files (also seeds for the fuzzers): the text of a refusal, or one pixel.
  CheckFixtureOutcomes({
      {"pcx/short_bytes_per_line.pcx", "corrupted PCX", 0, 0, {}},
      {"pcx/run_past_end.pcx", "repeat count spans end of image", 0, 0, {}},
      {"pcx/two_planes_1bit.pcx", nullptr, 1, 0, MakeRgbQuad(0, 0, 255)},
  }, ImageFormat::Pcx);
}

}  // namespace
