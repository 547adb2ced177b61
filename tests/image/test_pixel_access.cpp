#include "image/pixel_access.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two bytes 1011 0100  0001 1110 read at every depth: the first pixel is in the most
// significant bits of the first byte.
const uint8_t kRow[2] = {0xB4, 0x1E};

TEST(PixelAccess, ReadsIndicesFromTheHighBitsFirst) {
  const std::vector<uint8_t> one = {1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0};
  const std::vector<uint8_t> two = {2, 3, 1, 0, 0, 1, 3, 2};
  const std::vector<uint8_t> four = {11, 4, 1, 14};
  for (size_t x = 0; x < one.size(); ++x) {
    EXPECT_EQ(IndexAt<1>(kRow, x), one[x]) << x;
    EXPECT_EQ(GetIndex(kRow, x, 1), one[x]) << x;
  }
  for (size_t x = 0; x < two.size(); ++x) EXPECT_EQ(IndexAt<2>(kRow, x), two[x]) << x;
  for (size_t x = 0; x < four.size(); ++x) {
    EXPECT_EQ(IndexAt<4>(kRow, x), four[x]) << x;
    EXPECT_EQ(GetIndex(kRow, x, 4), four[x]) << x;
  }
  EXPECT_EQ(GetIndex(kRow, 1, 8), 0x1E);

  std::vector<uint8_t> unpacked(16);
  UnpackRowIndices(kRow, 16, 1, unpacked.data());
  EXPECT_EQ(unpacked, one);
  unpacked.resize(4);
  UnpackRowIndices(kRow, 4, 4, unpacked.data());
  EXPECT_EQ(unpacked, four);
  uint8_t packed[2] = {0xFF, 0xFF};
  PackRowIndices(four.data(), 4, 4, packed);
  EXPECT_EQ(packed[0], kRow[0]);
  EXPECT_EQ(packed[1], kRow[1]);
}

// A write changes its own pixel only and keeps the bits of the neighbours sharing the byte,
// whatever they hold; values wider than the depth are cut to it.
TEST(PixelAccess, WritesOnePixelAndKeepsItsNeighbours) {
  for (int bpp : {1, 4, 8}) {
    const int perByte = 8 / bpp;
    for (uint8_t background : {uint8_t(0x00), uint8_t(0xFF)}) {
      for (int x = 0; x < 2 * perByte; ++x) {
        uint8_t row[2] = {background, background};
        const uint8_t value = background ? 0 : 0xF1;  // low bits 1 at every depth
        PutIndex(row, size_t(x), bpp, value);
        const uint8_t expected = uint8_t(value & ((1 << bpp) - 1));
        for (int other = 0; other < 2 * perByte; ++other) {
          const uint8_t want = other == x ? expected : uint8_t(background & ((1 << bpp) - 1));
          EXPECT_EQ(GetIndex(row, size_t(other), bpp), want)
              << "bpp " << bpp << " write " << x << " read " << other;
        }
      }
    }
  }
}

}  // namespace
