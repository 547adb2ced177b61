// The TGA codec: origins, run-length packets across rows and past the end, colour maps of every
// entry size, grey with alpha, the writer, and every TGA of the shared corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_tga.h"
#include "tests/support/pillow.h"
#include "tests/support/corpus.h"

namespace {

struct Tga {
  int type = 2, width = 2, height = 2, depth = 24, descriptor = 0;
  int mapType = 0, mapFirst = 0, mapLength = 0, mapBits = 0;
  std::vector<uint8_t> id, map, data;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> v(18, 0);
    v[0] = uint8_t(id.size());
    v[1] = uint8_t(mapType);
    v[2] = uint8_t(type);
    v[3] = uint8_t(mapFirst);
    v[4] = uint8_t(mapFirst >> 8);
    v[5] = uint8_t(mapLength);
    v[6] = uint8_t(mapLength >> 8);
    v[7] = uint8_t(mapBits);
    v[12] = uint8_t(width);
    v[13] = uint8_t(width >> 8);
    v[14] = uint8_t(height);
    v[15] = uint8_t(height >> 8);
    v[16] = uint8_t(depth);
    v[17] = uint8_t(descriptor);
    v.insert(v.end(), id.begin(), id.end());
    v.insert(v.end(), map.begin(), map.end());
    v.insert(v.end(), data.begin(), data.end());
    return v;
  }
};

bool Decode(const std::vector<uint8_t>& bytes, Image& out) {
  return DecodeBytes(bytes, out, ImageFormat::Tga);
}

bool Encode(Image& image, std::vector<uint8_t>& out) {
  return EncodeBytes(image, out, ImageFormat::Tga);
}

RGBQUAD Rgb(int r, int g, int b) { return MakeRgbQuad(uint8_t(r), uint8_t(g), uint8_t(b)); }

TEST(TgaRead, OriginsPlaceTheFirstPixel) {
  // 2 × 2, 24 bits; the first stored pixel is red. Bit 5 says top row first, bit 4 right first.
  struct Case {
    int descriptor, x, y;
  } cases[] = {{0x00, 0, 0}, {0x20, 0, 1}, {0x10, 1, 0}, {0x30, 1, 1}};
  for (const Case& c : cases) {
    Tga t;
    t.descriptor = c.descriptor;
    t.data = {0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9};  // red, green / blue, grey
    Image image;
    ASSERT_TRUE(Decode(t.Bytes(), image)) << image.LastError();
    EXPECT_EQ(image.ReadColor(c.x, c.y, false), Rgb(255, 0, 0)) << c.descriptor;
    EXPECT_EQ(image.ReadColor(1 - c.x, c.y, false), Rgb(0, 255, 0)) << c.descriptor;
    EXPECT_EQ(image.ReadColor(c.x, 1 - c.y, false), Rgb(0, 0, 255)) << c.descriptor;
  }
}

