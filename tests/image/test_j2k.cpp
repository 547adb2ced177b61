// The JPEG 2000 family codec: detection by content, the component rules, JP2/JPC writing with
// the rate from the quality, the PNM, Sun raster and PGX codecs, and every such corpus file.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_j2k.h"
#include "tests/support/picture_compare.h"
#include "tests/support/corpus.h"

namespace {

std::unique_ptr<Image> MakePicture(int w, int h, int bpp) {
  auto img = std::make_unique<Image>(w, h, bpp, ImageFormat::Bmp);
  if (bpp <= 8) {
    for (int i = 0; i < img->PaletteSize(); ++i) img->SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i), 0);
  }
  std::memset(img->Pixels(), 0, size_t(img->ImageBytes()));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bpp == 24) img->WriteColor(x, y, MakeRgbQuad(uint8_t(x * 9 + y), uint8_t(y * 7), uint8_t(x ^ y)), false);
      else img->WriteIndex(x, y, uint8_t((x * 3 + y * 5) % img->PaletteSize()));
    }
  return img;
}

std::vector<uint8_t> Encode(Image& img, int format, uint8_t quality = 100) {
  img.SetQuality(quality);
  MemoryStream out;
  EXPECT_TRUE(out.OpenEmpty());
  EXPECT_TRUE(EncodeImageStream(img, &out, format)) << format << ": " << img.LastError();
  std::vector<uint8_t> bytes(out.Size());
  if (!bytes.empty()) std::memcpy(bytes.data(), out.TakeBuffer(false), bytes.size());
  return bytes;
}

bool Decode(const std::vector<uint8_t>& bytes, Image& img, int format = ImageFormat::Jp2) {
  MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
  return DecodeImageStream(img, &in, format);
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

int GreyAt(const Image& img, int x, int topY) { return img.ReadColor(x, img.Height() - 1 - topY, false).rgbRed; }

}  // namespace

TEST(J2kOptions, RateFromQualityAndResolutionLevels) {
  EXPECT_EQ(J2kRateText(75), "rate=0.750");
  EXPECT_NEAR(J2kCompressionRatio(75), 1.0 / 0.75, 1e-5);
  EXPECT_NEAR(J2kCompressionRatio(10), 10.0, 1e-4);
  EXPECT_EQ(J2kCompressionRatio(100), 0.0f);  // lossless
  EXPECT_EQ(J2kCompressionRatio(200), 0.0f);
  EXPECT_NEAR(J2kCompressionRatio(0), 1000.0, 1e-2);
  EXPECT_EQ(J2kResolutionCount(1, 1), 1);
  EXPECT_EQ(J2kResolutionCount(2, 9), 2);
  EXPECT_EQ(J2kResolutionCount(31, 40), 5);
  EXPECT_EQ(J2kResolutionCount(64, 64), 6);
  EXPECT_EQ(J2kResolutionCount(4000, 3000), 6);
}

TEST(J2kDetect, ContentDecidesNotTheFormatNumber) {
  auto img = MakePicture(9, 7, 24);
  const std::vector<uint8_t> jp2 = Encode(*img, ImageFormat::Jp2);
  const std::vector<uint8_t> jpc = Encode(*img, ImageFormat::Jpc);
  EXPECT_EQ(DetectJ2kKind(jp2.data(), jp2.size()), J2kKind::Jp2);
  EXPECT_EQ(DetectJ2kKind(jpc.data(), jpc.size()), J2kKind::CodeStream);
  EXPECT_EQ(DetectJ2kKind(reinterpret_cast<const uint8_t*>("P6"), 2), J2kKind::Pnm);
  EXPECT_EQ(DetectJ2kKind(reinterpret_cast<const uint8_t*>("PG"), 2), J2kKind::Pgx);
  const uint8_t ras[4] = {0x59, 0xA6, 0x6A, 0x95};
  EXPECT_EQ(DetectJ2kKind(ras, 4), J2kKind::Ras);
  EXPECT_EQ(DetectJ2kKind(reinterpret_cast<const uint8_t*>("BM"), 2), J2kKind::Unknown);
  // A code stream under the JP2 number, a JP2 file under the JPC number, a PPM under RAS.
  for (const auto& [bytes, format] : std::vector<std::pair<std::vector<uint8_t>, int>>{
           {jpc, ImageFormat::Jp2}, {jp2, ImageFormat::Jpc}, {Encode(*img, ImageFormat::Pnm), ImageFormat::Ras}}) {
    Image back;
    ASSERT_TRUE(Decode(bytes, back, format)) << back.LastError();
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(*img));
    EXPECT_EQ(back.Format(), format);
  }
  Image none;
  EXPECT_FALSE(Decode(Bytes("hello world"), none));
  EXPECT_STREQ(none.LastError(), "error: cannot load image data");
}

