// The steps before a save: what each output format is brought to, the codec options, the
// transparent colour and the status texts a watching host is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/pre_save.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "tests/support/corpus.h"

TEST(PreSave, ColorToImageColor) {
  RGBQUAD c = ColorToImageColor(0x80000008);  // the window-text system colour
  EXPECT_EQ(c, MakeRgbQuad(8, 0, 0, 0));
  EXPECT_EQ(ColorToImageColor(0x00332211), MakeRgbQuad(0x11, 0x22, 0x33, 0));
}

TEST(PreSave, FormatsAndCodecOptions) {
  ConversionSettings s;
  struct Case {
    int format;
    int w, h, bpp;
    int tif;
    int wantW, wantH, wantBpp;
  };
  const Case cases[] = {
      {ImageFormat::Ico, 300, 100, 24, 0, 256, 85, 24},  // inside the limit, aspect kept
      {ImageFormat::Ico, 200, 100, 24, 0, 200, 100, 24},
      {ImageFormat::Gif, 40, 30, 24, 0, 40, 30, 8},
      {ImageFormat::Gif, 40, 30, 4, 0, 40, 30, 4},
      {ImageFormat::Wbmp, 300, 20, 24, 0, 255, 17, 1},
      {ImageFormat::Jpg, 10, 10, 8, 0, 10, 10, 24},
      {ImageFormat::Pnm, 10, 10, 1, 0, 10, 10, 24},
      {ImageFormat::Tif, 10, 10, 24, 4, 10, 10, 1},  // FAX4 dithers to one bit
      {ImageFormat::Tif, 10, 10, 8, 6, 10, 10, 24},  // JPEG raises to 24 bits
      {ImageFormat::Tif, 10, 10, 8, 5, 10, 10, 8},   // LZW keeps the depth
  };
  for (const Case& c : cases) {
    s.TifCompression = c.tif;
    Image image;
    ASSERT_NE(image.Create(c.w, c.h, c.bpp, ImageFormat::Bmp), nullptr);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 7), uint8_t(y * 5), uint8_t(x ^ y)), false);
    PrepareForSave(s, image, c.format);
    ApplyCodecOptions(s, image, c.format);
    EXPECT_EQ(image.Width(), c.wantW) << c.format << " " << c.w;
    EXPECT_EQ(image.Height(), c.wantH) << c.format;
    EXPECT_EQ(image.Bpp(), c.wantBpp) << c.format << " from " << c.bpp;
    if (c.format == ImageFormat::Tif) {
      static const uint32_t codes[] = {0, 1, 2, 3, 4, 5, 7};
      EXPECT_EQ(image.GetFormatOption(ImageFormat::Tif), codes[c.tif]);
    }
  }
  s.GifCompression = 2;
  Image gif(4, 4, 8, ImageFormat::Bmp);
  ApplyCodecOptions(s, gif, ImageFormat::Gif);
  EXPECT_EQ(gif.GetFormatOption(ImageFormat::Gif), 2u);
}

TEST(PreSave, QualityIsClampedNotWrapped) {
  const std::pair<int, int> cases[] = {{300, 100}, {75, 75}, {-5, 0}, {100, 100}, {0, 0}};
  for (auto [typed, reaches] : cases) {
    ConversionSettings s;
    s.ImageQuality = typed;
    Image image(2, 2, 24, ImageFormat::Bmp);
    ApplyCodecOptions(s, image, ImageFormat::Jpg);
    EXPECT_EQ(image.Quality(), reaches) << typed;
  }
}

