#include "image/pixel_access.h"

#include <cstring>

void UnpackRowIndices(const uint8_t* row, int width, int bpp, uint8_t* indices) {
  switch (bpp) {
    case 8:
      std::memcpy(indices, row, size_t(width));
      break;
    case 4:
      for (int x = 0; x < width; ++x)
        indices[x] = IndexAt<4>(row, size_t(x));
      break;
    default:
      for (int x = 0; x < width; ++x) indices[x] = IndexAt<1>(row, size_t(x));
      break;
  }
}

void PackRowIndices(const uint8_t* indices, int width, int bpp, uint8_t* row) {
  switch (bpp) {
    case 8:
      std::memcpy(row, indices, size_t(width));
      break;
    case 4:
      for (int x = 0; x + 1 < width; x += 2)
        row[x >> 1] = uint8_t(((indices[x] & 15) << 4) | (indices[x + 1] & 15));
      if (width & 1) row[width >> 1] = uint8_t((indices[width - 1] & 15) << 4);
      break;
    default: {
      int full = width >> 3;
      for (int i = 0; i < full; ++i) {
        const uint8_t* s = indices + i * 8;
        row[i] = uint8_t(((s[0] & 1) << 7) | ((s[1] & 1) << 6) | ((s[2] & 1) << 5) |
                         ((s[3] & 1) << 4) | ((s[4] & 1) << 3) | ((s[5] & 1) << 2) |
                         ((s[6] & 1) << 1) | (s[7] & 1));
      }
      if (width & 7) {
        uint8_t b = 0;
        for (int x = full * 8; x < width; ++x) b |= uint8_t((indices[x] & 1) << (7 - (x & 7)));
        row[full] = b;
      }
      break;
    }
  }
}
