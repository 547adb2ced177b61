// The icon codec: entries and frames, the AND mask and its transparency rules, 32-bit alpha,
// PNG entries, bounds checks, the writer, and every icon and cursor of the shared corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_ico.h"
#include "tests/support/corpus.h"

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v.at(at) = uint8_t(x);
  v.at(at + 1) = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.at(at + i) = uint8_t(x >> (8 * i));
}

// One bitmap entry: bottom row first, as stored in the file.
struct Entry {
  int width = 2, height = 2, bits = 24;
  std::vector<uint8_t> palette;  // 4 bytes per entry
  std::vector<uint8_t> pixels;   // colour rows
  std::vector<uint8_t> mask;     // AND mask rows
  std::vector<uint8_t> raw;      // when set, the entry's whole data (a PNG stream, say)
  int entryWidth = -1, entryHeight = -1;

  std::vector<uint8_t> Data() const {
    if (!raw.empty()) return raw;
    std::vector<uint8_t> v(40, 0);
    Put32(v, 0, 40);
    Put32(v, 4, uint32_t(width));
    Put32(v, 8, uint32_t(height * 2));
    Put16(v, 12, 1);
    Put16(v, 14, uint16_t(bits));
    v.insert(v.end(), palette.begin(), palette.end());
    v.insert(v.end(), pixels.begin(), pixels.end());
    v.insert(v.end(), mask.begin(), mask.end());
    return v;
  }
};

std::vector<uint8_t> MakeIcon(const std::vector<Entry>& entries, int type = 1) {
  std::vector<uint8_t> v(6 + 16 * entries.size(), 0);
  Put16(v, 2, uint16_t(type));
  Put16(v, 4, uint16_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    std::vector<uint8_t> data = e.Data();
    size_t at = 6 + 16 * i;
    v[at] = uint8_t(e.entryWidth >= 0 ? e.entryWidth : e.width);
    v[at + 1] = uint8_t(e.entryHeight >= 0 ? e.entryHeight : e.height);
    Put16(v, at + 6, uint16_t(e.bits));
    Put32(v, at + 8, uint32_t(data.size()));
    Put32(v, at + 12, uint32_t(v.size()));
    v.insert(v.end(), data.begin(), data.end());
  }
  return v;
}

size_t MaskRow(int w) { return size_t((w + 31) / 32 * 4); }
size_t ColourRow(int w, int bits) { return size_t((w * bits + 31) / 32 * 4); }

// An entry with zeroed pixels and an all-clear mask.
Entry Blank(int w, int h, int bits) {
  Entry e;
  e.width = w;
  e.height = h;
  e.bits = bits;
  if (bits <= 8) e.palette.assign(size_t(4) << bits, 0);
  e.pixels.assign(bits == 32 ? size_t(w) * h * 4 : ColourRow(w, bits) * h, 0);
  e.mask.assign(MaskRow(w) * h, 0);
  return e;
}

void SetMask(Entry& e, int x, int y) { e.mask[MaskRow(e.width) * y + x / 8] |= uint8_t(0x80 >> (x % 8)); }

bool Decode(const std::vector<uint8_t>& bytes, Image& out, int frame = 0) {
  MemoryStream stream = MakeReadStream(bytes.data(), bytes.size());
  out.Settings().frameToRead = frame;
  return DecodeImageStream(out, &stream, ImageFormat::Ico);
}

bool Encode(Image& image, std::vector<uint8_t>& out, int format = ImageFormat::Ico) {
  return EncodeBytes(image, out, format);
}

RGBQUAD Rgb(int r, int g, int b) { return MakeRgbQuad(uint8_t(r), uint8_t(g), uint8_t(b)); }

