// Sampling, resize, resample, thumbnails and canvas helpers. The randomized tests compare the
// library's row-based loops with a slow per-pixel reference (sample_reference.h and the
// reference operations below), every read going through the bounds-checked accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "image/image.h"
#include "image/ops/geometry.h"
#include "image/ops/resample.h"
#include "tests/support/random_image.h"
#include "tests/support/sample_reference.h"

namespace {

namespace K = InterpolationKernel;
namespace O = OverflowMethod;
using namespace ref;

// The reference's colours of ResizeImage's destination pixels.
RefPicture RefResize(const Image& im, int nw, int nh, int kernel, int ov, bool disableAveraging) {
  RefPicture out;
  out.width = nw;
  out.height = nh;
  out.weighted = RefAlphaVaries(im);
  out.colours.resize(size_t(nw) * size_t(nh));
  const float sX = float(im.Width()) / float(nw), sY = float(im.Height()) / float(nh);
  if (!disableAveraging) out.tolerance = AreaTolerance(sX, sY);
  const RGBQUAD white = MakeRgbQuad(255, 255, 255, 0);
  for (int i = 0; i < nh; ++i) {
    const float y = float(double(sY) * (i + 0.5) - 0.5);
    for (int j = 0; j < nw; ++j) {
      const float x = float(double(sX) * (j + 0.5) - 0.5);
      out.At(j, i) = (sX > 1 || sY > 1) && !disableAveraging
                         ? RefArea(im, x, y, sX, sY, kernel, ov, white)
                         : RefSample(im, x, y, kernel, ov, white);
    }
  }
  return out;
}

// The box shrink in thousandths, written out with 64-bit accumulators.
void RefBoxShrink(const Image& im, int nw, int nh, Image& out) {
  const int W = im.Width(), H = im.Height();
  const float sX = float(W) / float(nw), sY = float(H) / float(nh);
  std::vector<int64_t> A(3 * size_t(nw) + 3, 0), B(3 * size_t(nw) + 3, 0);
  const int64_t divisor = int64_t(1000.0f * sX * sY);
  auto put = [&](int row, int col, int c, int64_t v) {
    if (row >= nh || col >= nw) return;
    RGBQUAD q = out.ReadColor(col, row, false);
    uint8_t b = uint8_t(std::min<int64_t>(255, v / divisor));
    if (c == 0) q.rgbBlue = b;
    if (c == 1) q.rgbGreen = b;
    if (c == 2) q.rgbRed = b;
    out.WriteColor(col, row, q, false);
  };
  float yl = sY - 1;
  int row = 0;
  for (int y = 0; y < H; ++y) {
    size_t s = 0;
    int col = 0;
    float xl = sX - 1;
    const bool straddle = !(float(y) < yl);
    const int64_t fy = straddle ? int64_t((float(y) - yl) * 1000) : 0;
    for (int x = 0; x < W; ++x) {
      const RGBQUAD p = im.ReadColor(x, y, false);
      const int64_t v[3] = {p.rgbBlue, p.rgbGreen, p.rgbRed};
      if (float(x) < xl) {
        for (int c = 0; c < 3; ++c) {
          if (!straddle) {
            A[s + c] += 1000 * v[c];
          } else {
            A[s + c] += (1000 - fy) * v[c];
            B[s + c] += fy * v[c];
          }
        }
        continue;
      }
      const int64_t fx = int64_t((float(x) - xl) * 1000);
      for (int c = 0; c < 3; ++c) {
        if (!straddle) {
          A[s + c] += (1000 - fx) * v[c];
          A[s + 3 + c] += fx * v[c];
        } else {
          A[s + c] += (1000 - fy) * (1000 - fx) * v[c] / 1000;
          put(row, col, c, A[s + c]);
          B[s + c] += (1000 - fx) * fy * v[c] / 1000;
          A[s + 3 + c] += (1000 - fy) * fx * v[c] / 1000;
          B[s + 3 + c] = fy * fx * v[c] / 1000;
        }
      }
      s += 3;
      if (straddle) ++col;
      xl += sX;
    }
    if (straddle) {
      if (col < nw)
        for (int c = 0; c < 3; ++c) put(row, col, c, A[s + c]);
      std::swap(A, B);
      B[0] = B[1] = B[2] = 0;
      ++row;
      yl += sY;
    }
  }
  if (row < nh)
    for (int j = 0; j < nw; ++j)
      for (int c = 0; c < 3; ++c) put(row, j, c, A[3 * size_t(j) + c]);
}

// Alpha-weighted resampling: the box average when both sides shrink, else bilinear at the
// top-left aligned position; the alpha with the same weights.
RefPicture RefResampleWeighted(const Image& im, int nw, int nh) {
  const int W = im.Width(), H = im.Height();
  const float sX = float(W) / float(nw), sY = float(H) / float(nh);
  RefPicture out;
  out.width = nw;
  out.height = nh;
  out.weighted = true;
  out.tolerance = nw < W && nh < H ? AreaTolerance(sX, sY) : 1;
  out.colours.resize(size_t(nw) * size_t(nh));
  const RGBQUAD white = MakeRgbQuad(255, 255, 255, 0);
  for (int i = 0; i < nh; ++i)
    for (int j = 0; j < nw; ++j)
      out.At(j, i) =
          nw < W && nh < H
              ? RefArea(im, (float(j) + 0.5f) * sX - 0.5f, (float(i) + 0.5f) * sY - 0.5f, sX, sY,
                        K::Bilinear, O::Repeat, white)
              : RefSample(im, std::min(float(j) * sX, float(W - 1)),
                          std::min(float(i) * sY, float(H - 1)), K::Bilinear, O::Repeat, white);
  return out;
}

// The resample of an image of one alpha (or none): the box shrink, the bilinear steps in single
// precision and the nearest pixel, as they are defined.
void RefResample(const Image& im, int nw, int nh, int mode, Image& out) {
  out.CopySettingsFrom(im);
  ASSERT_NE(out.Create(nw, nh, im.Bpp(), im.Format()), nullptr);
  if (im.Palette()) out.LoadPalette(im.Palette(), 256);
  const int W = im.Width(), H = im.Height();
  const float sX = float(W) / float(nw), sY = float(H) / float(nh);
  if (mode == 0 && nw < W && nh < H && im.Bpp() == 24) {
    RefBoxShrink(im, nw, nh, out);
  } else {
    for (int i = 0; i < nh; ++i)
      for (int j = 0; j < nw; ++j) {
        if (mode != 0) {
          out.WriteColor(j, i, im.ReadColor(int(float(j) * sX), int(float(i) * sY), true), false);
          continue;
        }
        const float sy = float(i) * sY, sx = float(j) * sX;
        const int iy = int(sy), iy1 = std::min(iy + 1, H - 1), ix = int(sx),
                  ix1 = std::min(ix + 1, W - 1);
        const float fy = sy - float(iy), fx = sx - float(ix);
        const RGBQUAD a = im.ReadColor(ix, iy, false), b = im.ReadColor(ix, iy1, false);
        const RGBQUAD c = im.ReadColor(ix1, iy, false), d = im.ReadColor(ix1, iy1, false);
        auto f = [&](uint8_t pa, uint8_t pb, uint8_t pc, uint8_t pd) {
          const float cl = float(pa) * (1 - fy) + float(pb) * fy;
          const float cr = float(pc) * (1 - fy) + float(pd) * fy;
          return uint8_t(int((1 - fx) * cl + fx * cr));
        };
        out.WriteColor(j, i,
                       MakeRgbQuad(f(a.rgbRed, b.rgbRed, c.rgbRed, d.rgbRed),
                                   f(a.rgbGreen, b.rgbGreen, c.rgbGreen, d.rgbGreen),
                                   f(a.rgbBlue, b.rgbBlue, c.rgbBlue, d.rgbBlue)),
                       false);
      }
  }
  if (im.HasAlpha()) {
    out.CreateAlpha();
    for (int i = 0; i < nh; ++i)
      for (int j = 0; j < nw; ++j)
        out.SetAlphaAt(j, i, im.AlphaAt(int(float(j) * sX), int(float(i) * sY)));
  }
}

// ---------------------------------------------------------------------------------------------

// A 24-bit grey image; values row 0 (the bottom row) first.
void MakeGray(Image& im, int w, int h, const std::vector<uint8_t>& values) {
  im.Create(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = values[size_t(y) * size_t(w) + size_t(x)];
      im.WriteColor(x, y, MakeRgbQuad(v, v, v), false);
    }
}

TEST(KernelWeight, TableValues) {
  struct Case {
    int kernel;
    float t;
    float expected;
  } cases[] = {
      {K::Bspline, 0.0f, 0.6666667f},   {K::Bspline, -2.0f, 0.0f},   {K::Bspline, 2.5f, 0.0f},
      {K::Bspline, 1.5f, 0.0208333f},   {K::Bicubic, 0.0f, 1.0f},    {K::Bicubic, 0.5f, 0.625f},
      {K::Bicubic, 1.5f, -0.125f},      {K::Bicubic, 2.0f, 0.0f},    {K::Bicubic2, 0.5f, 0.5625f},
      {K::Bicubic2, 1.5f, -0.0625f},    {K::Lanczos, 0.0f, 1.0f},    {K::Lanczos, 6.5f, 0.0f},
      {K::Lanczos, 1.0f, 0.0f},         {K::Box, -0.5f, 1.0f},       {K::Box, 0.5f, 0.0f},
      {K::Hermite, 0.5f, 0.5f},         {K::Hermite, -0.5f, 0.5f},   {K::Hermite, 1.0f, 0.0f},
      {K::Hamming, 0.5f, 0.54f},        {K::Sinc, 0.5f, 0.6366198f}, {K::Blackman, 0.0f, 1.0f},
      {K::Blackman, 0.5f, 0.34f},      {K::Bessel, 0.0f, 0.7853982f}, {K::Bessel, 1.0f, 0.1423077f},
      {K::Gaussian, 0.0f, 0.7978846f},  {K::Quadratic, 0.0f, 0.75f}, {K::Quadratic, 1.0f, 0.125f},
      {K::Quadratic, 1.5f, 0.0f},       {K::Mitchell, 0.0f, 0.8888889f},
      {K::Mitchell, 1.0f, 0.0555556f},  {K::Catrom, 0.0f, 1.0f},     {K::Catrom, 1.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(KernelWeight(c.kernel, c.t), c.expected, 2e-6f)
        << "kernel " << c.kernel << " t " << c.t;
  // Bicubic2 and Catrom are the same cubic written two ways.
  for (float t = -2.5f; t < 2.5f; t += 0.0625f)
    EXPECT_FLOAT_EQ(KernelWeight(K::Bicubic2, t), KernelWeight(K::Catrom, t));
}

// Every windowed kernel against its formula in double precision, across and beyond its support
// (sixteenths, exact in single precision, so the pieces' boundaries are hit exactly, and
// positions between them). The library evaluates in single precision with π rounded to it:
// within 2e-6 of the formula; a wrong coefficient, support or offset is off by far more.
TEST(KernelWeight, FollowsTheFormulas) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> any(-8.0f, 8.0f);
  std::vector<float> ts;
  for (int k = -128; k <= 128; ++k) ts.push_back(float(k) / 16.0f);
  for (int k = 0; k < 2000; ++k) ts.push_back(any(rng));
  for (int kernel = K::Bspline; kernel <= K::Catrom; ++kernel)
    for (float t : ts)
      ASSERT_NEAR(KernelWeight(kernel, t), RefKernel(kernel, double(t)), 2e-6)
          << "kernel " << kernel << " t " << t;
}

TEST(ReadColorOverflow, EveryMethodOutside) {
  // 3 × 2 image, pixel (x, y) has red 10·x + 100·y.
  Image im(3, 2, 24, ImageFormat::Bmp);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) im.WriteColor(x, y, MakeRgbQuad(uint8_t(10 * x + 100 * y), 0, 0), false);
  const RGBQUAD fill = MakeRgbQuad(1, 2, 3, 4);
  struct Case {
    int method, x, y;
    int red;  // -1: the fill colour
  } cases[] = {
      {O::Color, -1, 0, -1},   {O::Color, 1, 1, 110},  {O::Wrap, -1, 0, 20},   {O::Wrap, 4, 3, 110},
      {O::Wrap, -7, -3, 120},  {O::Repeat, -5, 9, 100}, {O::Repeat, 9, -1, 20}, {O::Mirror, -1, 0, 10},
      {O::Mirror, 3, 0, 20},   {O::Mirror, 4, 2, 110},  {O::Mirror, -3, 0, 0},  {O::Background, -1, 0, -1},
      {O::Transparent, 5, 5, -1}, {0, -1, -1, -1},      {9, 3, 0, -1},
  };
  for (const Case& c : cases) {
    const RGBQUAD got = ReadColorOverflow(im, c.x, c.y, c.method, fill);
    if (c.red < 0) {
      EXPECT_EQ(got, fill) << c.method << " " << c.x << "," << c.y;
      continue;
    }
    EXPECT_EQ(got.rgbRed, c.red) << c.method << " " << c.x << "," << c.y;
  }
  // Without a fill colour: white with fourth byte 0.
  EXPECT_EQ(ReadColorOverflow(im, -1, -1, O::Color), MakeRgbQuad(255, 255, 255, 0));
  // Background: the transparent colour once the image has one.
  im.SetTransparentIndex(0);
  im.SetTransparentColor(MakeRgbQuad(7, 8, 9));
  EXPECT_EQ(ReadColorOverflow(im, -1, 0, O::Background, fill), MakeRgbQuad(7, 8, 9));
  EXPECT_EQ(ReadColorOverflow(im, -1, 0, O::Transparent, fill), MakeRgbQuad(7, 8, 9));
  // Transparent with an alpha plane: the fill colour made fully transparent.
  im.CreateAlpha();
  EXPECT_EQ(ReadColorOverflow(im, -1, 0, O::Transparent, fill), MakeRgbQuad(1, 2, 3, 0));
  // No pixels: the fill colour whatever the method.
  Image empty;
  EXPECT_EQ(ReadColorOverflow(empty, 0, 0, O::Repeat, fill), fill);
}

TEST(WrapCoordinates, RealForm) {
  Image im(4, 3, 8, ImageFormat::Bmp);
  struct Case {
    int method;
    float x, y, ex, ey;
  } cases[] = {
      {O::Wrap, -1.5f, 1.0f, 2.5f, 1.0f},   {O::Wrap, 9.25f, -0.5f, 1.25f, 2.5f},
      {O::Repeat, -3.0f, 7.0f, 0.0f, 2.0f}, {O::Mirror, -1.5f, 3.5f, 1.5f, 1.5f},
      {O::Mirror, 4.0f, 1.0f, 3.0f, 1.0f},  {O::Color, -9.0f, 9.0f, -9.0f, 9.0f},
      {O::Wrap, 2.5f, 1.5f, 2.5f, 1.5f},
  };
  for (const Case& c : cases) {
    float x = c.x, y = c.y;
    WrapCoordinates(im, x, y, c.method);
    EXPECT_FLOAT_EQ(x, c.ex) << c.method;
    EXPECT_FLOAT_EQ(y, c.ey) << c.method;
  }
  int x = -1, y = 5;
  WrapCoordinates(im, x, y, O::Wrap);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);
}

