// tessaly-batch --files-from: lists of paths from a file or standard input, one a line or
// NUL-separated (--null), with names that hold spaces and line breaks.
#include "tests/support/batch_runner.h"

using batch_runner::Batch;
using batch_runner::Exists;
using batch_runner::MakeBmp;
using batch_runner::Result;

namespace {

int WidthOf(const std::string& path) {
  Image image;
  return LoadImageFile(image, path.c_str(), ImageFormat::Png) ? image.Width() : -1;
}

struct FilesFromTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    MakeBmp(dir.File("in/with space.bmp"), 6, 4, MakeRgbQuad(200, 10, 10));
    MakeBmp(dir.File("in/line\nbreak.bmp"), 5, 3, MakeRgbQuad(10, 200, 10));
    MakeBmp(dir.File("in/folder/c.bmp"), 4, 4, MakeRgbQuad(10, 10, 200));
  }
};

}  // namespace

TEST_F(FilesFromTest, LineListWithSpacesFolderAndAMissingFile) {
  // Blank lines and the last line's break add nothing; a folder adds its files; the missing
  // file fails as a load error while the others are written.
  WriteFileBytes(dir.File("list"), "in/with space.bmp\n\nin/missing.bmp\nin/folder\n");
  Result r = Batch(dir, {"--files-from", "list", "-t", "png", "-o", "out"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("in/missing.bmp"), std::string::npos) << r.err;
  EXPECT_EQ(WidthOf(dir.File("out/with space.png")), 6);
  EXPECT_EQ(WidthOf(dir.File("out/c.png")), 4);
  EXPECT_FALSE(Exists(dir.File("out/missing.png")));
}

TEST_F(FilesFromTest, NulListFromStandardInputKeepsLineBreaksInNames) {
  // As find -print0 writes it, after an INPUT given on the command line.
  WriteFileBytes(dir.File("list0"), std::string("in/line\nbreak.bmp\0in/with space.bmp\0", 36));
  Result r = Batch(dir, {"--files-from", "-", "--null", "-t", "png", "-o", "out",
                         "in/folder/c.bmp"},
                   dir.File("list0"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(WidthOf(dir.File("out/line\nbreak.png")), 5);
  EXPECT_EQ(WidthOf(dir.File("out/with space.png")), 6);
  EXPECT_EQ(WidthOf(dir.File("out/c.png")), 4);
}

TEST_F(FilesFromTest, BadListsAreUsageErrorsThatWriteNothing) {
  WriteFileBytes(dir.File("list0"), std::string("in/folder/c.bmp\0in/with space.bmp\0", 34));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // A NUL-separated list read as lines would lose every name after the first NUL.
      {{"--files-from", "list0"}, "give --null"},
      {{"--files-from", "no-such-list"}, "--files-from: no-such-list: No such file"},
      {{"--null", "in/folder/c.bmp"}, "--null"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out"});
    Result r = Batch(dir, args);
    EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir.File("out"))) << c.message;
  }
}

TEST_F(FilesFromTest, BaseDirIsTheRootOfListedFiles) {
  // Listed files keep their folders below --base-dir, given relative or absolute, as a folder
  // named as INPUT keeps the folders below it; a file outside it goes straight into OUT.
  MakeBmp(dir.File("in/folder/deep/d.bmp"), 3, 3, MakeRgbQuad(1, 2, 3));
  MakeBmp(dir.File("elsewhere/e.bmp"), 2, 2, MakeRgbQuad(1, 2, 3));
  WriteFileBytes(dir.File("list"), "in/folder/c.bmp\n" + dir.File("in/folder/deep/d.bmp") +
                                       "\nin/with space.bmp\nelsewhere/e.bmp\n");
  const struct {
    std::string base;
    std::vector<std::string> files;
  } cases[] = {
      {"in", {"e.png", "folder/c.png", "folder/deep/d.png", "with space.png"}},
      {dir.File("in/folder/"), {"c.png", "deep/d.png", "e.png", "with space.png"}},
      {".", {"elsewhere/e.png", "in/folder/c.png", "in/folder/deep/d.png", "in/with space.png"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = "out" + std::to_string(n++);
    Result r = Batch(dir, {"--files-from", "list", "--copy-folder-structure=relative",
                           "--base-dir", c.base, "-q", "-t", "png", "-o", out});
    EXPECT_EQ(r.status, 0) << c.base << r.err;
    EXPECT_EQ(batch_runner::Listing(dir.File(out)), c.files) << c.base;
    EXPECT_EQ(r.err.find("is not below") != std::string::npos, c.base != ".") << r.err;
  }
}

TEST_F(FilesFromTest, AnEmptyListIsNothingToDo) {
  // find that finds nothing, or a machine's empty share of a split list.
  WriteFileBytes(dir.File("empty"), "\n\n");
  Result r = Batch(dir, {"--files-from", "empty", "-o", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("out")));
  // Without a list, no inputs at all is still a usage error.
  EXPECT_EQ(Batch(dir, {"-o", "out"}).status, 2);
}
