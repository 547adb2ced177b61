// The image model: creation, copying, moving, pixel and palette access, transparency, alpha.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "image/image.h"

namespace {

TEST(ImageCreate, DepthIsRaisedAndRowsArePadded) {
  struct Case {
    int width, height, bpp;
    int expectBpp;
    uint32_t rowBytes;
    int palette;
  } cases[] = {
      {10, 10, 2, 4, 8, 16},   {10, 10, 16, 24, 32, 0}, {9, 1, 1, 1, 4, 2},
      {33, 2, 1, 1, 8, 2},     {3, 3, 8, 8, 4, 256},    {5, 1, 24, 24, 16, 0},
      {1, 1, 0, 1, 4, 2},
  };
  for (const Case& c : cases) {
    Image image(ImageFormat::Png);
    ASSERT_NE(image.Create(c.width, c.height, c.bpp, ImageFormat::Png), nullptr);
    EXPECT_EQ(image.Bpp(), c.expectBpp) << c.bpp;
    EXPECT_EQ(image.RowBytes(), c.rowBytes) << c.width << "x" << c.bpp;
    EXPECT_EQ(image.PaletteSize(), c.palette);
    EXPECT_EQ(image.Header().biSizeImage, c.rowBytes * uint32_t(c.height));
    EXPECT_EQ(image.DibSize(), uint64_t(c.palette) * 4 + 40 + c.rowBytes * uint64_t(c.height));
    for (int i = 0; i < c.palette; ++i) EXPECT_EQ(RgbQuadToU32(image.PaletteEntry(i)), 0u);
    // Rows start zeroed, so no heap bytes can reach a file.
    for (uint64_t i = 0; i < image.ImageBytes(); ++i) ASSERT_EQ(image.Pixels()[i], 0);
  }
}

TEST(ImageCreate, RefusesEmptyNegativeAndHugeSizes) {
  Image image;
  EXPECT_EQ(image.Create(0, 5, 8, 0), nullptr);
  EXPECT_STREQ(image.LastError(), "Image::Create : width and height must be greater than zero");
  EXPECT_EQ(image.Create(5, -1, 8, 0), nullptr);
  EXPECT_STREQ(image.LastError(), "Image::Create : width and height must be greater than zero");
  EXPECT_EQ(image.Create(2147483647, 2147483647, 24, 0), nullptr);
  EXPECT_STREQ(image.LastError(), "IMAGE_MAX_MEMORY exceeded");
  // 60000 × 60000 × 24 / 256 = 337,500,000 exceeds the limit.
  EXPECT_EQ(image.Create(60000, 60000, 24, 0), nullptr);
  EXPECT_STREQ(image.LastError(), "IMAGE_MAX_MEMORY exceeded");
  EXPECT_FALSE(image.HasBlock());
}

TEST(ImageCreate, MemoryLimitIsOneSetting) {
  uint64_t saved = ImageMemoryLimit();
  SetImageMemoryLimit(100);  // 100 × 256 / 24 ≈ 1066 pixels at 24 bits
  Image image;
  EXPECT_NE(image.Create(32, 32, 24, 0), nullptr);
  EXPECT_EQ(image.Create(64, 64, 24, 0), nullptr);
  EXPECT_TRUE(BufferSizeAllowed(3231));
  EXPECT_FALSE(BufferSizeAllowed(3232));
  SetImageMemoryLimit(saved);
}

TEST(ImagePixels, OneBitPacking) {
  Image image(9, 1, 1, 0);
  image.WriteIndex(8, 0, 1);
  EXPECT_EQ(image.RowPointer(0)[1], 0x80);
  image.WriteIndex(0, 0, 3);  // only the low bit counts
  EXPECT_EQ(image.RowPointer(0)[0], 0x80);
  EXPECT_EQ(image.ReadIndex(8, 0), 1);
  EXPECT_EQ(image.ReadIndex(7, 0), 0);
}

TEST(ImagePixels, FourBitPackingAndMasking) {
  Image image(3, 1, 4, 0);
  image.WriteIndex(0, 0, 0x1A);
  image.WriteIndex(1, 0, 0x05);
  EXPECT_EQ(image.RowPointer(0)[0], 0xA5);
  EXPECT_EQ(image.ReadIndex(0, 0), 0xA);
  EXPECT_EQ(image.ReadIndex(1, 0), 0x5);
}

TEST(ImagePixels, OutsideReadsFollowTransparency) {
  Image bits(8, 2, 1, 0);
  bits.SetPaletteEntry(1, 255, 255, 255, 0);
  bits.FillBytes(1);
  bits.WriteIndex(0, 0, 1);
  // No transparency: the whole first byte of the rows, and the colour of pixel (0, 0).
  EXPECT_EQ(bits.ReadIndex(-1, 0), 0xFF);
  EXPECT_EQ(RgbQuadToU32(bits.ReadColor(-1, 0, false)), 0x00FFFFFFu);
  bits.SetTransparentIndex(0);
  EXPECT_EQ(bits.ReadIndex(100, 100), 0);
  EXPECT_EQ(RgbQuadToU32(bits.ReadColor(100, 100, false)), 0u);
  // A transparent index beyond the table reads as the bounded entry, never past it.
  bits.SetTransparentIndex(200);
  EXPECT_EQ(RgbQuadToU32(bits.ReadColor(-5, 0, false)), 0u);
  EXPECT_EQ(RgbQuadToU32(bits.EffectiveTransparentColor()), 0u);

  Image rgb(2, 2, 24, 0);
  rgb.WriteColor(0, 0, MakeRgbQuad(10, 20, 30), false);
  rgb.CreateAlpha();
  rgb.SetAlphaAt(0, 0, 77);
  RGBQUAD c = rgb.ReadColor(-1, 0, false);
  EXPECT_EQ(c.rgbRed, 10);
  EXPECT_EQ(c.rgbGreen, 20);
  EXPECT_EQ(c.rgbBlue, 30);
  EXPECT_EQ(c.rgbReserved, 77);
  EXPECT_EQ(rgb.ReadColor(0, 0, false).rgbReserved, 0);
  EXPECT_EQ(rgb.ReadColorUnchecked(0, 0).rgbReserved, 77);
}

TEST(ImagePalette, NearestIndexMemoAndTies) {
  Image image(1, 1, 8, 0);
  image.SetPaletteEntry(0, 0, 0, 0, 0);
  image.SetPaletteEntry(1, 255, 255, 255, 0);
  image.SetPaletteEntry(2, 128, 128, 128, 0);
  image.SetImportantColors(3);
  EXPECT_EQ(image.NearestIndex(MakeRgbQuad(100, 100, 100)), 2);
  image.SetPaletteEntry(2, 0, 0, 0, 0);
  EXPECT_EQ(image.NearestIndex(MakeRgbQuad(100, 100, 100)), 0);
  // Equal distances: the lower index wins.
  image.SetPaletteEntry(0, 10, 10, 10, 0);
  image.SetPaletteEntry(1, 30, 30, 30, 0);
  image.SetImportantColors(2);
  EXPECT_EQ(image.NearestIndex(MakeRgbQuad(20, 20, 20)), 0);
}

TEST(ImagePalette, MemoNeverOutlivesItsTable) {
  Image first(1, 1, 8, 0);
  first.SetPaletteEntry(5, 1, 2, 3, 0);
  EXPECT_EQ(first.NearestIndex(MakeRgbQuad(1, 2, 3)), 5);
  // A new image made from the first one's settings searches its own table.
  Image second(ImageFormat::Bmp);
  second.CopySettingsFrom(first);
  second.Create(1, 1, 8, 0);
  second.SetPaletteEntry(9, 1, 2, 3, 0);
  EXPECT_EQ(second.NearestIndex(MakeRgbQuad(1, 2, 3)), 9);
  // Create itself drops the memo of the table it clears.
  first.Create(1, 1, 8, 0);
  first.SetPaletteEntry(7, 1, 2, 3, 0);
  EXPECT_EQ(first.NearestIndex(MakeRgbQuad(1, 2, 3)), 7);
}

TEST(ImagePalette, HelpersAndBounds) {
  Image image(2, 2, 4, 0);
  image.LoadGrayRamp();
  EXPECT_EQ(image.PaletteEntry(1).rgbRed, 17);
  EXPECT_EQ(image.PaletteEntry(15).rgbRed, 255);
  EXPECT_FALSE(image.IsIdentityGray());
  EXPECT_EQ(RgbQuadToU32(image.PaletteEntry(16)), 0u);
  image.SetPaletteEntry(16, 1, 2, 3, 4);  // ignored
  image.LoadSystemPalette();
  EXPECT_EQ(image.PaletteEntry(9).rgbRed, 255);
  EXPECT_EQ(image.PaletteEntry(7).rgbGreen, 192);

  Image eight(1, 1, 8, 0);
  eight.LoadSystemPalette();
  EXPECT_EQ(RgbQuadToU32(eight.PaletteEntry(8)), RgbQuadToU32(MakeRgbQuad(192, 220, 192)));
  EXPECT_EQ(RgbQuadToU32(eight.PaletteEntry(246)), RgbQuadToU32(MakeRgbQuad(255, 251, 240)));
  EXPECT_EQ(RgbQuadToU32(eight.PaletteEntry(255)), RgbQuadToU32(MakeRgbQuad(255, 255, 255)));
  EXPECT_EQ(RgbQuadToU32(eight.PaletteEntry(249)), RgbQuadToU32(MakeRgbQuad(255, 0, 0)));

  Image gray(1, 1, 8, 0);
  for (int i = 0; i < 256; ++i) gray.SetPaletteEntry(i, uint8_t(i), uint8_t(i), uint8_t(i), 0);
  EXPECT_TRUE(gray.IsIdentityGray());
  EXPECT_FALSE(gray.PaletteHasAlpha());
  gray.SetPaletteEntry(3, 3, 3, 3, 1);
  EXPECT_TRUE(gray.PaletteHasAlpha());
}

TEST(ImagePalette, SwapEntriesRemapsPixelsAndIgnoresBadIndices) {
  Image image(3, 1, 4, 0);
  image.SetPaletteEntry(0, 1, 1, 1, 0);
  image.SetPaletteEntry(2, 2, 2, 2, 0);
  image.WriteIndex(0, 0, 0);
  image.WriteIndex(1, 0, 2);
  image.WriteIndex(2, 0, 1);
  image.SwapPaletteEntries(0, 2);
  EXPECT_EQ(image.PaletteEntry(0).rgbRed, 2);
  EXPECT_EQ(image.ReadIndex(0, 0), 2);
  EXPECT_EQ(image.ReadIndex(1, 0), 0);
  EXPECT_EQ(image.ReadIndex(2, 0), 1);
  image.SwapPaletteEntries(0, 200);  // outside the table: nothing happens
  EXPECT_EQ(image.ReadIndex(0, 0), 2);
  EXPECT_EQ(image.PaletteEntry(0).rgbRed, 2);
}

TEST(ImageSettings, ImportantColorsDpiAndOptions) {
  Image one(1, 1, 1, ImageFormat::Gif);
  one.SetImportantColors(5);
  EXPECT_EQ(one.Header().biClrImportant, 2u);
  one.SetImportantColors(300);
  EXPECT_EQ(one.Header().biClrImportant, 0u);
  one.SetHorizontalDpi(0);
  EXPECT_EQ(one.Settings().xDpi, 96);
  EXPECT_EQ(one.Header().biXPelsPerMeter, 3780);
  one.SetVerticalDpi(300);
  EXPECT_EQ(one.Header().biYPelsPerMeter, 11811);
  EXPECT_FALSE(one.SetFormatOption(7, FormatCount));
  EXPECT_TRUE(one.SetFormatOption(2, 0));
  EXPECT_EQ(one.GetFormatOption(ImageFormat::Gif), 2u);
  EXPECT_EQ(one.GetFormatOption(0), 2u);
  EXPECT_EQ(one.GetFormatOption(FormatCount), 0u);
  one.SetTransparentColor(U32ToRgbQuad(0xFF123456));
  EXPECT_EQ(RgbQuadToU32(one.TransparentColor()), 0x00123456u);
}

TEST(ImageFill, OneAndFourBitValues) {
  Image one(16, 2, 1, 0);
  one.FillBytes(1);
  for (uint64_t i = 0; i < one.ImageBytes(); ++i) EXPECT_EQ(one.Pixels()[i], 255);
  Image four(3, 2, 4, 0);
  four.FillBytes(0x12);
  for (uint64_t i = 0; i < four.ImageBytes(); ++i) EXPECT_EQ(four.Pixels()[i], 0x22);
}

TEST(ImageLifetime, TakeOverCopyAndSettings) {
  Image source(4, 3, 8, ImageFormat::Gif);
  source.SetPaletteEntry(1, 9, 8, 7, 0);
  source.WriteIndex(2, 1, 1);
  source.SetTransparentIndex(1);
  source.CreateAlpha();
  source.SetAlphaAt(3, 2, 5);
  auto metadata = std::make_shared<ImageMetadata>();
  metadata->xmp = {'<', '/', '>'};
  source.Settings().metadata = metadata;

  Image copy(source, true, true);
  EXPECT_EQ(copy.ReadIndex(2, 1), 1);
  EXPECT_EQ(copy.AlphaAt(3, 2), 5);
  EXPECT_EQ(copy.TransparentIndex(), 1);
  EXPECT_NE(copy.Pixels(), source.Pixels());

  Image paletteOnly(source, false, false);
  EXPECT_EQ(paletteOnly.PaletteEntry(1).rgbRed, 9);
  EXPECT_FALSE(paletteOnly.HasAlpha());

  Image target(1, 1, 24, 0);
  target.TakeOver(source);
  EXPECT_EQ(target.Width(), 4);
  EXPECT_EQ(target.ReadIndex(2, 1), 1);
  EXPECT_EQ(target.AlphaAt(3, 2), 5);
  EXPECT_FALSE(source.HasBlock());
  EXPECT_FALSE(source.HasAlpha());
  EXPECT_EQ(source.TransparentIndex(), 0);  // all-zero settings, not −1
  EXPECT_EQ(source.Quality(), 0);
  EXPECT_EQ(source.Width(), 0);
  EXPECT_EQ(source.Header().biSize, 0u);  // an all-zero header too
  // The metadata moves with the pixels; the copy made before shares it.
  EXPECT_EQ(target.Settings().metadata, metadata);
  EXPECT_EQ(copy.Settings().metadata, metadata);
  EXPECT_FALSE(source.Settings().metadata);

  // Settings are copied only into an image without pixels.
  Image holder(2, 2, 24, 0);
  holder.CopySettingsFrom(target);
  EXPECT_EQ(holder.TransparentIndex(), -1);
}

TEST(ImageLifetime, GhostSharesAndNeverFrees) {
  Image owner(4, 4, 24, 0);
  owner.CreateAlpha();
  {
    Image ghost;
    ghost.MakeGhostOf(owner);
    EXPECT_EQ(ghost.Pixels(), owner.Pixels());
    ghost.WriteColor(1, 1, MakeRgbQuad(1, 2, 3), false);
    ghost.FreeBuffers();
  }
  EXPECT_EQ(owner.ReadColor(1, 1, false).rgbRed, 1);
  EXPECT_TRUE(owner.HasAlpha());

  // A ghost outliving the image it shared buffers with can still be emptied and reused.
  Image survivor;
  {
    Image shortLived(3, 3, 8, 0);
    survivor.MakeGhostOf(shortLived);
  }
  survivor.FreeBuffers();
  EXPECT_EQ(survivor.Settings().ghostOf, nullptr);
  ASSERT_NE(survivor.Create(2, 2, 8, 0), nullptr);
  survivor.CreateAlpha();
  EXPECT_TRUE(survivor.HasAlpha());
}

TEST(ImageAlpha, FlipMirrorAndGrey) {
  Image image(3, 2, 24, 0);
  EXPECT_FALSE(image.FlipAlpha());
  image.CreateAlpha();
  image.SetAlphaAt(0, 0, 1);
  image.SetAlphaAt(2, 1, 9);
  ASSERT_TRUE(image.FlipAlpha());
  EXPECT_EQ(image.AlphaAt(0, 1), 1);
  EXPECT_EQ(image.AlphaAt(2, 0), 9);
  ASSERT_TRUE(image.MirrorAlpha());
  EXPECT_EQ(image.AlphaAt(2, 1), 1);
  EXPECT_EQ(image.AlphaAt(0, 0), 9);
  EXPECT_EQ(image.AlphaAt(-1, 0), 0);
  Image grey;
  ASSERT_TRUE(image.AlphaToGrayImage(grey));
  EXPECT_EQ(grey.Bpp(), 8);
  EXPECT_EQ(grey.ReadIndex(0, 0), 9);
  EXPECT_EQ(grey.PaletteEntry(9).rgbGreen, 9);
  Image other(3, 2, 8, 0);
  EXPECT_TRUE(other.CopyAlphaFrom(image));
  EXPECT_EQ(other.AlphaAt(0, 0), 9);
  Image smaller(2, 2, 8, 0);
  EXPECT_FALSE(smaller.CopyAlphaFrom(image));
}

TEST(ImageDisplay, TopDownBuffersBothWays) {
  const uint8_t bgr[] = {1, 2, 3, 4, 5, 6, 0, 0,  // top row, 2 pixels, padded stride 8
                         7, 8, 9, 10, 11, 12, 0, 0};
  Image image;
  ASSERT_TRUE(image.FromTopDownBgr24(bgr, 2, 2, 8));
  EXPECT_EQ(image.ReadColor(0, 1, false).rgbBlue, 1);  // y = 1 is the top row
  EXPECT_EQ(image.ReadColor(1, 0, false).rgbRed, 12);
  std::vector<uint32_t> shown = image.ToDisplayBuffer();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], 0xFF030201u);
  EXPECT_EQ(shown[3], 0xFF0C0B0Au);
}

}  // namespace

