// The BMP codec: header kinds, depths, codings and masks from small hand-made files, the writer,
// and every BMP of the shared corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/codecs/image_bmp.h"
#include "image/image_file.h"
#include "tests/support/picture_compare.h"
#include "tests/support/corpus.h"

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

struct BmpLayout {
  uint32_t headerSize = 40;
  int32_t width = 2, height = 2;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> masks;        // written after a 40-byte header, or inside a longer one
  std::vector<uint8_t> palette;       // raw entries
  std::vector<uint8_t> pixels;        // raw pixel data
  bool fileHeader = true;
};

std::vector<uint8_t> MakeBmp(const BmpLayout& s) {
  size_t infoSize = s.headerSize;
  size_t maskBytes = (s.headerSize == 40) ? s.masks.size() * 4 : 0;
  size_t pre = s.fileHeader ? 14 : 0;
  size_t offset = pre + infoSize + maskBytes + s.palette.size();
  std::vector<uint8_t> v(offset + s.pixels.size(), 0);
  if (s.fileHeader) {
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, uint32_t(v.size()));
    Put32(v, 10, uint32_t(offset));
  }
  size_t h = pre;
  Put32(v, h, s.headerSize);
  if (s.headerSize == 12) {
    Put16(v, h + 4, uint16_t(s.width));
    Put16(v, h + 6, uint16_t(s.height));
    Put16(v, h + 8, 1);
    Put16(v, h + 10, s.bits);
  } else {
    Put32(v, h + 4, uint32_t(s.width));
    Put32(v, h + 8, uint32_t(s.height));
    Put16(v, h + 12, 1);
    Put16(v, h + 14, s.bits);
    Put32(v, h + 16, s.compression);
    Put32(v, h + 20, s.sizeImage);
    Put32(v, h + 24, 2835);
    Put32(v, h + 28, 2835);
    Put32(v, h + 32, s.colorsUsed);
    if (s.headerSize >= 52)
      for (size_t i = 0; i < s.masks.size() && 40 + 4 * i + 4 <= s.headerSize; ++i)
        Put32(v, h + 40 + 4 * i, s.masks[i]);
  }
  size_t at = h + infoSize;
  for (size_t i = 0; i < maskBytes / 4; ++i, at += 4) Put32(v, at, s.masks[i]);
  std::copy(s.palette.begin(), s.palette.end(), v.begin() + long(at));
  std::copy(s.pixels.begin(), s.pixels.end(), v.begin() + long(offset));
  return v;
}

bool Decode(const std::vector<uint8_t>& bytes, Image& out) {
  return DecodeBytes(bytes, out, ImageFormat::Bmp);
}

std::vector<uint8_t> Gray4Palette() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 16; ++i) p.insert(p.end(), {uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16), 0});
  return p;
}