TEST(J2kEncode, LosslessRoundTripsInEveryOutput) {
  struct Case { int w, h, bpp, format; };
  const Case cases[] = {
      {33, 17, 24, ImageFormat::Jp2}, {33, 17, 8, ImageFormat::Jp2}, {33, 17, 24, ImageFormat::Jpc},
      {1, 1, 24, ImageFormat::Jp2},   {1, 1, 8, ImageFormat::Jpc},   {2, 300, 24, ImageFormat::Jp2},
      {33, 17, 24, ImageFormat::Pnm}, {33, 17, 8, ImageFormat::Pnm}, {33, 17, 24, ImageFormat::Ras},
      {33, 17, 8, ImageFormat::Ras},  {33, 17, 8, ImageFormat::Pgx}, {1, 1, 8, ImageFormat::Pgx},
  };
  for (const Case& c : cases) {
    auto img = MakePicture(c.w, c.h, c.bpp);
    const std::vector<uint8_t> bytes = Encode(*img, c.format, 100);
    Image back;
    ASSERT_TRUE(Decode(bytes, back, c.format)) << c.format << " " << c.w << "x" << c.h << ": " << back.LastError();
    EXPECT_EQ(back.Width(), c.w);
    EXPECT_EQ(back.Height(), c.h);
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(*img)) << c.format << " " << c.w << "x" << c.h << " bpp " << c.bpp;
  }
}

TEST(J2kEncode, QualityShrinksTheFile) {
  auto img = MakePicture(128, 96, 24);
  const size_t lossless = Encode(*img, ImageFormat::Jp2, 100).size();
  const std::vector<uint8_t> q75 = Encode(*img, ImageFormat::Jp2, 75);
  const std::vector<uint8_t> q10 = Encode(*img, ImageFormat::Jp2, 10);
  const std::vector<uint8_t> q0 = Encode(*img, ImageFormat::Jp2, 0);
  EXPECT_LT(q10.size(), q75.size());
  EXPECT_LE(q75.size(), lossless);
  EXPECT_LT(q0.size(), q10.size());
  // Raw size 128 × 96 × 3; rate 0.1 allows a tenth of it.
  EXPECT_LT(q10.size(), 128u * 96 * 3 / 10 + 400);
  for (const auto* bytes : {&q75, &q10, &q0}) {
    Image back;
    ASSERT_TRUE(Decode(*bytes, back)) << back.LastError();
    EXPECT_EQ(back.Width(), 128);
  }
}

TEST(J2kEncode, RefusalsNameThemselves) {
  auto colour = MakePicture(4, 4, 24);
  MemoryStream out;
  ASSERT_TRUE(out.OpenEmpty());
  EXPECT_FALSE(EncodeImageStream(*colour, &out, ImageFormat::Pgx));
  EXPECT_STREQ(colour->LastError(), "PGX can save only GrayScale images");
  auto pal = MakePicture(4, 4, 8);
  pal->SetPaletteEntry(3, 200, 10, 10, 0);
  EXPECT_FALSE(EncodeImageStream(*pal, &out, ImageFormat::Jp2));
  EXPECT_STREQ(pal->LastError(), "JasPer can save only RGB or GrayScale images");
}

