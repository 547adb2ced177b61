// PNG codec: corpus decoding, every colour type and bit depth, transparency kept (never
// composed), interlace, resolution; the writer's palette trimming, tRNS, transparent-index
// swap, RGBA for alpha images, interlace from the option word; errors; round trips.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_png.h"
#include "tests/support/corpus.h"
#include "tests/support/failing_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Test-side libpng helpers: writing fixtures with exact chunks, reading written files raw.

struct PngSpec {
  int width = 5, height = 3;
  int colorType = PNG_COLOR_TYPE_GRAY;
  int depth = 8;
  bool interlace = false;
  std::vector<Bytes> rows;  // packed rows exactly as PNG stores them (16-bit big-endian)
  std::vector<png_color> palette;
  Bytes paletteAlpha;      // tRNS for palette files
  int transGray = -1;      // tRNS for grey files
  int transRgb[3] = {-1, -1, -1};
  bool background = false;
  png_color_16 bkgd{};
  bool phys = false;
  png_uint_32 physX = 0, physY = 0;
  int physUnit = 0;
};

void AppendFn(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

Bytes WritePng(const PngSpec& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "fixture could not be written";
    return {};
  }
  png_set_write_fn(png, &out, AppendFn, NoFlush);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, 0, 0);
  if (!s.palette.empty())
    png_set_PLTE(png, info, const_cast<png_colorp>(s.palette.data()), int(s.palette.size()));
  png_color_16 trans{};
  if (!s.paletteAlpha.empty()) {
    png_set_tRNS(png, info, const_cast<png_bytep>(s.paletteAlpha.data()),
                 int(s.paletteAlpha.size()), nullptr);
  } else if (s.transGray >= 0) {
    trans.gray = png_uint_16(s.transGray);
    png_set_tRNS(png, info, nullptr, 1, &trans);
  } else if (s.transRgb[0] >= 0) {
    trans.red = png_uint_16(s.transRgb[0]);
    trans.green = png_uint_16(s.transRgb[1]);
    trans.blue = png_uint_16(s.transRgb[2]);
    png_set_tRNS(png, info, nullptr, 1, &trans);
  }
  if (s.background) png_set_bKGD(png, info, &s.bkgd);
  if (s.phys) png_set_pHYs(png, info, s.physX, s.physY, s.physUnit);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int p = 0; p < passes; ++p)
    for (int y = 0; y < s.height; ++y) png_write_row(png, s.rows[y].data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct ReadCursor {
  const Bytes* bytes;
  size_t at;
};
void ReadFn(png_structp png, png_bytep data, size_t n) {
  auto* c = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (c->at + n > c->bytes->size()) png_error(png, "eof");
  std::memcpy(data, c->bytes->data() + c->at, n);
  c->at += n;
}

// A file as libpng sees it: header, palette, tRNS, pHYs, and rows with one byte per sample
// (bit depths below 8 unpacked).
struct RawPng {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  std::vector<png_color> palette;
  Bytes trans;
  bool hasPhys = false;
  png_uint_32 physX = 0, physY = 0;
  int physUnit = 0;
  bool hasBkgd = false;
  png_color_16 bkgd{};
  std::vector<Bytes> rows;
};

bool ReadRaw(const Bytes& bytes, RawPng& raw) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  ReadCursor cursor{&bytes, 0};
  png_set_read_fn(png, &cursor, ReadFn);
  png_read_info(png, info);
  png_get_IHDR(png, info, &raw.width, &raw.height, &raw.depth, &raw.colorType, &raw.interlace,
               nullptr, nullptr);
  png_colorp plte = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &plte, &n)) raw.palette.assign(plte, plte + n);
  png_bytep t = nullptr;
  if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &t, &n, nullptr) && t)
    raw.trans.assign(t, t + n);
  raw.hasPhys = png_get_pHYs(png, info, &raw.physX, &raw.physY, &raw.physUnit) != 0;
  png_color_16p bg = nullptr;
  if (png_get_bKGD(png, info, &bg)) {
    raw.hasBkgd = true;
    raw.bkgd = *bg;
  }
  if (raw.depth < 8) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  raw.rows.assign(raw.height, Bytes(png_get_rowbytes(png, info)));
  std::vector<png_bytep> pointers;
  for (auto& r : raw.rows) pointers.push_back(r.data());
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Every pixel of a PNG file as 16-bit R, G, B, A (palette, tRNS and low depths expanded by
// libpng), with the file's gamma and bit depth: the raw material of both the pixels this
// decoder must give and the corpus reference.
struct Samples16 {
  png_uint_32 width = 0, height = 0;
  int depth = 0;
  bool linear = false;  // gAMA of 1.0 or more
  std::vector<uint16_t> rgba;
};

bool ReadSamples16(const std::string& path, Samples16& out) {
  std::string file = ReadFileBytes(path);
  Bytes bytes(file.begin(), file.end());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  ReadCursor cursor{&bytes, 0};
  png_set_read_fn(png, &cursor, ReadFn);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.depth = png_get_bit_depth(png, info);
  png_fixed_point gamma = 0;
  out.linear = png_get_gAMA_fixed(png, info, &gamma) != 0 && gamma >= PNG_FP_1 &&
               !png_get_valid(png, info, PNG_INFO_sRGB);
  png_set_expand(png);
  png_set_expand_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  std::vector<Bytes> rows(out.height, Bytes(png_get_rowbytes(png, info)));
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_read_image(png, pointers.data());
  png_destroy_read_struct(&png, &info, nullptr);
  out.rgba.clear();
  for (const Bytes& r : rows)
    for (size_t i = 0; i + 1 < size_t(out.width) * 8 + 1 && i + 1 < r.size(); i += 2)
      out.rgba.push_back(uint16_t((r[i] << 8) | r[i + 1]));
  return true;
}

// What this decoder gives: the high byte of every sample, no gamma applied.
Bytes HighBytes(const Samples16& s) {
  Bytes out;
  for (uint16_t v : s.rgba) out.push_back(uint8_t(v >> 8));
  return out;
}

// What the corpus reference gives (ImageMagick at 16 bits per sample): samples rounded to 8
// bits, and a file whose gamma is 1.0 or more taken as linear light and encoded to sRGB first.
Bytes ReferenceModel(const Samples16& s) {
  Bytes out;
  for (size_t i = 0; i < s.rgba.size(); ++i) {
    unsigned q = s.rgba[i];
    if (s.linear && i % 4 != 3) {
      const double x = q / 65535.0;
      const double y = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      q = unsigned(std::lround(65535.0 * y));
    }
    out.push_back(uint8_t(((q + 128) - ((q + 128) >> 8)) >> 8));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Codec helpers

bool Decode(ImagePNG& codec, const Bytes& bytes) {
  static const uint8_t none = 0;  // an empty file is still a file
  MemoryStream in = MakeReadStream(bytes.empty() ? &none : bytes.data(), bytes.size());
  return codec.DecodeFrom(&in);
}

Bytes EncodeImage(const Image& image, bool expectOk = true) {
  ImagePNG codec;
  codec.MakeGhostOf(image);
  MemoryStream out;
  out.OpenEmpty();
  const bool ok = codec.EncodeTo(&out);
  EXPECT_EQ(ok, expectOk) << codec.LastError();
  if (!ok) return {};
  const uint8_t* p = out.TakeBuffer(false);
  return Bytes(p, p + out.Size());
}

int ChannelsFor(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGBA:
      return 4;
    default:
      return 1;
  }
}

// Packs values of `depth` bits (1 to 16) into one PNG row.
Bytes PackRow(const std::vector<int>& values, int depth) {
  Bytes row;
  if (depth == 16) {
    for (int v : values) {
      row.push_back(uint8_t(v >> 8));
      row.push_back(uint8_t(v));
    }
    return row;
  }
  if (depth == 8) return Bytes(values.begin(), values.end());
  row.assign((values.size() * depth + 7) / 8, 0);
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t bit = i * depth;
    row[bit / 8] |= uint8_t(values[i] << (8 - depth - bit % 8));
  }
  return row;
}

uint8_t To8(int v, int depth) {
  if (depth == 16) return uint8_t(v >> 8);
  return uint8_t(v * 255 / ((1 << depth) - 1));
}

std::array<uint8_t, 4> PixelRgba(const Image& image, int x, int yTop) {
  std::vector<uint8_t> all = RgbaBytes(image);
  const size_t at = (size_t(yTop) * image.Width() + x) * 4;
  return {all[at], all[at + 1], all[at + 2], all[at + 3]};
}

// An 8-bit palette image using indices 0 to colours - 1.
void FillPalette8(Image& image, int colours) {
  const int w = image.Width(), h = image.Height();
  for (int i = 0; i < 256; ++i)
    image.SetPaletteEntry(i, MakeRgbQuad(uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.WriteIndex(x, y, uint8_t((x + 3 * y) % colours));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Corpus

// Valid files whose reference pixels differ from this decoder's by rule, not by fault:
//  - 16-bit samples: this decoder keeps the high byte, the reference rounds to the nearest
//    8-bit value (basn4a16, basn6a16, cs3n2c16, g05n0g16, g10n0g16, g25n0g16, oi4n2c16,
//    oi9n0g16, pp0n2c16, ps1n2c16, derived_hopper_rgb16);
//  - gamma of 1.0 or more (gAMA 100000 in most of PngSuite: basn*, bgbn4a08, bgwn6a08,
//    ccwn2c08, ch2n3p08, cs5n2c08, cs8n2c08, ct*n0g04, g10*, s*, tbrn2c08, tp1n3p08, pil123p;
//    250000 in g25n0g16): the reference takes the samples as linear light and encodes them to
//    sRGB; this decoder never applies gamma and keeps the stored samples.
// For those files this decoder must give the stored samples exactly, and the rule must explain
// the manifest's hash exactly, except for 16-bit files with gamma 1.0 or more: the reference's
// own sRGB encoding at 16 bits is not reproduced bit for bit by the model here for most of them
// (basn4a16, basn6a16, cs3n2c16, oi4n2c16, oi9n0g16, pp0n2c16, ps1n2c16), so that group is
// checked against the stored samples alone.
// An animation whose default image is not one of its frames decodes to its first frame, not to
// the default image the manifest's hash was taken of: such a file must differ from the default
// image (as libpng reads it) in every pixel of that frame's picture.
TEST(PngCorpus, ValidFilesDecodeToReferencePixels) {
  const std::vector<std::string> defaultImageApart = {"png/pillow_apng-dispose_op_previous.png"};
  auto entries = CorpusEntries("png");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  int exact = 0, byRule = 0;
  for (const CorpusEntry& e : entries) {
    if (!e.Valid()) continue;
    SCOPED_TRACE(e.path);
    FILE* f = std::fopen(e.FullPath().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    FileStream stream(f);
    ImagePNG codec;
    ASSERT_TRUE(codec.DecodeFrom(&stream)) << codec.LastError();
    std::fclose(f);
    EXPECT_EQ(std::to_string(codec.Width()), e.width);
    EXPECT_EQ(std::to_string(codec.Height()), e.height);
    if (!e.HasReference()) continue;
    Samples16 samples;
    ASSERT_TRUE(ReadSamples16(e.FullPath(), samples));
    if (std::find(defaultImageApart.begin(), defaultImageApart.end(), e.path) !=
        defaultImageApart.end()) {
      EXPECT_NE(RgbaSha256(codec), e.sha);
      const std::vector<uint8_t> frame = RgbaBytes(codec), still = HighBytes(samples);
      ASSERT_EQ(frame.size(), still.size());
      size_t differing = 0;
      for (size_t i = 0; i < frame.size(); i += 4)
        differing += std::memcmp(&frame[i], &still[i], 4) != 0;
      EXPECT_EQ(differing, frame.size() / 4);
      continue;
    }
    if (samples.depth != 16 && !samples.linear) {
      EXPECT_EQ(RgbaSha256(codec), e.sha);
      ++exact;
      continue;
    }
    EXPECT_EQ(RgbaBytes(codec), HighBytes(samples));
    if (!(samples.depth == 16 && samples.linear)) {
      EXPECT_EQ(Sha256Hex(ReferenceModel(samples)), e.sha) << "difference not explained";
    }
    ++byRule;
  }
  EXPECT_GT(exact, 0);
  EXPECT_GT(byRule, 0);
}

TEST(PngCorpus, MalformedFilesFailCleanly) {
  auto entries = CorpusEntries("png");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  for (const CorpusEntry& e : entries) {
    if (e.Valid()) continue;
    SCOPED_TRACE(e.path);
    Image image;
    if (LoadImageFile(image, e.FullPath().c_str(), ImageFormat::Png)) {
      EXPECT_EQ(RgbaBytes(image).size(), size_t(image.Width()) * image.Height() * 4);
    } else {
      EXPECT_STRNE(image.LastError(), "");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Decoding: colour types, bit depths, transparency

struct DecodeCase {
  const char* name;
  int colorType, depth;
  int bpp;        // depth of the decoded image
  bool alpha;     // decoded image has an alpha plane
};

TEST(PngDecode, EveryColourTypeAndBitDepth) {
  const DecodeCase cases[] = {
      {"grey1", PNG_COLOR_TYPE_GRAY, 1, 1, false},
      {"grey2", PNG_COLOR_TYPE_GRAY, 2, 4, false},
      {"grey4", PNG_COLOR_TYPE_GRAY, 4, 4, false},
      {"grey8", PNG_COLOR_TYPE_GRAY, 8, 8, false},
      {"grey16", PNG_COLOR_TYPE_GRAY, 16, 8, false},
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, 24, false},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16, 24, false},
      {"pal1", PNG_COLOR_TYPE_PALETTE, 1, 1, false},
      {"pal2", PNG_COLOR_TYPE_PALETTE, 2, 4, false},
      {"pal4", PNG_COLOR_TYPE_PALETTE, 4, 4, false},
      {"pal8", PNG_COLOR_TYPE_PALETTE, 8, 8, false},
      {"ga8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 24, true},
      {"ga16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 24, true},
      {"rgba8", PNG_COLOR_TYPE_RGBA, 8, 24, true},
      {"rgba16", PNG_COLOR_TYPE_RGBA, 16, 24, true},
  };
  for (const DecodeCase& c : cases) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (interlace ? " interlaced" : ""));
      PngSpec s;
      s.width = 11;  // odd widths exercise partial bytes and every Adam7 pass
      s.height = 9;
      s.colorType = c.colorType;
      s.depth = c.depth;
      s.interlace = interlace;
      const int channels = ChannelsFor(c.colorType);
      const int maxValue = (1 << c.depth) - 1;
      const int paletteSize = c.colorType == PNG_COLOR_TYPE_PALETTE ? (1 << c.depth) : 0;
      for (int i = 0; i < paletteSize; ++i)
        s.palette.push_back({uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5)});
      auto sample = [&](int x, int y, int ch) { return (x * 7 + y * 13 + ch * 29) % (maxValue + 1); };
      for (int y = 0; y < s.height; ++y) {
        std::vector<int> values;
        for (int x = 0; x < s.width; ++x)
          for (int ch = 0; ch < channels; ++ch) values.push_back(sample(x, y, ch));
        s.rows.push_back(PackRow(values, c.depth));
      }
      ImagePNG codec;
      ASSERT_TRUE(Decode(codec, WritePng(s))) << codec.LastError();
      EXPECT_EQ(codec.Bpp(), c.bpp);
      EXPECT_EQ(codec.HasAlpha(), c.alpha);
      EXPECT_EQ(codec.GetFormatOption(ImageFormat::Png), interlace ? 1u : 0u);
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
          std::array<uint8_t, 4> want{};
          if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
            const png_color p = s.palette[sample(x, y, 0)];
            want = {p.red, p.green, p.blue, 255};
          } else {
            uint8_t v[4];
            for (int ch = 0; ch < channels; ++ch) v[ch] = To8(sample(x, y, ch), c.depth);
            if (channels <= 2) want = {v[0], v[0], v[0], channels == 2 ? v[1] : uint8_t(255)};
            else want = {v[0], v[1], v[2], channels == 4 ? v[3] : uint8_t(255)};
          }
          ASSERT_EQ(PixelRgba(codec, x, y), want) << "x " << x << " y " << y;
        }
      }
    }
  }
}

TEST(PngDecode, PaletteTransparency) {
  PngSpec s;
  s.colorType = PNG_COLOR_TYPE_PALETTE;
  s.depth = 4;
  for (int i = 0; i < 6; ++i) s.palette.push_back({uint8_t(40 * i), 0, 0});
  for (int y = 0; y < s.height; ++y) s.rows.push_back(PackRow({0, 1, 2, 3, 5}, 4));
  {  // a single entry 0: transparent index 0
    s.paletteAlpha = {0};
    ImagePNG codec;
    ASSERT_TRUE(Decode(codec, WritePng(s)));
    EXPECT_EQ(codec.TransparentIndex(), 0);
    EXPECT_FALSE(codec.Settings().alphaPalette);
    EXPECT_EQ(PixelRgba(codec, 0, 0)[3], 0);
    EXPECT_EQ(PixelRgba(codec, 1, 0)[3], 255);
  }
  {  // several entries: alpha palette, entries past the table opaque
    s.paletteAlpha = {10, 0, 200};
    ImagePNG codec;
    ASSERT_TRUE(Decode(codec, WritePng(s)));
    EXPECT_EQ(codec.TransparentIndex(), -1);
    EXPECT_TRUE(codec.Settings().alphaPalette);
    EXPECT_EQ(codec.PaletteEntry(0).rgbReserved, 10);
    EXPECT_EQ(codec.PaletteEntry(2).rgbReserved, 200);
    EXPECT_EQ(codec.PaletteEntry(3).rgbReserved, 255);
    EXPECT_EQ(codec.PaletteEntry(15).rgbReserved, 255);
    EXPECT_EQ(PixelRgba(codec, 1, 0)[3], 0);
    EXPECT_EQ(PixelRgba(codec, 4, 0)[3], 255);
  }
  {  // a single non-zero entry is an alpha palette too
    s.paletteAlpha = {128};
    ImagePNG codec;
    ASSERT_TRUE(Decode(codec, WritePng(s)));
    EXPECT_TRUE(codec.Settings().alphaPalette);
    EXPECT_EQ(PixelRgba(codec, 0, 0)[3], 128);
  }
}

// A tRNS colour on grey or RGB files becomes an alpha plane, 0 exactly at that colour; the
// comparison happens at the file's own depth.
TEST(PngDecode, TransparentColourOfGreyAndRgbBecomesAlpha) {
  struct Case {
    int colorType, depth, trans;
  } cases[] = {{PNG_COLOR_TYPE_GRAY, 1, 1},  {PNG_COLOR_TYPE_GRAY, 2, 2},
               {PNG_COLOR_TYPE_GRAY, 8, 77}, {PNG_COLOR_TYPE_GRAY, 16, 0x1234},
               {PNG_COLOR_TYPE_RGB, 8, 77},  {PNG_COLOR_TYPE_RGB, 16, 0x1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colorType) + "/" + std::to_string(c.depth));
    PngSpec s;
    s.colorType = c.colorType;
    s.depth = c.depth;
    const int channels = c.colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    // Column 0 has the transparent value; column 1 differs from it only in the low byte (16
    // bits) or only in the last channel.
    const int nearValue = c.depth == 16 ? c.trans + 1 : (c.trans ^ 1);
    for (int y = 0; y < s.height; ++y) {
      std::vector<int> v;
      for (int x = 0; x < s.width; ++x)
        for (int ch = 0; ch < channels; ++ch)
          v.push_back(x == 0 ? c.trans : x == 1 && ch == channels - 1 ? nearValue : c.trans);
      s.rows.push_back(PackRow(v, c.depth));
    }
    if (channels == 1) s.transGray = c.trans;
    else s.transRgb[0] = s.transRgb[1] = s.transRgb[2] = c.trans;
    ImagePNG codec;
    ASSERT_TRUE(Decode(codec, WritePng(s))) << codec.LastError();
    ASSERT_TRUE(codec.HasAlpha());
    EXPECT_EQ(codec.Bpp(), 24);
    for (int y = 0; y < s.height; ++y) {
      EXPECT_EQ(PixelRgba(codec, 0, y)[3], 0);
      EXPECT_EQ(PixelRgba(codec, 1, y)[3], 255);
      EXPECT_EQ(PixelRgba(codec, 4, y)[3], 0);
    }
  }
}

