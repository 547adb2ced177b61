// The WebP codec: the sample files cwebp and img2webp made, each compared with the picture the
// encoder was given; damaged and hostile files; detection by content; and written files read
// back by dwebp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/codecs/image_webp.h"
#include "image/image_file.h"
#include "tests/support/picture_compare.h"
#include "tests/support/corpus.h"

namespace {

std::string Fixture(const std::string& name) {
  return std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/webp/" + name;
}

// The largest difference of any channel (alpha included) between two pictures of one size.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// dwebp's reading of a file as RGBA, top row first; empty when it cannot read it.
std::vector<uint8_t> DwebpRgba(const std::string& path, int& width, int& height) {
  ScratchDir dir;
  const std::string pam = dir.File("out.pam");
  const std::string cmd = "dwebp -quiet -pam '" + path + "' -o '" + pam + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  const std::string bytes = ReadFileBytes(pam);
  const size_t end = bytes.find("ENDHDR\n");
  if (end == std::string::npos ||
      std::sscanf(bytes.c_str(), "P7\nWIDTH %d\nHEIGHT %d\n", &width, &height) != 2)
    return {};
  return std::vector<uint8_t>(bytes.begin() + long(end + 7), bytes.end());
}

// Each sample decodes as dwebp decodes it, and close to (or, lossless, exactly as) the picture
// the encoder was given.
TEST(WebpRead, EachSampleMatchesThePictureItWasMadeFrom) {
  struct Case {
    const char* file;
    const char* source;
    double tolerance;
    bool alpha;
    bool lossless;
    int frames;
  } cases[] = {
      {"lossy.webp", "quadrants.png", 4, false, false, 1},
      {"lossless.webp", "quadrants.png", 0, false, true, 1},
      {"alpha_lossless.webp", "alpha.png", 0, true, true, 1},
      {"alpha_lossy.webp", "alpha.png", 4, true, false, 1},
      // Two lossless frames: the first is the quadrants, the second their negative. An
      // animation has no single coding, so its option word stays 0.
      {"animated.webp", "quadrants.png", 0, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Image source, webp;
    ASSERT_TRUE(LoadImageFile(source, Fixture(c.source).c_str(), ImageFormat::Png));
    ASSERT_TRUE(DecodeFile(Fixture(c.file), webp, ImageFormat::Webp)) << webp.LastError();
    EXPECT_EQ(webp.Format(), ImageFormat::Webp);
    ASSERT_EQ(webp.Width(), 32);
    ASSERT_EQ(webp.Height(), 24);
    EXPECT_EQ(webp.Bpp(), 24);
    EXPECT_EQ(webp.HasAlpha(), c.alpha);
    EXPECT_EQ(webp.GetFormatOption(ImageFormat::Webp), c.lossless ? 1u : 0u);
    EXPECT_EQ(webp.Settings().frameCount, c.frames);
    const std::vector<uint8_t> ours = RgbaBytes(webp);
    EXPECT_LE(MeanDifference(VisibleRgba(ours), VisibleRgba(RgbaBytes(source))), c.tolerance);
    if (c.frames == 1) {
      int w = 0, h = 0;
      EXPECT_EQ(ours, DwebpRgba(Fixture(c.file), w, h));
    }
  }
}

// A little-endian 32-bit field into a byte string.
void PutLE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

TEST(WebpRead, DamagedAndHostileFilesFailWithTheirReason) {
  const std::string lossy = ReadFileBytes(Fixture("lossy.webp"));
  ASSERT_GT(lossy.size(), 30u);
  // The RIFF length says 4 GB: only what the file holds is read.
  std::string huge = lossy;
  PutLE32(huge, 4, 0xFFFFFFF0u);
  // A lossless header asking for 16384 × 16384 pixels within a small memory limit.
  std::string wide = ReadFileBytes(Fixture("lossless.webp"));
  ASSERT_EQ(wide.compare(12, 4, "VP8L"), 0);
  // Width − 1 and height − 1 in 14 bits each after the signature byte 0x2F.
  const uint32_t dims = 16383u | (16383u << 14);
  for (int i = 0; i < 4; ++i) wide[21 + i] = char((dims >> (8 * i)) & 0xFF);
  struct Case {
    const char* label;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"png", ReadFileBytes(Fixture("quadrants.png")), "Not a WebP file"},
      {"riff of another kind", "RIFF\x10\0\0\0WAVEfmt ", "Not a WebP file"},
      {"short", "RIFF", "Not a WebP file"},
      {"cut", ReadFileBytes(Fixture("truncated.webp")), "WebP decoder: file is truncated"},
      {"length past the end", huge, nullptr},
      {"huge dimensions", wide, "IMAGE_MAX_MEMORY exceeded"},
  };
  SetImageMemoryLimit(1000000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Image image;
    std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    if (c.text == nullptr) {
      // Still decodes: the picture is all there.
      EXPECT_TRUE(DecodeBytes(bytes, image, ImageFormat::Webp)) << image.LastError();
      EXPECT_EQ(image.Width(), 32);
    } else {
      EXPECT_FALSE(DecodeBytes(bytes, image, ImageFormat::Webp));
      EXPECT_STREQ(image.LastError(), c.text);
      EXPECT_FALSE(image.HasBlock());
    }
  }
  SetImageMemoryLimit(256000000);
}

TEST(WebpRead, FoundByContentUnderAnotherName) {
  ScratchDir dir;
  const std::string named = dir.File("picture.jpg");
  ASSERT_TRUE(WriteFileBytes(named, ReadFileBytes(Fixture("alpha_lossless.webp"))));
  Image image;
  ASSERT_TRUE(LoadImageFile(image, named.c_str(), FormatFromExtension(named))) << image.LastError();
  EXPECT_EQ(image.Format(), ImageFormat::Webp);
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(FormatFromExtension("a/b/Photo.WEBP"), ImageFormat::Webp);
}

TEST(WebpRead, ACancelStopsTheDecoder) {
  const std::string bytes = ReadFileBytes(Fixture("lossless.webp"));
  Image image;
  image.Settings().escape = 1;
  EXPECT_FALSE(DecodeBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, ImageFormat::Webp));
  EXPECT_STREQ(image.LastError(), "Cancelled");
}

