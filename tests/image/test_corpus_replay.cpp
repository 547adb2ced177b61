// Every file of the shared corpus and every test fixture through the readers, by extension and
// by detection, and what they give back through the BMP writer. Run under the sanitizers, this
// is the replay that proves no file crashes a reader or a writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "tests/support/picture_compare.h"
#include "tests/support/pillow.h"
#include "tests/support/corpus.h"

namespace {

std::vector<std::string> FixtureFiles() {
  std::vector<std::string> out;
  std::error_code ec;
  std::string root = std::string(TESSALY_SOURCE_DIR) + "/tests";
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string p = it->path().string();
    if (p.find("/fixtures/") != std::string::npos) out.push_back(p);
  }
  return out;
}

// Loads a file both ways; a failure must carry a reason, a success a sane picture that the BMP
// writer and reader give back unchanged.
void Replay(const std::string& path) {
  for (int format : {FormatFromExtension(path), int(ImageFormat::AutoDetect)}) {
    Image image;
    bool ok = LoadImageFile(image, path.c_str(), format);
    if (!ok) {
      EXPECT_NE(std::string(image.LastError()), "") << path << " failed without a reason";
      continue;
    }
    ASSERT_TRUE(image.HasBlock()) << path;
    ASSERT_GT(image.Width(), 0) << path;
    ASSERT_GT(image.Height(), 0) << path;
    MemoryStream out;
    ASSERT_TRUE(out.OpenEmpty());
    ASSERT_TRUE(EncodeImageStream(image, &out, ImageFormat::Bmp)) << path << ": " << image.LastError();
    size_t size = size_t(out.Length());
    MemoryStream in(out.TakeBuffer(false), size);
    Image back;
    ASSERT_TRUE(DecodeImageStream(back, &in, ImageFormat::Bmp)) << path;
    EXPECT_EQ(back.Width(), image.Width()) << path;
    EXPECT_EQ(back.Height(), image.Height()) << path;
  }
}

TEST(Replay, EveryCorpusFile) {
  auto entries = CorpusEntries();
  if (entries.empty()) GTEST_SKIP() << "corpus not present";
  for (const CorpusEntry& e : entries) Replay(e.FullPath());
}

TEST(Replay, EveryFixture) {
  for (const std::string& path : FixtureFiles()) Replay(path);
}

// Valid files the reference decoder could not read, against Pillow's reading where Pillow reads
// them: the largest channel difference allowed, and why it is not 0. (Pillow reads neither 2-bit
// nor 64-bit BMPs, the oversized palette, the OS/2 bitmap array or the damaged code streams; the
// BMPs cut inside their RLE data leave their missing pixels undefined.)
const std::map<std::string, std::pair<int, const char*>> kPillowReadsWhatTheReferenceCannot = {
    {"bmp/bmpsuite-q_pal8os2-hs.bmp", {0, ""}},
    {"bmp/gfxprim-valid_rle8-64000x1.bmp", {0, ""}},
    {"bmp/imagers_V5_24_Bit.bmp", {0, ""}},
    {"ico/local_rustdoc-cargo-favicon-ba9a2803.png", {0, ""}},
    {"ras/derived_fax_pnmtorast_1bit_rle.ras", {0, ""}},
    {"tiff/pillow_tiff_tiled_cmyk_jpeg.tif", {38, "CMYK through the standard CMYK profile; Pillow uses the plain formula"}},
};

TEST(Replay, FilesWithoutAReferenceArePillowsPicture) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus not present";
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  for (const auto& [path, allowed] : kPillowReadsWhatTheReferenceCannot) {
    SCOPED_TRACE(path);
    const std::string full = CorpusDir() + "/" + path;
    Image image;
    ASSERT_TRUE(LoadImageFile(image, full.c_str(), FormatFromExtension(path))) << image.LastError();
    EXPECT_LE(MaxChannelDifference(RgbaBytes(image), PillowRgba(py, full)), allowed.first) << allowed.second;
  }
}

}  // namespace