TEST(PngDecode, BackgroundIsReadButNotApplied) {
  PngSpec s;
  s.colorType = PNG_COLOR_TYPE_RGBA;
  s.depth = 8;
  for (int y = 0; y < s.height; ++y) s.rows.push_back(PackRow(std::vector<int>(20, 0), 8));
  s.background = true;
  s.bkgd.red = 10;
  s.bkgd.green = 20;
  s.bkgd.blue = 30;
  ImagePNG codec;
  ASSERT_TRUE(Decode(codec, WritePng(s)));
  EXPECT_EQ(PixelRgba(codec, 2, 1), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(codec.TransparentColor(), MakeRgbQuad(10, 20, 30));
  EXPECT_FALSE(codec.IsTransparent());
}

TEST(PngDecode, PhysicalResolution) {
  struct Case {
    png_uint_32 x, y;
    int unit;
    int xDpi, yDpi;
  } cases[] = {{11811, 3780, PNG_RESOLUTION_METER, 300, 96},
               {3, 5, PNG_RESOLUTION_UNKNOWN, 3, 5},
               {0, 0, PNG_RESOLUTION_METER, 96, 96}};
  for (const Case& c : cases) {
    PngSpec s;
    for (int y = 0; y < s.height; ++y) s.rows.push_back(PackRow({1, 2, 3, 4, 5}, 8));
    s.phys = true;
    s.physX = c.x;
    s.physY = c.y;
    s.physUnit = c.unit;
    ImagePNG codec;
    ASSERT_TRUE(Decode(codec, WritePng(s)));
    EXPECT_EQ(codec.Settings().xDpi, c.xDpi);
    EXPECT_EQ(codec.Settings().yDpi, c.yDpi);
  }
}

// ---------------------------------------------------------------------------------------------
// Encoding

TEST(PngEncode, TransparentIndexIsWrittenAsEntryZeroWithoutChangingTheImage) {
  Image image(16, 8, 8, ImageFormat::Png);
  FillPalette8(image, 12);
  image.SetTransparentIndex(5);
  const std::vector<uint8_t> before = RgbaBytes(image);
  const RGBQUAD entry0 = image.PaletteEntry(0), entry5 = image.PaletteEntry(5);
  const Bytes png = EncodeImage(image);
  RawPng raw;
  ASSERT_TRUE(ReadRaw(png, raw));
  EXPECT_EQ(raw.colorType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(raw.depth, 8);
  ASSERT_EQ(raw.palette.size(), 12u);  // trimmed to the highest index used
  EXPECT_EQ(raw.palette[0].red, entry5.rgbRed);
  EXPECT_EQ(raw.palette[5].red, entry0.rgbRed);
  EXPECT_EQ(raw.trans, Bytes{0});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int index = image.ReadIndex(x, 7 - y);
      const int want = index == 0 ? 5 : index == 5 ? 0 : index;
      ASSERT_EQ(raw.rows[y][x], want);
    }
  }
  // The caller's image is untouched.
  EXPECT_EQ(image.TransparentIndex(), 5);
  EXPECT_EQ(image.PaletteEntry(0), entry0);
  EXPECT_EQ(RgbaBytes(image), before);
  // Read back, the same pixels and transparency.
  ImagePNG back;
  ASSERT_TRUE(Decode(back, png));
  EXPECT_EQ(back.TransparentIndex(), 0);
  EXPECT_EQ(RgbaBytes(back), before);
}

