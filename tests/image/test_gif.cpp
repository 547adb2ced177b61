// GIF codec: the bytes the encoder writes in each coding, what the decoder makes of real and
// damaged files, and round trips checked by an independent reader (and by Pillow when present).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/codecs/image_gif.h"
#include "tests/support/pillow.h"
#include "tests/support/corpus.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// An independent, strict GIF reader for checking what the encoder writes: every code is kept,
// the table is rebuilt from scratch, and anything irregular fails the test.

struct ParsedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  uint8_t packed = 0;
  bool hasGce = false;
  uint8_t gce[4] = {};
  Bytes localTable;
  int codeSize = 0;
  std::vector<int> subBlockSizes;
  std::vector<int> codes;  // every code, clear and end codes included
  Bytes indices;           // pixels in stream order
};

struct ParsedGif {
  int width = 0, height = 0;
  uint8_t packed = 0;
  Bytes globalTable;
  bool hasLoop = false;
  int loopValue = -1;
  std::string comment;
  std::vector<ParsedFrame> frames;
};

// Decodes one frame's codes; returns false (with a reason) when the stream is not valid LZW.
bool DecodeStrict(ParsedFrame& f, const Bytes& data, std::string& why) {
  const int clear = 1 << f.codeSize, end = clear + 1;
  std::vector<Bytes> dict;
  auto reset = [&] {
    dict.assign(size_t(clear + 2), Bytes());
    for (int i = 0; i < clear; ++i) dict[size_t(i)] = Bytes{uint8_t(i)};
  };
  reset();
  int width = f.codeSize + 1;
  size_t bitPos = 0;
  int prev = -1;
  bool ended = false;
  while (!ended) {
    if (bitPos + size_t(width) > data.size() * 8) {
      why = "data ends without an end code";
      return false;
    }
    int code = 0;
    for (int i = 0; i < width; ++i, ++bitPos) {
      code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << i;
    }
    f.codes.push_back(code);
    if (code == clear) {
      reset();
      width = f.codeSize + 1;
      prev = -1;
      continue;
    }
    if (code == end) {
      ended = true;
      break;
    }
    Bytes entry;
    if (code < int(dict.size()) && !(code >= clear && dict[size_t(code)].empty())) {
      entry = dict[size_t(code)];
    } else if (code == int(dict.size()) && prev >= 0) {
      entry = dict[size_t(prev)];
      entry.push_back(dict[size_t(prev)][0]);
    } else {
      why = "code " + std::to_string(code) + " beyond the table";
      return false;
    }
    if (prev >= 0 && dict.size() < 4096) {
      Bytes added = dict[size_t(prev)];
      added.push_back(entry[0]);
      dict.push_back(added);
      if (int(dict.size()) >= (1 << width) && width < 12) ++width;
    }
    f.indices.insert(f.indices.end(), entry.begin(), entry.end());
    prev = code;
  }
  if ((bitPos + 7) / 8 != data.size()) {
    why = "bytes after the end code";
    return false;
  }
  return true;
}

ParsedGif ParseGif(const Bytes& b) {
  ParsedGif g;
  size_t p = 0;
  auto need = [&](size_t n) {
    if (p + n > b.size()) throw std::string("truncated at ") + std::to_string(p);
  };
  auto u16 = [&](size_t at) { return int(b[at] | (b[at + 1] << 8)); };
  need(13);
  if (std::memcmp(b.data(), "GIF89a", 6) != 0) throw std::string("bad signature");
  g.width = u16(6);
  g.height = u16(8);
  g.packed = b[10];
  p = 13;
  if (g.packed & 0x80) {
    size_t n = size_t(3) << ((g.packed & 7) + 1);
    need(n);
    g.globalTable.assign(b.begin() + long(p), b.begin() + long(p + n));
    p += n;
  }
  auto readBlocks = [&](std::vector<int>* sizes) {
    Bytes data;
    for (;;) {
      need(1);
      int n = b[p++];
      if (n == 0) return data;
      if (sizes) sizes->push_back(n);
      need(size_t(n));
      data.insert(data.end(), b.begin() + long(p), b.begin() + long(p) + n);
      p += size_t(n);
    }
  };
  ParsedFrame pending;
  for (;;) {
    need(1);
    uint8_t intro = b[p++];
    if (intro == 0x3B) break;
    if (intro == 0x21) {
      need(1);
      uint8_t label = b[p++];
      Bytes data = readBlocks(nullptr);
      if (label == 0xF9) {
        if (data.size() != 4) throw std::string("graphic control size");
        pending.hasGce = true;
        std::memcpy(pending.gce, data.data(), 4);
      } else if (label == 0xFE) {
        g.comment.assign(data.begin(), data.end());
      } else if (label == 0xFF) {
        if (data.size() != 14 || std::memcmp(data.data(), "NETSCAPE2.0", 11) != 0) {
          throw std::string("unexpected application extension");
        }
        g.hasLoop = true;
        g.loopValue = data[12] | (data[13] << 8);
      }
      continue;
    }
    if (intro != 0x2C) throw std::string("unexpected byte");
    need(10);
    ParsedFrame f = pending;
    pending = ParsedFrame();
    f.left = u16(p);
    f.top = u16(p + 2);
    f.width = u16(p + 4);
    f.height = u16(p + 6);
    f.packed = b[p + 8];
    p += 9;
    if (f.packed & 0x80) {
      size_t n = size_t(3) << ((f.packed & 7) + 1);
      need(n);
      f.localTable.assign(b.begin() + long(p), b.begin() + long(p + n));
      p += n;
    }
    need(1);
    f.codeSize = b[p++];
    Bytes data = readBlocks(&f.subBlockSizes);
    std::string why;
    if (!DecodeStrict(f, data, why)) throw "frame " + std::to_string(g.frames.size()) + ": " + why;
    if (f.indices.size() != size_t(f.width) * size_t(f.height)) {
      throw std::string("pixel count ") + std::to_string(f.indices.size());
    }
    g.frames.push_back(f);
  }
  if (p != b.size()) throw std::string("bytes after the trailer");
  return g;
}

ParsedGif MustParse(const Bytes& b) {
  try {
    return ParseGif(b);
  } catch (const std::string& why) {
    ADD_FAILURE() << "invalid GIF: " << why;
    return ParsedGif();
  }
}

// ---------------------------------------------------------------------------------------------
// Images and streams

// Indices top row first, as a GIF stores them.
Bytes TopDownIndices(const Image& image) {
  Bytes out;
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) out.push_back(image.ReadIndex(x, y));
  }
  return out;
}

