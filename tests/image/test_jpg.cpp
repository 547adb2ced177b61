// JPEG codec: corpus decoding, resolution from JFIF and EXIF, the EXIF scanner's bounds,
// CMYK/YCCK conversion, option bits, decode scale, dimensions-only reads, errors, round trips.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/image_file.h"
#include "image/codecs/image_jpg.h"
#include "image/codecs/jpeg_exif.h"
#include "image/image_metadata.h"
#include "tests/support/corpus.h"
#include "tests/support/failing_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(ImageJPG& codec) {
  MemoryStream out;
  out.OpenEmpty();
  EXPECT_TRUE(codec.EncodeTo(&out)) << codec.LastError();
  const uint8_t* p = out.TakeBuffer(false);
  return Bytes(p, p + out.Size());
}

// Encodes `image` through a codec object sharing its pixels, as the dispatcher does.
Bytes EncodeImage(const Image& image) {
  ImageJPG codec;
  codec.MakeGhostOf(image);
  return Encode(codec);
}

bool Decode(ImageJPG& codec, const Bytes& bytes) {
  static const uint8_t none = 0;  // an empty file is still a file
  MemoryStream in = MakeReadStream(bytes.empty() ? &none : bytes.data(), bytes.size());
  return codec.DecodeFrom(&in);
}

// A 24-bit test picture: smooth gradients, so that JPEG keeps it close.
void FillGradient(Image& image) {
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < image.Width(); ++x) {
      row[3 * x + 0] = uint8_t(x * 4);        // blue
      row[3 * x + 1] = uint8_t(y * 4);        // green
      row[3 * x + 2] = uint8_t(200 - x * 2);  // red
    }
  }
}

int MaxDifference(const Image& a, const Image& b) {
  std::vector<uint8_t> ra = RgbaBytes(a), rb = RgbaBytes(b);
  if (ra.size() != rb.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < ra.size(); ++i) worst = std::max(worst, std::abs(ra[i] - rb[i]));
  return worst;
}

// Mean difference per channel: dithered output is compared by its average.
double MeanDifference(const Image& a, const Image& b) {
  std::vector<uint8_t> ra = RgbaBytes(a), rb = RgbaBytes(b);
  if (ra.size() != rb.size() || ra.empty()) return 256;
  double sum = 0;
  for (size_t i = 0; i < ra.size(); ++i) sum += std::abs(ra[i] - rb[i]);
  return sum / double(ra.size());
}

bool HasMarker(const Bytes& bytes, uint8_t marker) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
  return false;
}

// Replaces the JFIF density fields of a file this codec wrote (APP0 right after SOI).
void PatchJfif(Bytes& bytes, uint8_t unit, uint16_t x, uint16_t y) {
  ASSERT_GE(bytes.size(), 20u);
  ASSERT_EQ(0, std::memcmp(&bytes[6], "JFIF", 5));
  bytes[13] = unit;
  bytes[14] = uint8_t(x >> 8);
  bytes[15] = uint8_t(x);
  bytes[16] = uint8_t(y >> 8);
  bytes[17] = uint8_t(y);
}

// A big-endian EXIF APP1 payload with the given first-directory entries. Each entry is
// tag, type, count, value; RATIONAL values are stored after the directory.
struct ExifEntry {
  uint16_t tag, type;
  uint32_t count;
  uint32_t value;  // SHORT/LONG value, or numerator of a RATIONAL
  uint32_t denominator = 1;
};