// The display copy of every depth: palette rows through the colour table, any width (odd
// nibbles, bits past a byte), alpha from the plane; each pixel as the image itself reads it.
TEST(ImageDisplay, EveryDepthMatchesTheImagesOwnColours) {
  for (int bpp : {1, 4, 8, 24}) {
    for (bool withAlpha : {false, true}) {
      SCOPED_TRACE(testing::Message() << bpp << " bits, alpha " << withAlpha);
      const int w = 13, h = 5;
      Image image(w, h, bpp, ImageFormat::Bmp);
      if (bpp < 24)
        for (int i = 0; i < (1 << bpp); ++i)
          image.SetPaletteEntry(i, uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11), 0);
      if (withAlpha) image.CreateAlpha();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (bpp < 24)
            image.WriteIndex(x, y, uint8_t((x * 7 + y * 3) % (1 << bpp)));
          else
            image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 19), uint8_t(y * 50), uint8_t(x + y)), false);
          if (withAlpha) image.SetAlphaAt(x, y, uint8_t(x * 20 + y));
        }
      std::vector<uint32_t> shown = image.ToDisplayBuffer();
      ASSERT_EQ(shown.size(), size_t(w * h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          RGBQUAD c = image.ReadColor(x, y, false);
          uint32_t a = withAlpha ? image.AlphaAt(x, y) : 255;
          uint32_t expected =
              (a << 24) | (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
          ASSERT_EQ(shown[size_t(h - 1 - y) * w + x], expected) << x << "," << y;
        }
      // Part of the picture, into a wider buffer: lines 1 and 2 only.
      std::vector<uint32_t> part(2 * 20, 0xDEADBEEF);
      image.ToDisplayLines(part.data(), 20, 1, 2);
      for (int x = 0; x < w; ++x) {
        EXPECT_EQ(part[x], shown[size_t(w) + x]);
        EXPECT_EQ(part[20 + x], shown[size_t(2 * w) + x]);
      }
      EXPECT_EQ(part[w], 0xDEADBEEFu);
    }
  }
}