// A palette image with a colourful palette and pixels drawn by `pattern`:
// 0 random, 1 horizontal runs of random length, 2 one colour.
std::unique_ptr<Image> MakePaletteImage(int w, int h, int bpp, int pattern, uint32_t seed) {
  auto img = std::make_unique<Image>(w, h, bpp, ImageFormat::Gif);
  std::mt19937 rng(seed);
  const int entries = img->PaletteSize();
  for (int i = 0; i < entries; ++i) {
    img->SetPaletteEntry(i, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0);
  }
  img->SetPaletteEntry(0, 250, 10, 20, 0);
  if (entries > 1) img->SetPaletteEntry(1, 10, 240, 30, 0);
  int run = 0, value = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (pattern == 0) {
        value = int(rng() % uint32_t(entries));
      } else if (pattern == 1) {
        if (run-- <= 0) {
          run = int(rng() % 300);
          value = int(rng() % uint32_t(entries));
        }
      } else {
        value = entries - 1;
      }
      img->WriteIndex(x, y, uint8_t(value));
    }
  }
  return img;
}

Bytes StreamBytes(MemoryStream& ms) {
  uint8_t* p = ms.TakeBuffer(false);
  return Bytes(p, p + ms.Size());
}

Bytes EncodeGif(const Image& image, int coding, int disposal = 0, const std::string& comment = "") {
  ImageGIF codec;
  codec.MakeGhostOf(image);
  codec.SetFormatOption(uint32_t(coding), ImageFormat::Gif);
  codec.SetDisposal(disposal);
  codec.SetComment(comment);
  MemoryStream ms;
  ms.OpenEmpty();
  EXPECT_TRUE(codec.EncodeTo(&ms)) << codec.LastError();
  return StreamBytes(ms);
}

// Decodes with the codec itself; the codec object keeps the frame rectangle and loop count.
bool DecodeGif(const Bytes& bytes, ImageGIF& out, int frame = 0) {
  MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
  out.Settings().frameToRead = frame;
  return out.DecodeFrom(&in);
}

// ---------------------------------------------------------------------------------------------
// Hand-made streams for the decoder: codes packed with the widths a decoder expects.

Bytes PackCodes(int codeSize, const std::vector<int>& codes) {
  const int clear = 1 << codeSize;
  int width = codeSize + 1, next = clear + 2;
  bool first = true;
  Bytes data;
  uint32_t acc = 0;
  int bits = 0;
  for (int code : codes) {
    acc |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      data.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
    if (code == clear) {
      width = codeSize + 1;
      next = clear + 2;
      first = true;
    } else if (code != clear + 1) {
      if (!first && next < 4096) ++next;
      if (next >= (1 << width) && width < 12) ++width;
      first = false;
    }
  }
  if (bits > 0) data.push_back(uint8_t(acc));
  Bytes out{uint8_t(codeSize)};
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  out.push_back(0);
  return out;
}

struct GifBuilder {
  Bytes b;
  GifBuilder(int w, int h, int tableBits, bool global = true) {
    const char* sig = "GIF89a";
    b.assign(sig, sig + 6);
    Put16(w);
    Put16(h);
    b.push_back(global ? uint8_t(0x80 | (tableBits - 1)) : 0);
    b.push_back(0);
    b.push_back(0);
    if (global) Table(tableBits);
  }
  void Put16(int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  // Entry i is (i * 16, 255 - i, 7).
  void Table(int bits) {
    for (int i = 0; i < (1 << bits); ++i) {
      b.push_back(uint8_t(i * 16));
      b.push_back(uint8_t(255 - i));
      b.push_back(7);
    }
  }
  void Gce(int transparent, int disposal = 0, int delay = 0) {
    Bytes g{0x21, 0xF9, 4, uint8_t((transparent >= 0 ? 1 : 0) | (disposal << 2)), uint8_t(delay),
            uint8_t(delay >> 8), uint8_t(transparent < 0 ? 0 : transparent), 0};
    b.insert(b.end(), g.begin(), g.end());
  }
  void Frame(int x, int y, int w, int h, int codeSize, const std::vector<int>& codes,
             bool interlaced = false, int localBits = 0) {
    b.push_back(0x2C);
    Put16(x);
    Put16(y);
    Put16(w);
    Put16(h);
    b.push_back(uint8_t((interlaced ? 0x40 : 0) | (localBits ? 0x80 | (localBits - 1) : 0)));
    if (localBits) Table(localBits);
    Bytes data = PackCodes(codeSize, codes);
    b.insert(b.end(), data.begin(), data.end());
  }
  // Pixels sent one code each (a clear before every 200 so the width stays put).
  void FramePixels(int x, int y, int w, int h, int codeSize, const Bytes& pixels,
                   bool interlaced = false, int localBits = 0) {
    const int clear = 1 << codeSize;
    std::vector<int> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i % 200 == 0) codes.push_back(clear);
      codes.push_back(pixels[i]);
    }
    codes.push_back(clear + 1);
    Frame(x, y, w, h, codeSize, codes, interlaced, localBits);
  }
  Bytes Done() {
    Bytes out = b;
    out.push_back(0x3B);
    return out;
  }
};

// Index at (x, y) with y counted from the top.
int IndexAt(const Image& image, int x, int yTop) {
  return image.ReadIndex(x, image.Height() - 1 - yTop);
}

// ---------------------------------------------------------------------------------------------
// The encoder's bytes

TEST(GifEncode, ScreenPackedByteTableAndCodeSizeFollowTheDepth) {
  struct Case {
    int bpp;
    uint8_t packed;
    size_t tableBytes;
    int codeSize;
  } cases[] = {{1, 0x80, 6, 2}, {4, 0xE3, 48, 4}, {8, 0xE7, 768, 8}};
  for (const Case& c : cases) {
    auto img = MakePaletteImage(9, 7, c.bpp, 0, 3);
    Bytes bytes = EncodeGif(*img, 0);
    ParsedGif g = MustParse(bytes);
    EXPECT_EQ(bytes[10], c.packed) << c.bpp;
    EXPECT_EQ(g.globalTable.size(), c.tableBytes);
    ASSERT_EQ(g.frames.size(), 1u);
    EXPECT_EQ(g.frames[0].codeSize, c.codeSize);
    EXPECT_EQ(g.frames[0].codes.front(), 1 << c.codeSize) << "starts with the clear code";
    EXPECT_EQ(g.frames[0].packed, 0) << "no local table";
    EXPECT_FALSE(g.hasLoop) << "a single image has no loop extension";
    EXPECT_EQ(g.globalTable[0], 250);
    EXPECT_EQ(g.globalTable[1], 10);
    EXPECT_EQ(g.globalTable[2], 20);
  }
}

TEST(GifEncode, GraphicControlCarriesTransparencyDisposalAndClampedDelay) {
  auto img = MakePaletteImage(4, 4, 8, 0, 1);
  img->SetDelayTime(70000);
  ParsedGif g = MustParse(EncodeGif(*img, 0, 2));
  ASSERT_EQ(g.frames.size(), 1u);
  ASSERT_TRUE(g.frames[0].hasGce);
  EXPECT_EQ(g.frames[0].gce[0], 0x08);
  EXPECT_EQ(g.frames[0].gce[1] | (g.frames[0].gce[2] << 8), 65535) << "delay clamped";
  EXPECT_EQ(g.frames[0].gce[3], 0xFF);

  img->SetTransparentIndex(3);
  img->SetDelayTime(-4);
  g = MustParse(EncodeGif(*img, 0, 0));
  EXPECT_EQ(g.frames[0].gce[0], 0x01);
  EXPECT_EQ(g.frames[0].gce[1] | (g.frames[0].gce[2] << 8), 0);
  EXPECT_EQ(g.frames[0].gce[3], 3);
}