TEST(IcoRead, ThirtyTwoBitsKeepTheirAlpha) {
  // 16 × 16 with an alpha ramp; the mask agrees with alpha 0 on the first pixels.
  Entry e = Blank(16, 16, 32);
  for (int i = 0; i < 256; ++i) {
    e.pixels[4 * i] = uint8_t(i);
    e.pixels[4 * i + 1] = 1;
    e.pixels[4 * i + 2] = 2;
    e.pixels[4 * i + 3] = uint8_t(i);
  }
  SetMask(e, 0, 0);
  Image image;
  ASSERT_TRUE(Decode(MakeIcon({e}), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 24);
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_FALSE(image.IsTransparent());
  EXPECT_EQ(image.Format(), ImageFormat::Ico);
  EXPECT_EQ(image.Settings().frameCount, 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(image.AlphaAt(x, y), y * 16 + x);
      ASSERT_EQ(image.ReadColor(x, y, false), Rgb(2, 1, y * 16 + x));
    }
}

TEST(IcoRead, WorkingAlphaWinsOverTheMask) {
  // The mask claims pixel (1, 0) although its alpha is 200: the alpha channel decides.
  Entry e = Blank(2, 1, 32);
  e.pixels = {9, 9, 9, 0, 8, 8, 8, 200};
  SetMask(e, 0, 0);
  SetMask(e, 1, 0);
  Image image;
  ASSERT_TRUE(Decode(MakeIcon({e}), image));
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.AlphaAt(0, 0), 0);
  EXPECT_EQ(image.AlphaAt(1, 0), 200);

  // Alpha bytes that are all 0 carry nothing: the mask decides, as for 24 bits.
  e.pixels = {9, 9, 9, 0, 8, 8, 8, 0};
  e.mask.assign(4, 0);
  SetMask(e, 0, 0);
  ASSERT_TRUE(Decode(MakeIcon({e}), image));
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_TRUE(image.IsTransparent());
  EXPECT_EQ(image.TransparentColor(), Rgb(9, 9, 9));
  EXPECT_EQ(image.ReadColor(1, 0, false), Rgb(8, 8, 8));
}

TEST(IcoRead, AllSetMaskInvertsTheColours) {
  // 4 bits with a colour table: the table is inverted, the indices stay, index 0 transparent.
  Entry pal = Blank(4, 2, 4);
  for (int i = 0; i < 16; ++i) pal.palette[4 * i + 2] = uint8_t(i * 10);  // red ramp
  pal.pixels[0] = 0x12;
  std::fill(pal.mask.begin(), pal.mask.end(), 0xFF);
  Image image;
  ASSERT_TRUE(Decode(MakeIcon({pal}), image));
  EXPECT_EQ(image.TransparentIndex(), 0);
  EXPECT_EQ(image.ReadIndex(0, 0), 1);
  EXPECT_EQ(image.PaletteEntry(1), Rgb(245, 255, 255));
  EXPECT_FALSE(image.HasAlpha());

  // 24 bits: the pixels are inverted.
  Entry rgb = Blank(1, 1, 24);
  rgb.pixels = {10, 20, 30, 0};
  rgb.mask.assign(4, 0xFF);
  ASSERT_TRUE(Decode(MakeIcon({rgb}), image));
  EXPECT_EQ(image.TransparentIndex(), 0);
  EXPECT_EQ(image.ReadColor(0, 0, false), Rgb(225, 235, 245));
}

TEST(IcoRead, MaskBecomesTransparency) {
  // 24 bits, every masked pixel black: black becomes the transparent colour, no alpha plane.
  Entry one = Blank(3, 1, 24);
  one.pixels = {0, 0, 0, 50, 60, 70, 0, 0, 0, 0};
  one.pixels.resize(ColourRow(3, 24));
  SetMask(one, 0, 0);
  SetMask(one, 2, 0);
  Image image;
  ASSERT_TRUE(Decode(MakeIcon({one}), image));
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(image.TransparentIndex(), 0);
  EXPECT_EQ(image.TransparentColor(), Rgb(0, 0, 0));

  // The masked colour also drawn outside the mask (a black outline on a black background):
  // no colour key, the alpha plane keeps the opaque pixel of that colour.
  Entry outline = one;
  outline.pixels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  outline.pixels.resize(ColourRow(3, 24));
  ASSERT_TRUE(Decode(MakeIcon({outline}), image));
  EXPECT_FALSE(image.IsTransparent());
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(RgbaBytes(image), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0}));
  ExpectFixtureMatchesPicture("ico/ico24-mask-colour-reused.ico", ImageFormat::Ico);

  // Two colours under the mask: an alpha plane with 0 exactly at the masked pixels.
  one.pixels[0] = 1;
  ASSERT_TRUE(Decode(MakeIcon({one}), image));
  EXPECT_FALSE(image.IsTransparent());
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.AlphaAt(0, 0), 0);
  EXPECT_EQ(image.AlphaAt(1, 0), 255);
  EXPECT_EQ(image.AlphaAt(2, 0), 0);

  // 8 bits using indices 0, 1 and 3: the masked pixels take index 2, which becomes transparent.
  Entry eight = Blank(4, 1, 8);
  eight.pixels = {0, 1, 3, 3};
  SetMask(eight, 3, 0);
  ASSERT_TRUE(Decode(MakeIcon({eight}), image));
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(image.TransparentIndex(), 2);
  EXPECT_EQ(image.ReadIndex(2, 0), 3);
  EXPECT_EQ(image.ReadIndex(3, 0), 2);

  // 1 bit with both indices in use: no free index, so the alpha plane keeps the mask.
  Entry mono = Blank(2, 1, 1);
  mono.pixels[0] = 0x40;  // pixel 0 index 0, pixel 1 index 1
  SetMask(mono, 1, 0);
  ASSERT_TRUE(Decode(MakeIcon({mono}), image));
  EXPECT_FALSE(image.IsTransparent());
  ASSERT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.AlphaAt(0, 0), 255);
  EXPECT_EQ(image.AlphaAt(1, 0), 0);

  // No pixel masked: no transparency at all. No mask in the entry: the picture stands as read.
  Entry clear = Blank(2, 2, 8);
  ASSERT_TRUE(Decode(MakeIcon({clear}), image));
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_FALSE(image.IsTransparent());
  clear.mask.clear();
  ASSERT_TRUE(Decode(MakeIcon({clear}), image));
  EXPECT_FALSE(image.IsTransparent());
}