TEST(TgaRead, RunPacketsStraddleRowsAndStopAtTheEnd) {
  // 3 × 2 grey, top row first: a run of 4 fills the top row and the first pixel of the next;
  // then a literal of 2; then a run of 128 that lies wholly past the picture and is ignored.
  Tga t;
  t.type = 11;
  t.width = 3;
  t.depth = 8;
  t.descriptor = 0x20;
  t.data = {0x83, 50, 0x01, 60, 70, 0xFF, 99};
  Image image;
  ASSERT_TRUE(Decode(t.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 8);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(image.ReadIndex(x, 1), 50);
  EXPECT_EQ(image.ReadIndex(0, 0), 50);
  EXPECT_EQ(image.ReadIndex(1, 0), 60);
  EXPECT_EQ(image.ReadIndex(2, 0), 70);
  EXPECT_EQ(image.PaletteEntry(70), Rgb(70, 70, 70));

  // One run of 128 pixels over a 3 × 2 picture: clipped, nothing written past the raster.
  t.data = {0xFF, 7};
  ASSERT_TRUE(Decode(t.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.ReadIndex(2, 0), 7);

  // A literal packet that promises more pixels than the file holds.
  t.data = {0x05, 1, 2};
  EXPECT_FALSE(Decode(t.Bytes(), image));
  EXPECT_STREQ(image.LastError(), "corrupted TGA");
}

TEST(TgaRead, ColourMapsOfEveryEntrySizeWithFirstEntry) {
  // Map entries 10 and 11 (first entry 10): pixel values 10 and 11 pick them.
  struct Case {
    int bits;
    std::vector<uint8_t> map;
  } cases[] = {
      {24, {0, 0, 200, 0, 200, 0}},
      {32, {0, 0, 200, 77, 0, 200, 0, 77}},
      {16, {0x00, 0x64, 0x20, 0x03}},  // 5-5-5: red 25 → 206, green 25 → 206
      {15, {0x00, 0x64, 0x20, 0x03}},
  };
  for (const Case& c : cases) {
    Tga t;
    t.type = 1;
    t.depth = 8;
    t.width = 2;
    t.height = 1;
    t.mapType = 1;
    t.mapFirst = 10;
    t.mapLength = 2;
    t.mapBits = c.bits;
    t.map = c.map;
    t.id = {1, 2, 3};
    t.data = {10, 11};
    Image image;
    ASSERT_TRUE(Decode(t.Bytes(), image)) << c.bits << ": " << image.LastError();
    // RGBA of both pixels: the 32-bit entries carry alpha 77, the others are opaque.
    const uint8_t v = c.bits < 24 ? 206 : 200, a = c.bits == 32 ? 77 : 255;
    EXPECT_EQ(RgbaBytes(image), (std::vector<uint8_t>{v, 0, 0, a, 0, v, 0, a})) << c.bits;
    EXPECT_EQ(image.Settings().alphaPalette, c.bits == 32) << c.bits;
    if (c.bits == 32) {
      EXPECT_EQ(image.PaletteEntry(200).rgbReserved, 255) << "past the map";
    }
  }
}

TEST(TgaRead, ThirtyTwoBitColourMapKeepsEachEntrysAlpha) {
  // The background entry is transparent; a map whose alpha bytes are all 0 does not use them.
  ExpectFixtureMatchesPicture("tga/tga-cmap32-alpha.tga", ImageFormat::Tga);
  Tga t;
  t.type = 1;
  t.depth = 8;
  t.width = 2;
  t.height = 1;
  t.mapType = 1;
  t.mapLength = 2;
  t.mapBits = 32;
  t.map = {0, 0, 200, 0, 0, 200, 0, 0};
  t.data = {0, 1};
  Image image;
  ASSERT_TRUE(Decode(t.Bytes(), image)) << image.LastError();
  EXPECT_FALSE(image.Settings().alphaPalette);
  EXPECT_EQ(RgbaBytes(image), (std::vector<uint8_t>{200, 0, 0, 255, 0, 200, 0, 255}));
}

TEST(TgaRead, FiveBitChannelsReachFullIntensity) {
  // White, red, green and blue at 5-bit 31 read 255; 16 reads 132, as in the colour maps.
  ExpectFixtureMatchesPicture("tga/tga16-full-intensity.tga", ImageFormat::Tga);
  Tga t;
  t.width = 1;
  t.height = 1;
  t.depth = 15;
  t.data = {0x10, 0x42};  // 16, 16, 16
  Image image;
  ASSERT_TRUE(Decode(t.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.ReadColor(0, 0, false), Rgb(132, 132, 132));
}

TEST(TgaRead, TrueColourSkipsItsColourMap) {
  // A 16-bit map of 256 entries in front of 24-bit pixels is skipped by its real size.
  Tga t;
  t.width = 1;
  t.height = 1;
  t.mapType = 1;
  t.mapLength = 256;
  t.mapBits = 16;
  t.map.assign(512, 0xAB);
  t.data = {1, 2, 3};
  Image image;
  ASSERT_TRUE(Decode(t.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 24);
  EXPECT_EQ(image.ReadColor(0, 0, false), Rgb(3, 2, 1));
}

TEST(TgaRead, DepthsAndAlpha) {
  // 16-bit colour as 5-5-5; 32-bit with alpha; 16-bit grey as grey plus alpha.
  Tga c16;
  c16.width = 1;
  c16.height = 1;
  c16.depth = 16;
  c16.data = {0x1F, 0x7C};  // red 31, blue 31 → (255, 0, 255)
  Image image;
  ASSERT_TRUE(Decode(c16.Bytes(), image));
  EXPECT_EQ(image.ReadColor(0, 0, false), Rgb(255, 0, 255));
  EXPECT_FALSE(image.HasAlpha());

  Tga c32;
  c32.width = 2;
  c32.height = 2;
  c32.depth = 32;
  c32.type = 10;
  c32.descriptor = 0x28;  // top first, 8 alpha bits
  c32.data = {0x81, 1, 2, 3, 40, 0x81, 4, 5, 6, 80};
  ASSERT_TRUE(Decode(c32.Bytes(), image)) << image.LastError();
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.AlphaAt(0, 1), 40);  // top row
  EXPECT_EQ(image.AlphaAt(1, 0), 80);
  EXPECT_EQ(image.ReadColor(1, 0, false), Rgb(6, 5, 4));

  Tga ga;
  ga.type = 3;
  ga.width = 2;
  ga.height = 1;
  ga.depth = 16;
  ga.data = {10, 255, 200, 0};
  ASSERT_TRUE(Decode(ga.Bytes(), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 8);
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.ReadColor(0, 0, false), Rgb(10, 10, 10));
  EXPECT_EQ(image.AlphaAt(0, 0), 255);
  EXPECT_EQ(image.ReadColor(1, 0, false), Rgb(200, 200, 200));
  EXPECT_EQ(image.AlphaAt(1, 0), 0);
}

TEST(TgaRead, RefusalsCarryTheCodecText) {
  auto with = [](auto change) {
    Tga t;
    t.data.assign(12, 0);
    change(t);
    return t.Bytes();
  };
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {std::vector<uint8_t>(17, 0), "Not a TGA"},
      {with([](Tga& t) { t.type = 4; }), "Unknown TGA image type"},
      {with([](Tga& t) { t.type = 0; }), "Unknown TGA image type"},
      {with([](Tga& t) { t.width = 0; }), "bad TGA header"},
      {with([](Tga& t) { t.height = 0; }), "bad TGA header"},
      {with([](Tga& t) { t.depth = 12; }), "bad TGA header"},
      {with([](Tga& t) { t.mapLength = 257; }), "bad TGA header"},
      {with([](Tga& t) { t.type = 1; t.depth = 16; }), "bad TGA header"},
      {with([](Tga& t) { t.data.resize(11); }), "corrupted TGA"},
      {with([](Tga& t) { t.width = 60000; t.height = 60000; }), "corrupted TGA"},
  };
  for (const Case& c : cases) {
    Image image;
    EXPECT_FALSE(Decode(c.bytes, image));
    EXPECT_STREQ(image.LastError(), c.text);
  }
}

TEST(TgaWrite, DepthsRoundTrip) {
  // 8 bits with a colour map, 24 bits, and 24 bits with alpha written as 32 bits.
  for (int bpp : {8, 24, 32}) {
    Image image(5, 3, bpp == 32 ? 24 : bpp, ImageFormat::Bmp);
    if (bpp == 8)
      for (int i = 0; i < 256; ++i) image.SetPaletteEntry(i, uint8_t(i), uint8_t(255 - i), 7, 0);
    if (bpp == 32) image.CreateAlpha();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        image.WriteColor(x, y, Rgb(x * 40, y * 90, 3), false);
        if (bpp == 8) image.WriteIndex(x, y, uint8_t(x * 50 + y));
        if (bpp == 32) image.SetAlphaAt(x, y, uint8_t(x * 60));
      }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Encode(image, bytes)) << image.LastError();
    EXPECT_EQ(bytes[16], bpp) << "pixel depth";
    EXPECT_EQ(bytes[2], bpp == 8 ? 1 : 2) << "image type";
    EXPECT_EQ(bytes[1], bpp == 8 ? 1 : 0) << "colour map type";
    EXPECT_EQ(bytes[17] & 0x30, 0) << "bottom row first";
    Image back;
    ASSERT_TRUE(Decode(bytes, back)) << back.LastError();
    EXPECT_EQ(back.Bpp(), bpp == 32 ? 24 : bpp);
    EXPECT_EQ(back.HasAlpha(), bpp == 32);
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(image)) << bpp;
  }
}