TEST(ResizeImage, FourByFourHalvedAveragesEveryKernel) {
  // Each 2 × 2 block holds 0, 0, 255, 255: the plain average is 127.5, truncated 127.
  Image src;
  MakeGray(src, 4, 4, {0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0});
  for (int kernel = 1; kernel <= 16; ++kernel) {
    Image dst;
    Image copy(src, true, true);
    ASSERT_TRUE(ResizeImage(copy, 2, 2, kernel, O::Color, &dst, false));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.ReadColor(x, y, false).rgbRed, 127) << kernel;
  }
}

TEST(ResizeImage, SampledEdgeCases) {
  // Averaging disabled with NearestNeighbour: destination (0, 0) takes source (1, 1).
  std::vector<uint8_t> v(16);
  for (int k = 0; k < 16; ++k) v[size_t(k)] = uint8_t(k * 10);
  Image src;
  MakeGray(src, 4, 4, v);
  Image dst;
  ASSERT_TRUE(ResizeImage(src, 2, 2, K::NearestNeighbour, O::Color, &dst, true));
  EXPECT_EQ(dst.ReadColor(0, 0, false).rgbRed, 50);  // source (1, 1)
  EXPECT_EQ(dst.ReadColor(1, 1, false).rgbRed, 150);  // source (3, 3)

  // 2 × 1 → 4 × 1 with Bilinear: positions −0.25, 0.25, 0.75, 1.25.
  Image two;
  MakeGray(two, 2, 1, {0, 200});
  ASSERT_TRUE(ResizeImage(two, 4, 1, K::Bilinear, O::Repeat, &dst));
  const int repeat[] = {0, 50, 150, 200};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.ReadColor(x, 0, false).rgbRed, repeat[x]) << x;
  // With Color and no fill colour, white comes into the border samples.
  ASSERT_TRUE(ResizeImage(two, 4, 1, K::Bilinear, O::Color, &dst));
  EXPECT_EQ(dst.ReadColor(0, 0, false).rgbRed, 63);  // 0.25 × 255 from outside
  EXPECT_EQ(dst.ReadColor(3, 0, false).rgbRed, 213);  // 0.75 × 200 + 0.25 × 255

  // Blackman's weights sum above one: a mid-grey image comes out white.
  Image grey;
  MakeGray(grey, 4, 4, std::vector<uint8_t>(16, 128));
  ASSERT_TRUE(ResizeImage(grey, 8, 8, K::Blackman, O::Repeat, &dst));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.ReadColor(x, y, false).rgbRed, 255);
}