TEST(IcoRead, FramesAndCount) {
  Entry a = Blank(4, 4, 8), b = Blank(8, 2, 24), c = Blank(1, 1, 1);
  std::vector<uint8_t> icon = MakeIcon({a, b, c});
  const int widths[] = {4, 8, 1};
  for (int frame = 0; frame < 3; ++frame) {
    Image image;
    ASSERT_TRUE(Decode(icon, image, frame)) << frame;
    EXPECT_EQ(image.Width(), widths[frame]);
    EXPECT_EQ(image.Settings().frameCount, 3);
  }
  // A frame that does not exist fails, and the count still reaches the caller.
  Image image;
  EXPECT_FALSE(Decode(icon, image, 3));
  EXPECT_STREQ(image.LastError(), "ICO frame not found");
  EXPECT_EQ(image.Settings().frameCount, 3);
  EXPECT_FALSE(Decode(icon, image, -1));

  // Cursors read like icons; other directory types are refused.
  Image cursor;
  EXPECT_TRUE(Decode(MakeIcon({a}, 2), cursor));
  EXPECT_FALSE(Decode(MakeIcon({a}, 3), cursor));
  EXPECT_STREQ(cursor.LastError(), "Not an ICO");
}

TEST(IcoRead, EntriesAreCheckedAgainstTheFile) {
  Entry e = Blank(4, 4, 8);
  std::vector<uint8_t> good = MakeIcon({e});
  Image image;
  ASSERT_TRUE(Decode(good, image));

  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> v = good;
    Put32(v, at, value);
    return v;
  };
  auto cut = [](std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
  };
  Entry deep = e;
  deep.bits = 16;
  Entry packed = e;
  packed.raw = e.Data();
  Put32(packed.raw, 16, 1);  // run-length compression
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {patched(18, 0x00FFFFFF), "corrupted ICO"},                 // offset beyond the end
      {patched(14, uint32_t(good.size())), "corrupted ICO"},      // size beyond the end
      {cut(patched(14, 40 + 1024 + 8), 6 + 16 + 40 + 1024 + 8), "corrupted ICO"},  // rows cut short
      {std::vector<uint8_t>(good.begin(), good.begin() + 20), "corrupted ICO"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 5), "Not an ICO"},
      {patched(0, 0x00010001), "Not an ICO"},                     // reserved word not 0
      {MakeIcon({deep}), "unsupported ICO image"},
      {MakeIcon({packed}), "unsupported ICO image"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes, image));
    EXPECT_STREQ(image.LastError(), c.text);
  }
  // Offset plus size wrapping around 32 bits.
  std::vector<uint8_t> wrapping = patched(18, 0xFFFFFFF0);
  Put32(wrapping, 14, 0x20);
  EXPECT_FALSE(Decode(wrapping, image));
}