TEST(TgaWrite, AlphaIsScaledByAlphaMax) {
  Image image(1, 1, 24, ImageFormat::Bmp);
  image.CreateAlpha();
  image.SetAlphaAt(0, 0, 200);
  image.Settings().alphaMax = 128;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Encode(image, bytes));
  ASSERT_EQ(bytes.size(), 18u + 4u);
  EXPECT_EQ(bytes[21], 200 * 128 / 255);
}

TEST(TgaWrite, RefusesLowDepths) {
  for (int bpp : {1, 4}) {
    Image image(4, 4, bpp, ImageFormat::Bmp);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(Encode(image, bytes));
    EXPECT_STREQ(image.LastError(), "Bit depth must be 8 or 24");
    EXPECT_TRUE(bytes.empty());
  }
}

// How the reference reads these files, where it differs from this reader.
enum class Reference {
  // The reference keeps the rows and columns in the order the file stores them (it records the
  // origin as an orientation tag instead of applying it).
  FileOrder,
  // The same, and it widens 5-bit channels to v × 255 ÷ 31 rounded down, where this reader
  // repeats their top bits (16 gives 131 there, 132 here).
  FileOrderWide5,
  // The same, and it takes the 16-bit pixels' attribute bit, clear in every pixel of this file,
  // as alpha: its picture is wholly transparent.
  FileOrderWide5AttributeAlpha,
  // The reference takes 16-bit grey as 5-5-5 colour; this reader takes grey plus alpha.
  GreyAlphaAsColour,
};
const std::map<std::string, Reference> kKnownDifferences = {
    {"tga/derived_a8_rgba32_rle.tga", Reference::FileOrder},
    {"tga/derived_g8_gray8.tga", Reference::FileOrder},
    {"tga/derived_g8_gray8_rle.tga", Reference::FileOrder},
    {"tga/derived_quad_pamtotga_rgb_rle.tga", Reference::FileOrder},
    {"tga/imagers_bottom_left.tga", Reference::FileOrder},
    {"tga/imagers_bottom_right.tga", Reference::FileOrder},
    {"tga/pillow-common_200x32_p_bl_raw.tga", Reference::FileOrder},
    {"tga/pillow_rgb32rle_bottom_right.tga", Reference::FileOrder},
    {"tga/pillow_rgb32rle_top_right.tga", Reference::FileOrder},
    {"tga/pillow_tga_id_field.tga", Reference::FileOrder},
    {"tga/imagers_b5-noattrib.tga", Reference::FileOrderWide5},
    {"tga/oiio_UTC16.TGA", Reference::FileOrderWide5AttributeAlpha},
    {"tga/kde_bwa.tga", Reference::GreyAlphaAsColour},
    {"tga/pillow-common_200x32_la_bl_raw.tga", Reference::GreyAlphaAsColour},
};

