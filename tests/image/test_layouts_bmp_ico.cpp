// Every depth, packing and coding of the BMP and icon readers, each from a file built here byte
// by byte and checked pixel by pixel against its picture.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

#include "tests/support/layout_case.h"

namespace {

// A PNG of the colour picture (RGB, 8 bits, no filtering), deflated by zlib.
std::string PngOf(const std::vector<std::vector<uint32_t>>& rows) {
  auto chunk = [](const char* type, const std::string& data) {
    std::string c;
    for (int i = 3; i >= 0; --i) c += char((data.size() >> (8 * i)) & 0xFF);
    const std::string body = type + data;
    c += body;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int i = 3; i >= 0; --i) c += char((crc >> (8 * i)) & 0xFF);
    return c;
  };
  std::string raw;
  for (const auto& row : rows) {
    raw += '\0';
    for (uint32_t c : row) raw += Bytes({int(c >> 16), int(c >> 8), int(c)});
  }
  std::string packed(compressBound(uLong(raw.size())), '\0');
  uLongf size = uLongf(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
  packed.resize(size);
  const std::string header = Be32({uint32_t(rows[0].size()), uint32_t(rows.size())}) + Bytes({8, 2, 0, 0, 0});
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// A grey JPEG of quality 100 whose 8 × 8 blocks are each one level: it decodes exactly.
std::string FlatBlockJpeg(const std::vector<std::vector<int>>& blocks) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(blocks[0].size() * 8);
  cinfo.image_height = JDIMENSION(blocks.size() * 8);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> line(cinfo.image_width);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (size_t x = 0; x < line.size(); ++x) line[x] = JSAMPLE(blocks[cinfo.next_scanline / 8][x / 8]);
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string s(reinterpret_cast<char*>(out), size);
  free(out);
  return s;
}

struct Bmp {
  int width = 5, height = 3, bits = 8;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;  // after the 40-byte header (bit fields)
  std::string palette, pixels;
  bool core = false;  // 12-byte OS/2 header

  std::string File() const {
    std::string info;
    if (core) {
      Le32(info, 12);
      Le16(info, uint32_t(width));
      Le16(info, uint32_t(height));
      Le16(info, 1);
      Le16(info, uint32_t(bits));
    } else {
      Le32(info, 40);
      Le32(info, uint32_t(width));
      Le32(info, uint32_t(height));
      Le16(info, 1);
      Le16(info, uint32_t(bits));
      Le32(info, compression);
      Le32(info, compression == 1 || compression == 2 ? uint32_t(pixels.size()) : 0);
      Le32(info, 2835);
      Le32(info, 2835);
      Le32(info, 0);
      Le32(info, 0);
      for (uint32_t m : masks) Le32(info, m);
    }
    const size_t offset = 14 + info.size() + palette.size();
    std::string s = "BM";
    Le32(s, uint32_t(offset + pixels.size()));
    Le32(s, 0);
    Le32(s, uint32_t(offset));
    return s + info + palette + pixels;
  }
};

// Rows of 16-bit words, 3-byte or 4-byte pixels, each row padded to 4 bytes.
std::string WordRows(const std::vector<std::vector<uint32_t>>& rows, uint32_t (*word)(uint32_t), bool bottomUp) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string line;
    for (uint32_t c : rows[bottomUp ? rows.size() - 1 - i : i]) Le16(line, word(c));
    while (line.size() % 4) line += '\0';
    out += line;
  }
  return out;
}
std::string BgrRows(const std::vector<std::vector<uint32_t>>& rows, int bytesPerPixel, const std::vector<std::vector<int>>& extra = {}) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t y = rows.size() - 1 - i;
    std::string line;
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const uint32_t c = rows[y][x];
      line += Bytes({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)});
      if (bytesPerPixel == 4) line += char(extra.empty() ? 0x5A : extra[y][x]);
    }
    while (line.size() % 4) line += '\0';
    out += line;
  }
  return out;
}

uint32_t Word565(uint32_t c) {
  return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31);
}
uint32_t Shown565(uint32_t c) {
  const uint32_t g = (c >> 10) & 63;
  return Widen5((c >> 19) & 31) << 16 | ((g << 2) | (g >> 4)) << 8 | Widen5((c >> 3) & 31);
}

