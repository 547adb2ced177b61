// Every input the fuzzers found (crashes, leaks, timeouts, out-of-memory), kept in
// tests/fuzz/<target>/, replayed the way the fuzz target runs it: the reader of that target
// with the fuzzers' lowered memory limit, then the writer of the format it came from. Under the
// sanitizer build this is the proof that each finding stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/stored_defaults.h"
#include "fuzz/fuzz_limits.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "platform/registry_store.h"
#include "tests/support/corpus.h"

namespace {

const std::string kRoot = std::string(TESSALY_SOURCE_DIR) + "/tests/fuzz";

// The fuzz targets' names and their format numbers: one target per row of the format table.
const std::map<std::string, int>& TargetFormats() {
  static const std::map<std::string, int> formats = [] {
    std::map<std::string, int> m;
    for (const FormatRow& row : FormatRows()) m[row.key] = row.id;
    return m;
  }();
  return formats;
}

std::vector<std::string> FilesOf(const std::string& target) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(kRoot + "/" + target, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) out.push_back(it->path().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FuzzRegressions, EveryFolderIsATarget) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(kRoot, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    EXPECT_TRUE(name == "settings" || TargetFormats().count(name) == 1)
        << "tests/fuzz/" << name << " names no fuzz target";
  }
}

TEST(FuzzRegressions, ImageInputsReplayCleanly) {
  const uint64_t previousLimit = ImageMemoryLimit();
  int replayed = 0;
  for (const auto& [target, format] : TargetFormats()) {
    SetImageMemoryLimit(FuzzMemoryLimit(format));  // as in fuzz/fuzz_load.cpp
    for (const std::string& path : FilesOf(target)) {
      SCOPED_TRACE(path);
      std::string bytes = ReadFileBytes(path);
      MemoryStream in(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
      Image image;
      ++replayed;
      if (!DecodeImageStream(image, &in, format)) {
        EXPECT_NE(std::string(image.LastError()), "") << "a failure without a reason";
        continue;
      }
      ASSERT_TRUE(image.HasBlock());
      EXPECT_GT(image.Width(), 0);
      EXPECT_GT(image.Height(), 0);
      if (uint64_t(image.Width()) * uint64_t(image.Height()) <= 1u << 20) {
        MemoryStream out;
        ASSERT_TRUE(out.OpenEmpty());
        const int writer = image.Format() ? image.Format() : int(ImageFormat::Bmp);
        if (!EncodeImageStream(image, &out, writer)) {
          EXPECT_NE(std::string(image.LastError()), "") << "a failed save without a reason";
        }
      }
    }
  }
  EXPECT_GT(replayed, 0);
  SetImageMemoryLimit(previousLimit);
}

// The settings target's invariants: what parses serializes to text that parses to the same
// store, and loading it never fails without naming why.
TEST(FuzzRegressions, SettingsInputsReplayCleanly) {
  for (const std::string& path : FilesOf("settings")) {
    SCOPED_TRACE(path);
    RegistryStore store;
    std::string error;
    if (!store.Parse(ReadFileBytes(path), "replay", error)) {
      EXPECT_NE(error, "");
      continue;
    }
    std::string text = store.Serialize();
    RegistryStore again;
    ASSERT_TRUE(again.Parse(text, "round trip", error)) << error;
    EXPECT_EQ(again.Serialize(), text);
    for (MissingValues mode : {MissingValues::Fail, MissingValues::Keep}) {
      ConversionSettings settings = StartupSettings();
      std::string why;
      if (!LoadStoredDefaults(store, settings, mode, why)) {
        EXPECT_NE(why, "");
      }
    }
  }
}

}  // namespace
