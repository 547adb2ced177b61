// Damaged inputs that their readers recover from in part: each loads with the reader's own words
// as its warning and the rows decoded before the damage; tessaly-batch converts it, prints the
// warning and exits 0, or 1 with --strict (the file still written). A file of which nothing
// decodes stays a load error.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/batch_runner.h"

namespace {

using namespace batch_runner;
using Bytes = std::vector<uint8_t>;

// Pseudo-random pixels, which compress badly: a cut in the middle of a file lands in its image
// data. 24 bits, or 8-bit indices into a palette of random colours.
std::unique_ptr<Image> Noise(int w, int h, int bpp) {
  auto image = std::make_unique<Image>(w, h, bpp, ImageFormat::Bmp);
  std::mt19937 random(7);
  if (bpp == 8) {
    for (int i = 0; i < 256; ++i)
      image->SetPaletteEntry(i, uint8_t(random()), uint8_t(random()), uint8_t(random()), 0);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bpp == 8)
        image->WriteIndex(x, y, uint8_t(random()));
      else
        image->WriteColor(x, y, MakeRgbQuad(uint8_t(random()), uint8_t(x * 4), uint8_t(y * 4)),
                          false);
    }
  return image;
}

Bytes Encoded(Image& image, int format) {
  Bytes out;
  EXPECT_TRUE(EncodeBytes(image, out, format)) << image.LastError();
  return out;
}

void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A little-endian 8-bit grey TIFF, uncompressed, 4 rows per strip, with its directory before
// the strips: a cut loses strips, never the directory. (The library's writer puts the directory
// last.)
Bytes GreyTiff(const Image& grey) {
  const uint32_t w = uint32_t(grey.Width()), h = uint32_t(grey.Height()), rows = 4;
  const uint32_t strips = (h + rows - 1) / rows;
  const uint16_t entries = 9;
  const size_t ifd = 8, offsets = ifd + 2 + 12 * entries + 4, counts = offsets + 4 * strips,
               data = counts + 4 * strips;
  Bytes b(data + size_t(w) * h, 0);
  std::memcpy(b.data(), "II*\0", 4);
  Put32(b, 4, uint32_t(ifd));
  Put16(b, ifd, entries);
  size_t at = ifd + 2;
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(b, at, tag);
    Put16(b, at + 2, type);
    Put32(b, at + 4, count);
    Put32(b, at + 8, value);
    at += 12;
  };
  enum : uint16_t { kShort = 3, kLong = 4 };
  entry(256, kLong, 1, w);
  entry(257, kLong, 1, h);
  entry(258, kShort, 1, 8);
  entry(259, kShort, 1, 1);  // no compression
  entry(262, kShort, 1, 1);  // min-is-black
  entry(273, kLong, strips, uint32_t(offsets));
  entry(277, kShort, 1, 1);
  entry(278, kLong, 1, rows);
  entry(279, kLong, strips, uint32_t(counts));
  for (uint32_t s = 0; s < strips; ++s) {
    Put32(b, offsets + 4 * s, uint32_t(data + size_t(s) * rows * w));
    Put32(b, counts + 4 * s, std::min(rows, h - s * rows) * w);
  }
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      b[data + size_t(y) * w + x] = grey.ReadIndex(int(x), int(h - 1 - y));  // top row first
  return b;
}

// One kind of damage: the intact file, where it is cut, and what the reader then says.
struct DamageKind {
  const char* name;
  const char* extension;
  std::function<Bytes()> intact;
  double cutAt;          // the share of the file kept
  const char* warning;   // the reader's words (a prefix where the words hold numbers)
  int topRows;           // rows before the cut that must come out as in the intact file
};

const std::vector<DamageKind>& Kinds() {
  static const std::vector<DamageKind> kinds = {
      {"truncated JPEG", "jpg", [] { return Encoded(*Noise(64, 64, 24), ImageFormat::Jpg); }, 0.5,
       "Premature end of JPEG file", 8},
      {"truncated PNG", "png", [] { return Encoded(*Noise(64, 64, 24), ImageFormat::Png); }, 0.5,
       "Read Error", 8},
      {"truncated GIF", "gif", [] { return Encoded(*Noise(64, 64, 8), ImageFormat::Gif); }, 0.5,
       "GIF image data ends before the last pixel", 8},
      {"short TIFF strip", "tif",
       [] {
         auto grey = Noise(32, 32, 8);
         grey->LoadGrayRamp();
         return GreyTiff(*grey);
       },
       0.6, "TIFFReadEncodedStrip: Read error", 16},
  };
  return kinds;
}