TEST(ResizeImage, ArgumentsAndSameSize) {
  Image empty;
  EXPECT_FALSE(ResizeImage(empty, 4, 4, K::Bilinear, O::Color));
  Image src;
  MakeGray(src, 3, 3, std::vector<uint8_t>(9, 40));
  EXPECT_FALSE(ResizeImage(src, 0, 4, K::Bilinear, O::Color));
  EXPECT_FALSE(ResizeImage(src, 4, -1, K::Bilinear, O::Color));
  EXPECT_EQ(src.Width(), 3);
  src.SetQuality(33);
  Image dst;
  ASSERT_TRUE(ResizeImage(src, 3, 3, K::Bilinear, O::Color, &dst));
  EXPECT_TRUE(SameImage(src, dst));
  // Settings travel with the result; a new size too large for the memory limit fails cleanly.
  ASSERT_TRUE(ResizeImage(src, 6, 5, K::Bicubic, O::Repeat));
  EXPECT_EQ(src.Width(), 6);
  EXPECT_EQ(src.Quality(), 33);
  EXPECT_FALSE(ResizeImage(src, 2000000000, 2000000000, K::Bicubic, O::Repeat));
  EXPECT_EQ(src.Width(), 6);
}

// Every kernel, overflow method, depth and alpha choice, enlarging, shrinking and mixed, with and
// without averaging: the library's result equals the per-pixel reference byte for byte.
TEST(ResizeImage, MatchesReferenceOnRandomImages) {
  std::mt19937 rng(12345);
  struct Size {
    int w, h;
  } sizes[] = {{41, 37}, {11, 9}, {37, 13}, {13, 10}, {13, 5}};
  for (int bpp : {1, 4, 8, 24}) {
    for (bool alpha : {false, true}) {
      Image src;
      MakeRandomImage(src, 26, 20, bpp, alpha, rng);
      if (bpp != 24 && alpha) src.SetTransparentIndex(1);
      for (int kernel = 1; kernel <= 16; ++kernel) {
        for (int ov = 1; ov <= 6; ++ov) {
          for (const Size& sz : sizes) {
            for (bool noAvg : {false, true}) {
              if (noAvg && sz.w > 26 && sz.h > 20) continue;  // same as with averaging
              Image fast;
              Image work(src, true, true);
              ASSERT_TRUE(ResizeImage(work, sz.w, sz.h, kernel, ov, &fast, noAvg));
              ASSERT_EQ(fast.Bpp(), bpp);
              ASSERT_TRUE(MatchesReference(fast, RefResize(src, sz.w, sz.h, kernel, ov, noAvg),
                                           alpha))
                  << "bpp " << bpp << " alpha " << alpha << " kernel " << kernel << " overflow "
                  << ov << " size " << sz.w << "x" << sz.h << " noAvg " << noAvg;
            }
          }
        }
      }
    }
  }
}

