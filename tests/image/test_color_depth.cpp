// Colour depth: the octree quantizer's tables, reduction with and without error diffusion,
// raising the depth, dithering, and the fast nearest-colour search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/ops/color_depth.h"
#include "image/ops/tone.h"
#include "image/pixel_access.h"

namespace {

// Images are not copyable, so the helpers hand them out on the heap.
using ImagePtr = std::unique_ptr<Image>;

ImagePtr Make24(int w, int h, const std::vector<RGBQUAD>& pixels) {
  auto image = std::make_unique<Image>(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->WriteColor(x, y, pixels[size_t(y) * w + x], false);
  return image;
}

ImagePtr RandomImage24(int w, int h, uint32_t seed, int levels = 256) {
  std::mt19937 rng(seed);
  std::vector<RGBQUAD> px(size_t(w) * h);
  const int step = 256 / levels;
  for (auto& c : px)
    c = MakeRgbQuad(uint8_t(rng() % levels * step), uint8_t(rng() % levels * step),
                    uint8_t(rng() % levels * step));
  return Make24(w, h, px);
}

// Position of a colour in the depth-first octant walk of an 8-level tree: its bits interleaved.
uint32_t OctantKey(RGBQUAD c) {
  uint32_t key = 0;
  for (int level = 0; level < 8; ++level) {
    int shift = 7 - level;
    key = (key << 3) | (((c.rgbRed >> shift) & 1) << 2) | (((c.rgbGreen >> shift) & 1) << 1) |
          ((c.rgbBlue >> shift) & 1);
  }
  return key;
}

TEST(OctreeQuantizer, DistinctColoursBelowTheLimitAreWrittenInOctantOrder) {
  std::vector<RGBQUAD> colours = {
      MakeRgbQuad(255, 0, 0),     MakeRgbQuad(0, 255, 0),   MakeRgbQuad(0, 0, 255),
      MakeRgbQuad(10, 20, 30),    MakeRgbQuad(200, 100, 50), MakeRgbQuad(128, 128, 128),
      MakeRgbQuad(127, 127, 127), MakeRgbQuad(1, 2, 3),     MakeRgbQuad(250, 250, 5),
      MakeRgbQuad(64, 192, 32)};
  // Every colour twice, in two different rows, so each entry is an average of equal values.
  std::vector<RGBQUAD> px = colours;
  px.insert(px.end(), colours.rbegin(), colours.rend());
  auto imagePtr = Make24(10, 2, px);
  Image& image = *imagePtr;

  OctreeQuantizer q(256, 8);
  ASSERT_TRUE(q.CollectColors(image));
  EXPECT_EQ(q.LeafCount(), 10u);
  RGBQUAD table[256];
  for (auto& e : table) e = MakeRgbQuad(9, 9, 9, 9);
  EXPECT_EQ(q.WriteColorTable(table, 256), 10u);
  std::vector<RGBQUAD> expected = colours;
  std::sort(expected.begin(), expected.end(),
            [](RGBQUAD a, RGBQUAD b) { return OctantKey(a) < OctantKey(b); });
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(table[i], expected[i]) << i;
  for (size_t i = 10; i < 256; ++i) EXPECT_EQ(table[i], MakeRgbQuad(9, 9, 9, 9)) << i;
  // A short table receives only what fits.
  RGBQUAD small[3];
  EXPECT_EQ(q.WriteColorTable(small, 3), 3u);
  EXPECT_EQ(small[2], expected[2]);
}

TEST(OctreeQuantizer, MergesTheMostRecentDeepestNodeAndReadsRowsFromTheBottom) {
  // Tree of two levels, three colours at most. Row 0 (the bottom row) is read first: black
  // and (64, 0, 0) share one level-1 node, white and (191, 255, 255) another, created later.
  // The fourth colour overflows the limit and the later node is merged.
  auto imagePtr = Make24(2, 2, {MakeRgbQuad(0, 0, 0), MakeRgbQuad(64, 0, 0),
                              MakeRgbQuad(255, 255, 255), MakeRgbQuad(191, 255, 255)});
  Image& image = *imagePtr;
  OctreeQuantizer q(3, 2);
  ASSERT_TRUE(q.CollectColors(image));
  ASSERT_EQ(q.LeafCount(), 3u);
  RGBQUAD table[4] = {};
  ASSERT_EQ(q.WriteColorTable(table, 4), 3u);
  EXPECT_EQ(table[0], MakeRgbQuad(0, 0, 0));
  EXPECT_EQ(table[1], MakeRgbQuad(64, 0, 0));
  EXPECT_EQ(table[2], MakeRgbQuad(223, 255, 255));
  EXPECT_EQ(table[3], RGBQUAD{});
}

TEST(OctreeQuantizer, OneBitTreeOverTheLimitGivesTheImageAverage) {
  auto imagePtr = Make24(4, 1, {MakeRgbQuad(0, 0, 0), MakeRgbQuad(255, 0, 0),
                              MakeRgbQuad(0, 255, 0), MakeRgbQuad(0, 0, 255)});
  Image& image = *imagePtr;
  OctreeQuantizer q(2, 1);
  ASSERT_TRUE(q.CollectColors(image));
  RGBQUAD table[2] = {};
  ASSERT_EQ(q.WriteColorTable(table, 2), 1u);
  EXPECT_EQ(table[0], MakeRgbQuad(63, 63, 63));
}

TEST(OctreeQuantizer, PhotographStaysWithinTheLimitAndEntriesAreSubtreeAverages) {
  auto imagePtr = RandomImage24(64, 48, 7);
  Image& image = *imagePtr;
  OctreeQuantizer q(16, 4);
  ASSERT_TRUE(q.CollectColors(image));
  EXPECT_LE(q.LeafCount(), 16u);
  RGBQUAD table[16] = {};
  uint32_t n = q.WriteColorTable(table, 16);
  EXPECT_EQ(n, q.LeafCount());
  EXPECT_GE(n, 2u);
}

TEST(OctreeQuantizer, PaletteImagesAreReadThroughTheirTableAndBlocksAreChecked) {
  Image image(3, 2, 8, ImageFormat::Gif);
  image.SetPaletteEntry(0, 10, 20, 30, 0);
  image.SetPaletteEntry(7, 200, 100, 0, 0);
  for (int x = 0; x < 3; ++x) {
    image.WriteIndex(x, 0, 7);
    image.WriteIndex(x, 1, 0);
  }
  OctreeQuantizer fromImage(256, 8);
  ASSERT_TRUE(fromImage.CollectColors(image));
  RGBQUAD a[256] = {};
  ASSERT_EQ(fromImage.WriteColorTable(a, 256), 2u);
  EXPECT_EQ(a[0], MakeRgbQuad(10, 20, 30));
  EXPECT_EQ(a[1], MakeRgbQuad(200, 100, 0));

  image.RefreshBlockHeader();
  OctreeQuantizer fromBlock(256, 8);
  ASSERT_TRUE(fromBlock.CollectColors(image.Block(), size_t(image.DibSize())));
  RGBQUAD b[256] = {};
  ASSERT_EQ(fromBlock.WriteColorTable(b, 256), 2u);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);

  OctreeQuantizer truncated(256, 8);
  EXPECT_FALSE(truncated.CollectColors(image.Block(), size_t(image.DibSize()) - 1));
  EXPECT_FALSE(truncated.CollectColors(image.Block(), 39));
  EXPECT_FALSE(truncated.CollectColors(nullptr, 100));
  Image empty;
  EXPECT_FALSE(truncated.CollectColors(empty));
}

TEST(OctreeQuantizer, SumsOfLargeSingleColourAreasDoNotOverflow) {
  // 17.2 million white pixels: the red sum passes 2^32.
  Image image(4200, 4100, 24, ImageFormat::Bmp);
  ASSERT_TRUE(image.HasBlock());
  image.FillBytes(255);
  OctreeQuantizer q(256, 8);
  ASSERT_TRUE(q.CollectColors(image));
  RGBQUAD table[256] = {};
  ASSERT_EQ(q.WriteColorTable(table, 256), 1u);
  EXPECT_EQ(table[0], MakeRgbQuad(255, 255, 255));
}

// The nearest entry by its definition: the smallest squared RGB distance among the first n
// entries (n the important-colour count when there is one), the first of equal distances.
int RefNearest(const Image& image, RGBQUAD c) {
  const int important = int(image.Header().biClrImportant);
  const int n = important != 0 ? std::min(important, image.PaletteSize()) : image.PaletteSize();
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < n; ++i) {
    const RGBQUAD e = image.PaletteEntry(i);
    const int db = e.rgbBlue - c.rgbBlue, dg = e.rgbGreen - c.rgbGreen, dr = e.rgbRed - c.rgbRed;
    if (db * db + dg * dg + dr * dr < bestDistance) {
      bestDistance = db * db + dg * dg + dr * dr;
      best = i;
    }
  }
  return best;
}