TEST(PngEncode, TransparentIndexSwapAtLowDepths) {
  for (int bpp : {1, 4}) {
    SCOPED_TRACE(bpp);
    Image image(13, 5, bpp, ImageFormat::Png);
    for (int i = 0; i < image.PaletteSize(); ++i) image.SetPaletteEntry(i, MakeRgbQuad(uint8_t(i * 16), 1, 2));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) image.WriteIndex(x, y, uint8_t((x + y) % image.PaletteSize()));
    image.SetTransparentIndex(image.PaletteSize() - 1);
    const std::vector<uint8_t> before = RgbaBytes(image);
    ImagePNG back;
    ASSERT_TRUE(Decode(back, EncodeImage(image)));
    EXPECT_EQ(back.Bpp(), bpp);
    EXPECT_EQ(back.TransparentIndex(), 0);
    EXPECT_EQ(RgbaBytes(back), before);
  }
}

TEST(PngEncode, TransparentIndexOutsideThePaletteMeansNone) {
  Image image(8, 8, 4, ImageFormat::Png);
  image.LoadGrayRamp();
  image.FillBytes(0x12);
  image.SetTransparentIndex(16);
  RawPng raw;
  ASSERT_TRUE(ReadRaw(EncodeImage(image), raw));
  EXPECT_TRUE(raw.trans.empty());
  EXPECT_EQ(raw.colorType, PNG_COLOR_TYPE_PALETTE);
}