TEST(PreSave, Transparency) {
  // 24 bits: index 0 and the colour, whatever the pixels are.
  Image rgb(3, 3, 24, ImageFormat::Bmp);
  SetTransparency(rgb, MakeRgbQuad(1, 2, 3, 0x7F));
  EXPECT_EQ(rgb.TransparentIndex(), 0);
  EXPECT_EQ(rgb.TransparentColor(), MakeRgbQuad(1, 2, 3, 0));

  // Palette image: the first pixel (bottom row first) holding the nearest palette colour.
  Image pal(4, 2, 8, ImageFormat::Bmp);
  pal.SetPaletteEntry(0, 0, 0, 0, 0);
  pal.SetPaletteEntry(5, 250, 0, 0, 0);
  pal.SetPaletteEntry(9, 250, 0, 0, 0);  // same colour, found first in the pixels
  pal.WriteIndex(3, 0, 9);
  pal.WriteIndex(0, 1, 5);
  SetTransparency(pal, MakeRgbQuad(255, 0, 0));
  EXPECT_EQ(pal.TransparentIndex(), 9);

  // No pixel of the nearest colour: the transparency stays as it was.
  Image none(4, 2, 8, ImageFormat::Bmp);
  none.SetPaletteEntry(7, 0, 0, 255, 0);
  none.SetTransparentIndex(3);
  SetTransparency(none, MakeRgbQuad(0, 0, 250));
  EXPECT_EQ(none.TransparentIndex(), 3);
}

// The status texts a watching host is shown, in order, and which of them bring the progress
// times up to date; the settings' transparent colour is the one set.
TEST(PreSave, StatusTextsAndTransparentColour) {
  ConversionSettings s;
  s.UseTrans = true;
  s.TransColor = 0x00030201;  // 0x00BBGGRR
  std::vector<std::pair<std::string, bool>> shown;
  PreSaveStatus status = [&](const std::string& text, bool times) { shown.push_back({text, times}); };

  Image gif(4, 4, 24, ImageFormat::Bmp);
  PrepareForSave(s, gif, ImageFormat::Gif, status);
  const std::vector<std::pair<std::string, bool>> gifTexts = {
      {"Please Wait...Converting to 256 colors", true}, {"Setting Transparency...", false}};
  EXPECT_EQ(shown, gifTexts);

  shown.clear();
  Image jpg(4, 4, 8, ImageFormat::Bmp);
  PrepareForSave(s, jpg, ImageFormat::Jpg, status);
  const std::vector<std::pair<std::string, bool>> jpgTexts = {{"Setting Transparency...", false}};
  EXPECT_EQ(shown, jpgTexts);
  EXPECT_EQ(jpg.TransparentColor(), MakeRgbQuad(1, 2, 3, 0));

  // Without a status callback (a worker thread) the same steps run and nothing is told.
  s.UseTrans = false;
  shown.clear();
  Image quiet(4, 4, 24, ImageFormat::Bmp);
  PrepareForSave(s, quiet, ImageFormat::Gif);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(quiet.Bpp(), 8);
}

namespace {

// A picture of smooth gradients, wider than the 255 pixels ICO and WBMP hold.
Image Gradient(int w, int h) {
  Image image(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(128)),
                       false);
  return Image(image, true, true);
}

// The largest difference of one colour channel between two pictures of the same size.
int LargestDifference(const Image& a, const Image& b) {
  int largest = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      RGBQUAD p = a.ReadColor(x, y, false), q = b.ReadColor(x, y, false);
      largest = std::max({largest, std::abs(p.rgbRed - q.rgbRed), std::abs(p.rgbGreen - q.rgbGreen),
                          std::abs(p.rgbBlue - q.rgbBlue)});
    }
  return largest;
}

