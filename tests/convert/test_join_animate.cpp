// Joining into one picture and the GIF animation output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "convert/conversion_run.h"
#include "convert/join_layout.h"
#include "convert/output_naming.h"
#include "image/image_file.h"
#include "tests/support/scripted_host.h"
#include "tests/support/corpus.h"

namespace {

void MakeBmp(const std::string& path, int w, int h, RGBQUAD colour) {
  Image image;
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.WriteColor(x, y, colour, false);
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<JoinSize> Sizes(std::initializer_list<std::pair<int, int>> list) {
  std::vector<JoinSize> out;
  for (auto [w, h] : list) out.push_back({w, h});
  return out;
}

const RGBQUAD kRed = MakeRgbQuad(255, 0, 0), kGreen = MakeRgbQuad(0, 255, 0),
              kBlue = MakeRgbQuad(0, 0, 255), kBlack = MakeRgbQuad(0, 0, 0);

}  // namespace

TEST(JoinLayout, InlineAndGrid) {
  struct Case {
    const char* what;
    std::vector<JoinSize> sizes;
    bool vertical, inlineJoin;
    int perRow;
    int64_t w, h;
    std::vector<std::pair<int64_t, int64_t>> places;
    bool fromBottom = true;  // the earlier versions' order; false: from the top left
  };
  const Case cases[] = {
      {"horizontal inline", Sizes({{100, 50}, {100, 80}, {100, 60}}), false, true, 1, 300, 80,
       {{0, 30}, {100, 0}, {200, 20}}},
      {"vertical inline", Sizes({{100, 50}, {100, 80}, {100, 60}}), true, true, 1, 100, 190,
       {{0, 140}, {0, 60}, {0, 0}}},
      {"horizontal grid 2", Sizes({{100, 50}, {100, 50}, {100, 50}, {100, 50}}), false, false, 2,
       200, 100, {{0, 0}, {100, 0}, {0, 50}, {100, 50}}},
      {"horizontal grid tall last", Sizes({{100, 10}, {100, 10}, {100, 10}, {100, 100}}), false,
       false, 2, 200, 110, {{0, 0}, {100, 0}, {0, 10}, {100, 10}}},
      {"vertical grid 3", Sizes({{40, 30}, {40, 30}, {40, 30}, {40, 30}, {40, 30}}), true, false,
       3, 80, 90, {{0, 0}, {0, 30}, {0, 60}, {40, 0}, {40, 30}}},
      {"grid below 1 is one line", Sizes({{10, 5}, {20, 8}}), false, false, 0, 30, 8,
       {{0, 0}, {10, 0}}},
      {"nothing", {}, false, true, 1, 0, 0, {}},
      // From the top left: the same lines mirrored top to bottom, each picture at the top of
      // its row, a column's first picture at the top.
      {"horizontal grid 2 from the top", Sizes({{100, 50}, {100, 50}, {100, 50}, {100, 50}}),
       false, false, 2, 200, 100, {{0, 50}, {100, 50}, {0, 0}, {100, 0}}, false},
      {"horizontal grid tall last from the top",
       Sizes({{100, 10}, {100, 10}, {100, 10}, {100, 100}}), false, false, 2, 200, 110,
       {{0, 100}, {100, 100}, {0, 90}, {100, 0}}, false},
      {"vertical grid 3 from the top", Sizes({{40, 30}, {40, 30}, {40, 30}, {40, 30}, {40, 30}}),
       true, false, 3, 80, 90, {{0, 60}, {0, 30}, {0, 0}, {40, 60}, {40, 30}}, false},
      {"one line from the top", Sizes({{10, 5}, {20, 8}}), false, false, 0, 30, 8,
       {{0, 3}, {10, 0}}, false},
      {"horizontal inline from the top", Sizes({{100, 50}, {100, 80}, {100, 60}}), false, true,
       1, 300, 80, {{0, 30}, {100, 0}, {200, 20}}, false},
  };
  for (const Case& c : cases) {
    int64_t w, h;
    std::vector<JoinPlace> places =
        LayoutJoin(c.sizes, c.vertical, c.inlineJoin, c.perRow, w, h, c.fromBottom);
    EXPECT_EQ(w, c.w) << c.what;
    EXPECT_EQ(h, c.h) << c.what;
    ASSERT_EQ(places.size(), c.places.size()) << c.what;
    for (size_t k = 0; k < places.size(); ++k) {
      EXPECT_EQ(places[k].x, c.places[k].first) << c.what << " image " << k;
      EXPECT_EQ(places[k].y, c.places[k].second) << c.what << " image " << k;
    }
  }
}

TEST(JoinLayout, PasteSkipsTransparentColourAndClips) {
  Image canvas;
  ASSERT_NE(canvas.Create(4, 3, 24, ImageFormat::Bmp), nullptr);
  canvas.FillBytes(0);
  Image pal(3, 2, 8, ImageFormat::Bmp);
  pal.SetPaletteEntry(0, 0, 255, 0, 0);  // green, transparent
  pal.SetPaletteEntry(1, 0, 0, 255, 0);  // blue
  pal.WriteIndex(0, 0, 1);
  pal.WriteIndex(1, 0, 0);
  pal.WriteIndex(2, 0, 1);
  pal.WriteIndex(0, 1, 1);
  pal.WriteIndex(1, 1, 1);
  pal.WriteIndex(2, 1, 1);
  pal.SetTransparentIndex(0);
  PasteImage(canvas, pal, 2, 2);  // only the bottom row's first two pixels land, at row 2
  EXPECT_EQ(canvas.ReadColor(2, 2, false), kBlue);
  EXPECT_EQ(canvas.ReadColor(3, 2, false), kBlack);  // the transparent pixel is not copied
  EXPECT_FALSE(canvas.IsTransparent());  // what shows there is the canvas's own background
  PasteImage(canvas, pal, -1, -1);  // the top row lands at canvas row 0 from column 0
  EXPECT_EQ(canvas.ReadColor(0, 0, false), kBlue);
  EXPECT_EQ(canvas.ReadColor(1, 0, false), kBlue);
  EXPECT_EQ(canvas.ReadColor(2, 0, false), kBlack);
}

struct JoinFixture : ::testing::Test {
  ScratchDir dir;
  ConversionSettings settings = FactorySettings();
  ScriptedHost host;
  std::string In(const std::string& n) { return dir.File(n); }
};

TEST_F(JoinFixture, HorizontalInlineWithAFailedFile) {
  MakeBmp(In("a.bmp"), 100, 50, kRed);
  MakeBmp(In("b.bmp"), 100, 80, kGreen);
  MakeBmp(In("c.bmp"), 100, 60, kBlue);
  settings.Files = {In("a.bmp"), In("missing.bmp"), In("b.bmp"), In("c.bmp")};
  settings.JoinType = JoinKind::Horizontal;
  settings.OutputType = "";
  settings.OutputDirectory = dir.File("sub/all.bmp");  // its folder is created
  ConversionRun run(settings, host);
  RunOutcome outcome = run.Run();
  EXPECT_EQ(outcome.loadErrors, 1);
  EXPECT_EQ(outcome.saved, 1);
  EXPECT_EQ(host.Items(), (std::vector<std::string>{"Preloading...", "Load Error", "Joining...",
                                                    "Saving...", "Finished"}));
  EXPECT_EQ(host.log[1].details, In("missing.bmp"));
  Image joined;
  ASSERT_TRUE(LoadImageFile(joined, settings.OutputDirectory.c_str(), ImageFormat::Bmp));
  EXPECT_EQ(joined.Width(), 300);  // the failed file takes no place
  EXPECT_EQ(joined.Height(), 80);
  // Rows count from the bottom: the first image touches the top, the background (white by
  // default) below it.
  const RGBQUAD kWhite = MakeRgbQuad(255, 255, 255);
  EXPECT_EQ(joined.ReadColor(0, 79, false), kRed);
  EXPECT_EQ(joined.ReadColor(0, 30, false), kRed);
  EXPECT_EQ(joined.ReadColor(0, 29, false), kWhite);
  EXPECT_EQ(joined.ReadColor(150, 0, false), kGreen);
  EXPECT_EQ(joined.ReadColor(250, 19, false), kWhite);
  EXPECT_EQ(joined.ReadColor(250, 20, false), kBlue);
}

TEST_F(JoinFixture, OutputFormatFromExtension) {
  MakeBmp(In("a.bmp"), 10, 10, kRed);
  settings.Files = {In("a.bmp")};
  settings.JoinType = JoinKind::Vertical;
  settings.OutputDirectory = dir.File("all.xyz");  // not in the table: the save fails
  ConversionRun run(settings, host);
  RunOutcome outcome = run.Run();
  EXPECT_EQ(outcome.saveErrors, 1);
  EXPECT_EQ(host.log[host.log.size() - 2],
            (LoggedEntry{LogIcon::Error, "Save Error", dir.File("all.xyz")}));
  EXPECT_EQ(host.log.back().item, "Finished");
  EXPECT_FALSE(Exists(dir.File("all.xyz")));
  // Every extension a reader knows for a written type: .tiff is a TIFF file.
  settings.OutputDirectory = dir.File("all.tiff");
  ConversionRun tiff(settings, host);
  EXPECT_EQ(tiff.Run().saveErrors, 0);
  Image written;
  EXPECT_TRUE(LoadImageFile(written, dir.File("all.tiff").c_str(), ImageFormat::Tif));
}

TEST_F(JoinFixture, CancelAbandonsTheJoin) {
  MakeBmp(In("a.bmp"), 10, 10, kRed);
  MakeBmp(In("b.bmp"), 10, 10, kRed);
  std::string output = dir.File("all.bmp");
  WriteFileBytes(output, "old");
  settings.Files = {In("a.bmp"), In("b.bmp")};
  settings.JoinType = JoinKind::Horizontal;
  settings.OutputDirectory = output;
  host.cancelOnStatus = "Joining..." + In("a.bmp");
  ConversionRun run(settings, host);
  RunOutcome outcome = run.Run();
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(ReadFileBytes(output), "old");
}

// The animation file's bytes: loop count in the NETSCAPE2.0 block and each frame's delay in its
// graphic control extension.
struct GifFacts {
  int frames = 0;
  std::vector<int> delays;
  int loops = -1;  // -1: no loop extension
  int width = 0, height = 0;
};

GifFacts ReadGifFacts(const std::string& bytes) {
  GifFacts f;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < 13 || bytes.compare(0, 3, "GIF") != 0) return f;
  f.width = p[6] | (p[7] << 8);
  f.height = p[8] | (p[9] << 8);
  size_t i = 13;
  if (p[10] & 0x80) i += 3u << ((p[10] & 7) + 1);
  auto skipBlocks = [&] {
    while (i < bytes.size() && p[i] != 0) i += p[i] + 1u;
    ++i;
  };
  while (i < bytes.size()) {
    uint8_t b = p[i];
    if (b == 0x3B) break;
    if (b == 0x21 && i + 1 < bytes.size()) {
      uint8_t label = p[i + 1];
      i += 2;
      if (label == 0xF9 && i + 5 < bytes.size()) f.delays.push_back(p[i + 2] | (p[i + 3] << 8));
      if (label == 0xFF && i + 16 < bytes.size() && bytes.compare(i + 1, 11, "NETSCAPE2.0") == 0)
        f.loops = p[i + 14] | (p[i + 15] << 8);
      skipBlocks();
    } else if (b == 0x2C && i + 9 < bytes.size()) {
      ++f.frames;
      uint8_t packed = p[i + 9];
      i += 10;
      if (packed & 0x80) i += 3u << ((packed & 7) + 1);
      ++i;  // code size
      skipBlocks();
    } else {
      break;
    }
  }
  return f;
}