TEST(PngEncode, PaletteTrimming) {
  struct Case {
    int w, h, bpp, colours;
    size_t written;
  } cases[] = {
      {20, 20, 8, 10, 10},     // small image: up to the highest index used
      {300, 300, 8, 10, 256},  // 65536 pixels or more: the whole palette
      {20, 20, 1, 1, 2},       // two entries are never trimmed
      {20, 20, 4, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " " + std::to_string(c.bpp));
    Image image(c.w, c.h, c.bpp, ImageFormat::Png);
    image.LoadGrayRamp();
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) image.WriteIndex(x, y, uint8_t((x * y) % c.colours));
    RawPng raw;
    ASSERT_TRUE(ReadRaw(EncodeImage(image), raw));
    EXPECT_EQ(raw.depth, c.bpp);
    EXPECT_EQ(raw.palette.size(), c.written);
    ImagePNG back;
    ASSERT_TRUE(Decode(back, EncodeImage(image)));
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
  }
}

TEST(PngEncode, AlphaPaletteWritesOneAlphaPerEntry) {
  Image image(10, 10, 8, ImageFormat::Png);
  FillPalette8(image, 7);
  for (int i = 0; i < 256; ++i) {
    RGBQUAD c = image.PaletteEntry(i);
    c.rgbReserved = uint8_t(i * 40);
    image.SetPaletteEntry(i, c);
  }
  image.Settings().alphaPalette = true;
  const Bytes png = EncodeImage(image);
  RawPng raw;
  ASSERT_TRUE(ReadRaw(png, raw));
  ASSERT_EQ(raw.palette.size(), 7u);
  EXPECT_EQ(raw.trans, (Bytes{0, 40, 80, 120, 160, 200, 240}));
  ImagePNG back;
  ASSERT_TRUE(Decode(back, png));
  EXPECT_TRUE(back.Settings().alphaPalette);
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
}