// Saves `image` prepared for `format` under `path` and loads it back the way a run reads an
// input; checks what the format table says the save needs on the file that was written.
void RoundTrip(const ConversionSettings& s, const std::string& path, int format, int tolerance) {
  SCOPED_TRACE(path);
  const FormatRow* row = FindFormat(format);
  ASSERT_NE(row, nullptr);
  Image image = Gradient(300, 40);
  PrepareForSave(s, image, format);
  ApplyCodecOptions(s, image, format);
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), format)) << image.LastError();
  Image back;
  ASSERT_TRUE(LoadImageFile(back, path.c_str(), FormatFromExtension(path))) << back.LastError();
  EXPECT_EQ(back.Width(), row->maxSide ? std::min(300, row->maxSide) : 300);
  // The limit keeps the aspect: 300 × 40 inside 256 × 256 is 256 × 34.
  EXPECT_EQ(back.Height(), row->maxSide ? std::lround(40.0 * row->maxSide / 300) : 40);
  const CodecChoice* choice = FindCodecChoice(format, format == ImageFormat::Tif ? s.TifCompression : -1);
  SaveDepth depth = choice && choice->needs != SaveDepth::Any ? choice->needs : row->depth;
  switch (depth) {
    case SaveDepth::Raise24: EXPECT_EQ(back.Bpp(), 24); break;
    case SaveDepth::Palette256: EXPECT_EQ(back.Bpp(), 8); break;
    case SaveDepth::OneBit: EXPECT_EQ(back.Bpp(), 1); break;
    case SaveDepth::Any: EXPECT_EQ(back.Bpp(), 24); break;
  }
  ASSERT_EQ(back.Width(), image.Width());
  ASSERT_EQ(back.Height(), image.Height());
  EXPECT_LE(LargestDifference(image, back), tolerance);
}

}  // namespace

// Every output type through its pre-save steps, a save and a load: the size limit, the depth
// and the pixels the table promises reach the file (lossy codecs within a few levels).
TEST(PreSave, EveryOutputTypeRoundTrips) {
  ScratchDir dir;
  ConversionSettings s;
  s.TifCompression = 5;  // LZW
  s.ImageQuality = 90;
  const struct {
    const char* type;
    int tolerance;
  } cases[] = {{"BMP", 0}, {"GIF", 0}, {"ICO", 0}, {"J2K", 8}, {"JP2", 8}, {"JPC", 8},
               {"JPE", 8}, {"JPG", 8}, {"PCX", 0}, {"PNG", 0}, {"PNM", 0}, {"PPM", 0},
               {"RAS", 0}, {"TGA", 0}, {"TIF", 0}, {"WBMP", 0}, {"WEBP", 8},
               // JPEG XL's quality 90 is its visually lossless distance 1, which lets a few
               // pixels of the hard edges move further.
               {"HEIC", 10}, {"AVIF", 10}, {"JXL", 32}};
  ASSERT_EQ(std::size(cases), OutputTypeNames().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::string ext = c.type;
    for (char& ch : ext) ch = char(std::tolower((unsigned char)ch));
    RoundTrip(s, dir.File(std::string("out.") + ext), FormatFromOutputType(c.type), c.tolerance);
  }
  // Each TIFF compression, with the depth its choice needs ("default" is JPEG for 24 bits).
  const int tolerances[] = {8, 0, 0, 0, 0, 0, 8};
  for (int t = 0; t < int(std::size(tolerances)); ++t) {
    s.TifCompression = t;
    RoundTrip(s, dir.File("tif" + std::to_string(t) + ".tif"), ImageFormat::Tif, tolerances[t]);
  }
}

namespace {

// Saves the image as `format` the way a run does (the pre-save steps, then the codec) and reads
// the file back.
void SaveAndReload(const ConversionSettings& s, Image& image, const std::string& path,
                   int format, Image& back) {
  PrepareForSave(s, image, format);
  ApplyCodecOptions(s, image, format);
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), format)) << image.LastError();
  ASSERT_TRUE(LoadImageFile(back, path.c_str(), format)) << back.LastError();
}

}  // namespace

