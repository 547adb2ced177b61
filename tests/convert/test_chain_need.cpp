// The memory budget's estimate for a file (ChainNeed) against the real peak of its conversion.
// Each conversion runs in a child process, whose peak resident size the kernel reports
// (wait4); the same chain on a one-pixel picture gives the program's own share, which is taken
// off. The estimate must cover the peak and stay close to it: the old fixed three rasters per
// file held back files that would have fitted.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "convert/conversion_run.h"
#include "convert/effect_table.h"
#include "convert/memory_budget.h"
#include "convert/stored_defaults.h"
#include "image/image_file.h"
#include "platform/file_system.h"
#include "tests/support/corpus.h"
#include "tests/support/scripted_host.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSALY_RSS_MEANINGLESS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALY_RSS_MEANINGLESS 1
#endif
#endif

namespace {

constexpr int kWidth = 2400, kHeight = 1800;

// A noisy picture (so that no encoder finds it trivial), with alpha or not.
void WritePicture(const std::string& path, int width, int height, bool alpha) {
  Image image(width, height, 24, ImageFormat::Png);
  uint32_t state = 7;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < 3 * width; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = uint8_t(64 + (state >> 25) + (x / 3 + y) % 64);
    }
  }
  if (alpha) {
    image.CreateAlpha();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.SetAlphaAt(x, y, uint8_t(128 + x % 128));
  }
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Png));
}

// Peak resident bytes of a child that converts `input` under `settings`.
int64_t PeakOf(ConversionSettings settings, const std::string& input, const std::string& out) {
  settings.Files = {input};
  settings.OutputDirectory = out;
  const pid_t child = fork();
  if (child == 0) {
    ScriptedHost host;
    ConversionRun run(settings, host);
    _exit(run.Run().saved == 1 ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return int64_t(usage.ru_maxrss) * 1024;
}

void Enable(ConversionSettings& s, EffectKind kind) {
  int place = 0;
  for (int k = 0; k < EffectKindCount; ++k)
    if (s.Do[k]) place = std::max(place, s.Place[k] + 1);
  s.Do[int(kind)] = true;
  s.Place[int(kind)] = place;
}

struct Chain {
  const char* name;
  const char* type;
  bool alpha;
  std::function<void(ConversionSettings&)> set;
};

TEST(ChainNeed, CoversTheMeasuredPeakAndStaysCloseToIt) {
#ifdef TESSALY_RSS_MEANINGLESS
  GTEST_SKIP() << "peak resident memory means nothing under AddressSanitizer";
#endif
  ScratchDir dir;
  const std::string rgb = dir.File("rgb.png"), rgba = dir.File("rgba.png");
  const std::string dot = dir.File("dot.png"), dotAlpha = dir.File("dota.png");
  // Written by a child: a child's peak starts from its parent's (fork copies it), which must
  // stay below what the conversions take.
  const pid_t writer = fork();
  if (writer == 0) {
    WritePicture(rgb, kWidth, kHeight, false);
    WritePicture(rgba, kWidth, kHeight, true);
    WritePicture(dot, 1, 1, false);
    WritePicture(dotAlpha, 1, 1, true);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int written = -1;
  ASSERT_EQ(waitpid(writer, &written, 0), writer);
  ASSERT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
  auto none = [](ConversionSettings&) {};
  const Chain chains[] = {
      {"nothing, to JPEG", "JPG", false, none},
      {"nothing, to PNG", "PNG", false, none},
      {"with alpha, to PNG", "PNG", true, none},
      {"nothing, to GIF", "GIF", false, none},
      {"nothing, to WebP", "WEBP", false, none},
      {"progressive JPEG", "JPG", false, [](ConversionSettings& s) { s.JpegProgressive = true; }},
      {"half size", "JPG", false,
       [](ConversionSettings& s) {
         Enable(s, EffectKind::Resize);
         s.ResizeMode = ResizeKind::Percent;
         s.ResizeWidth = s.ResizeHeight = 50;
       }},
      {"one and a half size", "JPG", false,
       [](ConversionSettings& s) {
         Enable(s, EffectKind::Resize);
         s.ResizeMode = ResizeKind::Percent;
         s.ResizeWidth = s.ResizeHeight = 150;
       }},
      {"rotated 30 degrees", "JPG", false,
       [](ConversionSettings& s) {
         Enable(s, EffectKind::Rotate);
         s.RotateDegrees = 30;
       }},
      {"median", "JPG", false, [](ConversionSettings& s) { Enable(s, EffectKind::Median); }},
      {"grey", "JPG", false, [](ConversionSettings& s) { Enable(s, EffectKind::Grayscale); }},
      {"blur, then half size", "PNG", false,
       [](ConversionSettings& s) {
         Enable(s, EffectKind::Blur);
         Enable(s, EffectKind::Resize);
         s.ResizeMode = ResizeKind::Percent;
         s.ResizeWidth = s.ResizeHeight = 50;
       }},
  };
  int n = 0;
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.name);
    ConversionSettings s = FactorySettings();
    s.OutputType = c.type;
    c.set(s);
    const std::string out = dir.File("out" + std::to_string(n++));
    ForceDirectories(out);
    const int64_t program = PeakOf(s, c.alpha ? dotAlpha : dot, out);
    const int64_t whole = PeakOf(s, c.alpha ? rgba : rgb, out);
    ASSERT_GT(program, 0);
    ASSERT_GT(whole, program);
    const double peak = double(whole - program);
    const double need = double(ChainNeed(s, kWidth, kHeight, c.alpha, 1));
    const double raster = double(kWidth) * kHeight * 3;
    // Within a few pages of the measured peak below, and at most a third of a raster above it
    // (page and allocator rounding, buffers that the estimate counts whole).
    std::printf("%-24s peak %.2f need %.2f rasters\n", c.name, peak / raster, need / raster);
    EXPECT_GE(need, peak - 0.04 * raster) << "peak " << peak / raster << " rasters, need "
                                          << need / raster;
    EXPECT_LE(need, peak + 0.34 * raster) << "peak " << peak / raster << " rasters, need "
                                          << need / raster;
  }
}

}  // namespace