TEST(PngEncode, TransparentColourOfTrueColourImageGivesRgba) {
  Image image(6, 4, 24, ImageFormat::Png);
  image.FillBytes(50);
  const RGBQUAD key = MakeRgbQuad(255, 0, 255);
  image.WriteColor(2, 1, key, false);
  image.SetTransparentColor(key);
  image.SetTransparentIndex(0);
  const Bytes png = EncodeImage(image);
  RawPng raw;
  ASSERT_TRUE(ReadRaw(png, raw));
  EXPECT_EQ(raw.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  ASSERT_TRUE(raw.hasBkgd);
  EXPECT_EQ(raw.bkgd.red, 255);
  EXPECT_EQ(raw.bkgd.green, 0);
  EXPECT_FALSE(image.HasAlpha());  // no plane was left on the caller's image
  ImagePNG back;
  ASSERT_TRUE(Decode(back, png));
  ASSERT_TRUE(back.HasAlpha());
  EXPECT_EQ(back.AlphaAt(2, 1), 0);
  EXPECT_EQ(back.AlphaAt(3, 1), 255);
  EXPECT_EQ(back.ReadColorUnchecked(3, 1).rgbRed, 50);
}

// An alpha plane is always written as 8-bit RGBA, whatever the image's depth.
TEST(PngEncode, AlphaImagesOfEveryDepthAreWrittenAsRgba) {
  for (int bpp : {1, 4, 8, 24}) {
    SCOPED_TRACE(bpp);
    Image image(9, 7, bpp, ImageFormat::Png);
    if (bpp < 24) {
      for (int i = 0; i < image.PaletteSize(); ++i)
        image.SetPaletteEntry(i, MakeRgbQuad(uint8_t(i * 13), uint8_t(i), uint8_t(255 - i)));
    }
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x)
        image.WriteColor(x, y, image.HasPalette() ? image.PaletteEntry((x + y) % image.PaletteSize())
                                                  : MakeRgbQuad(uint8_t(x * 20), uint8_t(y * 30), 7),
                         false);
    image.CreateAlpha();
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) image.SetAlphaAt(x, y, uint8_t(x * 28 + y));
    image.SetHorizontalDpi(300);
    const Bytes png = EncodeImage(image);
    RawPng raw;
    ASSERT_TRUE(ReadRaw(png, raw));
    EXPECT_EQ(raw.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(raw.depth, 8);
    EXPECT_EQ(raw.physUnit, PNG_RESOLUTION_METER);
    EXPECT_EQ(raw.physX, 11811u);
    ImagePNG back;
    ASSERT_TRUE(Decode(back, png));
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
    EXPECT_EQ(back.Settings().xDpi, 300);
  }
}