TEST(PreSave, TwoColourPicturesKeepTheirColoursInTiffAndPcx) {
  ScratchDir dir;
  const RGBQUAD red = MakeRgbQuad(255, 0, 0), blue = MakeRgbQuad(0, 0, 255);
  const RGBQUAD black = MakeRgbQuad(0, 0, 0), white = MakeRgbQuad(255, 255, 255);
  auto twoColour = [](RGBQUAD a, RGBQUAD b) {
    auto image = std::make_unique<Image>();
    EXPECT_NE(image->Create(13, 5, 1, ImageFormat::Gif), nullptr);
    image->SetPaletteEntry(0, a);
    image->SetPaletteEntry(1, b);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) image->WriteIndex(x, y, uint8_t((x + y) % 3 == 0));
    return image;
  };
  ConversionSettings s;
  for (int format : {int(ImageFormat::Tif), int(ImageFormat::Pcx)}) {
    for (int tif : {0, 5}) {  // "Default" and "LZW"
      s.TifCompression = tif;
      for (auto [a, b] : {std::pair{red, blue}, {blue, black}}) {
        auto image = twoColour(a, b);
        Image back;
        SaveAndReload(s, *image, dir.File("two"), format, back);
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 13; ++x)
            ASSERT_EQ(back.ReadColor(x, y, false), (x + y) % 3 == 0 ? b : a)
                << format << " " << tif << " at " << x << "," << y;
      }
    }
    // Black and white stays one bit.
    auto bw = twoColour(white, black);
    PrepareForSave(s, *bw, format);
    EXPECT_EQ(bw->Bpp(), 1) << format;
  }
}

TEST(PreSave, AlphaBelowHalfBecomesTheGifTransparentIndex) {
  ScratchDir dir;
  // Opaque colours beside transparent black pixels: the transparent ones must neither count
  // for the palette nor pass a diffusion error on to their opaque neighbours.
  const RGBQUAD colours[] = {MakeRgbQuad(200, 30, 40), MakeRgbQuad(10, 180, 90),
                             MakeRgbQuad(250, 250, 10)};
  Image image;
  ASSERT_NE(image.Create(24, 16, 24, ImageFormat::Png), nullptr);
  image.CreateAlpha();
  auto alphaAt = [](int x, int y) { return uint8_t((x / 3 + y / 2) % 2 == 0 ? 0 : (x * 17 + y * 5) % 2 ? 255 : 128); };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint8_t a = alphaAt(x, y);
      image.WriteColor(x, y, a == 0 ? MakeRgbQuad(0, 0, 0) : colours[(x + y) % 3], false);
      image.SetAlphaAt(x, y, a);
    }
  // A value just below half counts as transparent.
  image.SetAlphaAt(0, 0, 127);
  ConversionSettings s;
  Image back;
  SaveAndReload(s, image, dir.File("a.gif"), ImageFormat::Gif, back);
  ASSERT_TRUE(back.IsTransparent());
  const int t = back.TransparentIndex();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint8_t a = (x == 0 && y == 0) ? 127 : alphaAt(x, y);
      if (a < 128) {
        ASSERT_EQ(back.ReadIndex(x, y), t) << x << "," << y;
      } else {
        ASSERT_NE(back.ReadIndex(x, y), t) << x << "," << y;
        ASSERT_EQ(back.ReadColor(x, y, false), colours[(x + y) % 3]) << x << "," << y;
      }
    }

  // A palette picture with an index its visible pixels leave free keeps its colours and depth.
  Image grey;
  ASSERT_NE(grey.Create(8, 4, 8, ImageFormat::Png), nullptr);
  grey.LoadGrayRamp();
  grey.CreateAlpha();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      grey.WriteIndex(x, y, uint8_t(x * 30));
      grey.SetAlphaAt(x, y, x < 2 ? 0 : 255);
    }
  PrepareForSave(s, grey, ImageFormat::Gif);
  ASSERT_EQ(grey.Bpp(), 8);
  ASSERT_TRUE(grey.IsTransparent());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      if (x < 2) EXPECT_EQ(grey.ReadIndex(x, y), grey.TransparentIndex());
      else EXPECT_EQ(grey.ReadColor(x, y, false), MakeRgbQuad(x * 30, x * 30, x * 30));
    }

  // Without any pixel below half the picture is quantized as before, with no transparency.
  Image opaque;
  ASSERT_NE(opaque.Create(8, 4, 24, ImageFormat::Png), nullptr);
  opaque.CreateAlpha();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) opaque.SetAlphaAt(x, y, 128);
  PrepareForSave(s, opaque, ImageFormat::Gif);
  EXPECT_EQ(opaque.Bpp(), 8);
  EXPECT_FALSE(opaque.IsTransparent());
}
