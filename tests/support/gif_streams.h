// GIF test helpers: a strict, independent GIF reader for checking what the encoder writes,
// palette and true-colour pictures, encoding and decoding through the codec, hand-made code
// streams for the decoder; the failing stream of tests/support/failing_stream.h with them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/codecs/image_gif.h"
#include "image/image.h"
#include "tests/support/failing_stream.h"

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
inline bool DecodeStrict(ParsedFrame& f, const Bytes& data, std::string& why) {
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

inline ParsedGif ParseGif(const Bytes& b) {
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

inline ParsedGif MustParse(const Bytes& b) {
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
inline Bytes TopDownIndices(const Image& image) {
  Bytes out;
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) out.push_back(image.ReadIndex(x, y));
  }
  return out;
}

// A palette image with a colourful palette and pixels drawn by `pattern`:
// 0 random, 1 horizontal runs of random length, 2 one colour.
inline std::unique_ptr<Image> MakePaletteImage(int w, int h, int bpp, int pattern, uint32_t seed) {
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

inline Bytes StreamBytes(MemoryStream& ms) {
  uint8_t* p = ms.TakeBuffer(false);
  return Bytes(p, p + ms.Size());
}

inline Bytes EncodeGif(const Image& image, int coding, int disposal = 0, const std::string& comment = "") {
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
inline bool DecodeGif(const Bytes& bytes, ImageGIF& out, int frame = 0) {
  MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
  out.Settings().frameToRead = frame;
  return out.DecodeFrom(&in);
}

// ---------------------------------------------------------------------------------------------
// Hand-made streams for the decoder: codes packed with the widths a decoder expects.

inline Bytes PackCodes(int codeSize, const std::vector<int>& codes) {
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
inline int IndexAt(const Image& image, int x, int yTop) {
  return image.ReadIndex(x, image.Height() - 1 - yTop);
}


// True-colour images as tiles

inline std::unique_ptr<Image> MakeTrueColour(int w, int h, uint32_t seed, bool fewColours) {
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
