// Widening of narrow colour channels (1 to 8 bits) to 8 bits, shared by the readers of packed
// 16-bit pixels and colour maps.
#pragma once

#include <cstdint>

// Repeats the value's bits below themselves, so that the full range maps onto 0..255: a 5-bit
// 31 becomes 255 and 16 becomes 132, a 6-bit 63 becomes 255. `bits` is 1 to 8.
inline uint8_t WidenTo8(uint32_t value, int bits) {
  const uint32_t max = (1u << bits) - 1;
  return uint8_t((value * 65535u / max) >> 8);
}