TEST(J2kPnm, HeadersDepthsAndPolarity) {
  struct Case { std::string file; int bpp, w, h; std::vector<int> greys; };
  const Case cases[] = {
      {"P1\n# c\n3 1\n1 0 1\n", 1, 3, 1, {0, 255, 0}},          // a set bit is black
      {"P1 3 1 101", 1, 3, 1, {0, 255, 0}},                      // digits need no spaces
      {std::string("P4\n3 1\n") + char(0xA0), 1, 3, 1, {0, 255, 0}},
      {"P2\n2 1\n15\n0 15\n", 4, 2, 1, {0, 255}},                // 4-bit with the 17-step ramp
      {"P2\n2 1\n1\n0 1\n", 1, 2, 1, {0, 255}},
      {"P2\n2 1\n100\n50 100\n", 24, 2, 1, {127, 255}},          // 7 bits: 24-bit, scaled by maxval
      {"P2\n3 1\n3\n0 1 3\n", 24, 3, 1, {0, 85, 255}},           // 2-bit: 24-bit grey
      {std::string("P5 2 1 65535\n") + char(0x80) + char(0) + char(0xFF) + char(0xFF), 24, 2, 1, {127, 255}},
      {"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x10\x20", 8, 2, 1, {16, 32}},
  };
  for (const Case& c : cases) {
    Image img;
    ASSERT_TRUE(Decode(Bytes(c.file), img, ImageFormat::Pnm)) << c.file << ": " << img.LastError();
    EXPECT_EQ(img.Bpp(), c.bpp) << c.file;
    ASSERT_EQ(img.Width(), c.w);
    for (int x = 0; x < c.w; ++x) EXPECT_EQ(GreyAt(img, x, 0), c.greys[size_t(x)]) << c.file << " x=" << x;
  }
  Image rgba;
  ASSERT_TRUE(Decode(Bytes(std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n") +
                           "\x0A\x14\x1E\x28"),
                     rgba, ImageFormat::Pnm));
  ASSERT_TRUE(rgba.HasAlpha());
  EXPECT_EQ(rgba.ReadColor(0, 0, true), MakeRgbQuad(10, 20, 30, 40));

  for (const std::string bad : {"P6\n2 2\n255\n\x01\x02", "P2\n2 1\n0\n0 0", "P3 1 1 255 1 2", "P9 1 1", "P5\n-1 2\n255\n",
                                "P7\nWIDTH 1\nHEIGHT 1\nENDHDR\n", "P6 99999 99999 255\n"}) {
    Image img;
    EXPECT_FALSE(Decode(Bytes(bad), img, ImageFormat::Pnm)) << bad;
    EXPECT_NE(std::string(img.LastError()), "") << bad;
  }
}

TEST(J2kPnm, WritesP6ForColourAndP5ForGrey) {
  auto colour = MakePicture(3, 2, 24);
  const std::vector<uint8_t> p6 = Encode(*colour, ImageFormat::Pnm);
  EXPECT_EQ(std::string(p6.begin(), p6.begin() + 11), "P6\n3 2\n255\n");
  EXPECT_EQ(p6.size(), 11u + 18);
  auto grey = MakePicture(3, 2, 8);
  const std::vector<uint8_t> p5 = Encode(*grey, ImageFormat::Pnm);
  EXPECT_EQ(std::string(p5.begin(), p5.begin() + 11), "P5\n3 2\n255\n");
  EXPECT_EQ(p5.size(), 11u + 6);
}