TEST(BmpRead, TwentyFourBitBottomUpAndTopDown) {
  BmpLayout s;
  // Bottom row first: (0,0) blue, (1,0) green; top row (0,1) red, (1,1) white.
  s.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  Image image;
  ASSERT_TRUE(Decode(MakeBmp(s), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 24);
  EXPECT_EQ(image.ReadColor(0, 0, false).rgbBlue, 255);
  EXPECT_EQ(image.ReadColor(0, 1, false).rgbRed, 255);
  EXPECT_EQ(image.Settings().xDpi, 72);  // 2835 pixels per metre
  s.height = -2;
  Image flipped;
  ASSERT_TRUE(Decode(MakeBmp(s), flipped));
  EXPECT_EQ(flipped.ReadColor(0, 1, false).rgbBlue, 255);
  EXPECT_EQ(flipped.ReadColor(0, 0, false).rgbRed, 255);
}

TEST(BmpRead, TwoBitRowsMostSignificantPairFirst) {
  // Four distinct colours, so that a reversed pair order, a lost pad or a flipped row each put
  // another colour at some pixel.
  BmpLayout s;
  s.width = 6;
  s.bits = 2;
  s.colorsUsed = 4;
  s.palette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // black, red, green, blue
  // Bottom row 0 1 2 3 3 2, top row 3 0 0 1 2 1; rows padded to four bytes.
  s.pixels = {0x1B, 0xE0, 0, 0, 0xC1, 0x90, 0, 0};
  Image image;
  ASSERT_TRUE(Decode(MakeBmp(s), image)) << image.LastError();
  const RGBQUAD colours[4] = {MakeRgbQuad(0, 0, 0), MakeRgbQuad(255, 0, 0), MakeRgbQuad(0, 255, 0),
                              MakeRgbQuad(0, 0, 255)};
  const int expected[2][6] = {{0, 1, 2, 3, 3, 2}, {3, 0, 0, 1, 2, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) {
      RGBQUAD c = image.ReadColor(x, y, false), e = colours[expected[y][x]];
      EXPECT_EQ(std::vector<int>({c.rgbRed, c.rgbGreen, c.rgbBlue}),
                std::vector<int>({e.rgbRed, e.rgbGreen, e.rgbBlue}))
          << "pixel " << x << "," << y;
    }
}

TEST(BmpRead, SixteenBitMasks) {
  struct Case {
    const char* name;
    uint32_t headerSize, compression;
    std::vector<uint32_t> masks;
    uint16_t word;
    uint8_t r, g, b;
  } cases[] = {
      // No masks: 5-5-5. Every channel is widened by repeating its top bits, whatever the
      // header: 31 gives 255, 16 gives 132, a 6-bit 32 gives 130.
      {"555", 40, 0, {}, 0x7FFF, 255, 255, 255},
      {"555 red", 40, 0, {}, 0x7C00, 255, 0, 0},
      {"555 halves", 40, 0, {}, 0x4210, 132, 132, 132},
      {"565", 40, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0, 255, 0},
      {"565 white", 40, 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 255, 255, 255},
      {"565 halves", 40, 3, {0xF800, 0x07E0, 0x001F}, 0x8410, 132, 130, 132},
      {"231", 40, 3, {0x30, 0x0E, 0x01}, 0x3F, 255, 255, 255},
      {"v3 444", 56, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x0F0F, 255, 0, 255},
      {"v3 555", 56, 3, {0x7C00, 0x03E0, 0x001F, 0}, 0x7FFF, 255, 255, 255},
  };
  for (const Case& c : cases) {
    BmpLayout s;
    s.headerSize = c.headerSize;
    s.width = 1;
    s.height = 1;
    s.bits = 16;
    s.compression = c.compression;
    s.masks = c.masks;
    s.pixels = {uint8_t(c.word), uint8_t(c.word >> 8), 0, 0};
    Image image;
    ASSERT_TRUE(Decode(MakeBmp(s), image)) << c.name << ": " << image.LastError();
    RGBQUAD px = image.ReadColor(0, 0, false);
    EXPECT_EQ(px.rgbRed, c.r) << c.name;
    EXPECT_EQ(px.rgbGreen, c.g) << c.name;
    EXPECT_EQ(px.rgbBlue, c.b) << c.name;
  }
}

TEST(BmpRead, ThirtyTwoBitWithAlphaMask) {
  BmpLayout s;
  s.headerSize = 124;
  s.width = 1;
  s.height = 1;
  s.bits = 32;
  s.compression = 3;
  s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  s.pixels = {0x30, 0x20, 0x10, 0x80};
  Image image;
  ASSERT_TRUE(Decode(MakeBmp(s), image)) << image.LastError();
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.AlphaAt(0, 0), 0x80);
  EXPECT_EQ(image.ReadColor(0, 0, false).rgbRed, 0x10);
  // Plain 32 bits: the fourth byte is dropped, no alpha plane.
  s.headerSize = 40;
  s.compression = 0;
  s.masks.clear();
  Image plain;
  ASSERT_TRUE(Decode(MakeBmp(s), plain));
  EXPECT_FALSE(plain.HasAlpha());
  EXPECT_EQ(plain.ReadColor(0, 0, false).rgbBlue, 0x30);
}

TEST(BmpRead, PaletteCountsAreBounded) {
  // A colour count far beyond the table: only the table's entries are kept.
  BmpLayout s;
  s.width = 4;
  s.height = 1;
  s.bits = 4;
  s.colorsUsed = 1000;
  s.palette = Gray4Palette();
  s.pixels = {0x01, 0xF2, 0, 0};
  Image image;
  ASSERT_TRUE(Decode(MakeBmp(s), image)) << image.LastError();
  EXPECT_EQ(image.PaletteSize(), 16);
  EXPECT_EQ(image.ReadIndex(2, 0), 15);
  EXPECT_EQ(image.PaletteEntry(15).rgbRed, 240);
  // A core header with 3-byte entries.
  BmpLayout core;
  core.headerSize = 12;
  core.width = 2;
  core.height = 1;
  core.bits = 1;
  core.palette = {0, 0, 0, 10, 20, 30};
  core.pixels = {0x40, 0, 0, 0};
  Image small;
  ASSERT_TRUE(Decode(MakeBmp(core), small)) << small.LastError();
  EXPECT_EQ(small.ReadColor(1, 0, false).rgbRed, 30);
  EXPECT_EQ(small.ReadColor(1, 0, false).rgbBlue, 10);
}

TEST(BmpRead, RunLengthCodings) {
  // RLE8: a run of 3, a literal of 3 (padded), end of line, delta, a run, end of bitmap.
  BmpLayout s;
  s.width = 6;
  s.height = 3;
  s.bits = 8;
  s.compression = 1;
  s.colorsUsed = 16;
  s.palette = Gray4Palette();
  s.pixels = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 1};
  Image image;
  ASSERT_TRUE(Decode(MakeBmp(s), image)) << image.LastError();
  const uint8_t row0[6] = {7, 7, 7, 1, 2, 3};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(image.ReadIndex(x, 0), row0[x]) << x;
  EXPECT_EQ(image.ReadIndex(0, 1), 0);
  EXPECT_EQ(image.ReadIndex(2, 2), 9);
  EXPECT_EQ(image.ReadIndex(3, 2), 9);
  EXPECT_EQ(image.ReadIndex(4, 2), 0);

  // RLE4, pixel exact: a run of 3 alternating nibbles, then a literal of 3 nibbles.
  BmpLayout f = s;
  f.bits = 4;
  f.compression = 2;
  f.pixels = {3, 0x12, 0, 3, 0x45, 0x60, 0, 1};
  Image four;
  ASSERT_TRUE(Decode(MakeBmp(f), four)) << four.LastError();
  const uint8_t want[6] = {1, 2, 1, 4, 5, 6};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(four.ReadIndex(x, 0), want[x]) << x;

  // Data that ends before the last row is a damaged file.
  BmpLayout cut = s;
  cut.pixels = {3, 7};
  Image damaged;
  EXPECT_FALSE(Decode(MakeBmp(cut), damaged));
  // A delta that leaves the image is refused rather than followed.
  BmpLayout away = s;
  away.pixels = {0, 2, 200, 0, 0, 1};
  EXPECT_FALSE(Decode(MakeBmp(away), damaged));
}