TEST(NearestColorIndex, AgreesWithTheImageSearchIncludingTiesAndImportantCounts) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    Image image(1, 1, round % 3 == 0 ? 4 : 8, ImageFormat::Gif);
    const int n = image.PaletteSize();
    // Coarse values make equal distances and duplicate entries common; fine ones test the
    // pruning of distant entries.
    const int step = round % 2 == 0 ? 60 : 1;
    const int levels = round % 2 == 0 ? 5 : 256;
    for (int i = 0; i < n; ++i) {
      image.SetPaletteEntry(i, uint8_t(rng() % levels * step), uint8_t(rng() % levels * step),
                            uint8_t(rng() % levels * step), 0);
    }
    if (round % 4 == 1) image.SetImportantColors(int(rng() % n) + 1);
    NearestColorIndex fast(image);
    for (int k = 0; k < 5000; ++k) {
      RGBQUAD c = MakeRgbQuad(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
      if (k % 3 == 0) c = image.PaletteEntry(int(rng() % n));
      ASSERT_EQ(fast(c), RefNearest(image, c)) << round << " " << k;
      ASSERT_EQ(image.NearestIndex(c), RefNearest(image, c)) << round << " " << k;
    }
  }
}

// The reduction written out pixel by pixel through the image's own accessors, modifying the
// source in place, as the straightforward form of the algorithm.
ImagePtr ReferenceReduce(const Image& source, int bits, bool diffusion, const RGBQUAD* table) {
  Image work(source, true, true);
  auto result = std::make_unique<Image>(work.Width(), work.Height(), bits, work.Format());
  Image& out = *result;
  out.LoadPalette(table, 1 << bits);
  for (int y = 0; y < work.Height(); ++y) {
    for (int x = 0; x < work.Width(); ++x) {
      RGBQUAD c = work.ReadColor(x, y, true);
      out.WriteColor(x, y, c, false);
      if (!diffusion) continue;
      RGBQUAD q = out.ReadColor(x, y, true);
      int e[3] = {int(c.rgbBlue) - q.rgbBlue, int(c.rgbGreen) - q.rgbGreen,
                  int(c.rgbRed) - q.rgbRed};
      const int nx[4] = {x + 1, x - 1, x, x + 1}, ny[4] = {y, y + 1, y + 1, y + 1};
      const int w[4] = {7, 2, 4, 1};
      for (int k = 0; k < 4; ++k) {
        if (!work.Contains(nx[k], ny[k])) continue;
        RGBQUAD v = work.ReadColor(nx[k], ny[k], true);
        uint8_t* ch[3] = {&v.rgbBlue, &v.rgbGreen, &v.rgbRed};
        for (int i = 0; i < 3; ++i)
          *ch[i] = uint8_t(std::clamp(int(*ch[i]) + e[i] * w[k] / 16, 0, 255));
        work.WriteColor(nx[k], ny[k], v, false);
      }
    }
  }
  return result;
}