TEST(IcoRead, UnderstatedEntrySizeReadsTheBitmapTheFileHolds) {
  // The directory states 8 bytes; the bitmap header and the file hold the whole 4 x 4 picture.
  ExpectFixtureMatchesPicture("ico/ico-bytesinres-too-small.ico", ImageFormat::Ico);
  // Stated short, and the mask missing from the file: the colour rows alone still read.
  Entry e = Blank(2, 1, 24);
  e.pixels = {10, 20, 30, 40, 50, 60, 0, 0};
  std::vector<uint8_t> icon = MakeIcon({e});
  Put32(icon, 14, 8);
  icon.resize(icon.size() - MaskRow(2));
  Image image;
  ASSERT_TRUE(Decode(icon, image)) << image.LastError();
  EXPECT_EQ(image.ReadColor(1, 0, false), Rgb(60, 50, 40));
  EXPECT_FALSE(image.IsTransparent());
}

TEST(IcoRead, BitmapHeaderGivesTheSize) {
  // Width and height bytes of 0 stand for 256; the bitmap header agrees and gives the layout.
  Entry big = Blank(256, 256, 1);
  big.entryWidth = 0;
  big.entryHeight = 0;
  big.pixels[0] = 0x80;  // bottom-left pixel index 1
  Image image;
  ASSERT_TRUE(Decode(MakeIcon({big}), image)) << image.LastError();
  EXPECT_EQ(image.Width(), 256);
  EXPECT_EQ(image.Height(), 256);
  EXPECT_EQ(image.ReadIndex(0, 0), 1);

  // Directory bytes that disagree with the bitmap header: the header's layout is read.
  Entry odd = Blank(16, 16, 8);
  odd.entryHeight = 32;
  ASSERT_TRUE(Decode(MakeIcon({odd}), image));
  EXPECT_EQ(image.Height(), 16);
}

TEST(IcoWrite, AlphaBecomesA32BitEntryAndItsMask) {
  Image image(5, 3, 24, ImageFormat::Bmp);
  image.CreateAlpha();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      image.WriteColor(x, y, Rgb(x * 50, y * 80, 7), false);
      image.SetAlphaAt(x, y, uint8_t((x + y) % 3 == 0 ? 0 : 40 * x + 10));
    }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Encode(image, bytes)) << image.LastError();
  const size_t colour = 5 * 3 * 4, maskRow = 4, mask = 3 * maskRow;
  ASSERT_EQ(bytes.size(), 22 + 40 + colour + mask);
  EXPECT_EQ(bytes[6], 5);
  EXPECT_EQ(bytes[7], 3);
  EXPECT_EQ(bytes[12], 32);                      // bit count
  EXPECT_EQ(bytes[18], 22);                      // offset
  EXPECT_EQ(bytes[22 + 8], 6);                   // height × 2
  EXPECT_EQ(bytes[22 + 20], colour);             // image size
  const uint8_t* m = bytes.data() + 22 + 40 + colour;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ((m[y * maskRow] >> (7 - x)) & 1, image.AlphaAt(x, y) == 0 ? 1 : 0) << x << "," << y;
  Image back;
  ASSERT_TRUE(Decode(bytes, back)) << back.LastError();
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
}

TEST(IcoWrite, PaletteDepthsRoundTrip) {
  // A transparent index is written as mask bits and read back as a free index.
  for (int bpp : {1, 4, 8}) {
    Image image(9, 4, bpp, ImageFormat::Bmp);
    for (int i = 0; i < image.PaletteSize(); ++i)
      image.SetPaletteEntry(i, uint8_t(i * 16), uint8_t(255 - i), 3, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) image.WriteIndex(x, y, uint8_t((x + y) % (bpp == 1 ? 2 : 3)));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Encode(image, bytes)) << image.LastError();
    EXPECT_EQ(bytes[8], uint8_t(image.PaletteSize()));  // colour count, 256 gives 0
    Image back;
    ASSERT_TRUE(Decode(bytes, back));
    EXPECT_EQ(back.Bpp(), bpp);
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(image)) << bpp;

    if (bpp == 1) continue;
    image.SetTransparentIndex(1);
    ASSERT_TRUE(Encode(image, bytes));
    ASSERT_TRUE(Decode(bytes, back));
    ASSERT_TRUE(back.IsTransparent()) << bpp;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(back.ReadIndex(x, y) == back.TransparentIndex(), image.ReadIndex(x, y) == 1);
  }
}

