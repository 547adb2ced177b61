// The TIFF reader's sample layouts: 1, 2, 4, 8 and 16-bit grey of both polarities, palettes,
// contiguous and planar RGB, extra alpha samples, several strips; each from a little-endian file
// built here tag by tag and checked pixel by pixel against its picture.
#include <map>

#include "tests/support/layout_case.h"

namespace {

// A one-page TIFF: the header, the strips (or, with `tile` set, square tiles of that size),
// then the directory with its longer values after it. Offsets and byte counts are LONG, the
// other tags SHORT.
std::string Tiff(int w, int h, const std::vector<uint32_t>& bitsPerSample, int photometric, int planar,
                 int rowsPerStrip, const std::vector<std::string>& strips, std::map<int, std::vector<uint32_t>> extra = {},
                 int tile = 0) {
  std::string data;
  std::vector<uint32_t> offsets, counts;
  for (const std::string& s : strips) {
    offsets.push_back(uint32_t(8 + data.size()));
    counts.push_back(uint32_t(s.size()));
    data += s;
    if (data.size() % 2) data += '\0';
  }
  std::map<int, std::vector<uint32_t>> tags = std::move(extra);
  tags[256] = {uint32_t(w)};
  tags[257] = {uint32_t(h)};
  tags[258] = bitsPerSample;
  tags[259] = {1};
  tags[262] = {uint32_t(photometric)};
  tags[277] = {uint32_t(bitsPerSample.size())};
  tags[284] = {uint32_t(planar)};
  if (tile) {
    tags[322] = tags[323] = {uint32_t(tile)};
    tags[324] = offsets;
    tags[325] = counts;
  } else {
    tags[273] = offsets;
    tags[278] = {uint32_t(rowsPerStrip)};
    tags[279] = counts;
  }
  const uint32_t ifd = uint32_t(8 + data.size());
  std::string dir, outside;
  Le16(dir, uint32_t(tags.size()));
  const uint32_t outsideStart = ifd + 2 + 12 * uint32_t(tags.size()) + 4;
  for (const auto& [tag, values] : tags) {
    const bool wide = tag == 273 || tag == 279 || tag == 324 || tag == 325;
    const uint32_t size = wide ? 4 : 2;
    Le16(dir, uint32_t(tag));
    Le16(dir, wide ? 4 : 3);
    Le32(dir, uint32_t(values.size()));
    std::string bytes;
    for (uint32_t v : values) wide ? Le32(bytes, v) : Le16(bytes, v);
    if (values.size() * size <= 4) {
      bytes.resize(4, '\0');
      dir += bytes;
    } else {
      Le32(dir, outsideStart + uint32_t(outside.size()));
      outside += bytes;
    }
  }
  Le32(dir, 0);
  std::string s = "II*";
  s += '\0';
  Le32(s, ifd);
  return s + data + dir + outside;
}

std::string Samples8(const std::vector<std::vector<int>>& v) {
  std::string s;
  for (const auto& row : v)
    for (int x : row) s += char(x);
  return s;
}

std::vector<Layout> TiffLayouts() {
  std::vector<Layout> v;
  const int minIsWhite = 0, minIsBlack = 1, rgb = 2, palette = 3;
  auto greys = [](const std::vector<std::vector<int>>& idx, int step, bool inverted) {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& row : idx) {
      out.emplace_back();
      for (int i : row) out.back().push_back(Grey(inverted ? 255 - i * step : i * step));
    }
    return out;
  };
  v.push_back({"1-bit min-is-black", ImageFormat::Tif, Tiff(5, 3, {1}, minIsBlack, 1, 3, {PackRows(kBits1, 1, 1, false)}), 1,
               greys(kBits1, 255, false)});
  v.push_back({"1-bit min-is-white", ImageFormat::Tif, Tiff(5, 3, {1}, minIsWhite, 1, 3, {PackRows(kBits1, 1, 1, false)}), 1,
               greys(kBits1, 255, true)});
  v.push_back({"2-bit min-is-black", ImageFormat::Tif, Tiff(5, 3, {2}, minIsBlack, 1, 3, {PackRows(kBits2, 2, 1, false)}), 8,
               greys(kBits2, 85, false)});
  v.push_back({"2-bit min-is-white", ImageFormat::Tif, Tiff(5, 3, {2}, minIsWhite, 1, 3, {PackRows(kBits2, 2, 1, false)}), 8,
               greys(kBits2, 85, true)});
  v.push_back({"4-bit min-is-black", ImageFormat::Tif, Tiff(5, 3, {4}, minIsBlack, 1, 3, {PackRows(kBits4, 4, 1, false)}), 4,
               greys(kBits4, 17, false)});
  v.push_back({"4-bit min-is-white", ImageFormat::Tif, Tiff(5, 3, {4}, minIsWhite, 1, 3, {PackRows(kBits4, 4, 1, false)}), 4,
               greys(kBits4, 17, true)});
  // Two strips: rows 0 and 1, then row 2.
  const std::string grey8 = Samples8(kBits8);
  v.push_back({"8-bit min-is-black in two strips", ImageFormat::Tif,
               Tiff(5, 3, {8}, minIsBlack, 1, 2, {grey8.substr(0, 10), grey8.substr(10)}), 8, greys(kBits8, 1, false)});
  v.push_back({"8-bit min-is-white", ImageFormat::Tif, Tiff(5, 3, {8}, minIsWhite, 1, 3, {grey8}), 8, greys(kBits8, 1, true)});
  // 16-bit samples keep their high byte; the low byte differs from it in every sample.
  std::string grey16;
  for (const auto& row : kBits8)
    for (int i : row) Le16(grey16, uint32_t(i) << 8 | uint32_t((i * 7 + 3) & 0xFF));
  v.push_back({"16-bit min-is-black, little-endian", ImageFormat::Tif, Tiff(5, 3, {16}, minIsBlack, 1, 3, {grey16}), 8,
               greys(kBits8, 1, false)});
  // Palettes: 16-bit colour map values, all reds, then all greens, then all blues.
  auto colourMap = [](const std::vector<uint32_t>& pal, size_t n) {
    std::vector<uint32_t> map;
    for (int shift : {16, 8, 0})
      for (size_t i = 0; i < n; ++i) map.push_back(((pal[i] >> shift) & 0xFF) * 257);
    return map;
  };
  const auto pal4 = TestPalette(16), pal8 = TestPalette(256);
  v.push_back({"4-bit palette", ImageFormat::Tif,
               Tiff(5, 3, {4}, palette, 1, 3, {PackRows(kBits4, 4, 1, false)}, {{320, colourMap(pal4, 16)}}), 4,
               Lookup(kBits4, pal4)});
  v.push_back({"8-bit palette", ImageFormat::Tif, Tiff(5, 3, {8}, palette, 1, 3, {grey8}, {{320, colourMap(pal8, 256)}}), 8,
               Lookup(kBits8, pal8)});
  // RGB: interleaved, and one plane per channel.
  // 16-bit RGB goes through the library's RGBA reading, which rounds each sample to 8 bits.
  std::string contig, contigA, contig16, planes[3], planes16[3], greyAlpha;
  auto rounded = [](uint32_t word) { return (word * 255 + 32767) / 65535; };
  std::vector<std::vector<uint32_t>> shown16c(3, std::vector<uint32_t>(5)), shown16p = shown16c;
  for (size_t y = 0; y < 3; ++y)
    for (size_t x = 0; x < 5; ++x) {
      const uint32_t c = kColour[y][x];
      for (int ch = 0; ch < 3; ++ch) {
        const int value = int((c >> (16 - 8 * ch)) & 0xFF);
        contig += char(value);
        contigA += char(value);
        planes[ch] += char(value);
        const uint32_t wordC = uint32_t(value) << 8 | uint32_t(255 - value), wordP = uint32_t(value) * 257 ^ 0x5A;
        Le16(contig16, wordC);
        Le16(planes16[ch], wordP);
        shown16c[y][x] |= rounded(wordC) << (16 - 8 * ch);
        shown16p[y][x] |= rounded(wordP) << (16 - 8 * ch);
      }
      contigA += char(kAlpha[y][x]);
      greyAlpha += char(kBits8[y][x]);
      greyAlpha += char(kAlpha[y][x]);
    }
  v.push_back({"RGB 8-bit contiguous", ImageFormat::Tif, Tiff(5, 3, {8, 8, 8}, rgb, 1, 3, {contig}), 24, kColour});
  v.push_back({"RGB 8-bit planar", ImageFormat::Tif, Tiff(5, 3, {8, 8, 8}, rgb, 2, 3, {planes[0], planes[1], planes[2]}), 24,
               kColour});
  v.push_back({"RGB 16-bit contiguous", ImageFormat::Tif, Tiff(5, 3, {16, 16, 16}, rgb, 1, 3, {contig16}), 24, shown16c});
  v.push_back({"RGB 16-bit planar", ImageFormat::Tif,
               Tiff(5, 3, {16, 16, 16}, rgb, 2, 3, {planes16[0], planes16[1], planes16[2]}), 24, shown16p});
  v.push_back({"RGBA 8-bit, unassociated alpha", ImageFormat::Tif,
               Tiff(5, 3, {8, 8, 8, 8}, rgb, 1, 3, {contigA}, {{338, {2}}}), 24, kColour, kAlpha});
  v.push_back({"8-bit grey with alpha", ImageFormat::Tif, Tiff(5, 3, {8, 8}, minIsBlack, 1, 3, {greyAlpha}, {{338, {2}}}), 8,
               greys(kBits8, 1, false), kAlpha});
  std::string alphaPlane;
  for (const auto& row : kAlpha)
    for (int a : row) alphaPlane += char(a);
  v.push_back({"8-bit grey with alpha, planar", ImageFormat::Tif,
               Tiff(5, 3, {8, 8}, minIsBlack, 2, 3, {grey8, alphaPlane}, {{338, {2}}}), 8, greys(kBits8, 1, false), kAlpha});
  // Two 16 × 16 tiles side by side hold a 20 × 3 picture; the rest of each tile lies outside it.
  std::vector<std::vector<int>> wide(3, std::vector<int>(20));
  std::string tiles(512, '\x77');
  for (size_t y = 0; y < 3; ++y)
    for (size_t x = 0; x < 20; ++x) {
      wide[y][x] = int((x * 13 + y * 71 + 5) % 256);
      tiles[(x / 16) * 256 + y * 16 + x % 16] = char(wide[y][x]);
    }
  v.push_back({"8-bit grey in two tiles larger than the picture", ImageFormat::Tif,
               Tiff(20, 3, {8}, minIsBlack, 1, 0, {tiles.substr(0, 256), tiles.substr(256)}, {}, 16), 8,
               greys(wide, 1, false)});
  return v;
}

TEST(ReaderLayouts, TiffSampleLayouts) {
  for (const Layout& c : TiffLayouts()) ExpectLayoutPicture(c);
}

}  // namespace