TEST(SampleColor, MatchesReferenceAtRandomPositions) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> pos(-20.0f, 40.0f);
  for (int bpp : {1, 4, 8, 24}) {
    for (bool alpha : {false, true}) {
      Image src;
      MakeRandomImage(src, 19, 15, bpp, alpha, rng);
      const bool weighted = RefAlphaVaries(src);
      for (int kernel = 1; kernel <= 16; ++kernel)
        for (int ov = 1; ov <= 6; ++ov)
          for (int n = 0; n < 40; ++n) {
            const float x = pos(rng), y = pos(rng);
            const RGBQUAD fill = MakeRgbQuad(9, 99, 199, 55);
            ASSERT_TRUE(CloseColor(SampleColor(src, x, y, kernel, ov, fill),
                                   RefSample(src, x, y, kernel, ov, fill), weighted))
                << bpp << " " << kernel << " " << ov << " at " << x << "," << y;
            const float w = n % 3 == 0 ? 0.7f : 3.3f, h = n % 2 ? 2.5f : 0.6f;
            ASSERT_TRUE(CloseColor(AreaColor(src, x, y, w, h, kernel, ov, fill),
                                   RefArea(src, x, y, w, h, kernel, ov, fill), weighted,
                                   AreaTolerance(w, h)))
                << bpp << " " << kernel << " " << ov << " at " << x << "," << y;
          }
    }
  }
  // Positions that are not numbers or lie very far outside do not crash.
  Image src;
  MakeRandomImage(src, 5, 5, 24, false, rng);
  for (int ov = 1; ov <= 6; ++ov) {
    SampleColor(src, NAN, 1.0f, K::Bicubic, ov);
    SampleColor(src, 1e30f, -1e30f, K::Lanczos, ov);
    SampleColor(src, -3e9f, 2.0f, K::NearestNeighbour, ov);
    AreaColor(src, INFINITY, 1.0f, 3.0f, 3.0f, K::Bicubic, ov);
  }
}