// Up to 255 a side the entry is a bitmap; a side of 256 makes it a PNG file (size bytes 0), as
// icon readers expect; beyond that the picture is refused.
TEST(IcoWrite, SidesOf256AreWrittenAsPngAndLargerRefused) {
  for (auto [w, h] : {std::pair{257, 16}, {16, 257}}) {
    Image image(w, h, 8, ImageFormat::Bmp);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(Encode(image, bytes));
    EXPECT_STREQ(image.LastError(), "Can't save this image as icon");
    EXPECT_TRUE(bytes.empty());
  }
  Image ok(255, 255, 24, ImageFormat::Bmp);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(Encode(ok, bytes));
  EXPECT_EQ(bytes[6], 255);
  for (auto [w, h] : {std::pair{256, 16}, {16, 256}, {256, 256}}) {
    Image image(w, h, 24, ImageFormat::Bmp);
    image.WriteColor(3, 2, MakeRgbQuad(10, 200, 30), false);
    std::vector<uint8_t> png;
    ASSERT_TRUE(Encode(image, png));
    EXPECT_EQ(png[6], w & 0xFF);
    EXPECT_EQ(png[7], h & 0xFF);
    EXPECT_EQ(png[22], 0x89);  // the PNG signature where the entry begins
    EXPECT_EQ(png[23], 'P');
    Image back;
    ASSERT_TRUE(Decode(png, back));
    EXPECT_EQ(back.Width(), w);
    EXPECT_EQ(back.Height(), h);
    EXPECT_EQ(back.ReadColor(3, 2, false).rgbGreen, 200);
  }
}

TEST(IcoRead, PngEntryKeepsItsAlpha) {
  Image source(6, 5, 24, ImageFormat::Bmp);
  source.CreateAlpha();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      source.WriteColor(x, y, Rgb(x * 40, y * 50, 99), false);
      source.SetAlphaAt(x, y, uint8_t(x * 50));
    }
  std::vector<uint8_t> png;
  ASSERT_TRUE(Encode(source, png, ImageFormat::Png)) << source.LastError();
  Entry e;
  e.raw = png;
  e.entryWidth = 6;
  e.entryHeight = 5;
  e.bits = 32;
  Entry second = Blank(2, 2, 24);
  Image image;
  ASSERT_TRUE(Decode(MakeIcon({e, second}), image)) << image.LastError();
  EXPECT_EQ(image.Format(), ImageFormat::Ico);
  EXPECT_EQ(image.Settings().frameCount, 2);
  EXPECT_EQ(RgbaBytes(image), RgbaBytes(source));

  // A damaged PNG entry fails the icon.
  e.raw.resize(e.raw.size() / 2);
  EXPECT_FALSE(Decode(MakeIcon({e}), image));
}

// The picture as shown: fully transparent pixels as 0, 0, 0, 0, and the transparent colour of a
// 24-bit picture as alpha 0.
std::vector<uint8_t> ShownRgba(const Image& image, bool clearTransparent) {
  std::vector<uint8_t> rgba = RgbaBytes(image);
  const bool keyed = image.Bpp() == 24 && image.IsTransparent();
  const RGBQUAD key = image.TransparentColor();
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (keyed && rgba[i] == key.rgbRed && rgba[i + 1] == key.rgbGreen && rgba[i + 2] == key.rgbBlue)
      rgba[i + 3] = 0;
    if (clearTransparent && rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
  }
  return rgba;
}

// Files whose masked pixels this reader expresses differently from the reference, which gives
// them alpha 0 and keeps their colour.
enum class MaskForm {
  FreeIndex,  // the masked pixels take the palette's free index, whose colour differs
  KeyColour,  // the one colour under the mask becomes the transparent colour
};
const std::map<std::string, MaskForm> kMaskForms = {
    {"ico/gdiplus_test.ico", MaskForm::FreeIndex},
    {"ico/local_python2.7-idle-idle.ico", MaskForm::FreeIndex},
    {"ico/imagers_bmp-24bpp-mask.ico", MaskForm::KeyColour},
};
// The reference reads this entry's pixels as if its 124-byte header were 40 bytes long; it is
// compared with the same picture in the BMP corpus instead (ProfileOverlapsMask).
const char kVersion5Icon[] = "ico/imagers_bmp_v5_with_icc.ico";
// Its directory entry states fewer bytes than the bitmap takes; the file holds the whole
// bitmap, so it reads.
const char kUnderstatedSize[] = "ico/imagers_Bad_smile-incorrect-image-length.ico";