std::vector<Layout> BmpLayouts() {
  std::vector<Layout> v;
  const auto pal1 = TestPalette(2), pal2 = TestPalette(4), pal4 = TestPalette(16), pal8 = TestPalette(256);
  auto indexed = [&](const char* name, int bits, const std::vector<std::vector<int>>& idx,
                     const std::vector<uint32_t>& pal) {
    Bmp b;
    b.bits = bits;
    b.palette = PaletteBytes(pal, "bgr", true);
    b.pixels = PackRows(idx, bits, 4, true);
    v.push_back({name, ImageFormat::Bmp, b.File(), bits == 2 ? 4 : bits, Lookup(idx, pal)});
  };
  indexed("1-bit, rows padded to 4 bytes", 1, kBits1, pal1);
  indexed("2-bit", 2, kBits2, pal2);
  indexed("4-bit", 4, kBits4, pal4);
  indexed("8-bit", 8, kBits8, pal8);
  {
    Bmp b;
    b.height = -3;
    b.palette = PaletteBytes(pal8, "bgr", true);
    b.pixels = PackRows(kBits8, 8, 4, false);
    v.push_back({"8-bit top-down (negative height)", ImageFormat::Bmp, b.File(), 8, Lookup(kBits8, pal8)});
  }
  {
    Bmp b;
    b.core = true;
    b.bits = 4;
    b.palette = PaletteBytes(pal4, "bgr", false);
    b.pixels = PackRows(kBits4, 4, 4, true);
    v.push_back({"4-bit OS/2 core header, 3-byte palette entries", ImageFormat::Bmp, b.File(), 4, Lookup(kBits4, pal4)});
  }
  {
    Bmp b;
    b.bits = 16;
    b.pixels = WordRows(kColour, Cut5, true);
    v.push_back({"16-bit 5-5-5 without masks", ImageFormat::Bmp, b.File(), 24, Map(kColour, [](uint32_t c) { return Shown5(Cut5(c)); })});
    b.compression = 3;
    b.masks = {0x7C00, 0x03E0, 0x001F};
    v.push_back({"16-bit 5-5-5 bit fields", ImageFormat::Bmp, b.File(), 24, Map(kColour, [](uint32_t c) { return Shown5(Cut5(c)); })});
    b.masks = {0xF800, 0x07E0, 0x001F};
    b.pixels = WordRows(kColour, Word565, true);
    v.push_back({"16-bit 5-6-5 bit fields", ImageFormat::Bmp, b.File(), 24, Map(kColour, Shown565)});
  }
  {
    Bmp b;
    b.bits = 24;
    b.pixels = BgrRows(kColour, 3);
    v.push_back({"24-bit, 15-byte rows padded to 16", ImageFormat::Bmp, b.File(), 24, kColour});
    b.bits = 32;
    b.pixels = BgrRows(kColour, 4);
    v.push_back({"32-bit, fourth byte dropped", ImageFormat::Bmp, b.File(), 24, kColour});
    b.compression = 3;
    b.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    v.push_back({"32-bit bit fields 8-8-8", ImageFormat::Bmp, b.File(), 24, kColour});
  }
  {
    // Rows from the bottom: a run of 2, an odd literal of 3 with its pad byte, end of line; a
    // run of 1, a delta of one column and one row up, a run of 3, end of bitmap. Pixels the
    // codes never reach keep index 0.
    Bmp b;
    b.compression = 1;
    b.palette = PaletteBytes(pal8, "bgr", true);
    b.pixels = Bytes({2, 200, 0, 3, 10, 20, 30, 0, 0, 0, 1, 7, 0, 2, 1, 1, 3, 99, 0, 1});
    v.push_back({"RLE8 runs, padded literal, end of line, delta, end of bitmap", ImageFormat::Bmp, b.File(), 8,
                 Lookup({{0, 0, 99, 99, 99}, {7, 0, 0, 0, 0}, {200, 200, 10, 20, 30}}, pal8)});
  }
  {
    // Bottom row: a literal of 3 in two bytes (no pad), a run of 2, end of line. Middle row: a
    // literal of 5 (3 bytes and a pad), end of line. Top row: a run of 1, a delta of one column
    // (to an odd pixel), a run of 3 alternating the byte's nibbles, end of bitmap.
    Bmp b;
    b.bits = 4;
    b.compression = 2;
    b.palette = PaletteBytes(pal4, "bgr", true);
    b.pixels = Bytes({0, 3, 0x12, 0x10, 2, 0x34, 0, 0, 0, 5, 0x56, 0x78, 0x90, 0, 0, 0,
                      1, 0xB0, 0, 2, 1, 0, 3, 0xCD, 0, 1});
    v.push_back({"RLE4 runs, literals with pads, end of line, odd delta", ImageFormat::Bmp, b.File(), 4,
                 Lookup({{11, 0, 12, 13, 12}, {5, 6, 7, 8, 9}, {1, 2, 1, 3, 4}}, pal4)});
  }
  {
    // A PNG or a JPEG as the pixel data: the picture is theirs. The header's bit count is 0
    // as the format defines it (some writers put the embedded picture's depth there).
    Bmp b;
    b.bits = 0;
    b.compression = 5;
    b.pixels = PngOf(kColour);
    v.push_back({"embedded PNG, bit count 0", ImageFormat::Bmp, b.File(), 24, kColour});
    b.bits = 24;
    v.push_back({"embedded PNG, bit count 24", ImageFormat::Bmp, b.File(), 24, kColour});
    b.bits = 0;
    const std::vector<std::vector<int>> levels = {{40, 200, 90}, {250, 10, 140}};
    b.width = 24;
    b.height = 16;
    b.compression = 4;
    b.pixels = FlatBlockJpeg(levels);
    std::vector<std::vector<uint32_t>> grey(16, std::vector<uint32_t>(24));
    for (size_t y = 0; y < 16; ++y)
      for (size_t x = 0; x < 24; ++x) grey[y][x] = Grey(levels[y / 8][x / 8]);
    v.push_back({"embedded JPEG", ImageFormat::Bmp, b.File(), 8, grey});
  }
  return v;
}