Bytes ExifPayload(const std::vector<ExifEntry>& entries) {
  Bytes tiff = {'M', 'M', 0, 42, 0, 0, 0, 8};
  auto put16 = [&](uint16_t v) {
    tiff.push_back(uint8_t(v >> 8));
    tiff.push_back(uint8_t(v));
  };
  auto put32 = [&](uint32_t v) {
    put16(uint16_t(v >> 16));
    put16(uint16_t(v));
  };
  put16(uint16_t(entries.size()));
  uint32_t extra = uint32_t(8 + 2 + entries.size() * 12 + 4);
  std::vector<uint32_t> rationals;
  for (const ExifEntry& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(e.count);
    if (e.type == 5) {
      put32(extra);
      extra += 8;
      rationals.push_back(e.value);
      rationals.push_back(e.denominator);
    } else if (e.type == 3) {
      put16(uint16_t(e.value));
      put16(0);
    } else {
      put32(e.value);
    }
  }
  put32(0);
  for (uint32_t v : rationals) put32(v);
  Bytes out = {'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), tiff.begin(), tiff.end());
  return out;
}

// Inserts an APP1 segment with `payload` right after SOI.
Bytes WithApp1(const Bytes& jpeg, const Bytes& payload) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  const size_t length = payload.size() + 2;
  out.push_back(0xFF);
  out.push_back(0xE1);
  out.push_back(uint8_t(length >> 8));
  out.push_back(uint8_t(length));
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes SmallJpeg(int width = 16, int height = 8) {
  Image image(width, height, 24, ImageFormat::Jpg);
  FillGradient(image);
  return EncodeImage(image);
}

// A CMYK (or YCCK) JPEG of one flat colour, written by libjpeg directly (with its Adobe
// marker, so the samples are stored inverted as Adobe applications do).
Bytes FlatCmykJpeg(const uint8_t cmyk[4], bool ycck, bool adobe = true) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  if (ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  cinfo.write_Adobe_marker = adobe;
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(16 * 4);
  for (int x = 0; x < 16; ++x) std::memcpy(&row[4 * x], cmyk, 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Corpus

// The raw four-component samples of a CMYK or YCCK file as libjpeg gives them (false for files
// with another number of components).
bool ReadRawCmyk(const std::string& path, std::vector<uint8_t>& samples) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.num_components == 4;
  if (cmyk) {
    jpeg_start_decompress(&cinfo);
    samples.assign(size_t(cinfo.output_width) * cinfo.output_height * 4, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = samples.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return cmyk;
}

// Every valid file decodes to the manifest's pixels, except by one rule: CMYK and YCCK files
// (none in the public part) are converted here by B = c2·k/255, G = c1·k/255, R = c0·k/255
// while the reference uses ImageMagick's own CMYK conversion; they are checked against that
// formula applied to libjpeg's own samples instead.
TEST(JpgCorpus, ValidFilesDecodeToReferencePixels) {
  auto entries = CorpusEntries("jpeg");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  int checked = 0;
  for (const CorpusEntry& e : entries) {
    if (!e.Valid()) continue;
    SCOPED_TRACE(e.path);
    FILE* f = std::fopen(e.FullPath().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    FileStream stream(f);
    ImageJPG codec;
    ASSERT_TRUE(codec.DecodeFrom(&stream)) << codec.LastError();
    std::fclose(f);
    EXPECT_EQ(std::to_string(codec.Width()), e.width);
    EXPECT_EQ(std::to_string(codec.Height()), e.height);
    std::vector<uint8_t> cmyk;
    if (ReadRawCmyk(e.FullPath(), cmyk)) {
      std::vector<uint8_t> want;
      for (size_t i = 0; i < cmyk.size(); i += 4) {
        const unsigned k = cmyk[i + 3];
        want.insert(want.end(), {uint8_t(cmyk[i] * k / 255), uint8_t(cmyk[i + 1] * k / 255),
                                 uint8_t(cmyk[i + 2] * k / 255), 255});
      }
      EXPECT_EQ(RgbaBytes(codec), want);
    } else if (e.HasReference()) {
      EXPECT_EQ(RgbaSha256(codec), e.sha);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(JpgCorpus, MalformedFilesFailCleanlyOrRecover) {
  auto entries = CorpusEntries("jpeg");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  for (const CorpusEntry& e : entries) {
    if (e.Valid()) continue;
    SCOPED_TRACE(e.path);
    Image image;
    if (LoadImageFile(image, e.FullPath().c_str(), ImageFormat::Jpg)) {
      // A recovered image is whole: every row exists.
      EXPECT_TRUE(image.HasBlock());
      EXPECT_EQ(RgbaBytes(image).size(), size_t(image.Width()) * image.Height() * 4);
    } else {
      EXPECT_STRNE(image.LastError(), "");
    }
  }
}

// Resolution as the files state it: JFIF dots per centimetre, EXIF in several units, EXIF
// winning over JFIF, JFIF used when the EXIF block has no resolution tags.
TEST(JpgCorpus, ResolutionFromJfifAndExif) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  struct Case {
    const char* path;
    int xDpi, yDpi;
  } cases[] = {
      {"jpeg/derived_hopper_jfif_dpcm118.jpg", 300, 300},   // JFIF 118 dots/cm
      {"jpeg/derived_hopper_optimize.jpg", 1, 1},           // JFIF unit 0, density 1
      {"jpeg/pillow_hopper.jpg", 96, 96},                   // JFIF 96 dpi
      {"jpeg/derived_hopper_exif_cm.jpg", 102, 51},         // EXIF 40 and 20 per cm: 101.6, 50.8
      {"jpeg/pillow_flower.jpg", 180, 180},                 // EXIF 180 dpi over JFIF 72
      {"jpeg/pillow_exif_typeerror.jpg", 500, 500},         // EXIF 2000/4 dpi
      {"jpeg/imagers_progressive-cat.jpg", 72, 72},         // EXIF without resolution: JFIF
      {"jpeg/pillow_exif_gps.jpg", 96, 96},                 // EXIF unit 65535: unusable
      {"jpeg/local_python3.11.7-imghdrdata-python-raw.jpg", 96, 96},  // neither
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Image image;
    ASSERT_TRUE(LoadImageFile(image, (CorpusDir() + "/" + c.path).c_str(), ImageFormat::Jpg));
    EXPECT_EQ(image.Settings().xDpi, c.xDpi);
    EXPECT_EQ(image.Settings().yDpi, c.yDpi);
  }
}

// ---------------------------------------------------------------------------------------------
// Resolution and EXIF on files made here

TEST(JpgResolution, JfifUnitsAndDensities) {
  struct Case {
    uint8_t unit;
    uint16_t x, y;
    int xDpi, yDpi;
  } cases[] = {
      {2, 118, 118, 300, 300},  // dots per centimetre, rounded
      {2, 40, 20, 102, 51},
      {0, 1, 1, 1, 1},          // aspect ratio only: taken as it stands
      {1, 72, 150, 72, 150},
      {1, 0, 0, 96, 96},        // 0 becomes the default
  };
  const Bytes base = SmallJpeg();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.unit) * 1000 + c.x);
    Bytes bytes = base;
    PatchJfif(bytes, c.unit, c.x, c.y);
    ImageJPG codec;
    ASSERT_TRUE(Decode(codec, bytes)) << codec.LastError();
    EXPECT_EQ(codec.Settings().xDpi, c.xDpi);
    EXPECT_EQ(codec.Settings().yDpi, c.yDpi);
  }
}

TEST(JpgResolution, ExifResolutionAndUnit) {
  struct Case {
    uint32_t num, den;
    uint16_t unit;  // 0: no unit tag
    int dpi;
  } cases[] = {
      {72, 1, 2, 72},
      {72, 1, 0, 72},          // unit absent: inches
      {300, 1, 1, 300},        // "no unit" is taken as inches
      {2000000, 10000, 3, 508},  // 200 per cm: 200 ÷ 0.3937008 = 507.99997, nearest
      {118, 1, 3, 300},          // 118 per cm: 299.72 dpi
      {1181102, 10000, 3, 300},  // 118.1102 per cm: 299.99991 dpi
      {2999994, 10000, 2, 300},  // 299.9994 per inch, as 11811 per metre reads
      {4, 1, 4, 102},          // 4 per mm: 101.6 dpi
      {72, 0, 2, 96},          // zero denominator: unusable, default kept
      {72, 1, 9, 96},          // unknown unit: unusable
  };
  const Bytes base = SmallJpeg();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den) + " unit " +
                 std::to_string(c.unit));
    std::vector<ExifEntry> entries = {{282, 5, 1, c.num, c.den}, {283, 5, 1, c.num, c.den}};
    if (c.unit != 0) entries.push_back({296, 3, 1, c.unit});
    Bytes bytes = base;
    PatchJfif(bytes, 1, 10, 10);  // EXIF wins over JFIF
    bytes = WithApp1(bytes, ExifPayload(entries));
    ImageJPG codec;
    ASSERT_TRUE(Decode(codec, bytes)) << codec.LastError();
    EXPECT_EQ(codec.Settings().xDpi, c.dpi);
    EXPECT_EQ(codec.Settings().yDpi, c.dpi);
  }
}

TEST(JpgExif, OrientationIsReadAndKept) {
  const Bytes jpeg = WithApp1(SmallJpeg(), ExifPayload({{274, 3, 1, 6}}));
  ImageJPG codec;
  ASSERT_TRUE(Decode(codec, jpeg));
  EXPECT_EQ(codec.ExifOrientation(), 6);
  // The decoder itself does not turn the picture.
  EXPECT_EQ(codec.Width(), 16);
  EXPECT_EQ(codec.Height(), 8);

  // The orientation the conversion reads is the one in the metadata the decoder kept.
  ASSERT_TRUE(codec.Settings().metadata);
  EXPECT_EQ(ExifOrientationOf(codec.Settings().metadata->exif), 6);

  ImageJPG plain;
  ASSERT_TRUE(Decode(plain, SmallJpeg()));
  EXPECT_EQ(plain.ExifOrientation(), 0);
  ImageJPG outOfRange;
  ASSERT_TRUE(Decode(outOfRange, WithApp1(SmallJpeg(), ExifPayload({{274, 3, 1, 9}}))));
  EXPECT_EQ(outOfRange.ExifOrientation(), 0);

  ScratchDir dir;
  const std::string path = dir.File("o.jpg");
  ASSERT_TRUE(WriteFileBytes(path, std::string(jpeg.begin(), jpeg.end())));
  Image loaded;
  ASSERT_TRUE(LoadImageFile(loaded, path.c_str(), ImageFormat::Jpg)) << loaded.LastError();
  ASSERT_TRUE(loaded.Settings().metadata);
  EXPECT_EQ(ExifOrientationOf(loaded.Settings().metadata->exif), 6);
  Image missing;
  EXPECT_FALSE(LoadImageFile(missing, dir.File("missing.jpg").c_str(), ImageFormat::Jpg));
  EXPECT_FALSE(missing.Settings().metadata);
}

// Offsets and counts that point outside the segment are refused, never followed.
TEST(JpgExif, ParserBoundsEveryOffsetBySegment) {
  Bytes good = ExifPayload({{274, 3, 1, 3}, {282, 5, 1, 300, 1}});
  {
    ImageJPG::ExifReader r;
    ASSERT_TRUE(r.ParseApp1(good.data(), good.size())) << r.LastError();
    EXPECT_EQ(r.Orientation(), 3);
    EXPECT_TRUE(r.HasXResolution());
    EXPECT_DOUBLE_EQ(r.XResolution(), 300);
  }
  {  // first directory past the end
    Bytes b = good;
    b[6 + 4] = 0x7F;
    ImageJPG::ExifReader r;
    EXPECT_FALSE(r.ParseApp1(b.data(), b.size()));
  }
  {  // entry count larger than the segment holds
    Bytes b = good;
    b[6 + 8] = 0xFF;
    b[6 + 9] = 0xFF;
    ImageJPG::ExifReader r;
    EXPECT_FALSE(r.ParseApp1(b.data(), b.size()));
  }
  {  // rational value offset past the end: the tag is ignored
    Bytes b = good;
    const size_t entry = 6 + 8 + 2 + 12;  // second entry
    b[entry + 8] = 0xFF;
    ImageJPG::ExifReader r;
    ASSERT_TRUE(r.ParseApp1(b.data(), b.size()));
    EXPECT_FALSE(r.HasXResolution());
    EXPECT_EQ(r.Orientation(), 3);
  }
  {  // every truncation of the block is handled
    for (size_t n = 0; n < good.size(); ++n) {
      ImageJPG::ExifReader r;
      r.ParseApp1(good.data(), n);
    }
  }
  {  // bad byte order and magic
    Bytes b = good;
    b[6] = 'X';
    ImageJPG::ExifReader r;
    EXPECT_FALSE(r.ParseApp1(b.data(), b.size()));
    b = good;
    b[6 + 3] = 43;
    EXPECT_FALSE(r.ParseApp1(b.data(), b.size()));
  }
}

TEST(JpgExif, ScanStopsAtImageDataAndOnBadMarkers) {
  ImageJPG::ExifReader r;
  Bytes plain = SmallJpeg();
  MemoryStream in = MakeReadStream(plain.data(), plain.size());
  EXPECT_FALSE(r.Scan(&in));
  // Seven fill bytes before a marker end the scan.
  Bytes fill = {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE1, 0, 4, 0, 0};
  MemoryStream fillIn = MakeReadStream(fill.data(), fill.size());
  EXPECT_FALSE(r.Scan(&fillIn));
  EXPECT_EQ(r.LastError(), "too many fill bytes");
  // A segment length running past the end of the file.
  Bytes cut = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x', 'i', 'f', 0, 0};
  MemoryStream cutIn = MakeReadStream(cut.data(), cut.size());
  EXPECT_FALSE(r.Scan(&cutIn));
  // An EXIF block after 20 other segments is not looked for.
  Bytes many = {0xFF, 0xD8};
  for (int i = 0; i < 20; ++i) many.insert(many.end(), {0xFF, 0xE2, 0, 2});
  Bytes exif = WithApp1({0xFF, 0xD8}, ExifPayload({{274, 3, 1, 8}}));
  many.insert(many.end(), exif.begin() + 2, exif.end());
  MemoryStream manyIn = MakeReadStream(many.data(), many.size());
  EXPECT_FALSE(r.Scan(&manyIn));
  many.erase(many.begin() + 2, many.begin() + 6);
  MemoryStream nineteen = MakeReadStream(many.data(), many.size());
  ImageJPG::ExifReader r2;
  EXPECT_TRUE(r2.Scan(&nineteen));
  EXPECT_EQ(r2.Orientation(), 8);
}

// ---------------------------------------------------------------------------------------------
// Decoding variants

TEST(JpgDecode, CmykAndYcckGoThroughTheStandardCmykProfile) {
  // Without a profile of their own the samples go through the standard SWOP profile. The
  // expected colours are Little CMS's transicc through that profile (relative colorimetric,
  // black point compensation): an Adobe file stores 255 − ink, so 200, 100, 50, 128 is
  // 21.6 %, 60.8 %, 80.4 %, 49.8 % ink, sRGB 117.5, 69.7, 37.2; a file without Adobe's
  // segment stores the ink itself, 78.4 %, 39.2 %, 19.6 %, 50.2 %, sRGB 25.7, 77.6, 102.9.
  // (The fixed formula gave 100, 50, 25 for the first.) The decoder's 8-bit transform
  // interpolates a precalculated grid, which in the darks moves by up to 3 levels.
  const uint8_t cmyk[4] = {200, 100, 50, 128};
  struct Case {
    bool ycck, adobe;
    int red, green, blue;
  } cases[] = {{false, true, 117, 70, 37}, {true, true, 117, 70, 37}, {false, false, 26, 78, 103}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.ycck ? "YCCK" : "CMYK") + (k.adobe ? " Adobe" : " plain"));
    ImageJPG codec;
    ASSERT_TRUE(Decode(codec, FlatCmykJpeg(cmyk, k.ycck, k.adobe))) << codec.LastError();
    EXPECT_EQ(codec.Bpp(), 24);
    RGBQUAD c = codec.ReadColorUnchecked(5, 5);
    EXPECT_NEAR(c.rgbRed, k.red, 3);
    EXPECT_NEAR(c.rgbGreen, k.green, 3);
    EXPECT_NEAR(c.rgbBlue, k.blue, 3);
  }
}