TEST(GifEncode, CodeCountsForThousandEqualPixels) {
  auto img = MakePaletteImage(40, 25, 8, 2, 5);
  struct Case {
    int coding;
    size_t codes;
    int blockSize;
  } cases[] = {{0, 47, 254}, {1, 1002, 254}, {2, 47, 255}};
  for (const Case& c : cases) {
    ParsedGif g = MustParse(EncodeGif(*img, c.coding));
    ASSERT_EQ(g.frames.size(), 1u);
    const ParsedFrame& f = g.frames[0];
    EXPECT_EQ(f.codes.size(), c.codes) << "coding " << c.coding;
    EXPECT_EQ(f.codes.front(), 256);
    EXPECT_EQ(f.codes.back(), 257);
    EXPECT_EQ(f.indices, TopDownIndices(*img));
    for (size_t i = 0; i + 1 < f.subBlockSizes.size(); ++i) {
      EXPECT_EQ(f.subBlockSizes[i], c.blockSize) << "coding " << c.coding;
    }
  }
}

TEST(GifEncode, UncompressedClearsAfterEvery3839Codes) {
  auto img = MakePaletteImage(100, 100, 8, 0, 9);
  ParsedGif g = MustParse(EncodeGif(*img, 1));
  ASSERT_EQ(g.frames.size(), 1u);
  const std::vector<int>& codes = g.frames[0].codes;
  std::vector<size_t> clears;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 256) clears.push_back(i);
  }
  ASSERT_EQ(clears.size(), 3u);  // 10000 pixels: at the start, after 3839 and after 7678
  EXPECT_EQ(clears[1] - clears[0] - 1, 3839u);
  EXPECT_EQ(clears[2] - clears[1] - 1, 3839u);
  EXPECT_EQ(codes.size(), 10000u + 3 + 1);
}

TEST(GifEncode, EveryCodingRoundTripsEveryDepth) {
  const int sizes[][2] = {{1, 1}, {3, 5}, {17, 2}, {100, 37}, {301, 211}};
  for (int bpp : {1, 4, 8}) {
    for (int pattern : {0, 1, 2}) {
      for (const auto& s : sizes) {
        auto img = MakePaletteImage(s[0], s[1], bpp, pattern, uint32_t(bpp * 100 + pattern));
        for (int coding : {0, 1, 2}) {
          SCOPED_TRACE(testing::Message() << "bpp " << bpp << " pattern " << pattern << " size "
                                          << s[0] << "x" << s[1] << " coding " << coding);
          Bytes bytes = EncodeGif(*img, coding);
          ParsedGif g = MustParse(bytes);
          ASSERT_EQ(g.frames.size(), 1u);
          EXPECT_EQ(g.frames[0].indices, TopDownIndices(*img));
          ImageGIF back;
          ASSERT_TRUE(DecodeGif(bytes, back));
          EXPECT_EQ(back.Bpp(), bpp);
          EXPECT_EQ(TopDownIndices(back), TopDownIndices(*img));
          for (int i = 0; i < img->PaletteSize(); ++i) {
            EXPECT_EQ(back.PaletteEntry(i), img->PaletteEntry(i));
          }
        }
      }
    }
  }
}

TEST(GifEncode, LongRunsInRleStayValidAcrossClears) {
  // Runs far longer than the table allows force the run coder through its clear logic.
  for (int bpp : {1, 4, 8}) {
    Image img(1500, 40, bpp, ImageFormat::Gif);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 1500; ++x) img.WriteIndex(x, y, uint8_t((y / 7 + (x > 700)) & 1));
    }
    ParsedGif g = MustParse(EncodeGif(img, 2));
    ASSERT_EQ(g.frames.size(), 1u);
    EXPECT_EQ(g.frames[0].indices, TopDownIndices(img)) << bpp;
  }
}

TEST(GifEncode, SingleImageWithOffsetGetsAScreenThatHoldsIt) {
  auto img = MakePaletteImage(10, 6, 8, 0, 2);
  img->SetFrameOffset(7, 3);
  Bytes bytes = EncodeGif(*img, 0);
  ParsedGif g = MustParse(bytes);
  EXPECT_EQ(g.width, 17);
  EXPECT_EQ(g.height, 9);
  ASSERT_EQ(g.frames.size(), 1u);
  EXPECT_EQ(g.frames[0].left, 7);
  EXPECT_EQ(g.frames[0].top, 3);
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  EXPECT_EQ(back.Width(), 17);
  EXPECT_EQ(IndexAt(back, 7, 3), IndexAt(*img, 0, 0));
  EXPECT_EQ(IndexAt(back, 16, 8), IndexAt(*img, 9, 5));
}

TEST(GifEncode, CommentIsWrittenAndReadBack) {
  auto img = MakePaletteImage(5, 5, 4, 0, 4);
  std::string longText(300, 'x');
  Bytes bytes = EncodeGif(*img, 0, 0, "made here " + longText);
  ParsedGif g = MustParse(bytes);
  EXPECT_EQ(g.comment.size(), 255u);
  EXPECT_EQ(g.comment.substr(0, 10), "made here ");
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  EXPECT_EQ(back.Comment(), g.comment);
}

// A stream whose writes fail after `limit` bytes.
class FailingStream : public MemoryStream {
 public:
  explicit FailingStream(size_t limit) : limit_(limit) { OpenEmpty(); }
  size_t WriteItems(const void* buffer, size_t itemSize, size_t itemCount) override {
    if (Size() + itemSize * itemCount > limit_) return 0;
    return MemoryStream::WriteItems(buffer, itemSize, itemCount);
  }
  bool PutByte(uint8_t value) override { return WriteItems(&value, 1, 1) == 1; }

 private:
  size_t limit_;
};