TEST(ReaderLayouts, BmpDepthsPackingsAndCodings) {
  for (const Layout& c : BmpLayouts()) ExpectLayoutPicture(c);
}

// An icon of one entry: directory, bitmap header of twice the height, palette, colour rows and
// the AND mask, both bottom row first and padded to 4 bytes.
std::string Icon(int bits, const std::string& palette, const std::string& colour, const std::vector<std::vector<int>>& mask) {
  const std::string andMask = PackRows(mask, 1, 4, true);
  std::string info;
  Le32(info, 40);
  Le32(info, 5);
  Le32(info, 6);
  Le16(info, 1);
  Le16(info, uint32_t(bits));
  Le32(info, 0);
  Le32(info, uint32_t(colour.size()));
  for (int i = 0; i < 4; ++i) Le32(info, 0);
  const std::string bitmap = info + palette + colour + andMask;
  std::string s = Bytes({0, 0, 1, 0, 1, 0, 5, 3, bits <= 8 ? (1 << bits) & 0xFF : 0, 0, 1, 0, bits, 0});
  Le32(s, uint32_t(bitmap.size()));
  Le32(s, 22);
  return s + bitmap;
}

// Masked pixels: transparent, whatever colour they keep.
const std::vector<std::vector<int>> kMask = {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}};
std::vector<std::vector<int>> Unmasked(const std::vector<std::vector<int>>& alpha = {}) {
  std::vector<std::vector<int>> a;
  for (size_t y = 0; y < kMask.size(); ++y) {
    a.emplace_back();
    for (size_t x = 0; x < kMask[y].size(); ++x)
      a.back().push_back(kMask[y][x] ? 0 : alpha.empty() ? 255 : alpha[y][x]);
  }
  return a;
}

std::vector<Layout> IconLayouts() {
  std::vector<Layout> v;
  const auto pal1 = TestPalette(2), pal4 = TestPalette(16), pal8 = TestPalette(256);
  v.push_back({"icon 1-bit with mask", ImageFormat::Ico,
               Icon(1, PaletteBytes(pal1, "bgr", true), PackRows(kBits1, 1, 4, true), kMask), 1,
               Lookup(kBits1, pal1), Unmasked()});
  v.push_back({"icon 4-bit with mask", ImageFormat::Ico,
               Icon(4, PaletteBytes(pal4, "bgr", true), PackRows(kBits4, 4, 4, true), kMask), 4,
               Lookup(kBits4, pal4), Unmasked()});
  v.push_back({"icon 8-bit with mask", ImageFormat::Ico,
               Icon(8, PaletteBytes(pal8, "bgr", true), PackRows(kBits8, 8, 4, true), kMask), 8,
               Lookup(kBits8, pal8), Unmasked()});
  v.push_back({"icon 24-bit with mask", ImageFormat::Ico, Icon(24, "", BgrRows(kColour, 3), kMask), 24,
               kColour, Unmasked()});
  // 32 bits carry their own alpha; the mask marks the pixels whose alpha is 0.
  std::vector<std::vector<int>> clear = kAlpha;
  for (auto& row : clear)
    for (int& a : row) a = a == 0;
  v.push_back({"icon 32-bit with alpha and mask", ImageFormat::Ico, Icon(32, "", BgrRows(kColour, 4, kAlpha), clear),
               24, kColour, kAlpha});
  // An entry that is a whole PNG file instead of a bitmap.
  const std::string png = PngOf(kColour);
  std::string pngIcon = Bytes({0, 0, 1, 0, 1, 0, 5, 3, 0, 0, 1, 0, 32, 0});
  Le32(pngIcon, uint32_t(png.size()));
  Le32(pngIcon, 22);
  v.push_back({"icon with a PNG entry", ImageFormat::Ico, pngIcon + png, 24, kColour});
  return v;
}

TEST(ReaderLayouts, IconDepthsWithTheirMasks) {
  for (const Layout& c : IconLayouts()) ExpectLayoutPicture(c);
}

}  // namespace