TEST(JpgDecode, DecodeScaleZeroIsFullSizeAndOthersShrink) {
  const Bytes jpeg = SmallJpeg(16, 8);
  struct Case {
    uint8_t scale;
    int w, h;
  } cases[] = {{0, 16, 8}, {1, 16, 8}, {2, 8, 4}, {4, 4, 2}, {8, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.scale));
    ImageJPG codec;
    codec.Settings().decodeScale = c.scale;
    ASSERT_TRUE(Decode(codec, jpeg)) << codec.LastError();
    EXPECT_EQ(codec.Width(), c.w);
    EXPECT_EQ(codec.Height(), c.h);
  }
}

TEST(JpgDecode, EscapeMinusOneGivesDimensionsOnly) {
  ImageJPG codec;
  codec.Settings().escape = -1;
  ASSERT_TRUE(Decode(codec, SmallJpeg(40, 24)));
  EXPECT_FALSE(codec.HasBlock());
  EXPECT_EQ(codec.Width(), 40);
  EXPECT_EQ(codec.Height(), 24);
  // Any other escape value stops the decoder.
  ImageJPG stopped;
  stopped.Settings().escape = 1;
  EXPECT_FALSE(Decode(stopped, SmallJpeg()));
  EXPECT_STREQ(stopped.LastError(), "Cancelled");
}

