// The effect chain: order by row, the argument mappings and the per-effect rules.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "convert/effect_apply.h"
#include "convert/effect_chain.h"
#include "convert/effect_table.h"
#include "platform/profile.h"
#include "platform/text_renderer.h"
#include "tests/support/corpus.h"

namespace {

// Add Text loads fonts; they are released once at the end so the leak checker sees a clean end.
struct ReleaseFonts : ::testing::Environment {
  void TearDown() override { ReleaseTextRendererResources(); }
};
const auto* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

void Fill(Image& image, int w, int h, int bpp) {
  ASSERT_NE(image.Create(w, h, bpp, ImageFormat::Bmp), nullptr);
  if (bpp == 1) image.LoadGrayRamp();
  if (bpp == 4 || bpp == 8) image.LoadSystemPalette();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 37), uint8_t(y * 53), uint8_t(x * y)), false);
}

}  // namespace

TEST(EffectChain, RunsInRowOrderWithStatusTexts) {
  ConversionSettings s;
  s.Do[int(EffectKind::Rotate)] = true;
  s.Place[int(EffectKind::Rotate)] = 3;
  s.Do[int(EffectKind::Resize)] = true;
  s.Place[int(EffectKind::Resize)] = 1;
  s.Place[int(EffectKind::Flip)] = 1;  // same row, not enabled: Resize claims it
  s.Place[int(EffectKind::Negative)] = 3;
  s.Do[int(EffectKind::Negative)] = true;  // enabled, but Rotate comes first in the fixed order
  s.ResizeWidth = 20;
  s.ResizeHeight = 10;
  s.RotateDegrees = 90;
  std::vector<std::string> statuses;
  Image image;
  Fill(image, 8, 6, 24);
  ApplyEffects(s, image, [&](const std::string& status) { statuses.push_back(status); });
  EXPECT_EQ(statuses, (std::vector<std::string>{"Effect: Resize", "Effect: Rotate"}));
  // Resize to 20 × 10, then a quarter turn.
  EXPECT_EQ(image.Width(), 10);
  EXPECT_EQ(image.Height(), 20);
}

TEST(EffectChain, NoEffectLeavesImageAndStatus) {
  ConversionSettings s;
  std::vector<std::string> statuses;
  Image image;
  Fill(image, 5, 4, 24);
  std::string before = RgbaSha256(image);
  ApplyEffects(s, image, [&](const std::string& status) { statuses.push_back(status); });
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(RgbaSha256(image), before);
}

