// Rotation, exact turns, flip, mirror and crop. Randomized tests compare with per-pixel
// references built on the bounds-checked accessors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "image/ops/geometry.h"
#include "image/image.h"
#include "image/ops/resample.h"
#include "tests/support/random_image.h"
#include "tests/support/sample_reference.h"

namespace {

namespace K = InterpolationKernel;
namespace O = OverflowMethod;

// The general rotation written out pixel by pixel (no exact shortcuts).
ref::RefPicture RefRotate(const Image& im, float angle, int kernel, int ov, RGBQUAD fill,
                          bool keep) {
  const int W = im.Width(), H = im.Height();
  const double a = -double(angle) * std::acos(0.0) * (1.0 / 90.0);
  const float cs = float(std::cos(a)), sn = float(std::sin(a));
  const float px[4] = {-0.5f, W - 0.5f, -0.5f, W - 0.5f};
  const float py[4] = {-0.5f, -0.5f, H - 0.5f, H - 0.5f};
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  for (int k = 0; k < 4; ++k) {
    const float qx = keep ? px[k] : px[k] * cs - py[k] * sn;
    const float qy = keep ? py[k] : px[k] * sn + py[k] * cs;
    minX = std::min(minX, qx);
    maxX = std::max(maxX, qx);
    minY = std::min(minY, qy);
    maxY = std::max(maxY, qy);
  }
  const int nw = int(std::floor(maxX - minX + 0.5f)), nh = int(std::floor(maxY - minY + 0.5f));
  float sx0 = ((maxX + minX) - float(nw - 1)) * 0.5f, sy0 = ((maxY + minY) - float(nh - 1)) * 0.5f;
  if (keep) {
    sx0 -= W * 0.5f;
    sy0 -= H * 0.5f;
  }
  ref::RefPicture out;
  out.width = nw;
  out.height = nh;
  out.weighted = ref::RefAlphaVaries(im);
  out.colours.resize(size_t(nw) * size_t(nh));
  for (int y = 0; y < nh; ++y) {
    const float ty = sy0 + float(y);
    float tx = sx0;
    for (int x = 0; x < nw; ++x, tx += 1.0f) {
      float u = cs * tx + sn * ty, v = cs * ty - sn * tx;
      if (keep) {
        u += nw * 0.5f;
        v += nh * 0.5f;
      }
      out.At(x, y) = ref::RefSample(im, u, v, kernel, ov, fill);
    }
  }
  return out;
}

// Pixel (x, y) of a small 24-bit image numbered so every pixel differs.
void MakeNumbered(Image& im, int w, int h) {
  im.Create(w, h, 24, ImageFormat::Bmp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.WriteColor(x, y, MakeRgbQuad(uint8_t(x), uint8_t(y), 7), false);
}

TEST(RotateImage, RightAngleCorners) {
  Image src;
  MakeNumbered(src, 3, 2);
  // Exact clockwise turn whatever the kernel: 2 × 3, destination (0, 0) is source (2, 0).
  for (int kernel : {K::NearestNeighbour, K::Bilinear, K::Lanczos}) {
    Image dst;
    ASSERT_TRUE(RotateImage(src, 90.0f, &dst, kernel, O::Color, std::nullopt, true, false));
    ASSERT_EQ(dst.Width(), 2);
    ASSERT_EQ(dst.Height(), 3);
    EXPECT_EQ(dst.ReadColor(0, 0, false), src.ReadColor(2, 0, false));
  }
  // Without the shortcut, NearestNeighbour samples the same pixels.
  Image dst;
  ASSERT_TRUE(RotateImage(src, 90.0f, &dst, K::NearestNeighbour, O::Color, std::nullopt, false, false));
  ASSERT_EQ(dst.Width(), 2);
  ASSERT_EQ(dst.Height(), 3);
  Image exact;
  ASSERT_TRUE(RotateClockwise90(src, &exact));
  EXPECT_TRUE(SameImage(dst, exact));
  // 360 degrees: unchanged and true.
  Image same(src, true, true);
  ASSERT_TRUE(RotateImage(same, 360.0f));
  EXPECT_TRUE(SameImage(same, src));
  // Angles that are not numbers are refused; an empty image too.
  EXPECT_FALSE(RotateImage(same, NAN));
  Image empty;
  EXPECT_FALSE(RotateImage(empty, 10.0f));
}

TEST(RotateImage, GeneralAngles) {
  // 45° of 100 × 100: a 141-pixel square; the corners outside the picture are white.
  Image src(100, 100, 24, ImageFormat::Bmp);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) src.WriteColor(x, y, MakeRgbQuad(10, 20, 30), false);
  src.SetQuality(42);
  Image dst;
  ASSERT_TRUE(RotateImage(src, 45.0f, &dst, K::Bilinear, O::Color));
  EXPECT_EQ(dst.Width(), 141);
  EXPECT_EQ(dst.Height(), 141);
  EXPECT_EQ(dst.Quality(), 42);
  const RGBQUAD white = MakeRgbQuad(255, 255, 255);
  EXPECT_EQ(dst.ReadColor(0, 0, false), white);
  EXPECT_EQ(dst.ReadColor(140, 140, false), white);
  EXPECT_EQ(dst.ReadColor(70, 70, false), MakeRgbQuad(10, 20, 30));

  // 180° keeping the size: no shortcut; (x, y) samples (W − x, H − y), so column 0 and row 0
  // come through the overflow method.
  Image num;
  MakeNumbered(num, 6, 4);
  ASSERT_TRUE(RotateImage(num, 180.0f, &dst, K::NearestNeighbour, O::Color, std::nullopt, true, true));
  ASSERT_EQ(dst.Width(), 6);
  ASSERT_EQ(dst.Height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const RGBQUAD want = (x == 0 || y == 0) ? white : num.ReadColor(6 - x, 4 - y, false);
      EXPECT_EQ(dst.ReadColor(x, y, false), want) << x << "," << y;
    }
}

TEST(RotateImage, MatchesReferenceOnRandomImages) {
  std::mt19937 rng(31);
  const float angles[] = {33.0f, -17.5f, 90.0f, 200.0f};
  for (int bpp : {1, 4, 8, 24})
    for (bool alpha : {false, true}) {
      Image src;
      MakeRandomImage(src, 23, 17, bpp, alpha, rng);
      for (float angle : angles)
        for (int kernel : {K::NearestNeighbour, K::Bilinear, K::Bicubic, K::Lanczos, K::Mitchell})
          for (int ov = 1; ov <= 6; ++ov)
            for (bool keep : {false, true}) {
              const RGBQUAD fill = MakeRgbQuad(3, 140, 250, 77);
              Image fast;
              Image work(src, true, true);
              ASSERT_TRUE(RotateImage(work, angle, &fast, kernel, ov, fill, false, keep));
              ASSERT_EQ(fast.Bpp(), bpp);
              ASSERT_TRUE(ref::MatchesReference(
                  fast, RefRotate(src, angle, kernel, ov, fill, keep), alpha)) << "bpp " << bpp << " alpha " << alpha << " angle "
                                                << angle << " kernel " << kernel << " ov " << ov
                                                << " keep " << keep;
            }
    }
}

// Exact turns, flip and mirror of every depth against the definitions.
TEST(ExactGeometry, MatchesDefinitionsOnRandomImages) {
  std::mt19937 rng(5);
  for (int bpp : {1, 4, 8, 24})
    for (bool alpha : {false, true}) {
      Image src;
      MakeRandomImage(src, 70, 133, bpp, alpha, rng);  // more than one tile each way
      src.SetQuality(55);
      const int W = src.Width(), H = src.Height();
      struct Case {
        const char* name;
        int w, h;
        bool (*op)(Image&);
        void (*map)(int W, int H, int x, int y, int& sx, int& sy);
      } cases[] = {
          {"cw90", H, W, [](Image& im) { return RotateClockwise90(im); },
           [](int W, int, int x, int y, int& sx, int& sy) { sx = W - 1 - y, sy = x; }},
          {"ccw90", H, W, [](Image& im) { return RotateCounterClockwise90(im); },
           [](int, int H, int x, int y, int& sx, int& sy) { sx = y, sy = H - 1 - x; }},
          {"180", W, H, [](Image& im) { return Rotate180(im); },
           [](int W, int H, int x, int y, int& sx, int& sy) { sx = W - 1 - x, sy = H - 1 - y; }},
          {"flip", W, H, FlipVertical,
           [](int, int H, int x, int y, int& sx, int& sy) { sx = x, sy = H - 1 - y; }},
          {"mirror", W, H, MirrorHorizontal,
           [](int W, int, int x, int y, int& sx, int& sy) { sx = W - 1 - x, sy = y; }},
      };
      for (const Case& c : cases) {
        Image im(src, true, true);
        ASSERT_TRUE(c.op(im)) << c.name;
        ASSERT_EQ(im.Width(), c.w) << c.name;
        ASSERT_EQ(im.Height(), c.h) << c.name;
        ASSERT_EQ(im.Bpp(), bpp);
        EXPECT_EQ(im.Quality(), 55) << c.name;
        EXPECT_EQ(im.HasAlpha(), alpha) << c.name;
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; ++x) {
            int sx, sy;
            c.map(W, H, x, y, sx, sy);
            if (bpp == 24) {
              ASSERT_EQ(im.ReadColor(x, y, false), src.ReadColor(sx, sy, false)) << c.name;
            } else {
              ASSERT_EQ(im.ReadIndex(x, y), src.ReadIndex(sx, sy)) << c.name << " " << x << "," << y;
            }
            if (alpha) {
              ASSERT_EQ(im.AlphaAt(x, y), src.AlphaAt(sx, sy)) << c.name;
            }
          }
        // The padding after the last pixel of a row stays clear.
        for (int y = 0; y < c.h; ++y) {
          const uint8_t* row = im.RowPointer(y);
          for (uint32_t k = uint32_t((uint64_t(c.w) * bpp + 7) / 8); k < im.RowBytes(); ++k)
            ASSERT_EQ(row[k], 0) << c.name;
        }
      }
    }
  Image empty;
  EXPECT_FALSE(FlipVertical(empty));
  EXPECT_FALSE(MirrorHorizontal(empty));
  EXPECT_FALSE(RotateClockwise90(empty));
}