TEST(GifEncode, WriteErrorsFailTheSaveInEveryCoding) {
  auto img = MakePaletteImage(200, 200, 8, 0, 6);
  for (int coding : {0, 1, 2}) {
    for (size_t limit : {size_t(0), size_t(10), size_t(2000), size_t(30000)}) {
      ImageGIF codec;
      codec.MakeGhostOf(*img);
      codec.SetFormatOption(uint32_t(coding), ImageFormat::Gif);
      FailingStream out(limit);
      EXPECT_FALSE(codec.EncodeTo(&out)) << coding << " " << limit;
      EXPECT_STREQ(codec.LastError(), "Write Error in GIF file");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// True-colour images as tiles

std::unique_ptr<Image> MakeTrueColour(int w, int h, uint32_t seed, bool fewColours) {
  auto img = std::make_unique<Image>(w, h, 24, ImageFormat::Bmp);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img->RowPointer(y);
    for (int x = 0; x < w; ++x) {
      uint32_t v = fewColours ? uint32_t((x / 5 + y / 4) % 3) * 0x405060u : rng();
      row[x * 3] = uint8_t(v);
      row[x * 3 + 1] = uint8_t(v >> 8);
      row[x * 3 + 2] = uint8_t(v >> 16);
    }
  }
  return img;
}

TEST(GifTiles, TrueColourIsWrittenAsTilesWithLocalTablesAndReadBack) {
  auto img = MakeTrueColour(40, 32, 11, false);
  Bytes bytes = EncodeGif(*img, 1);  // the option word does not reach the tiles
  ParsedGif g = MustParse(bytes);
  EXPECT_EQ(bytes[10], 0x11);
  EXPECT_TRUE(g.globalTable.empty());
  ASSERT_EQ(g.frames.size(), 9u);  // 3 columns (17, 17, 6) by 3 rows (15, 15, 2)
  const int xs[] = {0, 17, 34}, ws[] = {17, 17, 6}, ys[] = {0, 15, 30}, hs[] = {15, 15, 2};
  for (int i = 0; i < 9; ++i) {
    const ParsedFrame& f = g.frames[size_t(i)];
    EXPECT_EQ(f.left, xs[i % 3]);
    EXPECT_EQ(f.width, ws[i % 3]);
    EXPECT_EQ(f.top, ys[i / 3]);
    EXPECT_EQ(f.height, hs[i / 3]);
    EXPECT_EQ(f.packed, 0x87);
    EXPECT_EQ(f.localTable.size(), 768u);
    EXPECT_EQ(f.codeSize, 8);
  }
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  ASSERT_EQ(back.Bpp(), 24);
  EXPECT_EQ(back.Settings().frameCount, 9);
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(*img));
  EXPECT_FALSE(back.IsTransparent());
}

TEST(GifTiles, TilesAreAlwaysLzwAndShareIndicesForEqualColours) {
  auto img = MakeTrueColour(34, 30, 1, true);
  for (int coding : {1, 2}) {
    ParsedGif g = MustParse(EncodeGif(*img, coding));
    ASSERT_EQ(g.frames.size(), 4u);
    // Three colours per tile: LZW codes far fewer than the 255 pixels.
    EXPECT_LT(g.frames[0].codes.size(), 150u);
    std::set<uint8_t> used(g.frames[0].indices.begin(), g.frames[0].indices.end());
    EXPECT_LE(used.size(), 3u);
  }
}

TEST(GifTiles, TransparentColourBecomesIndexZeroOfEveryTile) {
  auto img = MakeTrueColour(20, 20, 1, true);
  img->SetTransparentColor(MakeRgbQuad(0x40, 0x50, 0x60));  // one of the three colours
  img->SetTransparentIndex(0);
  Bytes bytes = EncodeGif(*img, 0);
  ParsedGif g = MustParse(bytes);
  ASSERT_EQ(g.frames.size(), 4u);
  for (const ParsedFrame& f : g.frames) {
    EXPECT_EQ(f.gce[0], 0x01);
    EXPECT_EQ(f.gce[3], 0);
    EXPECT_EQ(f.localTable[0], 0x40);
    EXPECT_EQ(f.localTable[1], 0x50);
    EXPECT_EQ(f.localTable[2], 0x60);
  }
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  EXPECT_EQ(back.TransparentIndex(), 0);
  EXPECT_EQ(RgbQuadToU32(back.TransparentColor()) & 0xFFFFFF, 0x405060u);
  EXPECT_EQ(RgbaBytes(back).size(), RgbaBytes(*img).size());
}

// ---------------------------------------------------------------------------------------------
// Animations

TEST(GifAnimation, FramesLoopLocalTablesDelaysAndScreen) {
  auto a = MakePaletteImage(20, 10, 8, 0, 21);
  auto b = MakePaletteImage(8, 8, 8, 1, 22);
  auto c = MakePaletteImage(5, 30, 4, 0, 23);
  a->SetDelayTime(50);
  b->SetDelayTime(70000);
  b->SetFrameOffset(15, 5);  // reaches past the first frame
  b->SetTransparentIndex(4);
  b->SetFormatOption(1, ImageFormat::Gif);
  c->SetFormatOption(2, ImageFormat::Gif);
  const Image* frames[] = {a.get(), b.get(), c.get()};

  struct LoopCase {
    int loops;
    bool written;
    int value;
  } loops[] = {{0, true, 0}, {1, false, -1}, {5, true, 4}};
  for (const LoopCase& lc : loops) {
    ImageGIF holder;
    holder.SetLoopCount(lc.loops);
    holder.SetDisposal(2);
    MemoryStream ms;
    ms.OpenEmpty();
    ASSERT_TRUE(holder.EncodeAnimation(&ms, frames, 3, true)) << holder.LastError();
    Bytes bytes = StreamBytes(ms);
    ParsedGif g = MustParse(bytes);
    EXPECT_EQ(g.hasLoop, lc.written);
    EXPECT_EQ(g.loopValue, lc.value);
    EXPECT_EQ(g.width, 23);
    EXPECT_EQ(g.height, 30);
    EXPECT_EQ(g.globalTable.size(), 768u);
    ASSERT_EQ(g.frames.size(), 3u);
    EXPECT_TRUE(g.frames[0].localTable.empty());
    EXPECT_EQ(g.frames[1].localTable.size(), 768u);
    EXPECT_EQ(g.frames[2].localTable.size(), 48u);
    EXPECT_EQ(g.frames[2].packed, 0x83);
    EXPECT_EQ(g.frames[0].gce[0], 0x08);
    EXPECT_EQ(g.frames[1].gce[0], 0x09);
    EXPECT_EQ(g.frames[1].gce[3], 4);
    EXPECT_EQ(g.frames[0].gce[1], 50);
    EXPECT_EQ(g.frames[1].gce[1] | (g.frames[1].gce[2] << 8), 65535);
    EXPECT_EQ(g.frames[1].left, 15);
    EXPECT_EQ(g.frames[1].codes.size(), 64u + 2);  // uncompressed
    EXPECT_EQ(g.frames[0].indices, TopDownIndices(*a));
    EXPECT_EQ(g.frames[1].indices, TopDownIndices(*b));
    EXPECT_EQ(g.frames[2].indices, TopDownIndices(*c));

    ImageGIF back;
    ASSERT_TRUE(DecodeGif(bytes, back, 1));
    EXPECT_EQ(back.Settings().frameCount, 3);
    // Frame 0 is cleared where it stood (disposal 2) to the background colour, since frame
    // 0 itself has no transparent index (frame 1's index 4 is frame 1's alone); frame 1 lies
    // on top, in its own colours.
    const RGBQUAD background = a->PaletteEntry(0);
    EXPECT_EQ(RgbQuadToU32(back.ReadColor(0, back.Height() - 1, false)) & 0xFFFFFF,
              RgbQuadToU32(background) & 0xFFFFFF);
    EXPECT_EQ(RgbaBytes(back)[3], 255) << "opaque";
    EXPECT_EQ(RgbQuadToU32(back.ReadColor(15, back.Height() - 1 - 5, false)) & 0xFFFFFF,
              RgbQuadToU32(b->ReadColor(0, b->Height() - 1, false)) & 0xFFFFFF);
  }

  // Local tables off: only the global table.
  ImageGIF holder;
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, frames, 3, false));
  ParsedGif g = MustParse(StreamBytes(ms));
  ASSERT_EQ(g.frames.size(), 3u);
  for (const ParsedFrame& f : g.frames) EXPECT_TRUE(f.localTable.empty());
}

