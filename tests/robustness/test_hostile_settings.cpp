// Damaged, truncated and wrongly typed stored-defaults files, and --set values of the wrong
// type: tessaly-batch stops with exit status 2 and a message that names the value (or the line
// of a file that does not parse), converts nothing and leaves the settings file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/stored_defaults.h"
#include "image/image_file.h"
#include "platform/registry_store.h"
#include "tests/support/corpus.h"

namespace {

const std::string kBinary = std::string(TESSALY_BINARY_DIR) + "/cli/tessaly-batch";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Result {
  int status = -1;
  std::string err;
};

Result Batch(const ScratchDir& dir, const std::vector<std::string>& args) {
  std::string cmd = "cd " + Quote(dir.Path()) + " && XDG_CONFIG_HOME=" + Quote(dir.Path()) +
                    " " + Quote(kBinary);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " </dev/null >/dev/null 2>" + Quote(dir.File(".err"));
  int raw = std::system(cmd.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadFileBytes(dir.File(".err"));
  std::filesystem::remove(dir.File(".err"));
  return r;
}

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

const std::string kHead =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\r\n"
    "\"OutputType\"=dword:00000004\r\n";

struct FileCase {
  const char* label;
  std::string bytes;
  std::string expected;  // part of the message
};

std::vector<FileCase> HostileFiles() {
  return {
      {"truncated header", "Windows Registry Ed", "s.reg:1: not a registry file"},
      {"empty after BOM", "\xEF\xBB\xBF", ""},  // empty: nothing stored, handled below
      {"truncated value", kHead + "\"ImageQuality\"=dwo", "s.reg:5: unsupported value type"},
      {"truncated text", kHead + "\"TextText\"=\"half a sent", "s.reg:5: unterminated string"},
      {"truncated hex list", kHead + "\"ThumbColor\"=hex:01,\\", "s.reg:5: continuation"},
      {"dword of nine digits", kHead + "\"ImageQuality\"=dword:000000001", "s.reg:5: dword"},
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "s.reg:1:"},
      {"UTF-16", std::string("\xFF\xFEW\0i\0n\0", 8), "s.reg:1: UTF-16"},
      {"int as text", kHead + "\"ImageQuality\"=\"high\"\r\n",
       "Invalid data type for 'ImageQuality'"},
      {"flag as text", kHead + "\"UseTrans\"=\"yes\"\r\n", "Invalid data type for 'UseTrans'"},
      {"flag as bytes", kHead + "\"LoopForever\"=hex:01\r\n",
       "Invalid data type for 'LoopForever'"},
      {"colour of five bytes", kHead + "\"TransColor\"=hex:ff,00,00,00,00\r\n",
       "Invalid data type for 'TransColor'"},
      {"colour as number", kHead + "\"ThumbColor\"=dword:00ff0000\r\n",
       "Invalid data type for 'ThumbColor'"},
      {"text as number", kHead + "\"TextFontName\"=dword:00000001\r\n",
       "Invalid data type for 'TextFontName'"},
      {"place as text", kHead + "\"PlaceResize\"=\"0\"\r\n", "Invalid data type for 'PlaceResize'"},
      {"wrong type in any case", kHead + "\"imagequality\"=hex:05\r\n",
       "Invalid data type for 'ImageQuality'"},
  };
}

struct HostileSettingsTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    Image image;
    ASSERT_NE(image.Create(4, 3, 24, ImageFormat::Bmp), nullptr);
    ASSERT_TRUE(SaveImageFile(image, dir.File("a.bmp").c_str(), ImageFormat::Bmp));
  }
};

TEST_F(HostileSettingsTest, DamagedOrWronglyTypedFilesStopTheRunNamingTheValue) {
  for (const FileCase& c : HostileFiles()) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(WriteFileBytes(dir.File("s.reg"), c.bytes));
    Result r = Batch(dir, {"--settings", "s.reg", "-o", "out", "a.bmp"});
    if (c.expected.empty()) {
      // A file that holds nothing is not damaged: the run goes on with a warning.
      EXPECT_EQ(r.status, 0) << r.err;
      std::filesystem::remove_all(dir.File("out"));
    } else {
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
      EXPECT_FALSE(Exists(dir.File("out"))) << "a run with bad settings wrote something";
    }
    // Reading a settings file never rewrites it.
    EXPECT_EQ(ReadFileBytes(dir.File("s.reg")), c.bytes);
  }
}

TEST_F(HostileSettingsTest, SetWithAValueOfTheWrongTypeNamesTheValue) {
  const struct {
    const char* set;
    const char* name;
  } cases[] = {
      {"ImageQuality=high", "ImageQuality"},       {"ImageQuality=", "ImageQuality"},
      {"ImageQuality=5 5", "ImageQuality"},        {"ImageQuality=0x10", "ImageQuality"},
      {"ImageQuality=2147483648", "ImageQuality"}, {"ResizeWidth=99999999999", "ResizeWidth"},
      {"UseTrans=maybe", "UseTrans"},              {"TextFontBold=2", "TextFontBold"},
      {"TransColor=zzzzzz", "TransColor"},         {"TransColor=FF00", "TransColor"},
      {"TransColor=ff00001", "TransColor"},        {"GammaGamma=abc", "GammaGamma"},
      {"GammaGamma=nan", "GammaGamma"},            {"GammaGamma=1e999", "GammaGamma"},
      {"OutputType=XYZ", "OutputType"},            {"PlaceResize=x", "PlaceResize"},
      {"NoSuchName=1", "NoSuchName"},              {"=5", "=5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    Result r = Batch(dir, {"--set", c.set, "-o", "out", "a.bmp"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir.File("out")));
  }
  // The same names with values of the right type are taken.
  Result r = Batch(dir, {"--set", "ImageQuality=50", "--set", "UseTrans=true", "--set",
                         "TransColor=FF8000", "--set", "GammaGamma=1.5", "-o", "out", "a.bmp"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The library beneath: a damaged file leaves the store empty and says where it broke; a wrongly
// typed value stops the load at that value, keeping what was read before it.
TEST(HostileSettingsStore, LoadStopsAtTheFirstBadValue) {
  ScratchDir dir;
  const std::string path = dir.File("registry.reg");
  const std::string damaged = kHead + "\"ImageQuality\"=dword:00000032\r\n\"Broken\r\n";
  ASSERT_TRUE(WriteFileBytes(path, damaged));
  RegistryStore store;
  std::string error;
  EXPECT_FALSE(store.Load(path, error));
  EXPECT_NE(error.find("registry.reg:6:"), std::string::npos) << error;
  EXPECT_TRUE(store.Keys().empty());
  EXPECT_EQ(ReadFileBytes(path), damaged);

  // Values are read in their stored order: GifFrameTime before GifLoops, ImageQuality after.
  ASSERT_TRUE(store.Parse(kHead + "\"GifFrameTime\"=dword:0000001e\r\n\"GifLoops\"=\"3\"\r\n"
                                  "\"ImageQuality\"=dword:00000032\r\n",
                          "typed", error))
      << error;
  ConversionSettings settings = StartupSettings();
  settings.GifLoops = 7;
  settings.ImageQuality = 75;
  EXPECT_FALSE(LoadStoredDefaults(store, settings, MissingValues::Keep, error));
  EXPECT_EQ(error, "Invalid data type for 'GifLoops'");
  EXPECT_EQ(settings.GifFrameTime, 30);
  EXPECT_EQ(settings.GifLoops, 7);
  EXPECT_EQ(settings.ImageQuality, 75);
}

}  // namespace