TEST(ResampleImage, MatchesReferenceOnRandomImages) {
  std::mt19937 rng(4242);
  struct Size {
    int w, h;
  } sizes[] = {{7, 5}, {31, 9}, {40, 47}, {3, 1}};
  for (int bpp : {1, 4, 8, 24})
    for (bool alpha : {false, true}) {
      Image src;
      MakeRandomImage(src, 29, 23, bpp, alpha, rng);
      for (int mode : {0, 1, 2})
        for (const Size& sz : sizes) {
          Image fast, ref;
          Image work(src, true, true);
          ASSERT_TRUE(ResampleImage(work, sz.w, sz.h, mode, &fast));
          if (mode == 0 && RefAlphaVaries(src)) {
            ASSERT_TRUE(MatchesReference(fast, RefResampleWeighted(src, sz.w, sz.h), true))
                << "bpp " << bpp << " " << sz.w << "x" << sz.h;
            continue;
          }
          RefResample(src, sz.w, sz.h, mode, ref);
          ASSERT_TRUE(SameImage(fast, ref))
              << "bpp " << bpp << " alpha " << alpha << " mode " << mode << " " << sz.w << "x" << sz.h;
        }
    }
  Image empty;
  EXPECT_FALSE(ResampleImage(empty, 3, 3, 0));
}