TEST(BmpRead, RefusalsCarryTheCodecText) {
  struct Case {
    const char* name;
    BmpLayout layout;
    std::vector<uint8_t> bytes;  // used when not empty
    const char* text;
  };
  std::vector<Case> cases;
  {
    BmpLayout s;
    s.headerSize = 108;
    s.compression = 3;
    s.pixels.assign(16, 0);
    s.masks = {0, 0, 0};  // 24 bits cannot take bit fields
    cases.push_back({"24-bit bit fields", s, {}, "unknown compression"});
  }
  {
    BmpLayout s;
    s.headerSize = 66;
    s.colorsUsed = 2;
    s.pixels.assign(16, 0);
    cases.push_back({"odd header with colour count", s, {}, "Error reading BMP info"});
  }
  {
    BmpLayout s;
    s.bits = 16;
    s.compression = 3;
    s.masks = {0, 0, 0};
    s.pixels.assign(8, 0);
    cases.push_back({"empty masks", s, {}, "compression type not supported"});
  }
  {
    BmpLayout s;
    s.bits = 16;
    s.compression = 3;
    s.masks = {0xF0F0, 0x0F00, 0x000F};
    s.pixels.assign(8, 0);
    cases.push_back({"split mask", s, {}, "compression type not supported"});
  }
  {
    BmpLayout s;
    s.bits = 8;
    s.compression = 2;
    s.palette = Gray4Palette();
    s.pixels.assign(8, 0);
    cases.push_back({"RLE4 on 8 bits", s, {}, "compression type not supported"});
  }
  {
    BmpLayout s;
    s.pixels.assign(15, 0);  // one byte short
    cases.push_back({"truncated rows", s, {}, "Error reading BMP data"});
  }
  {
    BmpLayout s;
    s.bits = 7;
    cases.push_back({"bit count 7", s, {}, "Error reading BMP info"});
  }
  {
    BmpLayout s;
    s.width = 0;
    cases.push_back({"zero width", s, {}, "Can't allocate memory"});
  }
  {
    BmpLayout s;
    s.width = 60000;
    s.height = 60000;
    s.bits = 8;
    s.palette = Gray4Palette();
    cases.push_back({"size far beyond the data", s, {}, "Error reading BMP data"});
  }
  cases.push_back({"short file header", {}, {'B', 'M', 1}, "Not a BMP"});
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes.empty() ? MakeBmp(c.layout) : c.bytes;
    Image image;
    EXPECT_FALSE(Decode(bytes, image)) << c.name;
    EXPECT_STREQ(image.LastError(), c.text) << c.name;
    EXPECT_FALSE(image.HasBlock()) << c.name;
  }
}

