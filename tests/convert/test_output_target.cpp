// The output place checked and made ready before a run: a plain conversion's folder, created
// with its parents; a join's file, which must not be a folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/output_target.h"
#include "tests/support/corpus.h"

TEST(OutputTarget, FolderOrFileByJoinKind) {
  using Problem = OutputTarget::Problem;
  ScratchDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("plain"), "x"));
  std::filesystem::create_directories(dir.File("folder"));
  struct Case {
    const char* path;
    JoinKind join;
    Problem problem;
    const char* directory;  // relative to the scratch folder
  };
  const Case cases[] = {
      {"new/deeper", JoinKind::None, Problem::None, "new/deeper"},
      {"folder///", JoinKind::None, Problem::None, "folder"},
      {"plain", JoinKind::None, Problem::NotAFolder, nullptr},
      {"plain/sub", JoinKind::None, Problem::CannotCreate, nullptr},
      {"folder", JoinKind::Horizontal, Problem::NotAFile, nullptr},
      {"folder", JoinKind::GifAnimation, Problem::NotAFile, nullptr},
      {"later/all.png", JoinKind::Vertical, Problem::None, "later/all.png"},
      {"later/all.JPG", JoinKind::Horizontal, Problem::None, "later/all.JPG"},
      {"later/all", JoinKind::Horizontal, Problem::UnknownFormat, nullptr},
      {"later.d/all", JoinKind::Horizontal, Problem::UnknownFormat, nullptr},
      {"later/all.doc", JoinKind::Vertical, Problem::UnknownFormat, nullptr},
      {"later/anim.GIF", JoinKind::GifAnimation, Problem::None, "later/anim.GIF"},
      {"later/anim.png", JoinKind::GifAnimation, Problem::UnknownFormat, nullptr},
  };
  for (const Case& c : cases) {
    const OutputTarget target = PrepareOutputTarget(dir.File(c.path), c.join);
    EXPECT_EQ(target.problem, c.problem) << c.path;
    EXPECT_EQ(target.error.empty(), c.problem == Problem::None) << c.path;
    if (c.directory != nullptr) {
      EXPECT_EQ(target.directory, dir.File(c.directory)) << c.path;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("new/deeper")));
  // A join's file is not created here, nor its folder: a join that fails writes nothing.
  EXPECT_FALSE(std::filesystem::exists(dir.File("later")));
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "x");
  // The root folder: output names are the folder, "/" and the name.
  EXPECT_EQ(PrepareOutputTarget("/", JoinKind::None).directory, "");
}