TEST(ResampleImage, NearestModeDoesNotKeepAspect) {
  Image src(1000, 500, 24, ImageFormat::Bmp);
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 1000; ++x)
      src.WriteColor(x, y, MakeRgbQuad(uint8_t(y & 255), uint8_t((x >> 8) | ((y >> 8) << 4)), uint8_t(x & 255)), false);
  Image dst;
  ASSERT_TRUE(ResampleImage(src, 255, 255, 1, &dst));
  ASSERT_EQ(dst.Width(), 255);
  ASSERT_EQ(dst.Height(), 255);
  for (int i = 0; i < 255; i += 7)
    for (int j = 0; j < 255; j += 5) {
      const int sx = int(float(j) * 3.9215686f), sy = int(float(i) * 1.9607843f);
      ASSERT_EQ(dst.ReadColor(j, i, false), src.ReadColor(sx, sy, false)) << j << "," << i;
    }
}

TEST(ResampleImage, BoxShrinkOfLargeBoxesDoesNotOverflow) {
  // 300 × 240 → 2 × 2 gathers 1000 × 255 × 150 × 120 per value: beyond 32 bits.
  Image src(300, 240, 24, ImageFormat::Bmp);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 300; ++x) src.WriteColor(x, y, MakeRgbQuad(250, 128, 3), false);
  ASSERT_TRUE(ResampleImage(src, 2, 2, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const RGBQUAD c = src.ReadColor(x, y, false);
      EXPECT_NEAR(c.rgbRed, 250, 1);
      EXPECT_NEAR(c.rgbGreen, 128, 1);
      EXPECT_NEAR(c.rgbBlue, 3, 1);
    }
}

