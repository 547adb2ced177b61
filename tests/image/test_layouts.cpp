// Pixel layouts of the any-map, Sun raster and PGX readers, each checked pixel by pixel against
// its expected picture. Every fixture has two or more rows and distinct colours, so a flipped row
// order, swapped channels, a reversed bit order or a lost row pad shows as a wrong pixel.
#include "tests/support/layout_case.h"

namespace {

std::string RasHeader(uint32_t w, uint32_t h, uint32_t depth, uint32_t type, size_t length) {
  return Be32({0x59A66A95u, w, h, depth, uint32_t(length), type, 0u, 0u});
}

// Three pixels a row, two rows: the row of a 24-bit raster is 9 bytes, padded to 10.
const std::vector<std::vector<uint32_t>> kColours = {{0xFF0000, 0x00FF00, 0x0000FF},
                                                    {0x0A141E, 0x28323C, 0x46505A}};

std::vector<Layout> Layouts() {
  std::vector<Layout> v;
  v.push_back({"P3 ASCII colour", ImageFormat::Pnm,
               "P3\n3 2\n255\n255 0 0  0 255 0  0 0 255\n10 20 30  40 50 60  70 80 90\n", 24,
               kColours});
  v.push_back({"P6 binary colour", ImageFormat::Pnm,
               "P6\n3 2\n255\n" + Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60,
                                       70, 80, 90}),
               24, kColours});
  v.push_back({"P5 binary grey", ImageFormat::Pnm, "P5\n3 2\n255\n" + Bytes({0, 64, 128, 192, 255, 16}),
               8, {{0x000000, 0x404040, 0x808080}, {0xC0C0C0, 0xFFFFFF, 0x101010}}});
  v.push_back({"P2 ASCII grey", ImageFormat::Pnm, "P2\n3 2\n255\n0 64 128\n192 255 16\n", 8,
               {{0x000000, 0x404040, 0x808080}, {0xC0C0C0, 0xFFFFFF, 0x101010}}});
  // Ten pixels a row of a bitmap take two bytes; set bits are black.
  const uint32_t B = 0x000000, W = 0xFFFFFF;
  const std::vector<std::vector<uint32_t>> bits = {{B, W, B, W, W, W, W, W, W, B},
                                                   {W, B, W, B, B, B, B, B, B, W}};
  v.push_back({"P4 binary bitmap", ImageFormat::Pnm, "P4\n10 2\n" + Bytes({0xA0, 0x40, 0x5F, 0x80}), 1,
               bits});
  v.push_back({"P1 ASCII bitmap", ImageFormat::Pnm, "P1\n10 2\n1 0 1 0 0 0 0 0 0 1\n0 1 0 1 1 1 1 1 1 0\n",
               1, bits});
  v.push_back({"Sun raster 24-bit standard (BGR, padded rows)", ImageFormat::Ras,
               RasHeader(3, 2, 24, 1, 20) +
                   Bytes({0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 30, 20, 10, 60, 50, 40, 90, 80, 70, 0}),
               24, kColours});
  v.push_back({"Sun raster 24-bit RGB type", ImageFormat::Ras,
               RasHeader(3, 2, 24, 3, 20) +
                   Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0}),
               24, kColours});
  v.push_back({"Sun raster 32-bit standard (pad, B, G, R)", ImageFormat::Ras,
               RasHeader(3, 2, 32, 1, 24) +
                   Bytes({0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 30, 20, 10, 0, 60, 50, 40, 0, 90,
                        80, 70}),
               24, kColours});
  // Byte-encoded: 0x80 0x00 is a literal 0x80, 0x80 n v is n + 1 bytes v (here across the row
  // pad into the next row).
  v.push_back({"Sun raster 24-bit byte-encoded", ImageFormat::Ras,
               RasHeader(3, 2, 24, 2, 10) +
                   Bytes({0x80, 0x00, 0x10, 0x20, 0x80, 0x06, 0x00, 0x80, 0x09, 0xFF}),
               24, {{0x201080, 0x000000, 0x000000}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}});
  v.push_back({"Sun raster 8-bit grey, odd width padded", ImageFormat::Ras,
               RasHeader(3, 2, 8, 1, 8) + Bytes({0, 64, 128, 0, 192, 255, 16, 0}), 8,
               {{0x000000, 0x404040, 0x808080}, {0xC0C0C0, 0xFFFFFF, 0x101010}}});
  v.push_back({"Sun raster 1-bit, rows padded to 16 bits", ImageFormat::Ras,
               RasHeader(10, 2, 1, 1, 4) + Bytes({0xA0, 0x40, 0x5F, 0x80}), 1, bits});
  v.push_back({"PGX 8-bit big-endian, top row first", ImageFormat::Pgx,
               "PG ML + 8 3 2\n" + Bytes({0, 64, 128, 192, 255, 16}), 8,
               {{0x000000, 0x404040, 0x808080}, {0xC0C0C0, 0xFFFFFF, 0x101010}}});
  v.push_back({"PGX 16-bit little-endian, scaled to 8 bits", ImageFormat::Pgx,
               "PG LM + 16 2 2\n" + Bytes({0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x80, 0x00}), 24,
               {{0x000000, 0xFFFFFF}, {0x7F7F7F, 0x000000}}});
  return v;
}

TEST(ReaderLayouts, EachLayoutGivesItsPicture) {
  for (const Layout& c : Layouts()) ExpectLayoutPicture(c);
}

}  // namespace
