// The info line's metadata fields: the EXIF date (the date taken before the file's own date)
// and the colour profile's name in both ICC text forms, from blocks that may be cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/picture_details.h"

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A little-endian block: IFD0 with DateTime (and a pointer to an EXIF directory holding
// DateTimeOriginal when `taken` is given).
std::vector<uint8_t> ExifBlock(const std::string& modified, const std::string& taken) {
  std::vector<uint8_t> b(200, 0);
  b[0] = 'I', b[1] = 'I';
  Put16(b, 2, 42);
  Put32(b, 4, 8);
  const int entries = taken.empty() ? 1 : 2;
  Put16(b, 8, uint32_t(entries));
  // DateTime (306), ASCII, 20 bytes at 100.
  Put16(b, 10, 306), Put16(b, 12, 2), Put32(b, 14, 20), Put32(b, 18, 100);
  std::copy(modified.begin(), modified.end(), b.begin() + 100);
  if (!taken.empty()) {
    // Exif IFD pointer (34665) to 60; there DateTimeOriginal (36867) at 140.
    Put16(b, 22, 34665), Put16(b, 24, 4), Put32(b, 26, 1), Put32(b, 30, 60);
    Put16(b, 60, 1);
    Put16(b, 62, 36867), Put16(b, 64, 2), Put32(b, 66, 20), Put32(b, 70, 140);
    std::copy(taken.begin(), taken.end(), b.begin() + 140);
  }
  return b;
}

void Big32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A profile with one 'desc' tag of the given body.
std::vector<uint8_t> Profile(const std::vector<uint8_t>& tag) {
  std::vector<uint8_t> p(144, 0);
  Big32(p, 0, uint32_t(144 + tag.size()));
  Big32(p, 128, 1);
  p[132] = 'd', p[133] = 'e', p[134] = 's', p[135] = 'c';
  Big32(p, 136, 144);
  Big32(p, 140, uint32_t(tag.size()));
  for (uint8_t byte : tag) p.push_back(byte);
  return p;
}

std::vector<uint8_t> V2Desc(const std::string& text) {
  std::vector<uint8_t> t(12, 0);
  t[0] = 'd', t[1] = 'e', t[2] = 's', t[3] = 'c';
  Big32(t, 8, uint32_t(text.size() + 1));
  for (char c : text) t.push_back(uint8_t(c));
  t.push_back(0);
  t.resize(t.size() + 70, 0);  // the Unicode and ScriptCode parts
  return t;
}

std::vector<uint8_t> V4Mluc(const std::u16string& text) {
  std::vector<uint8_t> t(28, 0);
  t[0] = 'm', t[1] = 'l', t[2] = 'u', t[3] = 'c';
  Big32(t, 8, 1);
  Big32(t, 12, 12);
  t[16] = 'e', t[17] = 'n', t[18] = 'U', t[19] = 'S';
  Big32(t, 20, uint32_t(text.size() * 2));
  Big32(t, 24, 28);
  for (char16_t c : text) {
    t.push_back(uint8_t(c >> 8));
    t.push_back(uint8_t(c));
  }
  return t;
}

}  // namespace

TEST(PictureDetails, ExifDatePrefersTheDateTaken) {
  EXPECT_EQ(ExifDateOf(ExifBlock("2020:01:02 03:04:05", "2003:12:14 12:01:44")),
            "2003:12:14 12:01:44");
  EXPECT_EQ(ExifDateOf(ExifBlock("2020:01:02 03:04:05", "")), "2020:01:02 03:04:05");
  // Cut inside the values, or no TIFF header: no date, no read past the block.
  std::vector<uint8_t> cut = ExifBlock("2020:01:02 03:04:05", "2003:12:14 12:01:44");
  cut.resize(110);
  EXPECT_EQ(ExifDateOf(cut), "");
  EXPECT_EQ(ExifDateOf({'I', 'I', 42}), "");
  EXPECT_EQ(ExifDateOf({}), "");
}

TEST(PictureDetails, ProfileNamesOfBothTextForms) {
  EXPECT_EQ(IccProfileNameOf(Profile(V2Desc("sRGB IEC61966-2.1"))), "sRGB IEC61966-2.1");
  EXPECT_EQ(IccProfileNameOf(Profile(V4Mluc(u"Display P3 \u00e9"))), "Display P3 \xc3\xa9");
  // A tag that claims more than the profile holds gives no name.
  std::vector<uint8_t> cut = Profile(V2Desc("sRGB IEC61966-2.1"));
  cut.resize(150);
  EXPECT_EQ(IccProfileNameOf(cut), "");
  EXPECT_EQ(IccProfileNameOf(std::vector<uint8_t>(100, 0)), "");
}