TEST(GifAnimation, OneImageAnimationAndRefusedInputs) {
  auto a = MakePaletteImage(6, 6, 1, 0, 31);
  const Image* one[] = {a.get()};
  ImageGIF holder;
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, one, 1, true));
  ParsedGif g = MustParse(StreamBytes(ms));
  EXPECT_TRUE(g.hasLoop);
  ASSERT_EQ(g.frames.size(), 1u);
  EXPECT_TRUE(g.frames[0].hasGce);
  EXPECT_TRUE(g.frames[0].localTable.empty());

  Image truecolour(4, 4, 24, ImageFormat::Bmp);
  const Image* withNull[] = {a.get(), nullptr};
  const Image* withTrueColour[] = {a.get(), &truecolour};
  struct Case {
    ByteStream* file;
    const Image* const* frames;
    int count;
    const char* text;
  } cases[] = {{nullptr, one, 1, "invalid file pointer"},
               {&ms, nullptr, 1, "multipage GIF, no images!"},
               {&ms, one, 0, "multipage GIF, no images!"},
               {&ms, withNull + 1, 1, "multipage GIF, no images!"},
               {&ms, withNull, 2, "Bad image pointer"},
               {&ms, withTrueColour, 2, "GIF animation frames must have a palette"}};
  for (const Case& c : cases) {
    MemoryStream out;
    out.OpenEmpty();
    ImageGIF h;
    EXPECT_FALSE(h.EncodeAnimation(c.file ? &out : nullptr, c.frames, c.count, true)) << c.text;
    EXPECT_STREQ(h.LastError(), c.text);
    EXPECT_EQ(out.Size(), 0u) << "nothing written for refused input";
  }
}

// ---------------------------------------------------------------------------------------------
// The decoder on hand-made files

TEST(GifDecode, KwKwKCodeAndTableGrowth) {
  GifBuilder gb(6, 1, 2);
  // 0, then code 6 (the entry being made: "0 0"), then 7 ("0 0 0")
  gb.Frame(0, 0, 6, 1, 2, {4, 0, 6, 7, 5});
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img)) << img.LastError();
  for (int x = 0; x < 6; ++x) EXPECT_EQ(IndexAt(img, x, 0), 0);
  EXPECT_EQ(img.Bpp(), 4);
  EXPECT_EQ(img.Settings().frameCount, 1);
  EXPECT_EQ(img.Format(), ImageFormat::Gif);
}

TEST(GifDecode, InterlacedFramesOfEveryHeight) {
  for (int h : {1, 2, 3, 4, 5, 7, 8, 9, 13}) {
    // Row r carries the value r everywhere; rows are sent in the four-pass order.
    std::vector<int> order;
    for (int r = 0; r < h; r += 8) order.push_back(r);
    for (int r = 4; r < h; r += 8) order.push_back(r);
    for (int r = 2; r < h; r += 4) order.push_back(r);
    for (int r = 1; r < h; r += 2) order.push_back(r);
    Bytes pixels;
    for (int r : order) {
      for (int x = 0; x < 3; ++x) pixels.push_back(uint8_t(r));
    }
    GifBuilder gb(3, h, 4);
    gb.FramePixels(0, 0, 3, h, 4, pixels, true);
    ImageGIF img;
    ASSERT_TRUE(DecodeGif(gb.Done(), img)) << h;
    for (int r = 0; r < h; ++r) EXPECT_EQ(IndexAt(img, 1, r), r) << "height " << h;
  }
}

TEST(GifDecode, BadCodesStopTheFrameAndReadingResumesAtTheNextImage) {
  GifBuilder gb(4, 1, 2);
  gb.Frame(0, 0, 4, 1, 2, {4, 1, 2, 7, 3, 5});  // 7 is beyond the next free code (7 > 6)
  gb.Frame(0, 0, 4, 1, 2, {4, 1, 1, 1, 1, 5});
  Bytes bytes = gb.Done();
  ImageGIF first;
  ASSERT_TRUE(DecodeGif(bytes, first, 0));
  EXPECT_EQ(first.Settings().frameCount, 2);
  EXPECT_EQ(IndexAt(first, 0, 0), 1);
  EXPECT_EQ(IndexAt(first, 1, 0), 2);
  ImageGIF second;
  ASSERT_TRUE(DecodeGif(bytes, second, 1));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(IndexAt(second, x, 0), 1);

  // A frame of which nothing can be decoded (a table code first, a minimum code size past
  // 11, or below 2) is an error, not a flat background.
  for (const Bytes& data : {Bytes{}, Bytes{12, 1, 0, 0}, Bytes{1, 1, 0, 0}}) {
    GifBuilder gb2(4, 1, 2);
    if (data.empty()) {
      gb2.Frame(0, 0, 4, 1, 2, {4, 6, 5});
    } else {
      gb2.b.insert(gb2.b.end(), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0});
      gb2.b.insert(gb2.b.end(), data.begin(), data.end());
    }
    ImageGIF bad;
    EXPECT_FALSE(DecodeGif(gb2.Done(), bad));
    EXPECT_STREQ(bad.LastError(), "GIF image data cannot be decoded");
    EXPECT_EQ(bad.Settings().frameCount, 1);
  }
}

TEST(GifDecode, MinimumCodeSizesUpTo11) {
  // Code size 11: clear 2048, codes of 12 bits from the start; the table still grows.
  ExpectFixtureMatchesPicture("gif/gif-lzw-mincode11.gif", ImageFormat::Gif);
  for (int codeSize : {10, 11}) {
    const int clear = 1 << codeSize;
    GifBuilder gb(5, 1, 2);
    gb.Frame(0, 0, 5, 1, codeSize, {clear, 1, 2, clear + 2, 3, clear + 1});
    ImageGIF img;
    ASSERT_TRUE(DecodeGif(gb.Done(), img)) << codeSize << ": " << img.LastError();
    const int want[5] = {1, 2, 1, 2, 3};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(IndexAt(img, x, 0), want[x]) << codeSize;
  }
}

TEST(GifDecode, PixelsBeyondTheTableShowBlack) {
  GifBuilder gb(4, 1, 3);  // 8 entries: a 4-bit picture
  gb.FramePixels(0, 0, 4, 1, 8, {0x1F, 3, 0xFF, 2});
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img));
  ASSERT_EQ(img.Bpp(), 4);
  const Bytes black{0, 0, 0, 255}, three{48, 252, 7, 255}, two{32, 253, 7, 255};
  Bytes want;
  for (const Bytes* p : {&black, &three, &black, &two}) want.insert(want.end(), p->begin(), p->end());
  EXPECT_EQ(RgbaBytes(img), want);
  EXPECT_EQ(img.PaletteEntry(9), MakeRgbQuad(0, 0, 0)) << "past the table: black";
}