TEST_F(JoinFixture, AnimationDelayAndLoops) {
  MakeBmp(In("a.bmp"), 20, 10, kRed);
  MakeBmp(In("b.bmp"), 30, 15, kGreen);  // larger than the first: the screen holds it
  MakeBmp(In("c.bmp"), 20, 10, kBlue);
  settings.Files = {In("a.bmp"), In("b.bmp"), In("c.bmp")};
  settings.JoinType = JoinKind::GifAnimation;
  settings.GifFrameTime = 50;
  struct Case {
    bool forever;
    int loops;
    int written;  // -1: no loop extension (plays once)
  };
  // The file holds the repeats: plays − 1, 0 for ever; playing once needs no extension.
  const Case cases[] = {{true, 5, 0}, {false, 3, 2}, {false, 0, 0}, {false, 1, -1}};
  for (const Case& c : cases) {
    settings.LoopForever = c.forever;
    settings.GifLoops = c.loops;
    settings.OutputDirectory = dir.File("anim.gif");
    ScriptedHost h;
    ConversionRun run(settings, h);
    RunOutcome outcome = run.Run();
    ASSERT_EQ(outcome.saved, 1) << (h.log.empty() ? "" : h.log.back().details);
    EXPECT_EQ(h.Items(), (std::vector<std::string>{"Animating...", "Saving...", "Finished"}));
    GifFacts f = ReadGifFacts(ReadFileBytes(settings.OutputDirectory));
    EXPECT_EQ(f.frames, 3);
    EXPECT_EQ(f.delays, (std::vector<int>{50, 50, 50}));
    EXPECT_EQ(f.loops, c.written) << c.forever << " " << c.loops;
    EXPECT_GE(f.width, 30);
    EXPECT_GE(f.height, 15);
  }
}

