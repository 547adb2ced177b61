// Unchecked access to the packed pixels of a raster, for callers that have already checked the
// position: one pixel index read (1, 2, 4 or 8 bits) or written (1, 4 or 8 bits), whole rows
// of indices unpacked to one byte per pixel and packed back, and a read-only view of an
// image's rows and colours. Indices are packed from the most significant bits of each byte, as
// in a device-independent bitmap. The image model, the codecs and the pixel operations all
// address packed pixels through here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image.h"

// The index of pixel x of a row packed at a depth known when compiling.
template <int Bpp>
inline uint8_t IndexAt(const uint8_t* row, size_t x) {
  static_assert(Bpp == 1 || Bpp == 2 || Bpp == 4 || Bpp == 8);
  if constexpr (Bpp == 8) return row[x];
  else if constexpr (Bpp == 4) return (x & 1) ? uint8_t(row[x >> 1] & 15) : uint8_t(row[x >> 1] >> 4);
  else if constexpr (Bpp == 2) return uint8_t((row[x >> 2] >> (6 - 2 * (x & 3))) & 3);
  else return uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1);
}

// Sets pixel x of a packed row (1, 4 or 8 bits) to the low bits of `index`; the other pixels
// sharing its byte keep their values.
template <int Bpp>
inline void SetIndexAt(uint8_t* row, size_t x, uint8_t index) {
  static_assert(Bpp == 1 || Bpp == 4 || Bpp == 8);
  if constexpr (Bpp == 8) {
    row[x] = index;
  } else if constexpr (Bpp == 4) {
    uint8_t& b = row[x >> 1];
    if (x & 1) b = uint8_t((b & 0xF0) | (index & 15));
    else b = uint8_t((b & 0x0F) | ((index & 15) << 4));
  } else {
    uint8_t& b = row[x >> 3];
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    b = (index & 1) ? uint8_t(b | mask) : uint8_t(b & ~mask);
  }
}

// The same for the depths of a palette image, chosen at run time: 8, 4, and 1 for any other.
inline uint8_t GetIndex(const uint8_t* row, size_t x, int bpp) {
  switch (bpp) {
    case 8: return IndexAt<8>(row, x);
    case 4: return IndexAt<4>(row, x);
    default: return IndexAt<1>(row, x);
  }
}

inline void PutIndex(uint8_t* row, size_t x, int bpp, uint8_t index) {
  switch (bpp) {
    case 8: SetIndexAt<8>(row, x, index); break;
    case 4: SetIndexAt<4>(row, x, index); break;
    default: SetIndexAt<1>(row, x, index); break;
  }
}

// The colour of pixel x of a row: blue, green and red of a 24-bit row (the fourth byte 0), or
// the colour table's entry for its index at a palette depth.
inline RGBQUAD RowPixel(const uint8_t* row, size_t x, int bpp, const RGBQUAD* palette) {
  if (bpp == 24) {
    const uint8_t* p = row + 3 * x;
    RGBQUAD c{};
    c.rgbBlue = p[0];
    c.rgbGreen = p[1];
    c.rgbRed = p[2];
    return c;
  }
  return palette[GetIndex(row, x, bpp)];
}

// Unpacks one row of a 1-, 4- or 8-bit image into one index byte per pixel, and packs such
// indices back into a row. Packing writes whole bytes: the bits after the last pixel become 0.
void UnpackRowIndices(const uint8_t* row, int width, int bpp, uint8_t* indices);
void PackRowIndices(const uint8_t* indices, int width, int bpp, uint8_t* row);

// The raster of an image for reads at positions known to be inside. At() gives what
// Image::ReadColorUnchecked gives: the colour table entry for palette images (fourth byte from
// the table), blue, green, red and the alpha plane's value (or 0) for 24 bits.
struct SourceView {
  const uint8_t* pixels = nullptr;
  size_t rowBytes = 0;
  int width = 0;
  int height = 0;
  int bpp = 0;
  const RGBQUAD* palette = nullptr;
  const uint8_t* alpha = nullptr;

  explicit SourceView(const Image& image) {
    if (!image.HasBlock()) return;
    pixels = image.Pixels();
    rowBytes = image.RowBytes();
    width = image.Width();
    height = image.Height();
    bpp = image.Bpp();
    palette = image.Palette();
    alpha = image.AlphaPlane();
  }
  bool Inside(int x, int y) const {
    return unsigned(x) < unsigned(width) && unsigned(y) < unsigned(height);
  }
  const uint8_t* Row(int y) const { return pixels + size_t(y) * rowBytes; }
  uint8_t Index(const uint8_t* row, int x) const { return GetIndex(row, x, bpp); }
  RGBQUAD At(int x, int y) const {
    RGBQUAD c = RowPixel(Row(y), size_t(x), bpp, palette);
    if (bpp == 24 && alpha != nullptr)
      c.rgbReserved = alpha[size_t(y) * size_t(width) + size_t(x)];
    return c;
  }
};
