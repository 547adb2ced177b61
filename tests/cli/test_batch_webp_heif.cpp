// tessaly-batch with the pictures of phones and of the web: a folder of HEIC, AVIF and WebP
// files converts to JPG and PNG upright and with its transparency; pictures convert to WebP,
// lossy at --quality or lossless with --webp-lossless (or the stored WebpLossless), and dwebp
// opens what was written.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/batch_runner.h"

namespace {

using namespace batch_runner;

std::string Fixture(const std::string& path) {
  return std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/" + path;
}

void Copy(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  ASSERT_TRUE(WriteFileBytes(to, ReadFileBytes(Fixture(from))));
}

TEST(BatchWebpHeif, PhoneAndWebPicturesConvertUprightWithTheirTransparency) {
  ScratchDir dir;
  Copy("heif/quadrants.heic", dir.File("in/phone.heic"));
  // Stored sideways with a quarter turn in the file.
  Copy("heif/rotated.avif", dir.File("in/turned.avif"));
  Copy("webp/alpha_lossy.webp", dir.File("in/web.webp"));
  for (const char* type : {"png", "jpg"}) {
    SCOPED_TRACE(type);
    const std::string out = dir.File(std::string("out-") + type);
    Result r = Batch(dir, {"-t", type, "-o", out, dir.File("in")});
    ASSERT_EQ(r.status, 0) << r.err;
    const int format = std::string(type) == "png" ? ImageFormat::Png : ImageFormat::Jpg;
    Image phone, turned, web;
    ASSERT_TRUE(LoadImageFile(phone, (out + "/phone." + type).c_str(), format));
    ASSERT_TRUE(LoadImageFile(turned, (out + "/turned." + type).c_str(), format));
    ASSERT_TRUE(LoadImageFile(web, (out + "/web." + type).c_str(), format));
    EXPECT_EQ(phone.Width(), 32);
    EXPECT_EQ(phone.Height(), 24);
    // Upright: 24 wide, 32 high, the green quadrant (top right before the turn) at the top left.
    ASSERT_EQ(turned.Width(), 24);
    ASSERT_EQ(turned.Height(), 32);
    const RGBQUAD topLeft = turned.ReadColor(4, 31 - 4, false);
    EXPECT_LT(topLeft.rgbRed, 80);
    EXPECT_GT(topLeft.rgbGreen, 150);
    // PNG keeps the alpha rising from left to right; JPG has none to keep.
    EXPECT_EQ(web.HasAlpha(), format == ImageFormat::Png);
    if (web.HasAlpha()) {
      EXPECT_LT(web.AlphaAt(0, 10), 10);
      EXPECT_GT(web.AlphaAt(31, 10), 245);
    }
  }
}

TEST(BatchWebpHeif, PicturesConvertToWebpLossyOrLossless) {
  ScratchDir dir;
  MakeBmp(dir.File("in/a.bmp"), 40, 30, MakeRgbQuad(200, 10, 20));
  MakeBmp(dir.File("in/b.bmp"), 16, 50, MakeRgbQuad(10, 100, 150));
  struct Case {
    const char* label;
    std::vector<std::string> options;
    bool lossless;
  } cases[] = {
      {"lossy", {}, false},
      {"--webp-lossless", {"--webp-lossless"}, true},
      {"stored value", {"--set", "WebpLossless=1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.File(std::string("out-") + c.label);
    std::vector<std::string> args = {"-t", "WEBP", "--quality", "90", "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir.File("in"));
    Result r = Batch(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"a", "b"}) {
      const std::string webp = out + "/" + name + ".webp";
      const std::string bytes = ReadFileBytes(webp);
      EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
      EXPECT_EQ(bytes.find("VP8L") != std::string::npos, c.lossless);
      // Another program opens it.
      const std::string cmd = "dwebp -quiet " + Quote(webp) + " -pam -o " + Quote(webp + ".pam");
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      Image in, back;
      ASSERT_TRUE(LoadImageFile(in, dir.File(std::string("in/") + name + ".bmp").c_str(), ImageFormat::Bmp));
      ASSERT_TRUE(LoadImageFile(back, webp.c_str(), ImageFormat::Webp));
      if (c.lossless) {
        EXPECT_EQ(RgbaBytes(back), RgbaBytes(in));
      }
    }
  }
  Result help = Batch(dir, {"--help"});
  EXPECT_NE(help.out.find(" WBMP WEBP"), std::string::npos);
  EXPECT_NE(help.out.find("--webp-lossless"), std::string::npos);
}

}  // namespace
