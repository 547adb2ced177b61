// The HEIF and AVIF reader: the sample files heif-enc and avifenc made (8, 10 and 12 bits,
// alpha, a rotation and a mirroring the file declares), each compared with the picture the
// encoder was given; damaged files; the memory limit; detection by content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/codecs/image_heif.h"
#include "image/image_file.h"
#include "tests/support/picture_compare.h"
#include "tests/support/corpus.h"

namespace {

std::string Fixture(const std::string& name) {
  return std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/heif/" + name;
}

// RGBA, top row first, turned a quarter anti-clockwise: the top right corner comes to the top
// left.
std::vector<uint8_t> TurnLeft(const std::vector<uint8_t>& rgba, int& w, int& h) {
  std::vector<uint8_t> out(rgba.size());
  const int nw = h, nh = w;
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x)
      for (int k = 0; k < 4; ++k) out[(size_t(y) * nw + x) * 4 + k] = rgba[(size_t(x) * w + (w - 1 - y)) * 4 + k];
  w = nw;
  h = nh;
  return out;
}

std::vector<uint8_t> MirrorLeftRight(const std::vector<uint8_t>& rgba, int w, int h) {
  std::vector<uint8_t> out(rgba.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) out[(size_t(y) * w + x) * 4 + k] = rgba[(size_t(y) * w + (w - 1 - x)) * 4 + k];
  return out;
}

TEST(HeifRead, EachSampleMatchesThePictureItWasMadeFrom) {
  enum Turn { Upright, Left, LeftMirrored };
  struct Case {
    const char* file;
    const char* source;
    Turn turn;
    bool alpha;
  } cases[] = {
      {"quadrants.heic", "quadrants.png", Upright, false},
      {"10bit.heic", "quadrants.png", Upright, false},
      {"alpha.heic", "alpha.png", Upright, true},
      {"quadrants.avif", "quadrants.png", Upright, false},
      {"12bit.avif", "quadrants.png", Upright, false},
      {"alpha.avif", "alpha.png", Upright, true},
      {"rotated.avif", "quadrants.png", Left, false},
      {"rotated_mirrored.avif", "quadrants.png", LeftMirrored, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Image source, heif;
    ASSERT_TRUE(LoadImageFile(source, Fixture(c.source).c_str(), ImageFormat::Png));
    ASSERT_TRUE(DecodeFile(Fixture(c.file), heif, ImageFormat::Heif)) << heif.LastError();
    int w = source.Width(), h = source.Height();
    std::vector<uint8_t> expected = RgbaBytes(source);
    if (c.turn != Upright) expected = TurnLeft(expected, w, h);
    if (c.turn == LeftMirrored) expected = MirrorLeftRight(expected, w, h);
    EXPECT_EQ(heif.Format(), ImageFormat::Heif);
    ASSERT_EQ(heif.Width(), w);
    ASSERT_EQ(heif.Height(), h);
    EXPECT_EQ(heif.Bpp(), 24);
    EXPECT_EQ(heif.HasAlpha(), c.alpha);
    // Lossy coding blurs the sharp edges between the quadrants; the average stays close.
    EXPECT_LE(MeanDifference(VisibleRgba(RgbaBytes(heif)), VisibleRgba(expected)), 6.0);
    // The middle of each quadrant keeps its colour.
    for (int qy : {h / 4, 3 * h / 4})
      for (int qx : {w / 4, 3 * w / 4}) {
        const size_t at = (size_t(qy) * w + qx) * 4;
        const std::vector<uint8_t> ours = RgbaBytes(heif);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[at + k], expected[at + k], 12) << qx << "," << qy;
      }
  }
}