TEST(GifDecode, GraphicControlAppliesOnlyToTheNextImage) {
  // Frame 0 has no transparency; frame 1's index 3 holds for frame 1 alone.
  ExpectFixtureMatchesPicture("gif/gif-later-frame-transparency.gif", ImageFormat::Gif);
  GifBuilder gb(2, 1, 2);
  gb.Gce(-1, 0, 7);
  gb.FramePixels(0, 0, 2, 1, 2, {3, 1});
  gb.Gce(3, 1, 9);
  gb.FramePixels(0, 0, 2, 1, 2, {3, 0});
  const Bytes bytes = gb.Done();
  ImageGIF first;
  ASSERT_TRUE(DecodeGif(bytes, first));
  EXPECT_EQ(first.TransparentIndex(), -1);
  EXPECT_EQ(first.Settings().delayTime, 7);
  EXPECT_EQ(first.Settings().frameCount, 2);
  EXPECT_EQ(IndexAt(first, 0, 0), 3);
  ImageGIF second;
  ASSERT_TRUE(DecodeGif(bytes, second, 1));
  EXPECT_EQ(second.Settings().delayTime, 9);
  // Frame 1's transparent pixel shows frame 0's opaque pixel below it.
  EXPECT_EQ(RgbaBytes(second), (Bytes{48, 252, 7, 255, 0, 255, 7, 255}));
}

TEST(GifDecode, LaterFramesAreComposedInTheirOwnColours) {
  // A 3 x 1 screen: frame 0 paints global entry 1 everywhere; frame 1 (with a local table of
  // other colours) paints pixel 1, and frame 2 (disposal 3) pixel 2, which frame 3 restores
  // before painting nothing of its own on pixel 0 (its transparent index).
  GifBuilder gb(3, 1, 2);
  gb.FramePixels(0, 0, 3, 1, 2, {1, 1, 1});
  auto localFrame = [&](int x, uint8_t pixel, const Bytes& table) {
    gb.b.insert(gb.b.end(), {0x2C, uint8_t(x), 0, 0, 0, 1, 0, 1, 0, 0x81});
    gb.b.insert(gb.b.end(), table.begin(), table.end());
    Bytes data = PackCodes(2, {4, pixel, 5});
    gb.b.insert(gb.b.end(), data.begin(), data.end());
  };
  localFrame(1, 2, {1, 1, 1, 2, 2, 2, 200, 100, 50, 4, 4, 4});
  gb.Gce(-1, 3);
  localFrame(2, 0, {9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  gb.Gce(0);
  localFrame(0, 0, {5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8});
  const Bytes bytes = gb.Done();
  const Bytes global1{16, 254, 7, 255}, local2{200, 100, 50, 255}, dark{9, 9, 9, 255};
  auto row = [](std::initializer_list<const Bytes*> pixels) {
    Bytes out;
    for (const Bytes* p : pixels) out.insert(out.end(), p->begin(), p->end());
    return out;
  };
  const Bytes want[4] = {row({&global1, &global1, &global1}), row({&global1, &local2, &global1}),
                         row({&global1, &local2, &dark}), row({&global1, &local2, &global1})};
  for (int frame = 0; frame < 4; ++frame) {
    ImageGIF img;
    ASSERT_TRUE(DecodeGif(bytes, img, frame)) << frame << ": " << img.LastError();
    EXPECT_EQ(RgbaBytes(img), want[frame]) << "frame " << frame;
  }
}

TEST(GifDecode, FramesOutsideTheScreenAreClippedOrSkipped) {
  GifBuilder gb(4, 4, 2);
  gb.Gce(0);
  gb.FramePixels(6, 0, 2, 2, 2, {1, 1, 1, 1});  // wholly outside: not a frame
  gb.FramePixels(2, 2, 3, 3, 2, {1, 2, 3, 1, 2, 3, 1, 2, 3});  // one column and row outside
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img));
  EXPECT_EQ(img.Settings().frameCount, 1);
  EXPECT_EQ(img.Width(), 4);
  EXPECT_EQ(IndexAt(img, 2, 2), 1);
  EXPECT_EQ(IndexAt(img, 3, 3), 2);
  EXPECT_EQ(IndexAt(img, 0, 0), 0) << "canvas filled with the transparent index";
  EXPECT_EQ(img.LastFrameRect().left, 2);
  EXPECT_EQ(img.LastFrameRect().width, 3);
}

TEST(GifDecode, ScreenOutsideTheFirstFrameShowsTheBackgroundColour) {
  GifBuilder gb(4, 2, 2);
  gb.b[11] = 2;  // background colour index
  gb.Gce(-1);
  gb.FramePixels(1, 0, 2, 1, 2, {1, 3});
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img));
  EXPECT_FALSE(img.IsTransparent());
  const int want[2][4] = {{2, 1, 3, 2}, {2, 2, 2, 2}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(IndexAt(img, x, y), want[y][x]) << x << "," << y;
  }
}

TEST(GifDecode, FrameSelectionEscapeAndTruncation) {
  GifBuilder gb(3, 2, 2);
  gb.FramePixels(0, 0, 3, 2, 2, {1, 1, 1, 1, 1, 1});
  gb.FramePixels(0, 0, 3, 2, 2, {2, 2, 2, 2, 2, 2});
  Bytes bytes = gb.Done();

  // Through the dispatcher: a missing frame fails, and the frame count still arrives.
  Image viaDispatch;
  viaDispatch.Settings().frameToRead = 2;
  MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
  EXPECT_FALSE(DecodeImageStream(viaDispatch, &in, ImageFormat::Gif));
  EXPECT_EQ(viaDispatch.Settings().frameCount, 2);
  Image second;
  second.Settings().frameToRead = 1;
  MemoryStream in2 = MakeReadStream(bytes.data(), bytes.size());
  ASSERT_TRUE(DecodeImageStream(second, &in2, ImageFormat::AutoDetect));
  EXPECT_EQ(second.ReadIndex(0, 0), 2);
  EXPECT_EQ(second.Format(), ImageFormat::Gif);

  ImageGIF negative;
  EXPECT_FALSE(DecodeGif(bytes, negative, -1));

  ImageGIF dims;
  dims.Settings().escape = -1;
  ASSERT_TRUE(DecodeGif(bytes, dims));
  EXPECT_FALSE(dims.HasBlock());
  EXPECT_EQ(dims.Width(), 3);
  EXPECT_EQ(dims.Height(), 2);

  ImageGIF cancelled;
  cancelled.Settings().escape = 1;
  EXPECT_FALSE(DecodeGif(bytes, cancelled));

  // Cut inside the first frame's data: a partial picture. Cut in the header: refused.
  // (13 bytes of header, 12 of table, then the first image's descriptor at 25.)
  for (size_t cut : {size_t(40), size_t(30), size_t(24), size_t(12), size_t(3)}) {
    Bytes part(bytes.begin(), bytes.begin() + long(cut));
    ImageGIF img;
    EXPECT_EQ(DecodeGif(part, img), cut >= 40) << cut;
  }
  ImageGIF refused;
  EXPECT_FALSE(DecodeGif(Bytes{'G', 'I', 'F', '7'}, refused));
}