TEST(J2kRas, ColourMapRunsAndPolarity) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
  };
  // 8-bit, byte-encoded, with a two-entry colour map: the map is applied.
  std::string mapped;
  for (uint32_t v : {0x59A66A95u, 4u, 2u, 8u, 0u, 2u, 1u, 6u}) be32(mapped, v);
  mapped += std::string("\x0A\x14", 2) + std::string("\x1E\x28", 2) + std::string("\x32\x3C", 2);  // R, G, B
  mapped += std::string("\x80\x02\x01", 3) + std::string("\x00", 1) + std::string("\x80\x00", 2) + std::string("\x80\x02\x00", 3);
  Image img;
  ASSERT_TRUE(Decode(Bytes(mapped), img, ImageFormat::Ras)) << img.LastError();
  EXPECT_EQ(img.Bpp(), 8);
  EXPECT_EQ(img.ReadColor(0, 1, false), MakeRgbQuad(20, 40, 60));  // top row, index 1
  EXPECT_EQ(img.ReadColor(3, 1, false), MakeRgbQuad(10, 30, 50));
  // Second row: 0x80 (index 128, past the map: black), then 0, 0, 0.
  EXPECT_EQ(img.ReadIndex(0, 0), 0x80);

  // 1-bit without a map: set bits are black.
  std::string mono;
  for (uint32_t v : {0x59A66A95u, 3u, 1u, 1u, 2u, 1u, 0u, 0u}) be32(mono, v);
  mono += std::string("\xA0\x00", 2);
  Image bw;
  ASSERT_TRUE(Decode(Bytes(mono), bw, ImageFormat::Ras)) << bw.LastError();
  EXPECT_EQ(GreyAt(bw, 0, 0), 0);
  EXPECT_EQ(GreyAt(bw, 1, 0), 255);

  // Truncated raster and unknown type fail.
  std::string cut;
  for (uint32_t v : {0x59A66A95u, 8u, 8u, 24u, 0u, 1u, 0u, 0u}) be32(cut, v);
  cut += "abc";
  Image c;
  EXPECT_FALSE(Decode(Bytes(cut), c, ImageFormat::Ras));
  EXPECT_STREQ(c.LastError(), "error: cannot load image data");
}

TEST(J2kPgx, HeaderVariantsSignAndPrecision) {
  struct Case { std::string file; int bpp; std::vector<int> greys; };
  const Case cases[] = {
      {std::string("PG ML + 8 2 1\n") + std::string("\x00\xFF", 2), 8, {0, 255}},
      {std::string("PG LM 8 2 1\n") + "\x10\x20", 8, {16, 32}},
      {std::string("PG ML -8 2 1\n") + "\x80\x7F", 8, {0, 255}},          // signed: moved up by 128
      {std::string("PG ML +4 2 1\r\n") + std::string("\x00\x0F", 2), 4, {0, 255}},        // CR LF after the header
      {std::string("PG ML + 12 2 1\n") + std::string("\x00\x00\x0F\xFF", 4), 24, {0, 255}},
      {std::string("PG LM + 16 1 1\n") + std::string("\x00\x80", 2), 24, {127}},
  };
  for (const Case& c : cases) {
    Image img;
    ASSERT_TRUE(Decode(Bytes(c.file), img, ImageFormat::Pgx)) << c.file << ": " << img.LastError();
    EXPECT_EQ(img.Bpp(), c.bpp) << c.file;
    for (size_t x = 0; x < c.greys.size(); ++x) EXPECT_EQ(GreyAt(img, int(x), 0), c.greys[x]) << c.file;
  }
  for (const std::string bad : {"PG XX 8 1 1\n\x01", "PG ML 40 1 1\n\x01", "PG ML 8 4 4\n\x01", "PG ML 8 0 1\n"}) {
    Image img;
    EXPECT_FALSE(Decode(Bytes(bad), img, ImageFormat::Pgx)) << bad;
  }
  auto grey = MakePicture(2, 1, 8);
  const std::vector<uint8_t> out = Encode(*grey, ImageFormat::Pgx);
  EXPECT_EQ(std::string(out.begin(), out.end() - 2), "PG ML + 8 2 1\n");
}

TEST(J2kDecode, GreyWithOpacityIsOnePictureWithAlpha) {
  // The channel definition box marks the second component as opacity.
  ExpectFixtureMatchesPicture("jp2/jp2-grey-alpha-cdef.jp2", ImageFormat::Jp2);
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  Image marrin;
  const std::string path = dir + "/jp2/ojpdata-nonreg_Marrin.jp2";
  ASSERT_TRUE(LoadImageFile(marrin, path.c_str(), ImageFormat::Jp2)) << marrin.LastError();
  EXPECT_TRUE(marrin.HasAlpha());
  EXPECT_TRUE(marrin.IsIdentityGray());
}