TEST(HeifRead, DamagedFilesFailWithTheLibrarysReason) {
  const std::string heic = ReadFileBytes(Fixture("quadrants.heic"));
  struct Case {
    const char* label;
    std::string bytes;
    const char* text;  // null: the library's own text, whatever it says
  } cases[] = {
      {"png", ReadFileBytes(Fixture("quadrants.png")), "Not a HEIF file"},
      {"short", "\0\0\0\x18", "Not a HEIF file"},
      {"other brand", std::string("\0\0\0\x14" "ftypqt  \0\0\0\0qt  ", 20), "Not a HEIF file"},
      {"cut", ReadFileBytes(Fixture("truncated.heic")), nullptr},
      {"coded data cut", heic.substr(0, heic.size() - 200), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Image image;
    EXPECT_FALSE(DecodeBytes(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), image, ImageFormat::Heif));
    if (c.text != nullptr) EXPECT_STREQ(image.LastError(), c.text);
    else EXPECT_GT(std::string(image.LastError()).size(), 5u) << image.LastError();
    EXPECT_FALSE(image.HasBlock());
  }
}

TEST(HeifRead, APictureBeyondTheMemoryLimitIsRefusedBeforeDecoding) {
  // 32 × 24 at 32 bits is 96 units: the limit lets through pictures of about 50 pixels.
  SetImageMemoryLimit(6);
  Image image;
  EXPECT_FALSE(DecodeFile(Fixture("quadrants.heic"), image, ImageFormat::Heif));
  SetImageMemoryLimit(256000000);
  EXPECT_NE(std::string(image.LastError()), "");
  EXPECT_FALSE(image.HasBlock());
}

TEST(HeifRead, FoundByContentUnderAnyName) {
  ScratchDir dir;
  for (const char* name : {"phone.jpg", "picture", "web.AVIF", "phone.HEIC"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    const bool avif = std::string(name).find("AVIF") != std::string::npos;
    ASSERT_TRUE(WriteFileBytes(path, ReadFileBytes(Fixture(avif ? "alpha.avif" : "quadrants.heic"))));
    Image image;
    ASSERT_TRUE(LoadImageFile(image, path.c_str(), FormatFromExtension(path))) << image.LastError();
    EXPECT_EQ(image.Format(), ImageFormat::Heif);
    EXPECT_EQ(image.HasAlpha(), avif);
  }
  EXPECT_EQ(FormatFromExtension("x.heif"), ImageFormat::Heif);
}

// HEIC and AVIF writing, read back by the reader: the picture close at a high quality
// (lossless AVIF exactly), alpha kept only where the picture has some.
TEST(HeifWrite, WrittenFilesReadBack) {
  for (const char* name : {"quadrants.png", "alpha.png"}) {
    Image source;
    ASSERT_TRUE(LoadImageFile(source, Fixture(name).c_str(), ImageFormat::Png));
    const bool alpha = std::string(name) == "alpha.png";
    for (int format : {int(ImageFormat::Heif), int(ImageFormat::Avif)}) {
      for (bool lossless : {false, true}) {
        if (lossless && format == ImageFormat::Heif) continue;
        SCOPED_TRACE(std::string(name) + " format " + std::to_string(format) +
                     (lossless ? " lossless" : ""));
        source.SetQuality(95);
        source.SetFormatOption(lossless ? HeifOption::Lossless : 0, format);
        std::vector<uint8_t> out;
        ASSERT_TRUE(EncodeBytes(source, out, format)) << source.LastError();
        Image back;
        ASSERT_TRUE(DecodeBytes(out, back, ImageFormat::Heif)) << back.LastError();
        ASSERT_EQ(back.Width(), source.Width());
        ASSERT_EQ(back.Height(), source.Height());
        EXPECT_EQ(back.HasAlpha(), alpha);
        if (lossless) EXPECT_EQ(RgbaBytes(back), RgbaBytes(source));
        else EXPECT_LE(MeanDifference(VisibleRgba(RgbaBytes(back)), VisibleRgba(RgbaBytes(source))), 3.0);
      }
    }
  }
}

TEST(HeifRead, ACancelStopsTheDecoder) {
  Image image;
  CancelToken cancel;
  cancel.Request();
  image.Settings().cancel = &cancel;
  EXPECT_FALSE(DecodeFile(Fixture("quadrants.heic"), image, ImageFormat::Heif));
  EXPECT_STREQ(image.LastError(), "Cancelled");
}

}  // namespace