TEST(GifDecode, DamagedFilesNeverCrash) {
  auto img = MakePaletteImage(30, 20, 8, 1, 77);
  auto b = MakePaletteImage(10, 10, 4, 0, 78);
  b->SetFrameOffset(5, 5);
  const Image* frames[] = {img.get(), b.get()};
  ImageGIF holder;
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, frames, 2, true));
  const Bytes good = StreamBytes(ms);
  std::mt19937 rng(1234);
  for (int i = 0; i < 3000; ++i) {
    Bytes bad = good;
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) bad[13 + rng() % (bad.size() - 13)] = uint8_t(rng());
    if (i % 5 == 0) bad.resize(13 + rng() % (bad.size() - 13));
    ImageGIF out;
    out.Settings().frameToRead = int(rng() % 3);
    DecodeGif(bad, out, out.Settings().frameToRead);
    if (out.HasBlock()) {
      EXPECT_GT(out.Width(), 0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Pillow as the other decoder, when it is installed.

TEST(GifInterop, PillowReadsTheIndicesWrittenInEveryCoding) {
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  ScratchDir dir;
  std::map<std::string, Bytes> expected;
  int n = 0;
  for (int bpp : {1, 4, 8}) {
    for (int pattern : {0, 1, 2}) {
      auto img = MakePaletteImage(123, 45, bpp, pattern, uint32_t(n));
      for (int coding : {0, 1, 2}) {
        std::string name = dir.File("f" + std::to_string(n++) + ".gif");
        Bytes bytes = EncodeGif(*img, coding);
        ASSERT_TRUE(WriteFileBytes(name, std::string(bytes.begin(), bytes.end())));
        expected[name] = TopDownIndices(*img);
      }
    }
  }
  std::string script =
      "import sys\nfrom PIL import Image\nfor n in sys.argv[1:]:\n"
      "  im = Image.open(n)\n  im.load()\n"
      "  print(n, im.mode, bytes(im.getdata()).hex())\n";
  std::string scriptPath = dir.File("read.py");
  ASSERT_TRUE(WriteFileBytes(scriptPath, script));
  std::string cmd = py + " " + scriptPath;
  for (const auto& [name, indices] : expected) cmd += " " + name;
  std::string out = RunCommand(cmd);
  size_t checked = 0;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t eol = out.find('\n', pos);
    std::string line = out.substr(pos, eol - pos);
    pos = eol == std::string::npos ? out.size() : eol + 1;
    char name[1024], mode[16];
    std::vector<char> hex(line.size() + 1);
    if (std::sscanf(line.c_str(), "%1023s %15s %s", name, mode, hex.data()) != 3) continue;
    const Bytes& want = expected[name];
    std::string wantHex;
    char tmp[3];
    for (uint8_t v : want) {
      std::snprintf(tmp, sizeof tmp, "%02x", v);
      wantHex += tmp;
    }
    EXPECT_EQ(std::string(mode), "P") << name;
    EXPECT_EQ(std::string(hex.data()), wantHex) << name;
    ++checked;
  }
  EXPECT_EQ(checked, expected.size()) << out;
}

TEST(GifInterop, PillowSeesTheAnimation) {
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  auto a = MakePaletteImage(20, 10, 8, 0, 41);
  auto b = MakePaletteImage(20, 10, 8, 1, 42);
  auto c = MakePaletteImage(20, 10, 8, 2, 43);
  std::vector<const Image*> frames{a.get(), b.get(), c.get()};
  for (int i = 0; i < 3; ++i) {
    const_cast<Image*>(frames[size_t(i)])->SetDelayTime(50);
    const_cast<Image*>(frames[size_t(i)])->SetFormatOption(uint32_t(i), ImageFormat::Gif);
  }
  ImageGIF holder;
  holder.SetLoopCount(3);
  holder.SetDisposal(2);
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, frames.data(), 3, true));
  Bytes bytes = StreamBytes(ms);
  ScratchDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("a.gif"), std::string(bytes.begin(), bytes.end())));
  std::string out = RunCommand(py + " -c \"from PIL import Image; im = Image.open('" +
                               dir.File("a.gif") +
                               "'); print(im.n_frames, im.info.get('loop'), im.info.get('duration'))\"");
  EXPECT_EQ(out, "3 2 500\n");
}

// ---------------------------------------------------------------------------------------------
// The corpus

// Valid files whose frame 0 differs from the reference, which shows frame 0's own rectangle
// without composing it onto the screen.
const std::map<std::string, std::string> kKnownDifferences = {
    {"gif/imagers_oob.gif",
     "the frame reaches past the screen: only the part on the screen is composed"},
    {"gif/giftest_animated_transparent_loop_frames_out_of_bounds.gif",
     "the first image lies wholly outside the screen and is not a frame: frame 0 is the next "
     "image"},
};

// R, G, B, A of `image` inside the rectangle (clipped to the image), top row first.
Bytes CropRgba(const Image& image, const ImageGIF::FrameRect& r) {
  Bytes all = RgbaBytes(image);
  Bytes out;
  const int w = image.Width(), h = image.Height();
  for (int y = std::max(0, r.top); y < std::min(h, r.top + r.height); ++y) {
    for (int x = std::max(0, r.left); x < std::min(w, r.left + r.width); ++x) {
      const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
      out.insert(out.end(), all.begin() + long(at), all.begin() + long(at + 4));
    }
  }
  return out;
}

// Damaged files in the corpus and what each gives. The truncated file is the first 3000 bytes
// of pillow_hopper.gif: the rows decoded before its data ends are that file's rows, and the
// picture stops short of the last row. The other's later frame reaches far past its 100 x 100
// screen; frame 0 is read at the screen's size. Any other damaged file must fail with a text.
void CheckDamagedOutcome(const CorpusEntry& e, bool ok, const ImageGIF& gif) {
  if (e.path == "gif/malformed_hopper_truncated.gif") {
    ASSERT_TRUE(ok) << gif.LastError();
    Image whole;
    ASSERT_TRUE(LoadImageFile(whole, (CorpusDir() + "/gif/pillow_hopper.gif").c_str(),
                              ImageFormat::Gif));
    ASSERT_EQ(gif.Width(), whole.Width());
    ASSERT_EQ(gif.Height(), whole.Height());
    const Bytes cut = TopDownIndices(gif), full = TopDownIndices(whole);
    const size_t w = size_t(whole.Width());
    size_t same = 0;
    while (same < size_t(whole.Height()) &&
           std::equal(cut.begin() + long(same * w), cut.begin() + long((same + 1) * w),
                      full.begin() + long(same * w)))
      ++same;
    EXPECT_GE(same, 16u) << "rows recovered before the cut";
    EXPECT_LT(same, size_t(whole.Height())) << "the cut file cannot hold the whole picture";
    EXPECT_STREQ(gif.Warning(), "GIF image data ends before the last pixel");
  } else if (e.path == "gif/pillow_decompression_bomb_extents.gif") {
    ASSERT_TRUE(ok) << gif.LastError();
    EXPECT_EQ(gif.Width(), 100);
    EXPECT_EQ(gif.Height(), 100);
    EXPECT_STREQ(gif.Warning(), "") << "frame 0 is whole";
  } else {
    EXPECT_FALSE(ok) << "damaged but loaded";
    EXPECT_STRNE(gif.LastError(), "");
  }
}