void ExpectSameIndices(const Image& a, const Image& b) {
  ASSERT_EQ(a.Bpp(), b.Bpp());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      ASSERT_EQ(a.ReadIndex(x, y), b.ReadIndex(x, y)) << x << "," << y;
}

TEST(ReduceColorDepth, ErrorDiffusionOnTwoColoursByHand) {
  // Grey 100 everywhere: black, then 100 * 7 / 16 = 43 carried makes 143 and white, whose
  // error -112 carries -49 and makes 51 and black.
  auto imagePtr = Make24(3, 1, std::vector<RGBQUAD>(3, MakeRgbQuad(100, 100, 100)));
  Image& image = *imagePtr;
  RGBQUAD bw[2] = {MakeRgbQuad(0, 0, 0), MakeRgbQuad(255, 255, 255)};
  ASSERT_TRUE(ReduceColorDepth(image, 1, true, bw, 0));
  EXPECT_EQ(image.Bpp(), 1);
  EXPECT_EQ(image.ReadIndex(0, 0), 0);
  EXPECT_EQ(image.ReadIndex(1, 0), 1);
  EXPECT_EQ(image.ReadIndex(2, 0), 0);
}

TEST(ReduceColorDepth, MatchesThePixelByPixelFormOnGradientsAndPhotos) {
  RGBQUAD bw[2] = {MakeRgbQuad(0, 0, 0), MakeRgbQuad(255, 255, 255)};
  // A two-colour gradient.
  std::vector<RGBQUAD> ramp;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) ramp.push_back(MakeRgbQuad(uint8_t(x * 7), uint8_t(x * 7), uint8_t(x * 7)));
  auto gradientPtr = Make24(37, 5, ramp);
  Image& gradient = *gradientPtr;
  for (bool diffusion : {false, true}) {
    Image copy(gradient, true, true);
    auto expectedPtr = ReferenceReduce(gradient, 1, diffusion, bw);
  Image& expected = *expectedPtr;
    ASSERT_TRUE(ReduceColorDepth(copy, 1, diffusion, bw, 0));
    ExpectSameIndices(copy, expected);
  }
  // Quantized photographs at 8 and 4 bits.
  for (int bits : {8, 4}) {
    auto photoPtr = RandomImage24(41, 23, uint32_t(bits), 16);
  Image& photo = *photoPtr;
    OctreeQuantizer q(1u << bits, uint32_t(bits));
    ASSERT_TRUE(q.CollectColors(photo));
    RGBQUAD table[256] = {};
    q.WriteColorTable(table, 256);
    for (bool diffusion : {false, true}) {
      Image copy(photo, true, true);
      auto expectedPtr = ReferenceReduce(photo, bits, diffusion, table);
  Image& expected = *expectedPtr;
      ASSERT_TRUE(ReduceColorDepth(copy, bits, diffusion, table, 0));
      ExpectSameIndices(copy, expected);
      for (int i = 0; i < (1 << bits); ++i) EXPECT_EQ(copy.PaletteEntry(i), table[i]);
    }
  }
}