TEST(PngEncode, AlphaIsScaledByAlphaMax) {
  Image image(4, 4, 24, ImageFormat::Png);
  image.FillBytes(9);
  image.CreateAlpha();
  image.SetAlphaAt(1, 1, 200);
  image.Settings().alphaMax = 128;
  ImagePNG back;
  ASSERT_TRUE(Decode(back, EncodeImage(image)));
  EXPECT_EQ(back.AlphaAt(1, 1), 200 * 128 / 255);
  EXPECT_EQ(back.AlphaAt(0, 0), 128);
}

TEST(PngEncode, InterlaceFollowsTheOptionWordAndRoundTrips) {
  Image image(33, 17, 24, ImageFormat::Png);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x)
      image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 7), uint8_t(y * 15), uint8_t(x ^ y)), false);
  for (uint32_t option : {0u, 1u, 2u}) {
    SCOPED_TRACE(option);
    image.SetFormatOption(option, ImageFormat::Png);
    const Bytes png = EncodeImage(image);
    RawPng raw;
    ASSERT_TRUE(ReadRaw(png, raw));
    EXPECT_EQ(raw.interlace, option == 1 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE);
    ImagePNG back;
    ASSERT_TRUE(Decode(back, png));
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
    EXPECT_EQ(back.GetFormatOption(ImageFormat::Png), option == 1 ? 1u : 0u);
    // Saved again, it stays as it came.
    RawPng again;
    ASSERT_TRUE(ReadRaw(EncodeImage(back), again));
    EXPECT_EQ(again.interlace, raw.interlace);
  }
}

