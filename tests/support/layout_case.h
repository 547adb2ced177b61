// Small files built byte by byte in the tests, each with the picture it must decode to. The
// pictures are small and lopsided (no row or column mirrors another) with a different colour at
// nearly every pixel, so a flipped row order, a mirrored row, swapped channels, a reversed bit
// or nibble order, a lost row pad or a misread plane each show as a wrong pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "image/image_file.h"
#include "tests/support/picture_compare.h"
#include "tests/support/corpus.h"

// One file and its picture: colours as 0xRRGGBB and (when given) alpha per pixel, top row
// first. Pixels whose alpha is 0 are compared by their alpha only: their colour shows nowhere.
struct Layout {
  std::string name;
  int format;
  std::string file;
  int bpp;
  std::vector<std::vector<uint32_t>> rows;
  std::vector<std::vector<int>> alpha;  // empty: opaque everywhere

  Layout(std::string n, int f, std::string bytes, int depth, std::vector<std::vector<uint32_t>> picture,
         std::vector<std::vector<int>> alphas = {})
      : name(std::move(n)), format(f), file(std::move(bytes)), bpp(depth), rows(std::move(picture)),
        alpha(std::move(alphas)) {}
};

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b & 0xFF);
  return s;
}
inline void Le16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
inline std::string Be32(std::initializer_list<uint32_t> values) {
  std::string s;
  for (uint32_t v : values)
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

// Rows of pixel values packed most significant bits first, `bits` per pixel, each row padded
// with zero bytes to a multiple of `align` bytes; `bottomUp` writes the last row first.
inline std::string PackRows(const std::vector<std::vector<int>>& values, int bits, size_t align,
                            bool bottomUp) {
  std::string out;
  const size_t h = values.size();
  for (size_t i = 0; i < h; ++i) {
    const std::vector<int>& row = values[bottomUp ? h - 1 - i : i];
    std::string packed((row.size() * size_t(bits) + 7) / 8, '\0');
    for (size_t x = 0; x < row.size(); ++x) {
      const size_t bit = x * size_t(bits);
      const int shift = 8 - bits - int(bit % 8);
      packed[bit / 8] = char(uint8_t(packed[bit / 8]) | uint8_t(row[x] << shift));
    }
    while (packed.size() % align) packed += '\0';
    out += packed;
  }
  return out;
}

// Colours of a table of palette indices.
inline std::vector<std::vector<uint32_t>> Lookup(const std::vector<std::vector<int>>& indices,
                                                 const std::vector<uint32_t>& palette) {
  std::vector<std::vector<uint32_t>> out;
  for (const auto& row : indices) {
    out.emplace_back();
    for (int i : row) out.back().push_back(palette[size_t(i)]);
  }
  return out;
}

inline void ExpectLayoutPicture(const Layout& c) {
  SCOPED_TRACE(c.name);
  Image img;
  MemoryStream in = MakeReadStream(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size());
  ASSERT_TRUE(DecodeImageStream(img, &in, c.format)) << img.LastError();
  EXPECT_EQ(img.Bpp(), c.bpp);
  ASSERT_EQ(img.Height(), int(c.rows.size()));
  ASSERT_EQ(img.Width(), int(c.rows[0].size()));
  std::vector<uint8_t> want;
  for (size_t y = 0; y < c.rows.size(); ++y)
    for (size_t x = 0; x < c.rows[y].size(); ++x) {
      const uint32_t v = c.rows[y][x];
      want.insert(want.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v),
                               uint8_t(c.alpha.empty() ? 255 : c.alpha[y][x])});
    }
  const std::vector<uint8_t> got = VisibleRgba(RgbaBytes(img));
  want = VisibleRgba(want);
  ASSERT_EQ(got.size(), want.size());
  int wrong = 0;
  for (size_t i = 0; i < got.size() && wrong < 4; i += 4) {
    if (std::equal(&got[i], &got[i] + 4, &want[i])) continue;
    ++wrong;
    const size_t p = i / 4, w = size_t(img.Width());
    char text[120];
    std::snprintf(text, sizeof text, "pixel %zu,%zu (from the top): %02X%02X%02X/%d, expected %02X%02X%02X/%d",
                  p % w, p / w, got[i], got[i + 1], got[i + 2], got[i + 3], want[i], want[i + 1],
                  want[i + 2], want[i + 3]);
    ADD_FAILURE() << text;
  }
}

// The pictures, 5 × 3 (an odd width, so packing and row pads show). Palette pictures give the
// indices; each depth uses every value it can hold at least once.
inline const std::vector<std::vector<int>> kBits1 = {{1, 0, 1, 1, 0}, {0, 0, 1, 0, 1}, {1, 1, 0, 0, 0}};
inline const std::vector<std::vector<int>> kBits2 = {{0, 1, 2, 3, 1}, {3, 2, 0, 0, 2}, {1, 3, 3, 2, 0}};
inline const std::vector<std::vector<int>> kBits4 = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};
inline const std::vector<std::vector<int>> kBits8 = {{200, 3, 77, 128, 255}, {1, 64, 190, 32, 16}, {250, 99, 0, 170, 45}};
// True colour: every channel different, and equal pixels in a row and across the row ends in
// both row orders (so run-length packets run within and across rows).
inline const std::vector<std::vector<uint32_t>> kColour = {
    {0xFF0000, 0x00FF00, 0x0000FF, 0x20C0E0, 0x20C0E0},
    {0x20C0E0, 0xFF00FF, 0x102030, 0x405060, 0x708090},
    {0xA0B0C0, 0xD0E0F0, 0x010203, 0xFEFDFC, 0x20C0E0}};
// Alpha for the colour picture: a different value at every pixel, 0 at two.
inline const std::vector<std::vector<int>> kAlpha = {{255, 0, 128, 64, 200}, {1, 254, 100, 0, 30}, {90, 180, 220, 10, 160}};

// Distinct palettes: entry i of a palette of n has blue i, so no two entries are alike.
inline std::vector<uint32_t> TestPalette(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(uint32_t((i * 53 + 40) % 256) << 16 | uint32_t((255 - i * 7) & 0xFF) << 8 | uint32_t(i));
  return p;
}
// The palette as 4-byte entries blue, green, red, 0 (Windows bitmaps) or 3-byte entries in the
// order `order` gives ("bgr" or "rgb").
inline std::string PaletteBytes(const std::vector<uint32_t>& palette, const char* order, bool pad) {
  std::string s;
  for (uint32_t c : palette) {
    for (const char* ch = order; *ch; ++ch)
      s += char(*ch == 'r' ? (c >> 16) & 0xFF : *ch == 'g' ? (c >> 8) & 0xFF : c & 0xFF);
    if (pad) s += '\0';
  }
  return s;
}
// A 5-bit channel widened to 8 bits by repeating its top bits.
inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
// The colour picture cut to 5 bits a channel: the 5-bit triplets and the colours they give.
inline uint32_t Cut5(uint32_t c) { return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31); }
inline uint32_t Shown5(uint32_t w) {
  return Widen5((w >> 10) & 31) << 16 | Widen5((w >> 5) & 31) << 8 | Widen5(w & 31);
}
inline std::vector<std::vector<uint32_t>> Map(const std::vector<std::vector<uint32_t>>& rows, uint32_t (*f)(uint32_t)) {
  auto out = rows;
  for (auto& row : out)
    for (auto& v : row) v = f(v);
  return out;
}
inline uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }
