// Every depth, coding and origin of the TGA reader, every plane layout of the PCX reader and the
// wireless bitmap, each from a file built here byte by byte and checked pixel by pixel against
// its picture.
#include "tests/support/layout_case.h"

namespace {

// ---- TGA -----------------------------------------------------------------------------------

struct TgaKind {
  const char* name;
  int type, depth, bpp;  // uncompressed type; 8 is added for run-length coding
  bool mapped;
};

// The pixels of a picture in file order (rows from the top or bottom, columns from the left or
// right), each as its bytes.
std::vector<std::string> FilePixels(const TgaKind& k, bool topFirst, bool rightFirst) {
  std::vector<std::string> out;
  for (size_t i = 0; i < 3; ++i) {
    const size_t y = topFirst ? i : 2 - i;
    for (size_t j = 0; j < 5; ++j) {
      const size_t x = rightFirst ? 4 - j : j;
      const uint32_t c = kColour[y][x];
      std::string px;
      if (k.mapped) px = Bytes({kBits8[y][x]});
      else if (k.type == 3) px = Bytes({int(c & 0xFF)});
      else if (k.depth <= 16) Le16(px, Cut5(c) | (k.depth == 16 ? 0x8000 : 0));
      else {
        px = Bytes({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)});
        if (k.depth == 32) px += char(kAlpha[y][x]);
      }
      out.push_back(px);
    }
  }
  return out;
}

// Run-length packets: equal neighbours in file order become a run (also across row ends), the
// rest literal packets.
std::string RunLength(const std::vector<std::string>& pixels) {
  std::string out;
  size_t i = 0;
  while (i < pixels.size()) {
    size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 128) ++run;
    if (run > 1) {
      out += char(0x80 | (run - 1));
      out += pixels[i];
      i += run;
      continue;
    }
    size_t lit = 1;
    while (i + lit < pixels.size() && lit < 128 && pixels[i + lit] != pixels[i + lit - 1] &&
           (i + lit + 1 >= pixels.size() || pixels[i + lit + 1] != pixels[i + lit]))
      ++lit;
    out += char(lit - 1);
    for (size_t j = 0; j < lit; ++j) out += pixels[i + j];
    i += lit;
  }
  return out;
}

std::vector<Layout> TgaLayouts() {
  std::vector<Layout> v;
  const auto pal8 = TestPalette(256);
  const TgaKind kinds[] = {
      {"8-bit colour-mapped", 1, 8, 8, true}, {"8-bit grey", 3, 8, 8, false},
      {"15-bit", 2, 15, 24, false},           {"16-bit", 2, 16, 24, false},
      {"24-bit", 2, 24, 24, false},           {"32-bit", 2, 32, 24, false},
  };
  for (const TgaKind& k : kinds)
    for (bool rle : {false, true})
      for (int descriptor : {0x00, 0x20, 0x10, 0x30}) {
        // Right-to-left origins only for one depth: the mirror is one step for all.
        if ((descriptor & 0x10) && k.depth != 24) continue;
        const bool top = descriptor & 0x20, right = descriptor & 0x10;
        std::string s = Bytes({3, k.mapped ? 1 : 0, k.type + (rle ? 8 : 0), 0, 0});
        Le16(s, k.mapped ? 256 : 0);
        s += char(k.mapped ? 24 : 0);
        Le32(s, 0);
        Le16(s, 5);
        Le16(s, 3);
        s += char(k.depth);
        s += char(descriptor | (k.depth == 32 ? 8 : k.depth == 16 ? 1 : 0));
        s += "id!";
        if (k.mapped) s += PaletteBytes(pal8, "bgr", false);
        const std::vector<std::string> pixels = FilePixels(k, top, right);
        if (rle) s += RunLength(pixels);
        else
          for (const std::string& p : pixels) s += p;
        std::vector<std::vector<uint32_t>> rows =
            k.mapped ? Lookup(kBits8, pal8)
            : k.type == 3 ? Map(kColour, [](uint32_t c) { return Grey(int(c & 0xFF)); })
            : k.depth <= 16 ? Map(kColour, [](uint32_t c) { return Shown5(Cut5(c)); })
                            : kColour;
        std::string name = std::string(k.name) + (rle ? " run-length" : " uncompressed") +
                           (top ? ", top" : ", bottom") + (right ? " right" : " left") + " origin";
        v.push_back({name, ImageFormat::Tga, s, k.bpp, rows, k.depth == 32 ? kAlpha : std::vector<std::vector<int>>{}});
      }
  return v;
}

TEST(ReaderLayouts, TgaDepthsCodingsAndOrigins) {
  for (const Layout& c : TgaLayouts()) ExpectLayoutPicture(c);
}

// ---- PCX -----------------------------------------------------------------------------------

// Run coding of the decoded bytes: runs of up to 63 equal bytes, and a byte of 192 or more
// always as a run.
std::string PcxRuns(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    size_t n = 1;
    while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) ++n;
    if (n > 1 || uint8_t(raw[i]) >= 0xC0) out += char(0xC0 | n);
    out += raw[i];
    i += n;
  }
  return out;
}

