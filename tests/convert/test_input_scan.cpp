// The folder scan: which files a folder contributes and in which order, for the command line
// (sorted by name) and for the window (an order of names it gives).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/input_scan.h"
#include "tests/support/corpus.h"

namespace {

std::vector<std::string> Relative(const ScratchDir& dir, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) out.push_back(p.substr(dir.Path().size() + 1));
  return out;
}

struct ScanTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    // .tiff and .pgx are taken though the extension lookup does not map them (they load by
    // detection); a text file, a name without an extension and a folder named like an image
    // are not.
    for (const char* name : {"a.TIFF", "b.pgx", "c.txt", "d.jpe", "e", "g.Wmf", "h.emf",
                             "sub/f.png", "pic.png/inner.bmp"}) {
      std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
      ASSERT_TRUE(WriteFileBytes(dir.File(name), "x")) << name;
    }
  }
};

}  // namespace

TEST(InputScan, ImageExtensions) {
  for (const char* name : {"x.bmp", "x.TIFF", "x.pgx", "x.Jpeg", "x.emf", "a.b/x.wbmp", "x.webp",
                           "x.HEIC", "x.heif", "x.avif"})
    EXPECT_TRUE(HasImageExtension(name)) << name;
  for (const char* name : {"x.txt", "x", "x.", "x.pbm", "x.bmp.bak", "x.heics"})
    EXPECT_FALSE(HasImageExtension(name)) << name;
}

TEST_F(ScanTest, CommandLineTakesFoldersSortedByName) {
  EXPECT_EQ(Relative(dir, CollectInputFiles({dir.Path()}, false)),
            (std::vector<std::string>{"a.TIFF", "b.pgx", "d.jpe", "g.Wmf", "h.emf"}));
  EXPECT_EQ(Relative(dir, CollectInputFiles({dir.Path()}, true)),
            (std::vector<std::string>{"a.TIFF", "b.pgx", "d.jpe", "g.Wmf", "h.emf",
                                      "pic.png/inner.bmp", "sub/f.png"}));
}

TEST_F(ScanTest, AnOrderOfNamesSortsFilesAndFolders) {
  // Longer names last, which byte order would not give; the order sees names, not paths, and
  // names it calls equal (here: of the same length) keep byte order.
  const NameOrder shorterFirst = [](const std::string& a, const std::string& b) {
    return a.size() < b.size();
  };
  std::vector<size_t> counts;
  const auto files = CollectInputFiles(
      {dir.Path()}, true, nullptr, nullptr, shorterFirst,
      [&](const std::vector<std::string>& found) { counts.push_back(found.size()); });
  EXPECT_EQ(Relative(dir, files),
            (std::vector<std::string>{"b.pgx", "d.jpe", "g.Wmf", "h.emf", "a.TIFF", "sub/f.png",
                                      "pic.png/inner.bmp"}));
  // One call per folder listed, with what was found so far.
  EXPECT_EQ(counts, (std::vector<size_t>{5, 6, 7}));
}