TEST(BmpRead, DimensionsOnly) {
  BmpLayout s;
  s.width = 7;
  s.height = -5;
  s.pixels.assign(size_t(24 * 5), 0);
  ImageBMP codec;
  codec.Settings().escape = -1;
  std::vector<uint8_t> bytes = MakeBmp(s);
  MemoryStream stream(bytes.data(), bytes.size());
  EXPECT_TRUE(codec.DecodeFrom(&stream) || std::string(codec.LastError()) == "output dimensions returned");
  EXPECT_STREQ(codec.LastError(), "output dimensions returned");
  EXPECT_EQ(codec.Width(), 7);
  EXPECT_EQ(codec.Height(), 5);
}

TEST(BmpWrite, FourBitLayoutAndRoundTrip) {
  Image image(5, 3, 4, 0);
  image.LoadSystemPalette();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.WriteIndex(x, y, uint8_t((x + 3 * y) & 15));
  ScratchDir dir;
  std::string path = dir.File("four.bmp");
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp)) << image.LastError();
  std::string bytes = ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 54u);
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(u32(10), 118u);
  EXPECT_EQ(u32(2), bytes.size());
  EXPECT_EQ(u32(14 + 32), 16u);  // colour count
  Image back;
  ASSERT_TRUE(LoadImageFile(back, path.c_str(), ImageFormat::Bmp));
  EXPECT_EQ(RgbaSha256(back), RgbaSha256(image));
  EXPECT_EQ(back.Bpp(), 4);
}

TEST(BmpWrite, EveryDepthRoundTrips) {
  for (int bpp : {1, 4, 8, 24}) {
    Image image(13, 7, bpp, 0);
    if (bpp < 24) image.LoadGrayRamp();
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        if (bpp == 24) image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 19), uint8_t(y * 31), 7), false);
        else image.WriteIndex(x, y, uint8_t(x * 7 + y));
      }
    ScratchDir dir;
    std::string path = dir.File("d.bmp");
    ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
    Image back;
    ASSERT_TRUE(LoadImageFile(back, path.c_str(), ImageFormat::Bmp)) << back.LastError();
    EXPECT_EQ(back.Bpp(), bpp);
    EXPECT_EQ(RgbaSha256(back), RgbaSha256(image)) << bpp;
  }
}

// Files whose reference pixels differ from this reader's on purpose. Each excuse is held to a
// picture computed here from the file's own pixel words and masks: where that picture is the
// reference's (its hash is the manifest's), ours may differ from it by at most the bound; where
// the reference is not reproduced, ours must be within the bound of the exact scaling of every
// channel, round(v × 255 ÷ (2^n − 1)) for an n-bit channel.
enum class MaskRule {
  PlainShift,  // each channel's bits shifted to the top of the byte; alpha from its mask
  ByteAlpha,   // 8-bit channels, the fourth byte as alpha (compared on colour only)
  Scaled,      // each channel scaled exactly; alpha from its mask (reference not reproduced)
};
struct BmpExcuse {
  const char* reason;
  MaskRule rule;
  int bound;  // largest channel difference between ours and the rule's picture
};
const std::map<std::string, BmpExcuse> kKnownDifferences = {
    // The reference keeps plain shifts for 4-bit channels of a V3 header and for the 2-, 3- and
    // 1-bit channels of a classic header; this reader widens every channel to the full range.
    {"bmp/imagers_V3_A4_R4_G4_B4_Top_Down.bmp", {"4-bit channels widened (v × 17, the reference v × 16)", MaskRule::PlainShift, 15}},
    {"bmp/bmpsuite-q_rgb16-231.bmp", {"narrow channels widened (a set 1-bit channel is 255, the reference 128)", MaskRule::PlainShift, 127}},
    // The reference reads the fourth byte of plain 32-bit pixels as alpha; plain 32-bit pixels
    // have no alpha here.
    {"bmp/bmpsuite-q_rgb32fakealpha.bmp", {"fourth byte of plain 32 bits dropped", MaskRule::ByteAlpha, 0}},
    // Odd channel layouts and a bare DIB for which no reading of the masks reproduces the
    // reference's pixels.
    {"bmp/bmpsuite-q_rgb32-7187.bmp", {"7-18-7 mask layout, channels widened from their top bits", MaskRule::Scaled, 1}},
    {"bmp/bmpsuite-q_rgba16-1924.bmp", {"1-9-2-4 mask layout", MaskRule::Scaled, 0}},
    {"bmp/imagers_V5_A1_R5_G5_B5.bmp", {"one-bit alpha, 5-bit channels widened from their top bits", MaskRule::Scaled, 1}},
    {"bmp/pillow_clipboard.dib", {"bare DIB with bit fields", MaskRule::Scaled, 0}},
};