TEST(JpgDecode, OptionBits) {
  Image image(64, 32, 24, ImageFormat::Jpg);
  FillGradient(image);
  const Bytes jpeg = EncodeImage(image);
  {  // 0x80 greyscale output
    ImageJPG codec;
    codec.SetFormatOption(JpegOption::DecodeGray, ImageFormat::Jpg);
    ASSERT_TRUE(Decode(codec, jpeg));
    EXPECT_EQ(codec.Bpp(), 8);
    EXPECT_TRUE(codec.IsIdentityGray());
  }
  {  // 0x100 quantised to the quality number of colours, with the library's map
    ImageJPG codec;
    codec.SetQuality(64);
    codec.SetFormatOption(JpegOption::Quantize, ImageFormat::Jpg);
    ASSERT_TRUE(Decode(codec, jpeg)) << codec.LastError();
    EXPECT_EQ(codec.Bpp(), 8);
    EXPECT_LE(codec.Header().biClrImportant, 64u);
    EXPECT_GT(codec.Header().biClrImportant, 0u);
    int highest = 0;
    for (int y = 0; y < codec.Height(); ++y)
      for (int x = 0; x < codec.Width(); ++x) highest = std::max<int>(highest, codec.ReadIndex(x, y));
    EXPECT_LT(highest, int(codec.Header().biClrImportant));
    EXPECT_LT(MeanDifference(codec, image), 8);
  }
  {  // 0x800 plain upsampling still gives the picture
    ImageJPG codec;
    codec.SetFormatOption(JpegOption::NoFancyUpsampling, ImageFormat::Jpg);
    ASSERT_TRUE(Decode(codec, jpeg));
    EXPECT_LT(MaxDifference(codec, image), 40);
  }
}

