// The GIF reader's known hazards, each in a small file made here: the longest LZW strings,
// codes equal to the next free code, bad first codes after a clear, interlaced pictures of
// fewer than eight rows and pixel values beyond the colour table of a 1-bit canvas. Under the
// sanitizers these show any write past a table, a stack or a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_file.h"

namespace {

// Packs LZW codes the way a GIF decoder reads them: LSB first, the code width growing when the
// next free code reaches the next power of two, restarting at a clear code.
class CodePacker {
 public:
  explicit CodePacker(int minCodeSize)
      : min_(minCodeSize), clear_(1 << minCodeSize), width_(minCodeSize + 1), next_(clear_ + 2) {}
  void Put(int code) {
    bits_ |= uint64_t(code) << count_;
    count_ += width_;
    while (count_ >= 8) {
      bytes_ += char(bits_ & 0xFF);
      bits_ >>= 8;
      count_ -= 8;
    }
    if (code == clear_) {
      width_ = min_ + 1;
      next_ = clear_ + 2;
      first_ = true;
    } else if (first_) {
      first_ = false;
    } else if (next_ < 4096) {
      ++next_;
      if (next_ >= (1 << width_) && width_ < 12) ++width_;
    }
  }
  int Next() const { return next_; }
  std::string Finish() {
    if (count_ > 0) bytes_ += char(bits_ & 0xFF);
    std::string blocks;
    for (size_t at = 0; at < bytes_.size(); at += 255) {
      std::string part = bytes_.substr(at, 255);
      blocks += char(part.size());
      blocks += part;
    }
    return blocks + std::string(1, '\0');
  }

 private:
  int min_, clear_, width_, next_;
  bool first_ = true;
  uint64_t bits_ = 0;
  int count_ = 0;
  std::string bytes_;
};

std::string Le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// One frame covering a screen of w × h with a global table of 2^(k+1) grey entries.
std::string Gif(int w, int h, int k, bool interlaced, int minCodeSize, const std::string& data) {
  std::string g = "GIF89a" + Le16(w) + Le16(h) + char(0x80 | k) + std::string(2, '\0');
  for (int i = 0; i < (2 << k); ++i) g += std::string(3, char(i * 255 / ((2 << k) - 1)));
  g += "," + Le16(0) + Le16(0) + Le16(w) + Le16(h) + char(interlaced ? 0x40 : 0);
  g += char(minCodeSize);
  return g + data + ";";
}

bool Decode(const std::string& bytes, Image& image) {
  MemoryStream in(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), bytes.size());
  return DecodeImageStream(image, &in, ImageFormat::Gif);
}

TEST(GifHazards, LongestStringsFillTheTableAndStayInTheStack) {
  // Every code is the entry being made (K w K w K): strings of 2, 3, ... 4094 pixels, then the
  // full table's last entry again and again.
  CodePacker p(2);
  p.Put(4);
  p.Put(1);
  while (p.Next() < 4096) p.Put(p.Next());
  for (int i = 0; i < 8; ++i) p.Put(4095);
  p.Put(5);
  const int w = 4096, h = 2100;
  Image image;
  ASSERT_TRUE(Decode(Gif(w, h, 1, false, 2, p.Finish()), image)) << image.LastError();
  EXPECT_EQ(image.Width(), w);
  // All strings are of pixel 1; the top row (the file's first) is all 1.
  for (int x = 0; x < w; x += 97) EXPECT_EQ(image.ReadIndex(x, h - 1), 1) << x;
  // About 8.4 million pixels came out: row 2000 from the top is still string, the last row is
  // not reached.
  EXPECT_EQ(image.ReadIndex(5, h - 1 - 2000), 1);
  EXPECT_EQ(image.ReadIndex(5, 0), 0);
}

TEST(GifHazards, BadCodesAfterAClearFailOrStopWithoutHarm) {
  struct Case {
    const char* label;
    std::vector<int> codes;
  } cases[] = {
      {"first code beyond the table", {4, 7}},
      {"first code is the next free code", {4, 6}},
      {"code past the next free code", {4, 1, 7}},
      {"clear after clear, then a string", {4, 4, 2, 6, 7}},
      {"end before any pixel", {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CodePacker p(2);
    for (int code : c.codes) p.Put(code);
    Image image;
    if (Decode(Gif(8, 8, 1, false, 2, p.Finish()), image)) {
      EXPECT_EQ(image.Width(), 8);
      EXPECT_EQ(image.Height(), 8);
    } else {
      EXPECT_NE(std::string(image.LastError()), "");
    }
  }
}

TEST(GifHazards, InterlacedPicturesUnderEightRowsSkipMissingRows) {
  // Heights 1 to 7: the interlaced passes name rows 0, 8.. | 4.. | 2, 6.. | 1, 3, 5, 7..; rows
  // past the height are skipped, every existing row gets its own value.
  for (int h = 1; h <= 7; ++h) {
    SCOPED_TRACE(h);
    std::vector<int> order;
    for (int y = 0; y < h; y += 8) order.push_back(y);
    for (int y = 4; y < h; y += 8) order.push_back(y);
    for (int y = 2; y < h; y += 4) order.push_back(y);
    for (int y = 1; y < h; y += 2) order.push_back(y);
    ASSERT_EQ(int(order.size()), h);
    // Literal codes only, with a clear before the table would grow: pixel value = row + 1 in
    // a 3-bit table, written in the order of the passes.
    CodePacker p(3);
    p.Put(8);
    for (int row : order) {
      for (int x = 0; x < 4; ++x) {
        if (p.Next() >= 14) p.Put(8);
        p.Put(row + 1);
      }
    }
    p.Put(9);
    Image image;
    ASSERT_TRUE(Decode(Gif(4, h, 2, true, 3, p.Finish()), image)) << image.LastError();
    for (int row = 0; row < h; ++row)
      EXPECT_EQ(image.ReadIndex(2, h - 1 - row), row + 1) << "row " << row;
  }
}

TEST(GifHazards, ValuesBeyondATwoColourTableShowBlack) {
  // A 2-entry table (black, white) makes a 1-bit picture; the data holds 8-bit values, and
  // those past the table show the colour entries past its end have: black.
  CodePacker p(8);
  const int values[] = {200, 255, 1, 254, 128, 3, 0, 77};
  p.Put(256);
  for (int v : values) p.Put(v);
  p.Put(257);
  Image image;
  ASSERT_TRUE(Decode(Gif(8, 1, 0, false, 8, p.Finish()), image)) << image.LastError();
  ASSERT_EQ(image.Bpp(), 1);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image.ReadIndex(x, 0), values[x] == 1 ? 1 : 0) << x;
}

}  // namespace