// Where the picture lands on the canvas: its size and the four margins, read from the canvas
// colour around it.
struct Placement {
  int w, h, left, right, top, bottom;
};

Placement FindPicture(const Image& im, RGBQUAD canvas) {
  int minX = im.Width(), maxX = -1, minY = im.Height(), maxY = -1;
  for (int y = 0; y < im.Height(); ++y)
    for (int x = 0; x < im.Width(); ++x)
      if (im.ReadColor(x, y, false) != canvas) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  return {maxX - minX + 1, maxY - minY + 1, minX, im.Width() - 1 - maxX,
          im.Height() - 1 - maxY, minY};
}

TEST(MakeThumbnail, SizesAndMargins) {
  const RGBQUAD canvas = MakeRgbQuad(0, 0, 255);
  struct Case {
    int w, h, box;
    Placement expected;
  } cases[] = {
      {400, 200, 100, {100, 50, 0, 0, 25, 25}},
      {50, 30, 100, {50, 30, 25, 25, 35, 35}},
      {401, 200, 100, {100, 49, 0, 0, 25, 26}},
      {1000, 500, 255, {254, 127, 0, 1, 64, 64}},
  };
  for (const Case& c : cases) {
    Image im(c.w, c.h, 24, ImageFormat::Png);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) im.WriteColor(x, y, MakeRgbQuad(200, 100, 50), false);
    im.CreateAlpha();
    im.SetQuality(20);
    ASSERT_TRUE(MakeThumbnail(im, c.box, c.box, canvas));
    ASSERT_EQ(im.Width(), c.box);
    ASSERT_EQ(im.Height(), c.box);
    const Placement p = FindPicture(im, canvas);
    EXPECT_EQ(p.w, c.expected.w) << c.w << "x" << c.h;
    EXPECT_EQ(p.h, c.expected.h) << c.w << "x" << c.h;
    EXPECT_EQ(p.left, c.expected.left) << c.w << "x" << c.h;
    EXPECT_EQ(p.right, c.expected.right) << c.w << "x" << c.h;
    EXPECT_EQ(p.top, c.expected.top) << c.w << "x" << c.h;
    EXPECT_EQ(p.bottom, c.expected.bottom) << c.w << "x" << c.h;
    // Fresh settings with the format kept; no alpha plane.
    EXPECT_FALSE(im.HasAlpha());
    EXPECT_EQ(im.Quality(), 90);
    EXPECT_EQ(im.Format(), ImageFormat::Png);
  }
  // A very thin picture keeps one pixel across instead of failing.
  Image thin(1000, 2, 24, ImageFormat::Bmp);
  ASSERT_TRUE(MakeThumbnail(thin, 100, 100, canvas));
  EXPECT_EQ(thin.Width(), 100);
  Image empty;
  EXPECT_FALSE(MakeThumbnail(empty, 10, 10, canvas));
  EXPECT_FALSE(MakeThumbnail(thin, 0, 10, canvas));
}