// ---------------------------------------------------------------------------------------------
// Encoding

TEST(JpgEncode, RgbRoundTripKeepsPixelsAndResolution) {
  Image image(37, 21, 24, ImageFormat::Jpg);  // odd size: partial blocks
  FillGradient(image);
  image.SetQuality(100);
  image.SetHorizontalDpi(300);
  image.SetVerticalDpi(150);
  const Bytes jpeg = EncodeImage(image);
  ImageJPG back;
  ASSERT_TRUE(Decode(back, jpeg)) << back.LastError();
  EXPECT_EQ(back.Width(), 37);
  EXPECT_EQ(back.Height(), 21);
  EXPECT_EQ(back.Bpp(), 24);
  EXPECT_LE(MaxDifference(back, image), 12);
  EXPECT_EQ(back.Settings().xDpi, 300);
  EXPECT_EQ(back.Settings().yDpi, 150);
  // Lower quality gives a smaller file of the same picture.
  image.SetQuality(20);
  EXPECT_LT(EncodeImage(image).size(), jpeg.size());
}

TEST(JpgEncode, GreyImagesHaveOneComponentOtherPalettesAreRefused) {
  Image grey(32, 16, 8, ImageFormat::Jpg);
  for (int i = 0; i < 256; ++i) grey.SetPaletteEntry(i, MakeRgbQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) grey.WriteIndex(x, y, uint8_t(x * 8));
  const Bytes jpeg = EncodeImage(grey);
  ImageJPG back;
  ASSERT_TRUE(Decode(back, jpeg));
  EXPECT_EQ(back.Bpp(), 8);  // one component comes back as a grey image
  EXPECT_LE(MaxDifference(back, grey), 4);

  Image grey16(8, 8, 4, ImageFormat::Jpg);
  grey16.LoadGrayRamp();
  Image colour(8, 8, 8, ImageFormat::Jpg);
  colour.LoadGrayRamp();
  colour.SetPaletteEntry(3, MakeRgbQuad(255, 0, 0));
  Image mono(8, 8, 1, ImageFormat::Jpg);  // {0,0,0},{1,1,1} is an identity ramp but 1-bit
  mono.SetPaletteEntry(1, MakeRgbQuad(1, 1, 1));
  for (Image* refused : {&grey16, &colour, &mono}) {
    ImageJPG codec;
    codec.MakeGhostOf(*refused);
    MemoryStream out;
    out.OpenEmpty();
    EXPECT_FALSE(codec.EncodeTo(&out));
    EXPECT_STREQ(codec.LastError(), "JPEG can save only RGB or GreyScale images");
  }
}

