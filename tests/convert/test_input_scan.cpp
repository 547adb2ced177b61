// The folder scan: which files a folder contributes and in which order, for the command line
// (sorted by name) and for Add Folder (grouped by extension in the Add Folder list's order).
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

TEST_F(ScanTest, AddFolderGroupsByTheListsOrder) {
  // emf comes second in the list and wmf last, jpe before pgx before tiff.
  EXPECT_EQ(Relative(dir, AddFolderFiles(dir.Path(), false)),
            (std::vector<std::string>{"h.emf", "d.jpe", "b.pgx", "a.TIFF", "g.Wmf"}));
}