TEST(EffectChain, ResizeModes) {
  struct Case {
    ResizeKind mode;
    int width, height, imageW, imageH;
    bool change;
    int wantW, wantH;
  };
  const Case cases[] = {
      {ResizeKind::Both, 30, 40, 300, 200, true, 30, 40},
      {ResizeKind::ByWidth, 100, 0, 300, 200, true, 100, 66},  // 66.67 truncated
      {ResizeKind::ByHeight, 0, 50, 640, 480, true, 66, 50},
      {ResizeKind(5), 10, 10, 300, 200, false, 0, 0},
      {ResizeKind::ByWidth, 100, 0, 0, 0, false, 0, 0},  // nothing to scale by
      // 0.1 truncated, but never below one pixel.
      {ResizeKind::ByWidth, 100, 0, 1000, 1, true, 100, 1},
      {ResizeKind::ByHeight, 0, 100, 1, 1000, true, 1, 100},
      // Fit inside: the side that meets the box, the other rounded to nearest.
      {ResizeKind::Fit, 500, 500, 1000, 333, true, 500, 167},  // 166.5
      {ResizeKind::Fit, 500, 500, 333, 1000, true, 167, 500},
      {ResizeKind::Fit, 500, 400, 1000, 1000, true, 400, 400},
      {ResizeKind::Fit, 500, 500, 100, 50, true, 500, 250},  // enlarged
      {ResizeKind::Fit, 10, 10, 10000, 1, true, 10, 1},       // never below one pixel
      {ResizeKind::Fit, 0, 10, 300, 200, false, 0, 0},
      // Percent of each side, rounded to nearest, at least 1.
      {ResizeKind::Percent, 33, 33, 100, 100, true, 33, 33},
      {ResizeKind::Percent, 50, 200, 301, 3, true, 151, 6},  // 150.5
      {ResizeKind::Percent, 1, 1, 40, 20, true, 1, 1},       // 0.4 and 0.2
      {ResizeKind::Percent, 0, 50, 40, 20, false, 0, 0},
      {ResizeKind::Percent, INT32_MAX, 100, INT32_MAX, 1, true, INT32_MAX, 1},
      // Stored extremes give the nearest int, not a wrapped one.
      {ResizeKind::ByWidth, INT32_MAX, 0, 1, 1000, true, INT32_MAX, INT32_MAX},
      {ResizeKind::ByHeight, 0, INT32_MIN, 1000, 1, true, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(ResizeTarget(c.mode, c.width, c.height, c.imageW, c.imageH, w, h), c.change);
    if (c.change) {
      EXPECT_EQ(w, c.wantW) << int(c.mode);
      EXPECT_EQ(h, c.wantH) << int(c.mode);
    }
  }
  EXPECT_EQ(KernelCode(13), 14);
  EXPECT_EQ(KernelCode(16), 2);
  EXPECT_EQ(KernelCode(-1), 2);
  EXPECT_EQ(OverflowCode(5), 6);
  EXPECT_EQ(OverflowCode(6), 1);

  ConversionSettings s;
  s.ResizeMode = ResizeKind::ByWidth;
  s.ResizeWidth = 100;
  Image image;
  Fill(image, 300, 200, 24);
  ApplyResize(s, image);
  EXPECT_EQ(image.Width(), 100);
  EXPECT_EQ(image.Height(), 66);
}

TEST(EffectChain, BppBothDirections) {
  ConversionSettings s;
  struct Case {
    int reduce, fromBpp, wantBpp;
  };
  const Case cases[] = {{2, 8, 8}, {2, 24, 8}, {3, 1, 24}, {0, 24, 1}, {1, 8, 4}, {9, 4, 24}};
  for (const Case& c : cases) {
    s.ReduceBpp = c.reduce;
    Image image;
    Fill(image, 16, 16, c.fromBpp);
    ApplyBpp(s, image);
    EXPECT_EQ(image.Bpp(), c.wantBpp) << c.reduce << " from " << c.fromBpp;
  }
  // 24 → 8: the palette comes from the image's colours, not the system palette.
  s.ReduceBpp = 2;
  Image two;
  ASSERT_NE(two.Create(4, 4, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      two.WriteColor(x, y, x < 2 ? MakeRgbQuad(201, 17, 99) : MakeRgbQuad(3, 140, 222), false);
  ApplyBpp(s, two);
  ASSERT_EQ(two.Bpp(), 8);
  EXPECT_EQ(two.ReadColor(0, 0, false), MakeRgbQuad(201, 17, 99));
  EXPECT_EQ(two.ReadColor(3, 3, false), MakeRgbQuad(3, 140, 222));
}

TEST(EffectChain, AddTextAnchors) {
  // vertical: the box row at y (0 bottom, 1 middle, 2 top).
  struct Case {
    int align, w, h, px, py;
    int x, y, alignment, vertical;
  };
  const Case cases[] = {
      {0, 200, 100, 10, 10, 10, 10, 0, 2},   {1, 200, 100, 10, 10, 10, 90, 0, 0},
      {2, 200, 100, 10, 10, 190, 10, 2, 2},  {3, 200, 100, 10, 10, 190, 90, 2, 0},
      {4, 201, 101, 0, 0, 100, 50, 1, 1},    {5, 200, 100, 10, 10, 90, 10, 1, 2},
      {6, 200, 100, 10, 10, 90, 90, 1, 0},   {9, 200, 100, 10, 10, 10, 10, 0, 2},
      // Stored offsets at the ends of int: the anchor stops at the end instead of wrapping.
      {3, 200, 100, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 2, 0},
      {4, 200, 100, INT32_MIN, INT32_MAX, INT32_MAX, 50 - INT32_MAX, 1, 1},
  };
  for (const Case& c : cases) {
    int x, y, a, v;
    TextAnchor(c.align, c.w, c.h, c.px, c.py, x, y, a, v);
    EXPECT_EQ(x, c.x) << c.align;
    EXPECT_EQ(y, c.y) << c.align;
    EXPECT_EQ(a, c.alignment) << c.align;
    EXPECT_EQ(v, c.vertical) << c.align;
  }
}

// The rows (picture rows, from the top) that hold a pixel other than `background`.
std::pair<int, int> PaintedRows(const Image& image, RGBQUAD background) {
  int first = -1, last = -1;
  for (int py = 0; py < image.Height(); ++py)
    for (int x = 0; x < image.Width(); ++x)
      if (image.ReadColor(x, image.Height() - 1 - py, false) != background) {
        if (first < 0) first = py;
        last = py;
        break;
      }
  return {first, last};
}

TEST(EffectChain, AddTextBoxSitsOnItsAnchorRow) {
  ConversionSettings s;
  s.TextText = "Hi";
  s.TextFont.name = "DejaVu Sans";
  s.TextFont.size = 16;
  s.TextFont.color = ColorBlack;
  s.TextAddBackground = true;
  s.TextBorderColor = 0x0000FF00;
  s.TextOpacity = 100;
  s.TextRound = 0;
  s.TextPosX = 10;
  const RGBQUAD white = MakeRgbQuad(255, 255, 255);
  auto box = [&](int align, int posY) {
    s.TextAlign = align;
    s.TextPosY = posY;
    Image image;
    EXPECT_NE(image.Create(120, 100, 24, ImageFormat::Bmp), nullptr);
    image.FillBytes(255);
    ApplyAddText(s, image);
    return PaintedRows(image, white);
  };
  // "Top Left" at y = 10: the box starts at row 10 and grows down.
  const auto [top, bottom] = box(0, 10);
  ASSERT_EQ(top, 10);
  const int height = bottom - top + 1;
  ASSERT_GT(height, 10);
  // "Center Top" and "Top Right" the same way.
  EXPECT_EQ(box(5, 10).first, 10);
  EXPECT_EQ(box(2, 10).first, 10);
  // "Bottom Left" at y = 10: the box's bottom row is row 100 - 10.
  EXPECT_EQ(box(1, 10).second, 90);
  EXPECT_EQ(box(1, 10).first, 90 - height + 1);
  // "Center" with y = 0: the box is centred on row 50.
  const auto centred = box(4, 0);
  EXPECT_EQ(centred.first, 50 - height / 2);
  EXPECT_EQ(centred.second, centred.first + height - 1);
}

TEST(EffectChain, ColoursNotInThePaletteRaiseThePictureFirst) {
  // A grey picture: red text and a green box come out red and green, not grey.
  auto grey = [] {
    auto image = std::make_unique<Image>();
    EXPECT_NE(image->Create(80, 40, 8, ImageFormat::Bmp), nullptr);
    image->LoadGrayRamp();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x) image->WriteIndex(x, y, 200);
    return image;
  };
  auto count = [](const Image& image, RGBQUAD c) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) n += image.ReadColor(x, y, false) == c ? 1 : 0;
    return n;
  };
  ConversionSettings s;
  s.TextText = "Hi";
  s.TextFont.name = "DejaVu Sans";
  s.TextFont.size = 16;
  s.TextFont.color = 0x000000FF;  // red
  s.TextAddBackground = true;
  s.TextBorderColor = 0x0000FF00;  // green
  s.TextOpacity = 100;
  auto text = grey();
  ApplyAddText(s, *text);
  EXPECT_EQ(text->Bpp(), 24);
  EXPECT_GT(count(*text, MakeRgbQuad(255, 0, 0)), 5);
  EXPECT_GT(count(*text, MakeRgbQuad(0, 255, 0)), 50);
  EXPECT_GT(count(*text, MakeRgbQuad(200, 200, 200)), 100);  // the picture is untouched

  // A grey text on a grey picture needs no new colours: the picture stays 8 bits.
  s.TextFont.color = 0x00404040;
  s.TextBorderColor = 0x00FFFFFF;
  auto kept = grey();
  ApplyAddText(s, *kept);
  EXPECT_EQ(kept->Bpp(), 8);
  EXPECT_GT(count(*kept, MakeRgbQuad(0x40, 0x40, 0x40)), 5);

  // Thumbnail's border and Rotate's background.
  s.ThumbWidth = 100;
  s.ThumbHeight = 100;
  s.ThumbColor = 0x000000FF;
  auto thumb = grey();
  ApplyThumbnail(s, *thumb);
  EXPECT_EQ(thumb->Bpp(), 24);
  EXPECT_EQ(thumb->ReadColor(0, 0, false), MakeRgbQuad(255, 0, 0));
  EXPECT_EQ(thumb->ReadColor(50, 50, false), MakeRgbQuad(200, 200, 200));

  s.RotateDegrees = 30;
  s.RotateKernel = 0;  // nearest
  s.RotateOverflow = 0;
  s.RotateBackgroundColor = 0x00FF0000;  // blue
  auto turned = grey();
  ApplyRotate(s, *turned);
  EXPECT_EQ(turned->Bpp(), 24);
  EXPECT_EQ(turned->ReadColor(0, 0, false), MakeRgbQuad(0, 0, 255));
  // An exact quarter turn shows no background: the picture keeps its depth.
  s.RotateDegrees = 90;
  s.RotateOptimizeRightAngles = true;
  s.RotateKeepOriginalSize = false;
  auto quarter = grey();
  ApplyRotate(s, *quarter);
  EXPECT_EQ(quarter->Bpp(), 8);
  EXPECT_EQ(quarter->Width(), 40);
}