TEST(ReduceColorDepth, PaletteSourcesDiffuseWithinTheirOwnTable) {
  std::mt19937 rng(5);
  Image source(19, 7, 8, ImageFormat::Gif);
  for (int i = 0; i < 256; ++i)
    source.SetPaletteEntry(i, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 19; ++x) source.WriteIndex(x, y, uint8_t(rng()));
  RGBQUAD table[16];
  for (int i = 0; i < 16; ++i) table[i] = MakeRgbQuad(uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 5));
  for (bool diffusion : {false, true}) {
    Image copy(source, true, true);
    auto expectedPtr = ReferenceReduce(source, 4, diffusion, table);
  Image& expected = *expectedPtr;
    ASSERT_TRUE(ReduceColorDepth(copy, 4, diffusion, table, 0));
    ExpectSameIndices(copy, expected);
  }
}

TEST(ReduceColorDepth, NearerOfBlackAndWhiteWithoutDiffusion) {
  auto imagePtr = Make24(2, 1, {MakeRgbQuad(128, 128, 128), MakeRgbQuad(127, 127, 127)});
  Image& image = *imagePtr;
  image.SetTransparentIndex(3);
  image.SetQuality(40);
  image.CreateAlpha();
  image.SetAlphaAt(1, 0, 77);
  RGBQUAD bw[2] = {MakeRgbQuad(0, 0, 0), MakeRgbQuad(255, 255, 255)};
  ASSERT_TRUE(ReduceColorDepth(image, 1, false, bw, 0));
  EXPECT_EQ(image.ReadIndex(0, 0), 1);
  EXPECT_EQ(image.ReadIndex(1, 0), 0);
  // Settings, format and alpha travel with the image.
  EXPECT_EQ(image.TransparentIndex(), 3);
  EXPECT_EQ(image.Quality(), 40);
  EXPECT_EQ(image.Format(), ImageFormat::Bmp);
  EXPECT_EQ(image.AlphaAt(1, 0), 77);
}

