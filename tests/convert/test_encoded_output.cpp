// One input's output found without writing: the name the run gives it and the bytes of the file
// the run writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "convert/conversion_run.h"
#include "convert/encoded_output.h"
#include "image/image_file.h"
#include "platform/file_system.h"
#include "tests/support/corpus.h"

namespace {

void MakeBmp(const std::string& path, RGBQUAD colour) {
  Image image;
  ASSERT_NE(image.Create(5, 3, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.WriteColor(x, y, colour, false);
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(EncodedOutput, NameAndBytesAreTheRealRunsWithNothingWritten) {
  ScratchDir dir;
  ForceDirectories(dir.File("a"));
  ForceDirectories(dir.File("b"));
  MakeBmp(dir.File("a/x.bmp"), MakeRgbQuad(200, 10, 10));
  MakeBmp(dir.File("b/x.bmp"), MakeRgbQuad(10, 200, 10));
  ConversionSettings settings = FactorySettings();
  settings.OutputDirectory = dir.File("out");
  settings.OutputType = "PNG";
  // The second input's name clashes with the first's: the run numbers it.
  settings.Files = {dir.File("a/x.bmp"), dir.File("b/x.bmp"), dir.File("missing.bmp")};

  const EncodedOutput second = EncodeOutputInMemory(settings, 1);
  const EncodedOutput missing = EncodeOutputInMemory(settings, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));

  QuietRunHost host;
  ConversionRun run(settings, host);
  run.Run();
  ASSERT_TRUE(second.ok) << second.reason;
  EXPECT_NE(second.output, dir.File("out/x.png"));
  EXPECT_TRUE(std::filesystem::exists(second.output)) << second.output;
  EXPECT_EQ(second.bytes, FileBytes(second.output));
  EXPECT_NE(second.bytes, FileBytes(dir.File("out/x.png")));

  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.reason.find("Load Error"), std::string::npos) << missing.reason;
}

// The preview's run of one file: the earlier files of the list are named but neither read nor
// encoded (an unreadable one costs nothing and reports nothing), and only that file's output
// is told.
TEST(EncodedOutput, OnlyTheWantedFileIsWorked) {
  ScratchDir dir;
  MakeBmp(dir.File("b.bmp"), MakeRgbQuad(10, 20, 200));
  std::ofstream(dir.File("broken.bmp")) << "not a picture";
  ConversionSettings settings = FactorySettings();
  settings.OutputDirectory = dir.File("out");
  settings.OutputType = "PNG";
  settings.Files = {dir.File("broken.bmp"), dir.File("b.bmp")};

  struct Host : QuietRunHost {
    std::vector<std::string> encoded, errors;
    void FileEncoded(const std::string& input, const std::string&,
                     const std::vector<uint8_t>&) override {
      encoded.push_back(input);
    }
    void AddLogItem(const LogEntry& entry) override {
      if (entry.icon == LogIcon::Error) errors.push_back(entry.item);
    }
  } host;
  ConversionRun run(settings, host);
  run.SetDryRun(true);
  run.SetEncodeInMemory(true);
  run.SetOnlyFile(1);
  run.Run();
  EXPECT_EQ(host.encoded, std::vector<std::string>{dir.File("b.bmp")});
  EXPECT_TRUE(host.errors.empty());

  const EncodedOutput out = EncodeOutputInMemory(settings, 1);
  ASSERT_TRUE(out.ok) << out.reason;
  EXPECT_EQ(out.output, dir.File("out/b.png"));
  EXPECT_EQ(out.planned, out.output);
  EXPECT_FALSE(out.existed);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}