uint32_t FileWord(const std::string& f, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(f[at + size_t(i)]);
  return v;
}

// A 16 or 32-bit file's pixels through its masks (RGBA, top row first); empty when the file is
// not such a bitmap.
std::vector<uint8_t> MaskedPicture(const std::string& f, MaskRule rule) {
  std::vector<uint8_t> out;
  const bool fileHeader = f.compare(0, 2, "BM") == 0;
  const size_t h = fileHeader ? 14 : 0;
  const uint32_t headerSize = FileWord(f, h, 4), compression = FileWord(f, h + 16, 4);
  const int32_t width = int32_t(FileWord(f, h + 4, 4)), height = int32_t(FileWord(f, h + 8, 4));
  const int bits = int(FileWord(f, h + 14, 2));
  if (bits != 16 && bits != 32) return out;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == 3) {
    for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) masks[i] = FileWord(f, h + 40 + 4 * size_t(i), 4);
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (rule == MaskRule::ByteAlpha) masks[3] = 0xFF000000;
  }
  const size_t offset = fileHeader ? FileWord(f, 10, 4) : headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
  const int rows = height < 0 ? -height : height;
  const size_t rowBytes = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  for (int y = 0; y < rows; ++y) {
    const size_t fileRow = height < 0 ? size_t(y) : size_t(rows - 1 - y);
    for (int x = 0; x < width; ++x) {
      const uint32_t px = FileWord(f, offset + fileRow * rowBytes + size_t(x) * size_t(bits / 8), bits / 8);
      for (uint32_t mask : masks) {
        if (mask == 0) {
          out.push_back(255);
          continue;
        }
        const int n = __builtin_popcount(mask);
        const uint32_t v = (px & mask) >> __builtin_ctz(mask);
        if (rule == MaskRule::Scaled) out.push_back(uint8_t(std::lround(v * 255.0 / double((uint64_t(1) << n) - 1))));
        else out.push_back(uint8_t(n <= 8 ? v << (8 - n) : v >> (n - 8)));
      }
    }
  }
  return out;
}

void CheckExcuse(const CorpusEntry& e, const Image& image, const BmpExcuse& excuse) {
  SCOPED_TRACE(e.path + ": " + excuse.reason);
  std::vector<uint8_t> ours = RgbaBytes(image);
  EXPECT_NE(Sha256Hex(ours), e.sha) << "matches the reference now; drop it from the table";
  std::vector<uint8_t> rule = MaskedPicture(ReadFileBytes(e.FullPath()), excuse.rule);
  ASSERT_EQ(rule.size(), ours.size());
  if (excuse.rule != MaskRule::Scaled) {
    EXPECT_EQ(Sha256Hex(rule), e.sha) << "the rule does not give the reference";
  }
  if (excuse.rule == MaskRule::ByteAlpha)
    for (size_t i = 3; i < ours.size(); i += 4) ours[i] = rule[i] = 0;
  EXPECT_LE(MaxChannelDifference(ours, rule), excuse.bound);
}