Bytes Cut(const Bytes& whole, double share) {
  return Bytes(whole.begin(), whole.begin() + long(double(whole.size()) * share));
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes Pixels(const Image& image) { return RgbaBytes(image); }

// The first `rows` rows of two pictures of one width (R, G, B, A, top row first).
Bytes TopRows(const Image& image, int rows) {
  const Bytes all = Pixels(image);
  return Bytes(all.begin(), all.begin() + long(size_t(image.Width()) * 4 * size_t(rows)));
}

class DamageTest : public ::testing::Test {
 protected:
  // Writes in/cut.EXT (the damaged file) and whole.EXT; the intact file's picture in `whole`.
  std::string Prepare(const DamageKind& kind, Image& whole) {
    const Bytes intact = kind.intact();
    const std::string wholePath = dir.File(std::string("whole.") + kind.extension);
    EXPECT_TRUE(WriteFileBytes(wholePath, AsString(intact)));
    EXPECT_TRUE(LoadImageFile(whole, wholePath.c_str(), FormatFromExtension(wholePath)))
        << whole.LastError();
    EXPECT_STREQ(whole.Warning(), "") << "the intact file is whole";
    std::filesystem::create_directories(dir.File("in"));
    const std::string cut = std::string("in/cut.") + kind.extension;
    EXPECT_TRUE(WriteFileBytes(dir.File(cut), AsString(Cut(intact, kind.cutAt))));
    return cut;
  }

  ScratchDir dir;
};

TEST_F(DamageTest, RecoveredDamageLoadsWithTheReadersWords) {
  for (const DamageKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Image whole;
    const std::string cut = Prepare(kind, whole);
    Image image;
    ASSERT_TRUE(LoadImageFile(image, dir.File(cut).c_str(), FormatFromExtension(cut)))
        << image.LastError();
    EXPECT_EQ(std::string(image.Warning()).rfind(kind.warning, 0), 0u) << image.Warning();
    ASSERT_EQ(image.Width(), whole.Width());
    ASSERT_EQ(image.Height(), whole.Height());
    EXPECT_EQ(TopRows(image, kind.topRows), TopRows(whole, kind.topRows));
    EXPECT_NE(Pixels(image), Pixels(whole)) << "the cut lost part of the picture";

    // The warning belongs to that load: the next one, of a whole file or of no picture at all,
    // starts without it.
    const std::string wholePath = dir.File(std::string("whole.") + kind.extension);
    ASSERT_TRUE(LoadImageFile(image, wholePath.c_str(), FormatFromExtension(wholePath)));
    EXPECT_STREQ(image.Warning(), "");
    ASSERT_TRUE(LoadImageFile(image, dir.File(cut).c_str(), FormatFromExtension(cut)));
    ASSERT_TRUE(WriteFileBytes(dir.File("not-an-image.png"), "nothing"));
    EXPECT_FALSE(LoadImageFile(image, dir.File("not-an-image.png").c_str(), ImageFormat::Png));
    EXPECT_STREQ(image.Warning(), "");
  }
}

TEST_F(DamageTest, BatchConvertsWithAWarningAndStrictFails) {
  for (const DamageKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Image whole;
    const std::string cut = Prepare(kind, whole);
    std::filesystem::remove_all(dir.File("out"));
    Result r = Batch(dir, {"-o", "out", "-t", "png", cut});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("tessaly-batch: " + cut + ": warning: " + kind.warning),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tessaly-batch: 1 written, 0 failed, 0 skipped, 1 warned\n"),
              std::string::npos)
        << r.err;
    // What the reader recovered is what is written.
    Image written;
    ASSERT_TRUE(LoadImageFile(written, dir.File("out/cut.png").c_str(), ImageFormat::Png));
    ASSERT_EQ(written.Width(), whole.Width());
    EXPECT_EQ(TopRows(written, kind.topRows), TopRows(whole, kind.topRows));

    std::filesystem::remove_all(dir.File("out"));
    r = Batch(dir, {"--strict", "-o", "out", "-t", "png", cut});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(": warning: " + std::string(kind.warning)), std::string::npos) << r.err;
    EXPECT_TRUE(Exists(dir.File("out/cut.png"))) << "--strict still writes the file";
  }
}

