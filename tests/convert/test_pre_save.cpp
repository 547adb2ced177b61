// The steps before a save: what each output format is brought to, the codec options, the
// transparent colour and the status texts a watching host is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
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
      {ImageFormat::Ico, 300, 100, 24, 0, 255, 255, 24},
      {ImageFormat::Ico, 200, 100, 24, 0, 200, 100, 24},
      {ImageFormat::Gif, 40, 30, 24, 0, 40, 30, 8},
      {ImageFormat::Gif, 40, 30, 4, 0, 40, 30, 4},
      {ImageFormat::Wbmp, 300, 20, 24, 0, 255, 255, 1},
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
  EXPECT_EQ(back.Height(), row->maxSide ? row->maxSide : 40);  // the limit resamples to a square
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
               {"RAS", 0}, {"TGA", 0}, {"TIF", 0}, {"WBMP", 0}, {"WEBP", 8}};
  ASSERT_EQ(std::size(cases), OutputTypeNames().size());
  for (const auto& c : cases) {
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