// Planes of one row: `planes` lines of `bytesPerLine` bytes each.
std::string Pcx(int bits, int planes, int bytesPerLine, const std::string& raw, const std::vector<uint32_t>& headerPalette,
                const std::string& tail = "") {
  std::string s = Bytes({10, 5, 1, bits});
  for (uint32_t v : {0u, 0u, 4u, 2u, 150u, 75u}) Le16(s, v);
  std::string map = PaletteBytes(headerPalette, "rgb", false);
  map.resize(48, '\0');
  s += map;
  s += Bytes({0, planes});
  Le16(s, uint32_t(bytesPerLine));
  Le16(s, 1);
  s.resize(128, '\0');
  return s + PcxRuns(raw) + tail;
}

// The lines of each row for plane layouts: bit `plane` of every index, packed, per plane.
std::string BitPlanes(const std::vector<std::vector<int>>& indices, int planes, int bytesPerLine) {
  std::string raw;
  for (const auto& row : indices)
    for (int p = 0; p < planes; ++p) {
      std::vector<std::vector<int>> bits(1);
      for (int i : row) bits[0].push_back((i >> p) & 1);
      std::string line = PackRows(bits, 1, 1, false);
      line.resize(size_t(bytesPerLine), '\0');
      raw += line;
    }
  return raw;
}

std::vector<Layout> PcxLayouts() {
  std::vector<Layout> v;
  const auto pal16 = TestPalette(16), pal8 = TestPalette(256);
  const std::vector<uint32_t> blackWhite = {0x000000, 0xFFFFFF};
  v.push_back({"PCX 1 bit, 1 plane (black and white whatever the header's map)", ImageFormat::Pcx,
               Pcx(1, 1, 2, BitPlanes(kBits1, 1, 2), pal16), 1, Lookup(kBits1, blackWhite)});
  v.push_back({"PCX 1 bit, 4 planes", ImageFormat::Pcx, Pcx(1, 4, 2, BitPlanes(kBits4, 4, 2), pal16), 4,
               Lookup(kBits4, pal16)});
  const std::vector<std::vector<int>> eight = {{1, 2, 3, 4, 5}, {6, 7, 0, 1, 2}, {3, 4, 5, 6, 7}};
  v.push_back({"PCX 1 bit, 3 planes", ImageFormat::Pcx, Pcx(1, 3, 2, BitPlanes(eight, 3, 2), pal16), 4,
               Lookup(eight, pal16)});
  std::string two, four, index, rgb, rgba;
  for (size_t y = 0; y < 3; ++y) {
    std::vector<std::vector<int>> row2 = {kBits2[y]}, row4 = {kBits4[y]};
    two += PackRows(row2, 2, 2, false);
    four += PackRows(row4, 4, 2, false);
    for (int p = 0; p < 4; ++p) {
      std::string line;
      for (size_t x = 0; x < 5; ++x) line += char(p == 3 ? kAlpha[y][x] : (kColour[y][x] >> (16 - 8 * p)) & 0xFF);
      line += '\0';
      if (p < 3) rgb += line;
      rgba += line;
    }
    for (int i : kBits8[y]) index += char(i);
    index += '\0';
  }
  v.push_back({"PCX 2 bits, 1 plane", ImageFormat::Pcx, Pcx(2, 1, 2, two, pal16), 4, Lookup(kBits2, pal16)});
  v.push_back({"PCX 4 bits, 1 plane", ImageFormat::Pcx, Pcx(4, 1, 4, four, pal16), 4, Lookup(kBits4, pal16)});
  v.push_back({"PCX 8 bits, 1 plane, palette after the data", ImageFormat::Pcx,
               Pcx(8, 1, 6, index, pal16, '\x0C' + PaletteBytes(pal8, "rgb", false)), 8, Lookup(kBits8, pal8)});
  v.push_back({"PCX 8 bits, 3 planes", ImageFormat::Pcx, Pcx(8, 3, 6, rgb, {}), 24, kColour});
  v.push_back({"PCX 8 bits, 4 planes", ImageFormat::Pcx, Pcx(8, 4, 6, rgba, {}), 24, kColour, kAlpha});
  return v;
}

TEST(ReaderLayouts, PcxBitsAndPlanes) {
  for (const Layout& c : PcxLayouts()) ExpectLayoutPicture(c);
}

// ---- WBMP ----------------------------------------------------------------------------------

TEST(ReaderLayouts, WirelessBitmapRowsTopFirstSetBitsWhite) {
  const std::vector<std::vector<int>> wide = {{1, 0, 0, 1, 1, 1, 0, 1, 0, 1}, {0, 1, 1, 0, 0, 0, 1, 1, 1, 0}};
  const std::vector<uint32_t> bw = {0x000000, 0xFFFFFF};
  for (const Layout& c : {Layout{"WBMP 5 × 3", ImageFormat::Wbmp, Bytes({0, 0, 5, 3}) + PackRows(kBits1, 1, 1, false), 1,
                                 Lookup(kBits1, bw)},
                          Layout{"WBMP 10 × 2, two bytes a row", ImageFormat::Wbmp,
                                 Bytes({0, 0, 10, 2}) + PackRows(wide, 1, 1, false), 1, Lookup(wide, bw)}})
    ExpectLayoutPicture(c);
}

}  // namespace