// A cut before any row of the picture leaves nothing to recover: a load error as before, with
// no warning.
TEST_F(DamageTest, NothingDecodedStaysALoadError) {
  const struct {
    const char* name;
    const char* extension;
    std::function<Bytes()> intact;
    size_t keep;  // bytes kept
    const char* error;
  } cases[] = {
      {"PNG cut before its image data", "png",
       [] { return Encoded(*Noise(64, 64, 24), ImageFormat::Png); }, 80, "Read Error"},
      {"GIF cut after its image descriptor", "gif",
       [] { return Encoded(*Noise(64, 64, 8), ImageFormat::Gif); }, 13 + 768 + 8 + 10 + 1,
       "GIF image data cannot be decoded"},
      {"TIFF cut in its first strip", "tif",
       [] {
         auto grey = Noise(32, 32, 8);
         grey->LoadGrayRamp();
         return GreyTiff(*grey);
       },
       300, "Corrupted TIFF file!"},
  };
  std::filesystem::create_directories(dir.File("in"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes intact = c.intact();
    ASSERT_LT(c.keep, intact.size());
    const std::string cut = std::string("in/cut.") + c.extension;
    ASSERT_TRUE(WriteFileBytes(dir.File(cut), AsString(Bytes(intact.begin(), intact.begin() + long(c.keep)))));
    Image image;
    EXPECT_FALSE(LoadImageFile(image, dir.File(cut).c_str(), FormatFromExtension(cut)));
    EXPECT_EQ(std::string(image.LastError()).rfind(c.error, 0), 0u) << image.LastError();

    std::filesystem::remove_all(dir.File("out"));
    Result r = Batch(dir, {"-o", "out", "-t", "png", cut});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tessaly-batch: " + cut + ": " + c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir.File("out/cut.png")));
  }
}

// Joins and animations load every input twice or once; a damaged one is reported once and
// still takes its place.
TEST_F(DamageTest, JoinsAndAnimationsWarnOncePerDamagedInput) {
  const DamageKind& png = Kinds()[1];
  Image whole;
  const std::string cut = Prepare(png, whole);
  MakeBmp(dir.File("in/b.bmp"), 64, 64, MakeRgbQuad(10, 20, 30));
  for (const char* join : {"horizontal", "gif"}) {
    SCOPED_TRACE(join);
    const std::string output = std::string("joined.") + (join == std::string("gif") ? "gif" : "png");
    std::filesystem::remove(dir.File(output));
    Result r = Batch(dir, {"--join", join, "-o", output, cut, "in/b.bmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string line = "tessaly-batch: " + cut + ": warning: Read Error\n";
    const size_t first = r.err.find(line);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << "reported once: " << r.err;
    EXPECT_NE(r.err.find("1 written, 0 failed, 0 skipped, 1 warned"), std::string::npos) << r.err;
    Image joined;
    ASSERT_TRUE(LoadImageFile(joined, dir.File(output).c_str(), FormatFromExtension(output)));
    EXPECT_EQ(joined.Width(), join == std::string("gif") ? 64 : 128);

    std::filesystem::remove(dir.File(output));
    r = Batch(dir, {"--strict", "--join", join, "-o", output, cut, "in/b.bmp"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Exists(dir.File(output)));
  }
}

TEST_F(DamageTest, QuietKeepsTheWarning) {
  Image whole;
  const std::string cut = Prepare(Kinds()[0], whole);
  Result r = Batch(dir, {"-q", "-o", "out", "-t", "png", cut});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "tessaly-batch: " + cut + ": warning: Premature end of JPEG file\n");
}

}  // namespace