// ---------------------------------------------------------------------------------------------
// Writing

// A 40 × 30 test picture: colour bands across, alpha falling towards the bottom when asked for.
void DrawPicture(Image& image, int bpp, bool alpha) {
  ASSERT_NE(image.Create(40, 30, bpp, ImageFormat::AutoDetect), nullptr);
  if (bpp <= 8) {
    for (int i = 0; i < image.PaletteSize(); ++i)
      image.SetPaletteEntry(i, uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5), 0);
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      if (bpp <= 8) image.WriteIndex(x, y, uint8_t((x / 10) % image.PaletteSize()));
      else image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 6), uint8_t(y * 8), uint8_t(200 - x * 4)), false);
    }
  if (alpha) {
    image.CreateAlpha();
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) image.SetAlphaAt(x, y, uint8_t(y * 8));
  }
}

TEST(WebpWrite, DwebpReadsWhatWasWritten) {
  struct Case {
    const char* label;
    int bpp;
    bool alpha;
    int transparentIndex;
    bool lossless;
  } cases[] = {
      {"24-bit lossy", 24, false, -1, false},
      {"24-bit lossless", 24, false, -1, true},
      {"alpha lossy", 24, true, -1, false},
      {"alpha lossless", 24, true, -1, true},
      {"palette with a transparent index", 8, false, 2, true},
      {"4-bit", 4, false, -1, true},
      {"1-bit", 1, false, -1, true},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Image image;
    DrawPicture(image, c.bpp, c.alpha);
    image.SetTransparentIndex(c.transparentIndex);
    image.SetFormatOption(c.lossless ? WebpOption::Lossless : 0, ImageFormat::Webp);
    image.SetQuality(90);
    const std::string path = dir.File("out.webp");
    ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Webp)) << image.LastError();
    const std::string bytes = ReadFileBytes(path);
    // A lossless file holds a VP8L bitstream; a lossy one VP8 (behind VP8X and ALPH with alpha).
    EXPECT_EQ(bytes.find("VP8L") != std::string::npos, c.lossless);
    EXPECT_EQ(bytes.find("ALPH") != std::string::npos, c.alpha && !c.lossless);
    int w = 0, h = 0;
    const std::vector<uint8_t> theirs = DwebpRgba(path, w, h);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    std::vector<uint8_t> ours = RgbaBytes(image);
    if (c.lossless) {
      EXPECT_EQ(theirs, ours);
    } else {
      EXPECT_LE(MaxDifference(VisibleRgba(theirs), VisibleRgba(ours)), 24);
      // Alpha is stored losslessly even in a lossy file.
      for (size_t i = 3; i < ours.size(); i += 4) ASSERT_EQ(theirs[i], ours[i]) << i;
    }
  }
}

TEST(WebpWrite, QualityAndSizeLimits) {
  // A noisy picture, where the quality shows in the size.
  Image image;
  ASSERT_NE(image.Create(64, 64, 24, ImageFormat::AutoDetect), nullptr);
  uint32_t seed = 7;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      seed = seed * 1103515245u + 12345u;
      image.WriteColor(x, y, U32ToRgbQuad(seed >> 8), false);
    }
  std::vector<uint8_t> low, high;
  image.SetQuality(10);
  ASSERT_TRUE(EncodeBytes(image, low, ImageFormat::Webp)) << image.LastError();
  image.SetQuality(95);
  ASSERT_TRUE(EncodeBytes(image, high, ImageFormat::Webp)) << image.LastError();
  EXPECT_LT(low.size() * 2, high.size());

  Image wide;
  ASSERT_NE(wide.Create(16384, 1, 24, ImageFormat::AutoDetect), nullptr);
  std::vector<uint8_t> out;
  EXPECT_FALSE(EncodeBytes(wide, out, ImageFormat::Webp));
  EXPECT_STREQ(wide.LastError(), "WebP pictures are at most 16383 pixels a side");

  // A run's cancel stops the encoder.
  CancelToken cancel;
  cancel.Request();
  image.Settings().cancel = &cancel;
  EXPECT_FALSE(EncodeBytes(image, out, ImageFormat::Webp));
  EXPECT_STREQ(image.LastError(), "Cancelled");
}

}  // namespace