TEST(JpgEncode, OptionBitsChangeTheCoding) {
  Image image(64, 64, 24, ImageFormat::Jpg);
  FillGradient(image);
  struct Case {
    uint32_t option;
    uint8_t marker;  // start-of-frame marker expected
  } cases[] = {
      {0, 0xC0},
      {JpegOption::Progressive, 0xC2},
      {JpegOption::Arithmetic, 0xC9},
      {JpegOption::OptimizeCoding, 0xC0},
      {JpegOption::Baseline | JpegOption::Smoothing, 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    image.SetFormatOption(c.option, ImageFormat::Jpg);
    const Bytes jpeg = EncodeImage(image);
    EXPECT_TRUE(HasMarker(jpeg, c.marker));
    ImageJPG back;
    ASSERT_TRUE(Decode(back, jpeg)) << back.LastError();
    EXPECT_LE(MaxDifference(back, image), 40);
  }
  image.SetFormatOption(JpegOption::EncodeGray, ImageFormat::Jpg);
  ImageJPG back;
  ASSERT_TRUE(Decode(back, EncodeImage(image)));
  EXPECT_EQ(back.Bpp(), 8);
}

TEST(JpgEncode, WriteFailureIsReported) {
  Image image(128, 128, 24, ImageFormat::Jpg);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128 * 3; ++x) image.RowPointer(y)[x] = uint8_t((x * 31 + y * 17) ^ (x * y));
  ASSERT_GT(EncodeImage(image).size(), 9000u);
  for (size_t limit : {size_t(0), size_t(100), size_t(5000), size_t(8192)}) {
    SCOPED_TRACE(limit);
    ImageJPG codec;
    codec.MakeGhostOf(image);
    FailingStream out(limit);
    EXPECT_FALSE(codec.EncodeTo(&out));
    EXPECT_NE(std::string(codec.LastError()).find("write"), std::string::npos) << codec.LastError();
  }
}