TEST(PngEncode, BackgroundIsWhiteWithoutTransparency) {
  Image image(3, 3, 24, ImageFormat::Png);
  image.FillBytes(0);
  RawPng raw;
  ASSERT_TRUE(ReadRaw(EncodeImage(image), raw));
  ASSERT_TRUE(raw.hasBkgd);
  EXPECT_EQ(raw.bkgd.red, 255);
  EXPECT_EQ(raw.bkgd.green, 255);
  EXPECT_EQ(raw.bkgd.blue, 255);
}

TEST(PngEncode, FailuresAreReported) {
  Image image(64, 64, 8, ImageFormat::Png);
  FillPalette8(image, 200);
  for (size_t limit : {size_t(0), size_t(40), size_t(300)}) {
    SCOPED_TRACE(limit);
    ImagePNG codec;
    codec.MakeGhostOf(image);
    FailingStream out(limit);
    EXPECT_FALSE(codec.EncodeTo(&out));
    EXPECT_STREQ(codec.LastError(), "Error saving PNG file");
  }
}

// ---------------------------------------------------------------------------------------------
// Hostile input

TEST(PngDecode, MalformedInputFailsWithText) {
  ImagePNG empty;
  EXPECT_FALSE(Decode(empty, {}));
  EXPECT_STREQ(empty.LastError(), "Read Error");

  ImagePNG jpeg;
  EXPECT_FALSE(Decode(jpeg, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1}));
  EXPECT_STRNE(jpeg.LastError(), "");

  Image image(40, 30, 8, ImageFormat::Png);
  FillPalette8(image, 50);
  image.SetFormatOption(1, ImageFormat::Png);
  const Bytes png = EncodeImage(image);
  {  // a damaged header CRC
    Bytes bad = png;
    bad[29] ^= 0x55;
    ImagePNG codec;
    EXPECT_FALSE(Decode(codec, bad));
    EXPECT_STRNE(codec.LastError(), "");
  }
  // Every cut of the file fails with a text, or loads with a warning and the pixels its passes
  // held before the cut (each one the file's own or still index 0); without its end chunk
  // alone it is whole. A cut before the image data gives no picture at all.
  int partial = 0;
  for (size_t n = 0; n < png.size(); ++n) {
    SCOPED_TRACE(n);
    ImagePNG codec;
    Bytes cut(png.begin(), png.begin() + n);
    if (!Decode(codec, cut)) {
      EXPECT_STRNE(codec.LastError(), "");
      continue;
    }
    EXPECT_STRNE(codec.Warning(), "");
    EXPECT_GT(n, 100u);
    if (n == png.size() - 12) {
      EXPECT_EQ(RgbaBytes(codec), RgbaBytes(image));
    }
    if (RgbaBytes(codec) != RgbaBytes(image)) ++partial;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        const uint8_t got = codec.ReadIndex(x, y);
        ASSERT_TRUE(got == image.ReadIndex(x, y) || got == 0) << x << "," << y;
      }
  }
  EXPECT_GT(partial, 0);
}

