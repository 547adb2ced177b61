// Large 24-bit pictures: photograph-like ones are written with run-length matching, drawings
// with the library's default; both come back pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/image_file.h"
#include "tests/support/corpus.h"

namespace {

// A smooth, noisy picture (no pixel repeats its left neighbour) or a flat drawing.
void Fill(Image& image, bool photo) {
  uint32_t state = 12345;
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < image.Width(); ++x) {
      state = state * 1103515245u + 12345u;
      const int noise = int((state >> 16) & 7);
      uint8_t* p = row + 3 * x;
      if (photo) {
        p[0] = uint8_t(128 + 100 * std::sin(x * 0.01) + noise);
        p[1] = uint8_t(x + y + noise);
        p[2] = uint8_t(x * 3 + noise);
      } else {
        const bool inside = x > 100 && x < 400 && y > 50 && y < 300;
        p[0] = inside ? 200 : 255;
        p[1] = inside ? 90 : 255;
        p[2] = inside ? 20 : 255;
      }
    }
  }
}

}  // namespace

TEST(PngLargePictures, PhotographAndDrawingRoundTrip) {
  for (bool photo : {true, false}) {
    Image image;
    ASSERT_NE(image.Create(700, 500, 24, ImageFormat::Bmp), nullptr);
    Fill(image, photo);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeBytes(image, bytes, ImageFormat::Png)) << photo;
    Image back;
    ASSERT_TRUE(DecodeBytes(bytes, back, ImageFormat::Png)) << photo;
    ASSERT_EQ(back.Bpp(), 24);
    EXPECT_EQ(RgbaSha256(back), RgbaSha256(image)) << photo;
    // A flat drawing still gets deflate's full matching: a few kilobytes.
    if (!photo) {
      EXPECT_LT(bytes.size(), 8000u);
    }
  }
}