TEST(IcoCorpus, EveryFileDecodesOrFailsCleanly) {
  auto entries = CorpusEntries("ico");
  if (entries.empty()) GTEST_SKIP() << "corpus not present";
  int compared = 0;
  for (const CorpusEntry& e : entries) {
    Image image;
    bool ok = DecodeFile(e.FullPath(), image, ImageFormat::Ico);
    if (e.path == kUnderstatedSize) {
      EXPECT_TRUE(ok) << e.path << ": " << image.LastError();
      continue;
    }
    if (!e.Valid()) {
      EXPECT_FALSE(ok) << e.path << " is damaged but loaded";
      EXPECT_STRNE(image.LastError(), "") << e.path;
      continue;
    }
    ASSERT_TRUE(ok) << e.path << ": " << image.LastError();
    EXPECT_GE(image.Settings().frameCount, 1) << e.path;
    if (!e.HasReference()) continue;
    if (e.path == kVersion5Icon) {
      EXPECT_NE(RgbaSha256(image), e.sha) << e.path << " matches the reference now";
      continue;
    }
    auto form = kMaskForms.find(e.path);
    if (form == kMaskForms.end()) {
      EXPECT_EQ(RgbaSha256(image), e.sha) << e.path;
    } else {
      EXPECT_NE(RgbaSha256(image), e.sha) << e.path << " matches the reference now; drop its entry";
      EXPECT_EQ(Sha256Hex(ShownRgba(image, form->second == MaskForm::FreeIndex)), e.sha) << e.path;
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(IcoCorpus, EveryFrameOfAMultiImageIconReads) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus not present";
  const std::string path = CorpusDir() + "/ico/local_python2.7-idle-idle.ico";
  const int sizes[] = {32, 16, 32, 16, 48, 32, 16}, depths[] = {4, 4, 8, 8, 24, 24, 24};
  for (int frame = 0; frame < 7; ++frame) {
    Image image;
    image.Settings().frameToRead = frame;
    ASSERT_TRUE(DecodeFile(path, image, ImageFormat::Ico)) << frame;
    EXPECT_EQ(image.Width(), sizes[frame]);
    EXPECT_EQ(image.Bpp(), depths[frame]);
    EXPECT_EQ(image.Settings().frameCount, 7);
    EXPECT_EQ(image.HasAlpha(), depths[frame] == 24) << frame;
  }
  // The icon misnamed .png is found by detection.
  Image misnamed;
  ASSERT_TRUE(LoadImageFile(misnamed, (CorpusDir() + "/ico/local_rustdoc-cargo-favicon-ba9a2803.png").c_str(),
                            FormatFromExtension(".png")));
  EXPECT_EQ(misnamed.Format(), ImageFormat::Ico);
  EXPECT_EQ(misnamed.Width(), 48);
}

TEST(IcoCorpus, ProfileOverlapsMask) {
  // The version 5 header puts its colour profile where a mask would be: no mask is read, and
  // the picture is bmpsuite's, pixel for pixel.
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus not present";
  Image icon, bmp;
  ASSERT_TRUE(DecodeFile(CorpusDir() + "/" + kVersion5Icon, icon, ImageFormat::Ico));
  ASSERT_TRUE(DecodeFile(CorpusDir() + "/bmp/bmpsuite-q_rgb32fakealpha.bmp", bmp, ImageFormat::Bmp));
  EXPECT_FALSE(icon.HasAlpha());
  EXPECT_FALSE(icon.IsTransparent());
  ASSERT_EQ(icon.Width(), bmp.Width());
  ASSERT_EQ(icon.Height(), bmp.Height());
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x)
      ASSERT_EQ(icon.ReadColor(x, y, false), bmp.ReadColor(x, y, false)) << x << "," << y;
}

TEST(IcoFixtures, EachFileGivesItsOutcome) {
  // Small hand-made files (also seeds for the fuzzers): the text of a refusal, or one pixel.
  CheckFixtureOutcomes({
      {"ico/offset_wraps.ico", "corrupted ICO", 0, 0, {}},
      {"ico/all_set_mask.ico", nullptr, 1, 0, MakeRgbQuad(195, 205, 215)},
      {"ico/mask_free_index.ico", nullptr, 3, 0, MakeRgbQuad(0, 0, 0)},
  }, ImageFormat::Ico);
}

}  // namespace