TEST(MirrorHorizontal, FourBitsThreeWide) {
  Image im(3, 1, 4, ImageFormat::Bmp);
  im.WriteIndex(0, 0, 0xA);
  im.WriteIndex(1, 0, 0xB);
  im.WriteIndex(2, 0, 0xC);
  ASSERT_TRUE(MirrorHorizontal(im));
  EXPECT_EQ(im.RowPointer(0)[0], 0xCB);
  EXPECT_EQ(im.RowPointer(0)[1] >> 4, 0xA);
}

TEST(CropImage, RectanglesAndBounds) {
  Image src;
  MakeNumbered(src, 100, 100);
  src.SetQuality(12);
  src.SetTransparentIndex(0);
  src.SetTransparentColor(MakeRgbQuad(1, 2, 3));
  for (auto bounds : {std::array<int, 4>{10, 20, 50, 60}, std::array<int, 4>{50, 60, 10, 20}}) {
    Image dst;
    ASSERT_TRUE(CropImage(src, bounds[0], bounds[1], bounds[2], bounds[3], &dst));
    ASSERT_EQ(dst.Width(), 40);
    ASSERT_EQ(dst.Height(), 40);
    // Columns 10 … 49, picture rows 20 … 59 from the top: image rows 40 … 79.
    EXPECT_EQ(dst.ReadColor(0, 0, false), src.ReadColor(10, 40, false));
    EXPECT_EQ(dst.ReadColor(39, 39, false), src.ReadColor(49, 79, false));
    EXPECT_EQ(dst.Quality(), 90);
    EXPECT_EQ(dst.TransparentIndex(), 0);
    EXPECT_EQ(dst.TransparentColor(), MakeRgbQuad(1, 2, 3));
  }
  Image small;
  MakeNumbered(small, 100, 80);
  Image dst;
  ASSERT_TRUE(CropImage(small, 0, 0, 500, 500, &dst));
  EXPECT_TRUE(SameImage(dst, small));
  EXPECT_FALSE(CropImage(small, 30, 10, 30, 90));
  EXPECT_FALSE(CropImage(small, -5, 90, 0, 85));  // clamped to an empty width
  EXPECT_EQ(small.Width(), 100);

  // Every depth with alpha against the accessors.
  std::mt19937 rng(8);
  for (int bpp : {1, 4, 8, 24}) {
    Image im;
    MakeRandomImage(im, 37, 21, bpp, true, rng);
    Image out;
    ASSERT_TRUE(CropImage(im, 3, 5, 30, 19, &out));
    ASSERT_EQ(out.Width(), 27);
    ASSERT_EQ(out.Height(), 14);
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 27; ++x) {
        // Image row of picture row 5 + (13 − y) from the top.
        const int sy = 21 - 19 + y;
        ASSERT_EQ(out.ReadColor(x, y, true), im.ReadColor(3 + x, sy, true)) << bpp;
      }
  }
}

}  // namespace