// The decoded picture as the reference lays it out: rows and columns in file order, 5-bit
// channels and the attribute bit optionally read the reference's way.
std::string FileOrderSha(const Image& image, uint8_t descriptor, Reference how) {
  const bool wide5 = how != Reference::FileOrder;
  const bool clearAlpha = how == Reference::FileOrderWide5AttributeAlpha;
  std::vector<uint8_t> rgba = RgbaBytes(image);
  const size_t w = size_t(image.Width()), h = size_t(image.Height());
  std::vector<uint8_t> out(rgba.size());
  const bool bottomFirst = (descriptor & 0x20) == 0, rightFirst = (descriptor & 0x10) != 0;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      size_t sy = bottomFirst ? h - 1 - y : y, sx = rightFirst ? w - 1 - x : x;
      const uint8_t* p = &rgba[(sy * w + sx) * 4];
      uint8_t* q = &out[(y * w + x) * 4];
      for (int c = 0; c < 3; ++c) q[c] = wide5 ? uint8_t((p[c] >> 3) * 255 / 31) : p[c];
      q[3] = clearAlpha ? 0 : p[3];
    }
  return Sha256Hex(out);
}

TEST(TgaCorpus, EveryFileDecodesOrFailsCleanly) {
  if (CorpusEntries("tga").empty()) GTEST_SKIP() << "corpus not present";
  auto hash = [](const CorpusEntry& e, const Image& image) -> std::string {
    auto known = kKnownDifferences.find(e.path);
    if (known == kKnownDifferences.end()) return RgbaSha256(image);
    if (known->second == Reference::GreyAlphaAsColour) {
      EXPECT_NE(RgbaSha256(image), e.sha) << e.path << " matches the reference now";
      return "";  // compared with Pillow's reading instead (below)
    }
    EXPECT_NE(RgbaSha256(image), e.sha) << e.path << " matches the reference now; drop its excuse";
    std::string header = ReadFileBytes(e.FullPath()).substr(0, 18);
    return FileOrderSha(image, uint8_t(header[17]), known->second);
  };
  EXPECT_GT(CheckCorpusFolder("tga", ImageFormat::Tga, hash), 0);
}