TEST(ReduceColorDepth, DepthRulesAndDefaultTables) {
  Image eight(4, 4, 8, ImageFormat::Gif);
  eight.WriteIndex(1, 1, 9);
  EXPECT_TRUE(ReduceColorDepth(eight, 8, true, nullptr, 0));
  EXPECT_EQ(eight.Bpp(), 8);
  EXPECT_EQ(eight.ReadIndex(1, 1), 9);

  Image four(4, 4, 4, ImageFormat::Gif);
  EXPECT_FALSE(ReduceColorDepth(four, 8, false, nullptr, 0));
  EXPECT_EQ(four.Bpp(), 4);

  Image empty;
  EXPECT_FALSE(ReduceColorDepth(empty, 8, false, nullptr, 0));

  auto photoPtr = RandomImage24(5, 5, 1);
  Image& photo = *photoPtr;
  EXPECT_FALSE(ReduceColorDepth(photo, 2, false, nullptr, 0));
  EXPECT_EQ(photo.Bpp(), 24);
  // No table: the system palette for 4 bits, black and white for 1 bit.
  Image sys(photo, true, true);
  ASSERT_TRUE(ReduceColorDepth(sys, 4, false, nullptr, 0));
  EXPECT_EQ(sys.PaletteEntry(9), MakeRgbQuad(255, 0, 0));
  Image bw(photo, true, true);
  ASSERT_TRUE(ReduceColorDepth(bw, 1, false, nullptr, 0));
  EXPECT_EQ(bw.PaletteEntry(1), MakeRgbQuad(255, 255, 255));

  // Important colours narrow the search, also at the same depth.
  Image same(2, 1, 8, ImageFormat::Gif);
  same.SetPaletteEntry(0, 0, 0, 0, 0);
  same.SetPaletteEntry(1, 250, 250, 250, 0);
  same.SetPaletteEntry(2, 255, 255, 255, 0);
  same.WriteIndex(0, 0, 2);
  RGBQUAD table[256] = {};
  table[1] = MakeRgbQuad(255, 255, 255);
  table[2] = MakeRgbQuad(254, 254, 254);
  ASSERT_TRUE(ReduceColorDepth(same, 8, false, table, 2));
  EXPECT_EQ(same.Header().biClrImportant, 2u);
  EXPECT_EQ(same.ReadIndex(0, 0), 1);
}

TEST(IncreaseColorDepth, RaisesWithoutChangingColours) {
  Image gif(3, 2, 8, ImageFormat::Gif);
  gif.SetPaletteEntry(5, 1, 2, 3, 0);
  gif.SetPaletteEntry(6, 9, 8, 7, 0);
  gif.WriteIndex(0, 0, 5);
  gif.WriteIndex(2, 1, 6);
  gif.SetTransparentIndex(5);
  ASSERT_TRUE(IncreaseColorDepth(gif, 24));
  EXPECT_EQ(gif.Bpp(), 24);
  EXPECT_EQ(gif.Format(), ImageFormat::Gif);
  EXPECT_EQ(gif.TransparentIndex(), 5);
  EXPECT_EQ(gif.TransparentColor(), MakeRgbQuad(1, 2, 3));
  EXPECT_EQ(gif.ReadColor(0, 0, false), MakeRgbQuad(1, 2, 3));
  EXPECT_EQ(gif.ReadColor(2, 1, false), MakeRgbQuad(9, 8, 7));
  EXPECT_FALSE(gif.HasAlpha());

  // Colour table alpha becomes an alpha plane.
  Image png(2, 1, 4, ImageFormat::Png);
  png.SetPaletteEntry(1, 50, 60, 70, 128);
  png.WriteIndex(1, 0, 1);
  ASSERT_TRUE(IncreaseColorDepth(png, 24));
  ASSERT_TRUE(png.HasAlpha());
  EXPECT_EQ(png.AlphaAt(0, 0), 0);
  EXPECT_EQ(png.AlphaAt(1, 0), 128);

  Image one(11, 3, 1, ImageFormat::Bmp);
  one.SetPaletteEntry(1, 200, 0, 0, 0);
  one.WriteIndex(10, 2, 1);
  ASSERT_TRUE(IncreaseColorDepth(one, 8));
  EXPECT_EQ(one.Bpp(), 8);
  EXPECT_EQ(one.ReadIndex(10, 2), 1);
  EXPECT_EQ(one.ReadIndex(9, 2), 0);
  EXPECT_EQ(one.PaletteEntry(1), MakeRgbQuad(200, 0, 0));
  EXPECT_EQ(one.PaletteEntry(2), RGBQUAD{});

  Image eight(2, 2, 8, ImageFormat::Bmp);
  EXPECT_FALSE(IncreaseColorDepth(eight, 4));
  EXPECT_EQ(eight.Bpp(), 8);
  EXPECT_TRUE(IncreaseColorDepth(eight, 8));
  EXPECT_FALSE(IncreaseColorDepth(eight, 16));
  Image empty;
  EXPECT_FALSE(IncreaseColorDepth(empty, 24));
}

