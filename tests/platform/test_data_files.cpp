// Files beside the program: the build tree's folder first, then the installed share folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/data_files.h"

namespace {

std::string MakeTempFolder() {
  char pattern[] = "/tmp/tessaly-data-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? std::string(made) : std::string();
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

}  // namespace

TEST(DataFiles, ProgramFolderIsTheTestsOwnFolder) {
  std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  struct stat st;
  EXPECT_EQ(::stat((folder + "platform_test_data_files").c_str(), &st), 0) << folder;
}

TEST(DataFiles, BesideTheProgramFirstThenShare) {
  std::string root = MakeTempFolder();
  ASSERT_FALSE(root.empty());
  const std::string bin = root + "/bin", share = root + "/share/tessaly";
  ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root + "/share").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(share.c_str(), 0700), 0);

  EXPECT_EQ(DataFilePathIn(bin, "tessaly.html"), "");
  Touch(share + "/tessaly.html");
  EXPECT_EQ(DataFilePathIn(bin, "tessaly.html"), bin + "/../share/tessaly/tessaly.html");
  Touch(bin + "/tessaly.html");
  EXPECT_EQ(DataFilePathIn(bin + "/", "tessaly.html"), bin + "/tessaly.html");
  // A folder of that name is not the file.
  ASSERT_EQ(::mkdir((bin + "/convert.gif").c_str(), 0700), 0);
  EXPECT_EQ(DataFilePathIn(bin, "convert.gif"), "");
  EXPECT_EQ(DataFilePathIn("", "tessaly.html"), "");

  std::remove((bin + "/tessaly.html").c_str());
  std::remove((share + "/tessaly.html").c_str());
  ::rmdir((bin + "/convert.gif").c_str());
  ::rmdir(bin.c_str());
  ::rmdir(share.c_str());
  ::rmdir((root + "/share").c_str());
  ::rmdir(root.c_str());
}