TEST(TgaCorpus, GreyWithAlphaKeepsTheGreyPicture) {
  // The grey-plus-alpha file holds the same grey picture as its grey-only sibling, bottom row
  // first, with an alpha ramp beside it.
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus not present";
  Image la, l;
  ASSERT_TRUE(DecodeFile(CorpusDir() + "/tga/pillow-common_200x32_la_bl_raw.tga", la, ImageFormat::Tga));
  ASSERT_TRUE(DecodeFile(CorpusDir() + "/tga/pillow-common_200x32_l_tl_raw.tga", l, ImageFormat::Tga));
  ASSERT_TRUE(la.HasAlpha());
  ASSERT_EQ(la.Width(), l.Width());
  ASSERT_EQ(la.Height(), l.Height());
  int alphaLevels = 0;
  for (int y = 0; y < l.Height(); ++y)
    for (int x = 0; x < l.Width(); ++x) {
      ASSERT_EQ(la.ReadIndex(x, y), l.ReadIndex(x, y)) << x << "," << y;
      alphaLevels += la.AlphaAt(x, y) != la.AlphaAt(0, 0);
    }
  EXPECT_GT(alphaLevels, 0);
}

TEST(TgaCorpus, GreyWithAlphaIsPillowsPicture) {
  // The files the reference takes as colour are grey plus alpha to Pillow too, pixel for pixel.
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus not present";
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  int compared = 0;
  for (const auto& [path, how] : kKnownDifferences) {
    if (how != Reference::GreyAlphaAsColour) continue;
    Image image;
    ASSERT_TRUE(DecodeFile(CorpusDir() + "/" + path, image, ImageFormat::Tga)) << path;
    EXPECT_EQ(RgbaBytes(image), PillowRgba(py, CorpusDir() + "/" + path)) << path;
    ++compared;
  }
  EXPECT_EQ(compared, 2);
}

TEST(TgaFixtures, EachFileGivesItsOutcome) {
  // Small hand-made files (also seeds for the fuzzers): the text of a refusal, or one pixel.
  CheckFixtureOutcomes({
      {"tga/rle_run_past_end.tga", nullptr, 2, 0, MakeRgbQuad(70, 70, 70)},
      {"tga/rle_truncated.tga", "corrupted TGA", 0, 0, {}},
      {"tga/map16_first10.tga", nullptr, 0, 0, MakeRgbQuad(206, 0, 0)},
  }, ImageFormat::Tga);
}

}  // namespace