// ---------------------------------------------------------------------------------------------
// Hostile input

TEST(JpgDecode, MalformedInputFailsWithLibraryText) {
  ImageJPG empty;
  EXPECT_FALSE(Decode(empty, {}));
  EXPECT_NE(std::string(empty.LastError()).find("mpty"), std::string::npos) << empty.LastError();

  ImageJPG png;
  EXPECT_FALSE(Decode(png, {0x89, 'P', 'N', 'G', 13, 10, 26, 10}));
  EXPECT_NE(std::string(png.LastError()).find("Not a JPEG"), std::string::npos) << png.LastError();

  // Every cut of a real file either fails with a text or gives a whole image.
  const Bytes jpeg = SmallJpeg(32, 32);
  for (size_t n = 1; n < jpeg.size(); n += 7) {
    ImageJPG codec;
    Bytes cut(jpeg.begin(), jpeg.begin() + n);
    if (Decode(codec, cut)) {
      EXPECT_EQ(codec.Width(), 32);
    } else {
      EXPECT_STRNE(codec.LastError(), "");
    }
  }
}

TEST(JpgDecode, HugeHeaderIsRefusedBeforeAllocating) {
  // A progressive frame header of 65000 × 65000 with three components, then nothing.
  Image image(8, 8, 24, ImageFormat::Jpg);
  FillGradient(image);
  image.SetFormatOption(JpegOption::Progressive, ImageFormat::Jpg);
  Bytes jpeg = EncodeImage(image);
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = 0xFD;
      jpeg[i + 6] = 0xE8;
      jpeg[i + 7] = 0xFD;
      jpeg[i + 8] = 0xE8;
      break;
    }
  }
  ImageJPG codec;
  EXPECT_FALSE(Decode(codec, jpeg));
  EXPECT_STREQ(codec.LastError(), "IMAGE_MAX_MEMORY exceeded");
  // The dimensions alone can still be asked for.
  ImageJPG dims;
  dims.Settings().escape = -1;
  ASSERT_TRUE(Decode(dims, jpeg));
  EXPECT_EQ(dims.Width(), 65000);
}

TEST(JpgDispatch, LoadsAndSavesThroughTheFileLayer) {
  ScratchDir dir;
  Image image(20, 10, 24, ImageFormat::Jpg);
  FillGradient(image);
  const std::string path = dir.File("a.jpg");
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Jpg)) << image.LastError();
  Image back;
  ASSERT_TRUE(LoadImageFile(back, path.c_str(), ImageFormat::Jpg)) << back.LastError();
  EXPECT_EQ(back.Format(), ImageFormat::Jpg);
  EXPECT_EQ(back.Width(), 20);
  // Detection finds it under another name.
  Image detected;
  ASSERT_TRUE(LoadImageFile(detected, path.c_str(), ImageFormat::AutoDetect));
  EXPECT_EQ(detected.Height(), 10);
}
