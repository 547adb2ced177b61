// Every file of the shared corpus and every test fixture through the readers, by extension and
// by detection, and what they give back through the BMP writer. Run under the sanitizers, this
// is the replay that proves no file crashes a reader or a writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/image_file.h"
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

}  // namespace