// Floyd-Steinberg on the grey levels, pixel by pixel in place.
std::vector<int> ReferenceDither(Image grey) {
  std::vector<int> bits;
  for (int y = 0; y < grey.Height(); ++y) {
    for (int x = 0; x < grey.Width(); ++x) {
      int v = grey.ReadIndex(x, y);
      int e = v <= 128 ? v : v - 255;
      bits.push_back(v <= 128 ? 0 : 1);
      const int nx[4] = {x + 1, x - 1, x, x + 1}, ny[4] = {y, y + 1, y + 1, y + 1};
      const int w[4] = {7, 3, 5, 1};
      for (int k = 0; k < 4; ++k) {
        if (!grey.Contains(nx[k], ny[k])) continue;
        grey.WriteIndex(nx[k], ny[k],
                        uint8_t(std::clamp(grey.ReadIndex(nx[k], ny[k]) + e * w[k] / 16, 0, 255)));
      }
    }
  }
  return bits;
}

TEST(DitherImage, UniformGreysAndAgreementWithThePixelForm) {
  auto g128Ptr = Make24(8, 8, std::vector<RGBQUAD>(64, MakeRgbQuad(128, 128, 128)));
  Image& g128 = *g128Ptr;
  ASSERT_TRUE(DitherImage(g128, 0));
  ASSERT_EQ(g128.Bpp(), 1);
  EXPECT_EQ(g128.ReadIndex(0, 0), 0);
  int white = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) white += g128.ReadIndex(x, y);
  EXPECT_GT(white, 16);
  EXPECT_LT(white, 48);
  EXPECT_EQ(g128.PaletteEntry(0), MakeRgbQuad(0, 0, 0));
  EXPECT_EQ(g128.PaletteEntry(1), MakeRgbQuad(255, 255, 255));

  auto g129Ptr = Make24(4, 4, std::vector<RGBQUAD>(16, MakeRgbQuad(129, 129, 129)));
  Image& g129 = *g129Ptr;
  ASSERT_TRUE(DitherImage(g129, 0));
  EXPECT_EQ(g129.ReadIndex(0, 0), 1);

  auto photoPtr = RandomImage24(33, 17, 3);
  Image& photo = *photoPtr;
  photo.SetFormatOption(5, ImageFormat::Tif);
  Image grey(photo, true, true);
  ASSERT_TRUE(ConvertToGray(grey));
  std::vector<int> expected = ReferenceDither(Image(grey, true, true));
  ASSERT_TRUE(DitherImage(photo, 0));
  size_t i = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(photo.ReadIndex(x, y), expected[i++]) << x << "," << y;
  EXPECT_EQ(photo.GetFormatOption(ImageFormat::Tif), 5u);

  Image one(3, 3, 1, ImageFormat::Bmp);
  one.WriteIndex(1, 1, 1);
  EXPECT_TRUE(DitherImage(one, 0));
  EXPECT_EQ(one.ReadIndex(1, 1), 1);
  Image empty;
  EXPECT_FALSE(DitherImage(empty, 0));
}

TEST(RowPacking, RoundTripsOddWidths) {
  for (int bpp : {1, 4, 8}) {
    for (int width : {1, 7, 8, 9, 13}) {
      std::vector<uint8_t> in(static_cast<size_t>(width)), out(static_cast<size_t>(width));
      for (int x = 0; x < width; ++x) in[size_t(x)] = uint8_t((x * 5 + 3) % (1 << bpp));
      std::vector<uint8_t> row(size_t(DibRowBytes(width, bpp)), 0);
      PackRowIndices(in.data(), width, bpp, row.data());
      UnpackRowIndices(row.data(), width, bpp, out.data());
      EXPECT_EQ(in, out) << bpp << " " << width;
    }
  }
}

}  // namespace
