// Sharpen, watermark, canvas, auto levels, normalize, blur and trim as effects of the chain:
// their order in it, the watermark's file and text, the canvas's modes, and settings saved
// before these effects existed.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/effect_apply.h"
#include "convert/effect_chain.h"
#include "convert/effect_table.h"
#include "convert/stored_defaults.h"
#include "image/image_file.h"
#include "platform/text_renderer.h"
#include "tests/support/corpus.h"

namespace {

struct ReleaseFonts : ::testing::Environment {
  void TearDown() override { ReleaseTextRendererResources(); }
};
const auto* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

// A w × h picture of one colour with a 3-pixel frame of another.
void Framed(Image& image, int w, int h, RGBQUAD inside, RGBQUAD frame) {
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      image.WriteColor(x, y, edge ? frame : inside, false);
    }
}

ConversionSettings Chain(std::initializer_list<EffectKind> order) {
  ConversionSettings s = FactorySettings();
  for (EffectKind k : order) EnableEffectNext(s, k);
  return s;
}

// Trim then a border is a new frame around the trimmed picture; a border then trim cuts the new
// border off again (its colour is the corner's) and leaves the picture as it came.
TEST(PictureEffects, TrimThenCanvasDiffersFromCanvasThenTrim) {
  const RGBQUAD white = MakeRgbQuad(255, 255, 255), red = MakeRgbQuad(200, 0, 0);
  for (bool trimFirst : {true, false}) {
    SCOPED_TRACE(trimFirst ? "trim, canvas" : "canvas, trim");
    ConversionSettings s = trimFirst ? Chain({EffectKind::Trim, EffectKind::Canvas})
                                     : Chain({EffectKind::Canvas, EffectKind::Trim});
    s.TrimTolerance = 0;
    s.CanvasMode = 2;
    s.CanvasLeft = s.CanvasTop = s.CanvasRight = s.CanvasBottom = 5;
    s.CanvasColor = 0x00000000;  // black
    Image image;
    Framed(image, 20, 16, red, white);
    EXPECT_TRUE(ApplyEffects(s, image).empty());
    if (trimFirst) {
      EXPECT_EQ(image.Width(), 14 + 10);
      EXPECT_EQ(image.Height(), 10 + 10);
      EXPECT_EQ(image.ReadColor(0, 0, false), MakeRgbQuad(0, 0, 0));
      EXPECT_EQ(image.ReadColor(5, 5, false), red);
    } else {
      EXPECT_EQ(image.Width(), 20);
      EXPECT_EQ(image.Height(), 16);
      EXPECT_EQ(image.ReadColor(0, 0, false), white);
    }
  }
}

TEST(PictureEffects, CanvasModes) {
  struct Case {
    int mode, width, height, left, top, right, bottom, anchor;
    int64_t cw, ch, x, y;
  };
  // A 300 × 200 picture.
  for (const Case& c : {Case{0, 400, 250, 0, 0, 0, 0, 4, 400, 250, 50, 25},
                        Case{0, 100, 250, 0, 0, 0, 0, 8, 300, 250, 0, 50},  // never cut
                        Case{1, 1, 1, 0, 0, 0, 0, 1, 300, 300, 0, 0},
                        Case{1, 4, 5, 0, 0, 0, 0, 7, 300, 375, 0, 175},
                        Case{2, 0, 0, 1, 2, 3, 4, 0, 304, 206, 1, 2},
                        Case{3, 0, 0, 10, 10, 5, 0, 0, 330, 220, 20, 20}}) {  // % of 200
    ConversionSettings s = FactorySettings();
    s.CanvasMode = c.mode;
    s.CanvasWidth = c.width;
    s.CanvasHeight = c.height;
    s.CanvasLeft = c.left, s.CanvasTop = c.top, s.CanvasRight = c.right, s.CanvasBottom = c.bottom;
    s.CanvasAnchor = c.anchor;
    int64_t cw, ch, x, y;
    ASSERT_TRUE(CanvasTarget(s, 300, 200, cw, ch, x, y)) << c.mode;
    EXPECT_EQ(cw, c.cw) << c.mode;
    EXPECT_EQ(ch, c.ch) << c.mode;
    EXPECT_EQ(x, c.x) << c.mode;
    EXPECT_EQ(y, c.y) << c.mode;
  }
  ConversionSettings s = FactorySettings();
  s.CanvasMode = 7;  // from a damaged file: nothing to do
  int64_t cw, ch, x, y;
  EXPECT_FALSE(CanvasTarget(s, 300, 200, cw, ch, x, y));
}