TEST(J2kDecode, FramesPerComponent) {
  // Two components, neither of them opacity: one frame each.
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  const std::string path = dir + "/jp2/ojpdata-conf_p1_07.j2k";
  Image first;
  ASSERT_TRUE(LoadImageFile(first, path.c_str(), ImageFormat::Jpc)) << first.LastError();
  EXPECT_EQ(first.Settings().frameCount, 2);
  EXPECT_EQ(first.Bpp(), 8);
  EXPECT_FALSE(first.HasAlpha());
  EXPECT_TRUE(first.IsIdentityGray());
  Image second;
  second.Settings().frameToRead = 1;
  ASSERT_TRUE(LoadImageFile(second, path.c_str(), ImageFormat::Jpc));
  EXPECT_NE(RgbaBytes(second), RgbaBytes(first));
  Image none;
  none.Settings().frameToRead = 2;
  EXPECT_FALSE(LoadImageFile(none, path.c_str(), ImageFormat::Jpc));
  EXPECT_STREQ(none.LastError(), "wrong frame!");
}

TEST(J2kDecode, DamagedStreamsFailCleanly) {
  auto img = MakePicture(64, 48, 24);
  for (int format : {ImageFormat::Jp2, ImageFormat::Jpc}) {
    const std::vector<uint8_t> bytes = Encode(*img, format, 50);
    for (size_t cut : {size_t(4), size_t(12), size_t(40), bytes.size() / 2, bytes.size() - 3}) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
      Image back;
      if (!Decode(part, back, format)) {
        EXPECT_NE(std::string(back.LastError()), "") << cut;
      }
    }
  }
}

