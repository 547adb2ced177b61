// The JPEG reader and the PNG reader (rows without interlacing) decode into a raster that is not
// zeroed first. Whatever was on the heap before must never show: each picture is decoded twice
// with the heap filled with different bytes beforehand, and every byte of the two rasters
// (padding and colour table too) must agree; a file cut in its image data stays black (and
// opaque) below the rows it held, as a zeroed raster gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_file.h"

namespace {

// Leaves blocks of about `bytes` bytes, filled with `value`, free on the heap, where the next
// allocations of that size are likely to land.
void DirtyHeap(size_t bytes, uint8_t value) {
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) {
    void* p = std::malloc(bytes + size_t(i) * 16);
    std::memset(p, value, bytes + size_t(i) * 16);
    blocks.push_back(p);
  }
  for (void* p : blocks) std::free(p);
}

// A noisy picture (so that its file is long enough to cut in its image data) whose every pixel
// differs from black, of an odd width so that rows have padding.
void Pattern(Image& image, int width, int height, int bpp, bool alpha) {
  image.Create(width, height, bpp, ImageFormat::Bmp);
  if (bpp == 8) image.LoadGrayRamp();
  if (bpp == 4)
    for (int i = 0; i < 16; ++i) image.SetPaletteEntry(i, uint8_t(16 * i), uint8_t(200 - 9 * i), 90, 0);
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return uint8_t(40 + (state >> 24) % 200);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (bpp == 8)
        image.WriteIndex(x, y, next());
      else if (bpp == 4)
        image.WriteIndex(x, y, uint8_t(1 + next() % 15));
      else
        image.WriteColor(x, y, MakeRgbQuad(next(), next(), next()), false);
    }
  if (alpha) {
    image.CreateAlpha();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.SetAlphaAt(x, y, next());
  }
}

std::vector<uint8_t> Encoded(Image& image, int format) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(EncodeImageToMemory(image, format, bytes)) << image.LastError();
  return bytes;
}

struct Decoded {
  bool ok = false;
  std::vector<uint8_t> block;  // header, colour table and every row with its padding
  std::vector<uint8_t> alpha;
  int height = 0;
  size_t rowBytes = 0;
};

Decoded Decode(std::vector<uint8_t> bytes, int format, uint8_t dirt) {
  Decoded d;
  Image image;
  DirtyHeap(bytes.size() * 8, dirt);
  MemoryStream stream(bytes.data(), bytes.size());
  d.ok = DecodeImageStream(image, &stream, format);
  if (!d.ok) return d;
  d.block.assign(image.Block(), image.Block() + image.DibSize());
  if (image.HasAlpha())
    d.alpha.assign(image.AlphaPlane(), image.AlphaPlane() + size_t(image.Width()) * image.Height());
  d.height = image.Height();
  d.rowBytes = image.RowBytes();
  return d;
}

struct Case {
  const char* name;
  int format;
  int bpp;
  bool alpha;
};

TEST(UnfilledDecode, NoHeapByteShowsInWholeOrCutFiles) {
  const Case cases[] = {
      {"JPEG colour", ImageFormat::Jpg, 24, false},
      {"JPEG grey", ImageFormat::Jpg, 8, false},
      {"PNG colour", ImageFormat::Png, 24, false},
      {"PNG grey", ImageFormat::Png, 8, false},
      {"PNG of 4-bit indices", ImageFormat::Png, 4, false},
      {"PNG with alpha", ImageFormat::Png, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image source;
    Pattern(source, 37, 400, c.bpp, c.alpha);
    const std::vector<uint8_t> whole = Encoded(source, c.format);
    ASSERT_GT(whole.size(), 400u);
    for (size_t keep : {whole.size(), whole.size() * 3 / 4}) {
      SCOPED_TRACE(keep);
      const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(keep));
      const Decoded a = Decode(bytes, c.format, 0xA5);
      const Decoded b = Decode(bytes, c.format, 0x5A);
      ASSERT_TRUE(a.ok && b.ok);
      EXPECT_TRUE(a.block == b.block) << "a raster byte depends on what the heap held";
      EXPECT_TRUE(a.alpha == b.alpha);
      if (c.format != ImageFormat::Png || keep == whole.size()) continue;
      // The cut PNG: the bottom stored rows (the picture's last ones) are black, the top ones
      // are the picture's own.
      const size_t pixels = a.block.size() - size_t(a.height) * a.rowBytes;
      const uint8_t* bottom = a.block.data() + pixels;
      const uint8_t* top = bottom + size_t(a.height - 1) * a.rowBytes;
      EXPECT_TRUE(std::all_of(bottom, bottom + a.rowBytes, [](uint8_t v) { return v == 0; }));
      EXPECT_FALSE(std::all_of(top, top + a.rowBytes, [](uint8_t v) { return v == 0; }));
      if (c.alpha) {
        EXPECT_EQ(a.alpha[0], 255) << "rows never read stay opaque";
      }
    }
  }
}

}  // namespace