TEST(GifCorpus, EveryFileDecodesToTheReferenceOrFailsCleanly) {
  auto entries = CorpusEntries("gif");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  int matched = 0;
  for (const CorpusEntry& e : entries) {
    SCOPED_TRACE(e.path);
    FILE* f = fopen(e.FullPath().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ImageGIF gif;
    bool ok;
    {
      FileStream stream(f);
      ok = gif.DecodeFrom(&stream);
    }
    fclose(f);
    Image loaded;
    const bool loadedOk = LoadImageFile(loaded, e.FullPath().c_str(), ImageFormat::Gif);
    if (!e.Valid()) {
      CheckDamagedOutcome(e, ok, gif);
      continue;
    }
    ASSERT_TRUE(ok) << gif.LastError();
    ASSERT_TRUE(loadedOk);
    EXPECT_EQ(RgbaBytes(loaded), RgbaBytes(gif)) << "dispatcher and codec agree";
    if (!e.HasReference()) continue;
    const std::string sha = Sha256Hex(CropRgba(gif, gif.LastFrameRect()));
    auto known = kKnownDifferences.find(e.path);
    if (known != kKnownDifferences.end()) {
      EXPECT_NE(sha, e.sha) << "listed as differing but matches: " << known->second;
      continue;
    }
    EXPECT_EQ(sha, e.sha);
    ++matched;
  }
  EXPECT_GT(matched, 30);
  std::printf("GIF corpus: %d files match the reference, %zu known differences\n", matched,
              kKnownDifferences.size());
}

// Frame 0 composed onto the screen, against Pillow's frame 0 (a coalescing decoder): the same
// alpha everywhere and the same colour wherever the pixel is not transparent.
const std::map<std::string, std::string> kPillowDifferences = {
    {"gif/imagers_oob.gif", "Pillow widens the screen to hold the frame; it is clipped here"},
    {"gif/giftest_animated_transparent_loop_frames_out_of_bounds.gif",
     "Pillow widens the screen to hold the first image; here it is not a frame"},
};

TEST(GifCorpus, ComposedFrameZeroMatchesPillow) {
  auto entries = CorpusEntries("gif");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  ScratchDir dir;
  std::string script =
      "import sys\nfrom PIL import Image\nargs = sys.argv[1:]\n"
      "for src, dst in zip(args[0::2], args[1::2]):\n"
      "  im = Image.open(src)\n  im.load()\n"
      "  open(dst, 'wb').write(b'%d %d\\n' % im.size + im.convert('RGBA').tobytes())\n";
  ASSERT_TRUE(WriteFileBytes(dir.File("rgba.py"), script));
  std::string cmd = py + " " + dir.File("rgba.py");
  std::vector<const CorpusEntry*> valid;
  for (const CorpusEntry& e : entries) {
    if (!e.Valid()) continue;
    valid.push_back(&e);
    cmd += " " + e.FullPath() + " " + dir.File(std::to_string(valid.size()) + ".rgba");
  }
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
  int compared = 0;
  for (size_t i = 0; i < valid.size(); ++i) {
    const CorpusEntry& e = *valid[i];
    SCOPED_TRACE(e.path);
    std::string theirs = ReadFileBytes(dir.File(std::to_string(i + 1) + ".rgba"));
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(theirs.c_str(), "%d %d", &w, &h), 2);
    theirs.erase(0, theirs.find('\n') + 1);
    Image ours;
    ASSERT_TRUE(LoadImageFile(ours, e.FullPath().c_str(), ImageFormat::Gif));
    const Bytes rgba = RgbaBytes(ours);
    bool same = w == ours.Width() && h == ours.Height() && theirs.size() == rgba.size();
    for (size_t p = 0; same && p < rgba.size(); p += 4) {
      const uint8_t* t = reinterpret_cast<const uint8_t*>(theirs.data()) + p;
      same = rgba[p + 3] == t[3] && (t[3] == 0 || std::memcmp(&rgba[p], t, 3) == 0);
    }
    if (kPillowDifferences.count(e.path)) {
      EXPECT_FALSE(same) << "listed as differing but matches: " << kPillowDifferences.at(e.path);
      continue;
    }
    EXPECT_TRUE(same) << "Pillow " << w << "x" << h << ", here " << ours.Width() << "x"
                      << ours.Height();
    ++compared;
  }
  EXPECT_GT(compared, 30);
}

}  // namespace

namespace {

// The excused files against the reference's own reading, which is frame 0's rectangle alone:
// Pillow widens the screen to hold that rectangle, so its frame 0 cut to the rectangle must be
// the reference exactly. The part of it on this reader's screen must be what this reader shows
// there; a rectangle wholly off the screen is no frame here at all.
TEST(GifCorpus, KnownDifferencesAreOnlyTheFramePastTheScreen) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  for (const auto& [path, reason] : kKnownDifferences) {
    SCOPED_TRACE(path + ": " + reason);
    const std::string full = CorpusDir() + "/" + path;
    std::string theirs = RunCommand(
        py + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
             "b = im.dispose_extent; sys.stdout.buffer.write(b'%d %d %d %d\\n' % tuple(b) + "
             "im.convert('RGBA').crop(b).tobytes())\" " + full);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(theirs.c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1), 4);
    theirs.erase(0, theirs.find('\n') + 1);
    const Bytes rect(theirs.begin(), theirs.end());
    ASSERT_EQ(rect.size(), size_t(x1 - x0) * size_t(y1 - y0) * 4);
    std::string sha;
    for (const CorpusEntry& e : CorpusEntries("gif"))
      if (e.path == path) sha = e.sha;
    ASSERT_EQ(Sha256Hex(rect), sha) << "the reference is not frame 0's own rectangle";
    Image ours;
    ASSERT_TRUE(LoadImageFile(ours, full.c_str(), ImageFormat::Gif));
    const Bytes shown = RgbaBytes(ours);
    const int w = ours.Width(), h = ours.Height();
    // The rectangle's part on the screen.
    int onScreen = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x, ++onScreen) {
        const uint8_t* a = &shown[(size_t(y) * size_t(w) + size_t(x)) * 4];
        const uint8_t* b = &rect[(size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)) * 4];
        ASSERT_TRUE(a[3] == b[3] && (a[3] == 0 || std::memcmp(a, b, 3) == 0)) << "pixel " << x << "," << y;
      }
    if (reason.find("not a frame") != std::string::npos) {
      EXPECT_EQ(onScreen, 0) << "the skipped image lies on the screen";
    } else {
      EXPECT_GT(onScreen, 0);
      EXPECT_LT(onScreen, (x1 - x0) * (y1 - y0)) << "the frame lies wholly on the screen";
    }
  }
}

}  // namespace