namespace {

// Valid corpus files whose reference pixels differ from ours, and why.
const std::map<std::string, std::string> kJ2kExceptions = {
    {"jp2/ojpdata-conf_d2_colr.j2c", "image offset 1,1: the reference gives 255x148; ours is the component's 256x149"},
    {"jp2/ojpdata-conf_e1_colr.j2c", "image offset 1,1: the reference cuts a row and a column"},
    {"jp2/ojpdata-conf_e2_colr.j2c", "4x4 subsampled components: the reference divides by the sampling twice (63x36)"},
    {"jp2/ojpdata-conf_p0_02.j2k", "2x1 subsampled component: the reference divides by the sampling twice (32x126)"},
    {"jp2/ojpdata-conf_p0_06.j2k", "12-bit subsampled opacity scaled to 8 bits differently (alpha off by 1)"},
    {"jp2/ojpdata-conf_file2.jp2", "sYCC to RGB rounding (off by 1)"},
    {"jp2/ojpdata-conf_subsampling_1.jp2", "sYCC to RGB rounding (off by 1)"},
    {"jp2/ojpdata-nonreg_issue134.jp2", "sYCC to RGB rounding (off by 1)"},
    {"jp2/ojpdata-nonreg_merged.jp2", "sYCC to RGB rounding (off by 1)"},
    {"pgx/ojpdata-ref_c0p0_03r0.pgx", "signed samples are shown moved up by half their range; the reference shows raw bits"},
    {"pgx/ojpdata-ref_c0p0_07.pgx", "signed samples moved up by half their range"},
    {"pgx/ojpdata-ref_c0p0_15r0.pgx", "signed samples moved up by half their range"},
    {"pgx/ojpdata-ref_c0p0_15r1.pgx", "signed samples moved up by half their range"},
    {"pgx/ojpdata-ref_c1p0_03_0.pgx", "signed samples moved up by half their range"},
};
const std::map<std::string, std::string> kJ2kRefused = {
    {"pnm/gfxprim-valid_black_1x1_4.pbm", "words after the magic number; other readers refuse it too"},
};

// The picture signed samples give when shown as their raw bits, as the reference shows them:
// moving a sample up by half its range is the same as flipping its top bit.
std::string SignedShownRawSha(const Image& img) {
  Image raw;
  raw.CopyFrom(img, true, true);
  const int half = 1 << (img.Bpp() - 1);
  for (int y = 0; y < raw.Height(); ++y)
    for (int x = 0; x < raw.Width(); ++x) raw.WriteIndex(x, y, uint8_t(raw.ReadIndex(x, y) ^ half));
  return RgbaSha256(raw);
}

void QuietLibrary(const char*, void*) {}

// A picture made from the file's components as the library decodes them, each sample scaled to
// 16 bits and rounded. `reference` gives the reference decoder's reading, which reproduces the
// manifest: only the area from the grid's origin to the first component's size is decoded (so
// an image offset cuts rows and columns), a subsampled component's sample for pixel (x, y) is
// taken at y ÷ dy × width ÷ dx + x ÷ dx (the width being the picture's, which reads such
// components out of place), sYCC goes through the YPbPr matrix, and 16 bits become 8 as
// (q + 128 − ((q + 128) >> 8)) >> 8. Otherwise: the whole picture, the nearest sample of each
// component, and each value's exact 8 bits round(q × 255 ÷ 65535). RGBA, top row first; a
// fourth component is alpha. Empty when the library cannot read the file.
struct ComponentPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
ComponentPicture ReadComponents(const std::string& path, bool reference) {
  ComponentPicture out;
  const bool jp2 = path.size() > 4 && path.compare(path.size() - 4, 4, ".jp2") == 0;
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_set_error_handler(codec, QuietLibrary, nullptr);
  opj_set_warning_handler(codec, QuietLibrary, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  opj_image_t* im = nullptr;
  if (stream && codec && opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &im) &&
      (!reference || opj_set_decode_area(codec, im, 0, 0, OPJ_INT32(im->comps[0].w), OPJ_INT32(im->comps[0].h))) &&
      opj_decode(codec, stream, im) && opj_end_decompress(codec, stream)) {
    const uint32_t w = reference ? im->comps[0].w : im->x1 - im->x0;
    const uint32_t h = reference ? im->comps[0].h : im->y1 - im->y0;
    out.width = w;
    out.height = h;
    auto to8 = [&](double v) {
      const unsigned long q = (unsigned long)(std::clamp(v, 0.0, 65535.0) + 0.5);
      return uint8_t(reference ? ((q + 128) - ((q + 128) >> 8)) >> 8 : std::lround(q * 255.0 / 65535));
    };
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        double q[4] = {0, 0, 0, 65535};
        for (uint32_t i = 0; i < im->numcomps && i < 4; ++i) {
          const opj_image_comp_t& c = im->comps[i];
          const size_t at = reference ? size_t(y / c.dy * w / c.dx + x / c.dx) : size_t(y / c.dy) * c.w + x / c.dx;
          const double scale = 65535.0 / double((1u << c.prec) - 1);
          q[i] = std::floor(scale * (c.data[std::min(at, size_t(c.w) * c.h - 1)] + (c.sgnd ? 1 << (c.prec - 1) : 0)) + 0.5);
        }
        if (im->numcomps < 3) q[1] = q[2] = q[0];
        if (reference && im->color_space == OPJ_CLRSPC_SYCC) {
          const double Y = q[0] / 65535, pb = q[1] / 65535 - 0.5, pr = q[2] / 65535 - 0.5;
          q[0] = 65535 * (0.99999999999914679361 * Y - 1.2188941887145875e-06 * pb + 1.4019995886561440468 * pr);
          q[1] = 65535 * (0.99999975910502514331 * Y - 0.34413567816504303521 * pb - 0.71413649331646789076 * pr);
          q[2] = 65535 * (1.00000124040004623180 * Y + 1.77200006607230409200 * pb + 2.1453384174593273e-06 * pr);
        }
        out.rgba.insert(out.rgba.end(), {to8(q[0]), to8(q[1]), to8(q[2]), to8(q[3])});
      }
  }
  if (im) opj_image_destroy(im);
  if (codec) opj_destroy_codec(codec);
  if (stream) opj_stream_destroy(stream);
  return out;
}

// Excused files whose reference is the reference decoder's reading (above) at another size;
// true where that reading is ours cut to its size.
const std::map<std::string, bool> kReadAtAnotherSize = {
    {"jp2/ojpdata-conf_d2_colr.j2c", true},
    {"jp2/ojpdata-conf_e1_colr.j2c", true},
    {"jp2/ojpdata-conf_p0_02.j2k", false},
};