TEST_F(JoinFixture, AnimationDelayIsClamped) {
  MakeBmp(In("a.bmp"), 4, 4, kRed);
  settings.Files = {In("a.bmp")};
  settings.JoinType = JoinKind::GifAnimation;
  settings.GifFrameTime = 70000;
  settings.OutputDirectory = dir.File("anim.gif");
  ConversionRun run(settings, host);
  ASSERT_EQ(run.Run().saved, 1);
  EXPECT_EQ(ReadGifFacts(ReadFileBytes(settings.OutputDirectory)).delays,
            (std::vector<int>{65535}));
}

// A bad input is skipped, told and counted, as a join skips it; the others make the animation.
// With no readable input at all nothing is written and an existing file stays.
TEST_F(JoinFixture, AnimationSkipsABadInput) {
  MakeBmp(In("a.bmp"), 4, 4, kRed);
  std::string output = dir.File("anim.gif");
  WriteFileBytes(output, "old");
  settings.Files = {In("a.bmp"), In("missing.bmp"), In("a.bmp")};
  settings.JoinType = JoinKind::GifAnimation;
  settings.WhenEncounterName = SameNamePolicy::Overwrite;
  settings.OutputDirectory = output;
  ConversionRun run(settings, host);
  RunOutcome outcome = run.Run();
  EXPECT_EQ(outcome.loadErrors, 1);
  EXPECT_EQ(outcome.saved, 1);
  const LoggedEntry told{LogIcon::Error, "Load Error", In("missing.bmp"), "No such file or directory"};
  EXPECT_NE(std::find(host.log.begin(), host.log.end(), told), host.log.end());
  EXPECT_EQ(ReadGifFacts(ReadFileBytes(output)).delays.size(), 2u);

  WriteFileBytes(output, "old");
  settings.Files = {In("missing.bmp"), In("gone.bmp")};
  ScriptedHost h;
  ConversionRun none(settings, h);
  outcome = none.Run();
  EXPECT_EQ(outcome.loadErrors, 2);
  EXPECT_EQ(outcome.saveErrors, 1);
  EXPECT_NE(std::find(h.log.begin(), h.log.end(),
                      LoggedEntry{LogIcon::Error, "Save Error", output,
                                  "none of the inputs could be read"}),
            h.log.end());
  EXPECT_EQ(ReadFileBytes(output), "old");
}