// Damaged files that still give a picture: the damage is in fields this reader does not need
// (image size, density, important colours, a short OS/2 2.x header, a legal form) or RLE
// pixels that fall outside the image and are dropped. Each gives the picture of an undamaged
// file of the corpus, but for the rows named.
struct Recovered {
  const char* reason;
  const char* sameAs;
  int differingRows;
};
const std::map<std::string, Recovered> kRecoveredDamage = {
    {"bmp/bmpsuite-b_badbitssize.bmp", {"image size field is only a hint", "bmp/bmpsuite-g_pal1.bmp", 0}},
    {"bmp/bmpsuite-b_baddens1.bmp", {"density is not needed to decode", "bmp/bmpsuite-g_pal1.bmp", 0}},
    {"bmp/gfxprim-corrupt_8bpp-colorsimportant-negative.bmp", {"important colours not needed", "bmp/gfxprim-valid_8bpp-320x240.bmp", 0}},
    {"bmp/gfxprim-corrupt_rle8-deltaleavesimage.bmp", {"the bottom row's pixels past the delta are dropped", "bmp/gfxprim-valid_8bpp-320x240.bmp", 1}},
    {"bmp/gfxprim-corrupt_infoheadersize-small.bmp", {"short OS/2 header", "bmp/gfxprim-valid_1bpp-320x240.bmp", 0}},
};

void CheckRecovered(const CorpusEntry& e, bool ok, const Image& image, const Recovered& r) {
  SCOPED_TRACE(e.path + ": " + r.reason);
  ASSERT_TRUE(ok) << image.LastError();
  Image whole;
  ASSERT_TRUE(LoadImageFile(whole, (CorpusDir() + "/" + r.sameAs).c_str(), ImageFormat::Bmp));
  ASSERT_EQ(image.Width(), whole.Width());
  ASSERT_EQ(image.Height(), whole.Height());
  const std::vector<uint8_t> got = RgbaBytes(image), want = RgbaBytes(whole);
  const size_t row = size_t(image.Width()) * 4;
  int differing = 0;
  for (size_t at = 0; at < got.size(); at += row)
    differing += !std::equal(got.begin() + long(at), got.begin() + long(at + row), want.begin() + long(at));
  EXPECT_EQ(differing, r.differingRows);
}

TEST(BmpCorpus, EveryFileDecodesOrFailsCleanly) {
  auto entries = CorpusEntries("bmp");
  if (entries.empty()) GTEST_SKIP() << "corpus not present";
  int compared = 0;
  for (const CorpusEntry& e : entries) {
    Image image;
    bool ok = LoadImageFile(image, e.FullPath().c_str(), FormatFromExtension(e.path));
    if (!e.Valid()) {
      if (auto recovered = kRecoveredDamage.find(e.path); recovered != kRecoveredDamage.end()) {
        CheckRecovered(e, ok, image, recovered->second);
        continue;
      }
      EXPECT_FALSE(ok) << e.path << " is damaged but loaded";
      EXPECT_NE(std::string(image.LastError()), "") << e.path;
      continue;
    }
    if (!e.HasReference()) continue;
    ASSERT_TRUE(ok) << e.path << ": " << image.LastError();
    if (auto known = kKnownDifferences.find(e.path); known != kKnownDifferences.end()) {
      CheckExcuse(e, image, known->second);
      continue;
    }
    EXPECT_EQ(RgbaSha256(image), e.sha) << e.path;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(BmpCorpus, ValidFilesWithoutReferenceLoad) {
  auto entries = CorpusEntries("bmp");
  if (entries.empty()) GTEST_SKIP() << "corpus not present";
  // Files the reference decoder could not read, which this reader does.
  for (const char* name : {"bmp/bmpsuite-q_pal2color.bmp", "bmp/bmpsuite-q_pal8os2-hs.bmp",
                           "bmp/bmpsuite-q_pal8oversizepal.bmp", "bmp/bmpsuite-q_pal8rlecut.bmp",
                           "bmp/bmpsuite-q_pal4rlecut.bmp", "bmp/gfxprim-valid_rle8-64000x1.bmp",
                           "bmp/imagers_V5_24_Bit.bmp", "bmp/bmpsuite-x_ba-bm.bmp"}) {
    Image image;
    EXPECT_TRUE(LoadImageFile(image, (CorpusDir() + "/" + name).c_str(), ImageFormat::Bmp))
        << name << ": " << image.LastError();
  }
}

}  // namespace