TEST(ExpandCanvas, EveryDepthPlacesThePicture) {
  std::mt19937 rng(99);
  for (int bpp : {1, 4, 8, 24}) {
    Image src;
    MakeRandomImage(src, 13, 7, bpp, true, rng);
    src.SetTransparentIndex(1);
    src.SetQuality(10);
    const RGBQUAD colour = src.Palette() ? src.PaletteEntry(1) : MakeRgbQuad(1, 2, 3);
    Image dst;
    ASSERT_TRUE(ExpandCanvas(src, 3, 2, 5, 4, colour, &dst));
    ASSERT_EQ(dst.Width(), 21);
    ASSERT_EQ(dst.Height(), 13);
    EXPECT_EQ(dst.Bpp(), bpp);
    EXPECT_FALSE(dst.HasAlpha());
    EXPECT_EQ(dst.TransparentIndex(), 1);
    EXPECT_EQ(dst.Quality(), 90);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 21; ++x) {
        const bool inside = x >= 3 && x < 16 && y >= 4 && y < 11;  // 4 rows below, 2 above
        const RGBQUAD want = inside ? src.ReadColor(x - 3, y - 4, false) : colour;
        const RGBQUAD got = dst.ReadColor(x, y, false);
        ASSERT_EQ(got.rgbRed, want.rgbRed) << bpp << " " << x << "," << y;
        ASSERT_EQ(got.rgbGreen, want.rgbGreen);
        ASSERT_EQ(got.rgbBlue, want.rgbBlue);
      }
  }
  Image src;
  MakeRandomImage(src, 4, 4, 24, false, rng);
  EXPECT_FALSE(ExpandCanvas(src, -1, 0, 0, 0, RGBQUAD{}));
  // A canvas narrower than the picture: false and nothing changes.
  EXPECT_FALSE(CenterOnCanvas(src, 3, 10, RGBQUAD{}));
  EXPECT_EQ(src.Width(), 4);
  ASSERT_TRUE(CenterOnCanvas(src, 7, 5, RGBQUAD{}));
  EXPECT_EQ(src.Width(), 7);
}

}  // namespace

TEST(ResizeImage, TransparentPixelsLendNoColourToTheEdge) {
  // Opaque red beside transparent black: every sample that is not wholly transparent stays
  // red, whichever operation resamples it (a plain sum would darken the edge toward black).
  Image src;
  ASSERT_NE(src.Create(8, 6, 24, ImageFormat::Png), nullptr);
  src.CreateAlpha();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool opaque = x < 4;
      src.WriteColor(x, y, opaque ? MakeRgbQuad(255, 0, 0) : MakeRgbQuad(0, 0, 0), false);
      src.SetAlphaAt(x, y, opaque ? 255 : 0);
    }
  struct Op {
    const char* name;
    bool (*run)(Image&);
  } ops[] = {
      {"enlarge bilinear", [](Image& im) { return ResizeImage(im, 13, 9, K::Bilinear, O::Repeat); }},
      {"enlarge bicubic", [](Image& im) { return ResizeImage(im, 13, 9, K::Bicubic, O::Repeat); }},
      {"shrink averaged", [](Image& im) { return ResizeImage(im, 3, 4, K::Bilinear, O::Repeat); }},
      {"resample box", [](Image& im) { return ResampleImage(im, 3, 4, 0); }},
      {"resample bilinear", [](Image& im) { return ResampleImage(im, 13, 9, 0); }},
      {"rotate", [](Image& im) { return RotateImage(im, 30, nullptr, K::Bilinear, O::Repeat); }},
  };
  for (const Op& op : ops) {
    Image im(src, true, true);
    ASSERT_TRUE(op.run(im)) << op.name;
    ASSERT_TRUE(im.HasAlpha()) << op.name;
    int edge = 0;
    for (int y = 0; y < im.Height(); ++y)
      for (int x = 0; x < im.Width(); ++x) {
        const uint8_t a = im.AlphaAt(x, y);
        if (a == 0) continue;
        edge += a < 255;
        const RGBQUAD c = im.ReadColor(x, y, false);
        EXPECT_GE(c.rgbRed, 254) << op.name << " at " << x << "," << y;
        EXPECT_EQ(c.rgbGreen, 0) << op.name;
        EXPECT_EQ(c.rgbBlue, 0) << op.name;
      }
    EXPECT_GT(edge, 0) << op.name << ": the edge is blended";
  }
}