// An excused file must still differ from the reference; where its reason names a rule that
// turns our picture into the reference's, the rule must reproduce the reference exactly. For
// 8-bit signed samples it does; the 4-bit signed files' references are not their raw bits on
// the 16-step ramp, so for them only the difference itself is checked. An excuse "off by 1" is
// held to it: against the reference decoder's reading, which reproduces the manifest for the
// sYCC files, or (for the opacity file, whose reference is not reproduced) against each
// sample's exact value. The files read at another size are held to that reading too.
void CheckExcused(const CorpusEntry& e, const Image& img, const std::string& reason) {
  EXPECT_NE(RgbaSha256(img), e.sha) << e.path << " matches the reference now; drop its excuse";
  if (reason.find("signed samples") != std::string::npos && img.Bpp() == 8) {
    EXPECT_EQ(SignedShownRawSha(img), e.sha) << e.path << ": " << reason;
  }
  if (reason.find("off by 1") != std::string::npos) {
    const bool sycc = reason.find("sYCC") != std::string::npos;
    const ComponentPicture rule = ReadComponents(e.FullPath(), sycc);
    ASSERT_FALSE(rule.rgba.empty()) << e.path;
    if (sycc) {
      EXPECT_EQ(Sha256Hex(rule.rgba), e.sha) << e.path << ": the reference's sYCC reading is not reproduced";
    }
    EXPECT_LE(MaxChannelDifference(RgbaBytes(img), rule.rgba), 1) << e.path << ": " << reason;
  }
  if (auto sized = kReadAtAnotherSize.find(e.path); sized != kReadAtAnotherSize.end()) {
    const ComponentPicture rule = ReadComponents(e.FullPath(), true);
    EXPECT_EQ(Sha256Hex(rule.rgba), e.sha) << e.path << ": the reference's reading is not reproduced";
    EXPECT_NE(uint64_t(img.Width()) * uint64_t(img.Height()), uint64_t(rule.width) * rule.height) << e.path;
    if (sized->second) {
      std::vector<uint8_t> cut;
      const std::vector<uint8_t> ours = RgbaBytes(img);
      for (uint32_t y = 0; y < rule.height && y < uint32_t(img.Height()); ++y)
        cut.insert(cut.end(), ours.begin() + long(size_t(y) * size_t(img.Width()) * 4),
                   ours.begin() + long((size_t(y) * size_t(img.Width()) + rule.width) * 4));
      EXPECT_EQ(cut, rule.rgba) << e.path << ": the reference is not ours cut short";
    }
  }
}

void CheckFolder(const std::string& folder, int& matched) {
  for (const CorpusEntry& e : CorpusEntries(folder)) {
    Image img;
    // The class recognises its data by content, so any of its format numbers will do.
    const bool ok = LoadImageFile(img, e.FullPath().c_str(), ImageFormat::Jp2);
    if (!e.Valid()) {
      if (!ok) {
        EXPECT_NE(std::string(img.LastError()), "") << e.path;
      }
      continue;
    }
    if (kJ2kRefused.count(e.path)) {
      EXPECT_FALSE(ok) << e.path;
      continue;
    }
    ASSERT_TRUE(ok) << e.path << ": " << img.LastError();
    if (!e.HasReference()) continue;
    if (auto excused = kJ2kExceptions.find(e.path); excused != kJ2kExceptions.end()) {
      CheckExcused(e, img, excused->second);
      continue;
    }
    EXPECT_EQ(std::to_string(img.Width()), e.width) << e.path;
    EXPECT_EQ(std::to_string(img.Height()), e.height) << e.path;
    EXPECT_EQ(RgbaSha256(img), e.sha) << e.path;
    ++matched;
  }
}

}  // namespace

TEST(J2kCorpus, EveryFileAgainstTheManifest) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  int matched = 0;
  for (const char* folder : {"jp2", "pgx", "pnm", "ras"}) CheckFolder(folder, matched);
  EXPECT_GT(matched, 50);
}

TEST(J2kEncode, SavesThroughFilesInEveryOutput) {
  ScratchDir dir;
  for (int format : {ImageFormat::Jp2, ImageFormat::Jpc, ImageFormat::Pnm, ImageFormat::Ras, ImageFormat::Pgx}) {
    auto img = MakePicture(13, 5, format == ImageFormat::Pgx ? 8 : 24);
    img->SetQuality(100);
    const std::string path = dir.File("out" + std::to_string(format));
    ASSERT_TRUE(SaveImageFile(*img, path.c_str(), format)) << format << ": " << img->LastError();
    Image back;
    ASSERT_TRUE(LoadImageFile(back, path.c_str(), format)) << back.LastError();
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(*img)) << format;
  }
}