TEST(EffectChain, AddTextDrawsAndProfileColourReplacesTextOnly) {
  ScratchDir dir;
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);

  ConversionSettings s;
  s.TextText = "Hi";
  s.TextFont.name = "DejaVu Sans";
  s.TextFont.size = 16;
  s.TextFont.color = ColorBlack;
  s.TextAddBackground = true;
  s.TextBorderColor = 0x0000FF00;  // green box
  s.TextOpacity = 100;             // solid
  s.TextRound = 0;
  auto count = [](const Image& image, RGBQUAD c) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) n += image.ReadColor(x, y, false) == c ? 1 : 0;
    return n;
  };
  Image plain;
  ASSERT_NE(plain.Create(80, 40, 24, ImageFormat::Bmp), nullptr);
  plain.FillBytes(255);
  ApplyAddText(s, plain);
  EXPECT_GT(count(plain, MakeRgbQuad(0, 255, 0)), 50);  // the box
  EXPECT_GT(count(plain, MakeRgbQuad(0, 0, 0)), 5);     // the text

  // A profile colour replaces the text colour, never the box's.
  std::filesystem::create_directories(dir.File("Tessaly"));
  WriteFileBytes(dir.File("Tessaly/win.ini"), "[TextTool]\nfcolor=255\n");
  Image profiled;
  ASSERT_NE(profiled.Create(80, 40, 24, ImageFormat::Bmp), nullptr);
  profiled.FillBytes(255);
  ApplyAddText(WithProfileTextColor(s), profiled);
  EXPECT_GT(count(profiled, MakeRgbQuad(0, 255, 0)), 50);
  EXPECT_GT(count(profiled, MakeRgbQuad(255, 0, 0)), 5);
  EXPECT_EQ(count(profiled, MakeRgbQuad(0, 0, 0)), 0);

  if (oldXdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST(EffectChain, AddTextOpacityZeroDrawsNoBoxAndLongTextIsSafe) {
  ConversionSettings s;
  s.TextFont.name = "DejaVu Sans";
  s.TextFont.color = ColorBlack;
  s.TextAddBackground = true;
  s.TextBorderColor = 0x0000FF00;
  s.TextOpacity = 0;
  s.TextText = std::string(5000, 'x') + "\xC3\xA9";  // longer than the record holds
  s.TextFont.name = std::string(40, 'F');
  Image image;
  ASSERT_NE(image.Create(60, 30, 24, ImageFormat::Bmp), nullptr);
  image.FillBytes(255);
  ApplyAddText(s, image);
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      ASSERT_NE(image.ReadColor(x, y, false), MakeRgbQuad(0, 255, 0));
}

TEST(Profile, Lookup) {
  ScratchDir dir;
  std::string ini = dir.File("win.ini");
  WriteFileBytes(ini,
                 "; comment\n[Other]\nfcolor=1\n[ texttool ]\nFColor = 0x0000FF \nneg=-3\n"
                 "junk=abc\n");
  EXPECT_EQ(GetProfileIntFrom(ini, "TextTool", "fcolor", 7), 255);
  EXPECT_EQ(GetProfileIntFrom(ini, "TextTool", "neg", 7), -3);
  EXPECT_EQ(GetProfileIntFrom(ini, "TextTool", "junk", 7), 7);
  EXPECT_EQ(GetProfileIntFrom(ini, "TextTool", "missing", 7), 7);
  EXPECT_EQ(GetProfileIntFrom(dir.File("none.ini"), "TextTool", "fcolor", 9), 9);
}

TEST(EffectChain, ThresholdAndColorizeClampTheirBytes) {
  // Optimal threshold: the computed mean truncated; a fixed level above 255 acts as 255.
  ConversionSettings s;
  s.ThresholdOptimal = false;
  s.ThresholdLevel = 300;
  Image a;
  Fill(a, 8, 8, 24);
  ApplyThresholdEffect(s, a);
  Image b;
  Fill(b, 8, 8, 24);
  s.ThresholdLevel = 255;
  ApplyThresholdEffect(s, b);
  EXPECT_EQ(RgbaSha256(a), RgbaSha256(b));

  s.ColorizeHue = 300;
  s.ColorizeSat = 128;
  Image c;
  Fill(c, 8, 8, 24);
  ApplyColorize(s, c);
  s.ColorizeHue = 255;
  Image d;
  Fill(d, 8, 8, 24);
  ApplyColorize(s, d);
  EXPECT_EQ(RgbaSha256(c), RgbaSha256(d));
  s.ColorizeHue = 44;  // what wrapping would have given
  Image e;
  Fill(e, 8, 8, 24);
  ApplyColorize(s, e);
  EXPECT_NE(RgbaSha256(c), RgbaSha256(e));
}

// Each effect alone visibly changes a photograph-like and a palette picture; all of them in one
// chain run without trouble on both.
TEST(EffectChain, EveryEffectAloneAndAllTogether) {
  ConversionSettings base = FactorySettings();
  base.TextText = "Tessaly";
  base.TextFont.name = "DejaVu Sans";
  base.TextFont.size = 14;
  base.TextFont.color = 0x000000FF;
  base.RepairNiterations = 1;
  base.AdjustRed = 40;
  base.GammaGamma = 2.0;
  base.LightBrightness = 30;
  base.ColorizeHue = 100;
  base.ColorizeSat = 120;
  base.MedianRadius = base.DilateRadius = base.ErodeRadius = 3;  // a window of 1 changes nothing
  base.WatermarkKind = 1;  // a text: no file needed
  base.WatermarkText = "{name}-{n}";
  base.WatermarkFontName = "DejaVu Sans";
  base.AutoLevelsBlack = base.AutoLevelsWhite = 100;  // the palette spans every level already
  base.TrimTolerance = 255;  // the picture has no border of its own
  for (int bpp : {24, 8}) {
    for (int k = 0; k < EffectKindCount; ++k) {
      ConversionSettings s = base;
      s.Do[k] = true;
      Image image;
      Fill(image, 120, 90, bpp);
      std::string before = RgbaSha256(image);
      EXPECT_TRUE(ApplyEffects(s, image, {}, {"/in/photo.jpg", 3}).empty())
          << EffectInfoOf(EffectKind(k)).name;
      ASSERT_TRUE(image.HasBlock()) << EffectInfoOf(EffectKind(k)).name;
      bool changed = image.Width() != 120 || image.Height() != 90 || RgbaSha256(image) != before;
      EXPECT_TRUE(changed) << EffectInfoOf(EffectKind(k)).name << " at " << bpp << " bpp";
    }
    ConversionSettings all = base;
    for (int k = 0; k < EffectKindCount; ++k) EnableEffectNext(all, EffectKind(k));
    all.ReduceBpp = 3;
    std::vector<std::string> statuses;
    Image image;
    Fill(image, 120, 90, bpp);
    ApplyEffects(all, image, [&](const std::string& status) { statuses.push_back(status); });
    EXPECT_EQ(statuses.size(), size_t(EffectKindCount));
    EXPECT_EQ(statuses.front(), "Effect: Resize");
    EXPECT_EQ(statuses.back(), "Effect: Trim");
    EXPECT_TRUE(image.HasBlock());
  }
}