TEST_F(JoinFixture, AnimationCancelAndEmptyList) {
  MakeBmp(In("a.bmp"), 4, 4, kRed);
  settings.Files = {In("a.bmp"), In("a.bmp"), In("a.bmp")};
  settings.JoinType = JoinKind::GifAnimation;
  settings.OutputDirectory = dir.File("anim.gif");
  host.cancelOnStatus = "Animating..." + In("a.bmp");
  ConversionRun run(settings, host);
  RunOutcome outcome = run.Run();
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(host.log.back(), (LoggedEntry{LogIcon::Error, "Animation failed", ""}));
  EXPECT_FALSE(Exists(settings.OutputDirectory));

  settings.Files.clear();
  ScriptedHost h;
  ConversionRun empty(settings, h);
  EXPECT_EQ(empty.Run().saveErrors, 1);
  EXPECT_EQ(h.log.back(),
            (LoggedEntry{LogIcon::Error, "Save Error", settings.OutputDirectory,
                         "none of the inputs could be read"}));
  EXPECT_FALSE(Exists(settings.OutputDirectory));
}

TEST_F(JoinFixture, AnimationCompressionOnEveryFrame) {
  MakeBmp(In("a.bmp"), 16, 16, kRed);
  MakeBmp(In("b.bmp"), 16, 16, kGreen);
  settings.Files = {In("a.bmp"), In("b.bmp")};
  settings.JoinType = JoinKind::GifAnimation;
  std::vector<size_t> sizes;
  for (int compression : {0, 1}) {
    settings.GifCompression = compression;
    settings.OutputDirectory = dir.File("anim" + std::to_string(compression) + ".gif");
    ConversionRun run(settings, host);
    ASSERT_EQ(run.Run().saved, 1);
    sizes.push_back(ReadFileBytes(settings.OutputDirectory).size());
  }
  // Uncompressed frames of one colour are much larger than their LZW form.
  EXPECT_GT(sizes[1], sizes[0] + 100);
}
