// The benchmarks' test picture: a smooth picture with some noise, so that no path (and no
// codec) gets an unusually easy input. The same seed every time, so runs compare.
#pragma once

#include <cstdint>
#include <random>

#include "image/image.h"

inline void MakePhoto(Image& im, int w, int h) {
  im.Create(w, h, 24, ImageFormat::Jpg);
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = im.RowPointer(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t n = rng();
      row[3 * x] = uint8_t((x * 255 / w + (n & 15)) & 255);
      row[3 * x + 1] = uint8_t((y * 255 / h + ((n >> 4) & 15)) & 255);
      row[3 * x + 2] = uint8_t(((x + y) & 255) ^ ((n >> 8) & 7));
    }
  }
}
