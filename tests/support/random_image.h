// Random test images of every depth, with or without an alpha plane, and an exact comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "image/image.h"

// A W × H image of `bpp` bits with random pixels (and a random colour table with random fourth
// bytes for palette images); an alpha plane of random values when `withAlpha`.
inline void MakeRandomImage(Image& image, int width, int height, int bpp, bool withAlpha,
                            std::mt19937& rng) {
  ASSERT_NE(image.Create(width, height, bpp, ImageFormat::Bmp), nullptr);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < image.PaletteSize(); ++i)
    image.SetPaletteEntry(i, uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)),
                          uint8_t(byte(rng)));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.RowPointer(y);
    // Pixel bytes only; the padding stays zero as Create left it.
    const size_t used = (size_t(width) * size_t(bpp) + 7) / 8;
    for (size_t k = 0; k < used; ++k) row[k] = uint8_t(byte(rng));
    if (bpp < 8 && (width * bpp) % 8 != 0) {
      const int bits = (width * bpp) % 8;
      row[used - 1] = uint8_t(row[used - 1] & (0xFF00 >> bits));
    }
  }
  if (withAlpha) {
    image.CreateAlpha();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.SetAlphaAt(x, y, uint8_t(byte(rng)));
  }
}

// Same size, depth, colour table, pixel rows (padding included) and alpha plane.
inline ::testing::AssertionResult SameImage(const Image& a, const Image& b) {
  if (a.HasBlock() != b.HasBlock()) return ::testing::AssertionFailure() << "block presence";
  if (!a.HasBlock()) return ::testing::AssertionSuccess();
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Bpp() != b.Bpp())
    return ::testing::AssertionFailure()
           << "size " << a.Width() << "x" << a.Height() << "x" << a.Bpp() << " vs " << b.Width()
           << "x" << b.Height() << "x" << b.Bpp();
  for (int i = 0; i < a.PaletteSize(); ++i)
    if (a.PaletteEntry(i) != b.PaletteEntry(i))
      return ::testing::AssertionFailure() << "palette entry " << i;
  for (int y = 0; y < a.Height(); ++y) {
    if (std::memcmp(a.RowPointer(y), b.RowPointer(y), a.RowBytes()) != 0) {
      for (int x = 0; x < a.Width(); ++x) {
        RGBQUAD ca = a.ReadColor(x, y, false), cb = b.ReadColor(x, y, false);
        if (ca != cb)
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << "): " << int(ca.rgbRed) << "," << int(ca.rgbGreen)
                 << "," << int(ca.rgbBlue) << " vs " << int(cb.rgbRed) << "," << int(cb.rgbGreen)
                 << "," << int(cb.rgbBlue);
      }
      return ::testing::AssertionFailure() << "row " << y << " differs (index or padding)";
    }
  }
  if (a.HasAlpha() != b.HasAlpha()) return ::testing::AssertionFailure() << "alpha presence";
  if (a.HasAlpha()) {
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.AlphaAt(x, y) != b.AlphaAt(x, y))
          return ::testing::AssertionFailure() << "alpha at (" << x << ", " << y << ")";
  }
  return ::testing::AssertionSuccess();
}