TEST(PictureEffects, WatermarkTextTokens) {
  const EffectSubject subject{"/photos/2024/beach day.jpeg", 7};
  const std::time_t when = 1700000000;  // 2023-11-14 in every time zone but the far east
  EXPECT_EQ(ExpandMarkText("© {name} #{n}", subject, when), "© beach day #7");
  EXPECT_EQ(ExpandMarkText("{date:%Y}", subject, when), "2023");
  EXPECT_EQ(ExpandMarkText("{date}", subject, when).substr(0, 8), "2023-11-");
  EXPECT_EQ(ExpandMarkText("{other} {name", subject, when), "{other} {name");
  EXPECT_EQ(ExpandMarkText("{name}{n}", {}, when), "");
}

// The picture file is read once while it stays the same file: a file rewritten with other
// pixels but the same size and time is not read again; one with a new time is.
TEST(PictureEffects, WatermarkFileReadOnceAndFailuresNamed) {
  ScratchDir dir;
  const std::string mark = dir.File("mark.bmp");
  auto writeMark = [&](RGBQUAD colour) {
    Image m(2, 2, 24, ImageFormat::Bmp);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) m.WriteColor(x, y, colour, false);
    ASSERT_TRUE(SaveImageFile(m, mark.c_str(), ImageFormat::Bmp));
  };
  writeMark(MakeRgbQuad(255, 0, 0));
  ConversionSettings s = Chain({EffectKind::Watermark});
  s.WatermarkFile = mark;
  s.WatermarkAnchor = 0;
  s.WatermarkMargin = 0;
  s.WatermarkOpacity = 100;
  auto topLeft = [&] {
    Image image(6, 6, 24, ImageFormat::Bmp);
    EXPECT_TRUE(ApplyEffects(s, image).empty());
    return image.ReadColor(0, 5, false);
  };
  EXPECT_EQ(topLeft(), MakeRgbQuad(255, 0, 0));
  const auto time = std::filesystem::last_write_time(mark);
  writeMark(MakeRgbQuad(0, 0, 255));
  std::filesystem::last_write_time(mark, time);
  EXPECT_EQ(topLeft(), MakeRgbQuad(255, 0, 0));  // the one read before
  std::filesystem::last_write_time(mark, time + std::chrono::seconds(5));
  EXPECT_EQ(topLeft(), MakeRgbQuad(0, 0, 255));

  // A file that is missing or no picture fails the effect with its reason, picture unchanged.
  std::filesystem::remove(mark);
  Image image(6, 6, 24, ImageFormat::Bmp);
  const std::string before = RgbaSha256(image);
  std::vector<EffectFailure> failures = ApplyEffects(s, image);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].effect, "Watermark");
  EXPECT_NE(failures[0].reason.find(mark), std::string::npos) << failures[0].reason;
  EXPECT_EQ(RgbaSha256(image), before);
  {
    FILE* f = std::fopen(mark.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  failures = ApplyEffects(s, image);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].reason.find(mark + ": "), std::string::npos) << failures[0].reason;
  EXPECT_EQ(RgbaSha256(image), before);
}

// Settings written before these effects existed hold none of their values or rows: the strict
// load takes them, keeps the new effects' values and puts their rows after the old ones.
TEST(PictureEffects, OlderSettingsStillLoad) {
  ConversionSettings saved = FactorySettings();
  saved.ImageQuality = 61;
  EnableEffectNext(saved, EffectKind::Gamma);
  RegistryStore full;
  SaveStoredDefaults(saved, full);
  RegistryStore older;
  size_t left = 0;
  for (const RegValue& v : full.Values(kSettingsKey)) {
    bool later = false;
    for (const EffectInfo& e : EffectTable()) {
      if (int(e.kind) < int(EffectKind::Sharpen)) continue;
      later |= v.name == std::string("Place") + e.name || v.name == std::string("Do") + e.name;
      for (const EffectParam& p : e.params)
        later |= p.storedName != nullptr && v.name.rfind(p.storedName, 0) == 0;
    }
    if (later) {
      ++left;
      continue;
    }
    if (v.type == RegType::Dword) older.WriteDword(kSettingsKey, v.name, int32_t(v.dword));
    else if (v.type == RegType::String) older.WriteString(kSettingsKey, v.name, v.text);
    else older.WriteBinary(kSettingsKey, v.name, v.bytes);
  }
  EXPECT_GT(left, 40u);
  ConversionSettings loaded = StartupSettings();
  loaded.BlurRadius = 4.5;
  std::string error;
  ASSERT_TRUE(LoadStoredDefaults(older, loaded, MissingValues::Fail, error)) << error;
  EXPECT_EQ(loaded.ImageQuality, 61);
  EXPECT_EQ(loaded.BlurRadius, 4.5);
  EXPECT_TRUE(loaded.Do[int(EffectKind::Gamma)]);
  const std::vector<EffectKind> rows = EffectRows(loaded);
  ASSERT_EQ(rows.size(), size_t(EffectKindCount));
  EXPECT_EQ(rows[0], EffectKind::Gamma);
  for (int r = 20; r < EffectKindCount; ++r) EXPECT_GE(int(rows[size_t(r)]), int(EffectKind::Sharpen));
}

}  // namespace