TEST(PngDecode, HugeDimensionsAreRefused) {
  PngSpec s;
  for (int y = 0; y < s.height; ++y) s.rows.push_back(PackRow({1, 2, 3, 4, 5}, 8));
  Bytes png = WritePng(s);
  // IHDR width and height to 60000 × 60000, with a fixed CRC.
  const uint8_t dims[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};
  std::memcpy(&png[16], dims, 8);
  const uLong crc = crc32(crc32(0, nullptr, 0), &png[12], 17);
  png[29] = uint8_t(crc >> 24);
  png[30] = uint8_t(crc >> 16);
  png[31] = uint8_t(crc >> 8);
  png[32] = uint8_t(crc);
  SetImageMemoryLimit(1000000);
  ImagePNG codec;
  EXPECT_FALSE(Decode(codec, png));
  EXPECT_STREQ(codec.LastError(), "IMAGE_MAX_MEMORY exceeded");
  // The size alone can still be asked for.
  ImagePNG sizeOnly;
  sizeOnly.Settings().escape = -1;
  EXPECT_TRUE(Decode(sizeOnly, png));
  EXPECT_EQ(sizeOnly.Width(), 60000);
  SetImageMemoryLimit(256000000);
}

TEST(PngDecode, EscapeStopsTheDecoder) {
  PngSpec s;
  for (int y = 0; y < s.height; ++y) s.rows.push_back(PackRow({1, 2, 3, 4, 5}, 8));
  ImagePNG codec;
  codec.Settings().escape = 1;
  EXPECT_FALSE(Decode(codec, WritePng(s)));
  EXPECT_STREQ(codec.LastError(), "Cancelled");
}

// Escape word -1 asks for the size and depth only, with no pixel memory taken.
TEST(PngDecode, DimensionsOnly) {
  struct Case {
    int colorType;
    int channels;
    bool trans;
    int bits;
  } cases[] = {{PNG_COLOR_TYPE_RGB, 3, false, 24},    {PNG_COLOR_TYPE_RGB, 3, true, 32},
               {PNG_COLOR_TYPE_RGB_ALPHA, 4, false, 32}, {PNG_COLOR_TYPE_GRAY, 1, false, 8},
               {PNG_COLOR_TYPE_GRAY_ALPHA, 2, false, 32}, {PNG_COLOR_TYPE_PALETTE, 1, true, 8}};
  for (const Case& c : cases) {
    PngSpec s;
    s.width = 7;
    s.height = 4;
    s.colorType = c.colorType;
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
      s.palette = {{1, 2, 3}, {4, 5, 6}};
      s.paletteAlpha = {0, 255};
    } else if (c.trans) {
      for (int& t : s.transRgb) t = 9;
    }
    for (int y = 0; y < s.height; ++y) s.rows.push_back(Bytes(size_t(s.width * c.channels), 1));
    ImagePNG codec;
    codec.Settings().escape = -1;
    ASSERT_TRUE(Decode(codec, WritePng(s))) << c.colorType;
    EXPECT_EQ(codec.Width(), 7);
    EXPECT_EQ(codec.Height(), 4);
    EXPECT_EQ(codec.Bpp(), c.bits) << c.colorType;
    EXPECT_FALSE(codec.HasBlock());
  }
}

TEST(PngDispatch, LoadsAndSavesThroughTheFileLayer) {
  ScratchDir dir;
  Image image(20, 10, 8, ImageFormat::Png);
  FillPalette8(image, 30);
  image.SetTransparentIndex(3);
  const std::string path = dir.File("a.png");
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Png)) << image.LastError();
  Image back;
  ASSERT_TRUE(LoadImageFile(back, path.c_str(), ImageFormat::Png)) << back.LastError();
  EXPECT_EQ(back.Format(), ImageFormat::Png);
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(image));
  // A PNG under a JPEG name is found by detection.
  const std::string misnamed = dir.File("b.jpg");
  ASSERT_TRUE(SaveImageFile(image, misnamed.c_str(), ImageFormat::Png));
  Image detected;
  ASSERT_TRUE(LoadImageFile(detected, misnamed.c_str(), ImageFormat::Jpg));
  EXPECT_EQ(detected.Format(), ImageFormat::Png);
}
