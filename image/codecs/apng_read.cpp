#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/codecs/apng.h"
#include "image/codecs/image_png.h"
#include "image/image_codec.h"
#include "image/image_metadata.h"
#include "image/resolution.h"

namespace apng {
namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// Ancillary chunks read whole (profiles, text, EXIF) are refused above this size; a file may
// declare any length, and none of these needs more.
constexpr uint32_t kMaxReadChunk = 16u << 20;

constexpr uint32_t ChunkType(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
constexpr uint32_t kIHDR = ChunkType("IHDR"), kPLTE = ChunkType("PLTE"),
                   kIDAT = ChunkType("IDAT"), kIEND = ChunkType("IEND"),
                   kTRNS = ChunkType("tRNS"), kACTL = ChunkType("acTL"),
                   kFCTL = ChunkType("fcTL"), kFDAT = ChunkType("fdAT"),
                   kPHYS = ChunkType("pHYs"), kEXIF = ChunkType("eXIf"),
                   kICCP = ChunkType("iCCP"), kITXT = ChunkType("iTXt");

std::string TypeName(uint32_t type) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = char((type >> (24 - 8 * i)) & 0xFF);
    s[size_t(i)] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

// The stream ended inside the file: what was read before may still be kept.
struct Cut {};

// Chunks one after another, each checked against its CRC when it is finished. Data is read
// through the chunk, never past its end.
class Chunks {
 public:
  explicit Chunks(ByteStream* file) : file_(file), buffer_(1 << 16) {}

  void Signature() {
    uint8_t sig[8];
    if (!Raw(sig, 8)) throw Cut{};
    if (std::memcmp(sig, kSignature, 8) != 0) RaiseCodecError("Not a PNG file");
  }
  // Reads the next chunk's length and type.
  void Next() {
    uint8_t head[8];
    if (!Raw(head, 8)) throw Cut{};
    length = GetBE32(head);
    type = GetBE32(head + 4);
    if (length > kMaxChunkLength) RaiseCodecError("PNG chunk " + TypeName(type) + ": length too large");
    for (int i = 4; i < 8; ++i) {
      const uint8_t c = head[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        RaiseCodecError("PNG file damaged: invalid chunk type");
    }
    remaining = length;
    crc_ = crc32(0L, head + 4, 4);
  }
  bool Critical() const { return (type & 0x20000000u) == 0; }
  // Up to `n` bytes of the chunk's data; 0 at its end.
  size_t Some(uint8_t* out, size_t n) {
    n = std::min<size_t>(n, remaining);
    if (n == 0) return 0;
    if (!Raw(out, n)) throw Cut{};
    crc_ = crc32(crc_, out, uInt(n));
    remaining -= uint32_t(n);
    return n;
  }
  void Exact(uint8_t* out, size_t n) {
    if (Some(out, n) != n) RaiseCodecError("PNG chunk " + TypeName(type) + ": too short");
  }
  // The whole data of the chunk, grown as it arrives (a declared length allocates nothing);
  // what arrived stays in the buffer when the file ends inside it.
  const std::vector<uint8_t>& All() {
    data_.clear();
    while (remaining > 0) {
      const size_t at = data_.size();
      data_.resize(at + std::min<size_t>(remaining, 1 << 16));
      const size_t want = data_.size() - at;
      const size_t got = RawSome(data_.data() + at, want);
      data_.resize(at + got);
      crc_ = crc32(crc_, data_.data() + at, uInt(got));
      remaining -= uint32_t(got);
      if (got < want) throw Cut{};
    }
    return data_;
  }
  // What the last All() read.
  const std::vector<uint8_t>& Data() const { return data_; }
  // Skips what is left of the data and checks the CRC. A mismatch is an error for the chunks
  // the picture needs; for any other it is reported as false (the chunk's content is then not
  // to be used).
  bool Finish(bool required) {
    uint8_t scratch[4096];
    while (remaining > 0) Some(scratch, sizeof scratch);
    uint8_t stored[4];
    if (!Raw(stored, 4)) throw Cut{};
    if (GetBE32(stored) == uint32_t(crc_)) return true;
    if (required) RaiseCodecError(TypeName(type) + ": CRC error");
    return false;
  }

  uint32_t type = 0;
  uint32_t length = 0;
  uint32_t remaining = 0;

 private:
  bool Raw(uint8_t* out, size_t n) { return RawSome(out, n) == n; }
  size_t RawSome(uint8_t* out, size_t n) {
    size_t done = 0;
    while (n > 0) {
      if (pos_ == len_) {
        len_ = file_->ReadItems(buffer_.data(), 1, buffer_.size());
        pos_ = 0;
        if (len_ == 0) break;
      }
      const size_t take = std::min(n, len_ - pos_);
      std::memcpy(out, buffer_.data() + pos_, take);
      pos_ += take;
      out += take;
      n -= take;
      done += take;
    }
    return done;
  }

  ByteStream* file_;
  std::vector<uint8_t> buffer_, data_;
  size_t pos_ = 0, len_ = 0;
  uLong crc_ = 0;
};

struct Header {
  uint32_t width = 0, height = 0;
  int depth = 8;
  int colorType = 0;
  bool interlaced = false;
  int channels = 1;
  // Palette and transparency, RGBA.
  uint8_t palette[256][4] = {};
  int paletteSize = 0;
  bool havePalette = false;
  bool haveTrns = false;
  uint16_t trnsGrey = 0, trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
  // Bytes of one whole pixel (at least 1) for the filters.
  int FilterBytes() const { return std::max(1, channels * depth / 8); }
  uint64_t RowBytes(uint32_t w) const { return (uint64_t(w) * uint64_t(channels * depth) + 7) / 8; }
};

void ParseHeader(const uint8_t* d, Header& h) {
  h.width = GetBE32(d);
  h.height = GetBE32(d + 4);
  h.depth = d[8];
  h.colorType = d[9];
  if (h.width == 0 || h.height == 0 || h.width > kMaxChunkLength || h.height > kMaxChunkLength)
    RaiseCodecError("Invalid IHDR data: image size");
  if (d[10] != 0) RaiseCodecError("Invalid IHDR data: unknown compression method");
  if (d[11] != 0) RaiseCodecError("Invalid IHDR data: unknown filter method");
  if (d[12] > 1) RaiseCodecError("Invalid IHDR data: unknown interlace method");
  h.interlaced = d[12] == 1;
  const int dp = h.depth;
  bool ok = false;
  switch (h.colorType) {
    case 0: ok = dp == 1 || dp == 2 || dp == 4 || dp == 8 || dp == 16; h.channels = 1; break;
    case 2: ok = dp == 8 || dp == 16; h.channels = 3; break;
    case 3: ok = dp == 1 || dp == 2 || dp == 4 || dp == 8; h.channels = 1; break;
    case 4: ok = dp == 8 || dp == 16; h.channels = 2; break;
    case 6: ok = dp == 8 || dp == 16; h.channels = 4; break;
    default: break;
  }
  if (!ok) RaiseCodecError("Invalid IHDR data: bit depth and colour type");
}

struct FrameControl {
  uint32_t sequence = 0;
  uint32_t width = 0, height = 0, x = 0, y = 0;
  uint16_t delayNum = 0, delayDen = 0;
  uint8_t dispose = 0, blend = 0;
};

FrameControl ParseFrameControl(const uint8_t* d, const Header& h) {
  FrameControl f;
  f.sequence = GetBE32(d);
  f.width = GetBE32(d + 4);
  f.height = GetBE32(d + 8);
  f.x = GetBE32(d + 12);
  f.y = GetBE32(d + 16);
  f.delayNum = GetBE16(d + 20);
  f.delayDen = GetBE16(d + 22);
  f.dispose = d[24];
  f.blend = d[25];
  if (f.width == 0 || f.height == 0 || uint64_t(f.x) + f.width > h.width ||
      uint64_t(f.y) + f.height > h.height)
    RaiseCodecError("APNG: frame rectangle " + std::to_string(f.width) + "x" +
                    std::to_string(f.height) + "+" + std::to_string(f.x) + "+" +
                    std::to_string(f.y) + " outside the " + std::to_string(h.width) + "x" +
                    std::to_string(h.height) + " canvas");
  if (f.dispose > DisposePrevious) RaiseCodecError("APNG: unknown dispose operation");
  if (f.blend > BlendOver) RaiseCodecError("APNG: unknown blend operation");
  return f;
}

uint8_t Scale(unsigned v, int depth) {
  switch (depth) {
    case 1: return uint8_t(v * 255);
    case 2: return uint8_t(v * 85);
    case 4: return uint8_t(v * 17);
    default: return uint8_t(v);
  }
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Inflates, unfilters and converts the rows of one frame (all passes) into its RGBA rectangle.
class FrameDecoder {
 public:
  FrameDecoder(const Header& h, uint32_t width, uint32_t height, std::string& warning)
      : h_(h), width_(width), height_(height), warning_(warning) {
    rgba_.assign(size_t(width) * size_t(height) * 4, 0);
    // The widest row any pass has, with its filter byte.
    const uint64_t row = h.RowBytes(width) + 1;
    cur_.assign(size_t(row), 0);
    prev_.assign(size_t(row), 0);
    if (inflateInit(&zs_) != Z_OK) RaiseCodecError("zlib: cannot initialise");
    ready_ = true;
    pass_ = h.interlaced ? 0 : -1;
    StartPass();
  }
  ~FrameDecoder() {
    if (ready_) inflateEnd(&zs_);
  }
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  bool Done() const { return done_; }
  uint64_t RowsDone() const { return rowsDone_; }
  const uint8_t* Rgba() const { return rgba_.data(); }

  // Inflates `n` bytes of image data; the rows they complete are decoded.
  void Feed(const uint8_t* data, size_t n, const std::function<bool()>& stop) {
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = uInt(n);
    while (zs_.avail_in > 0 && !done_ && !ended_) {
      zs_.next_out = cur_.data() + fill_;
      zs_.avail_out = uInt(rowLength_ - fill_);
      const int ret = inflate(&zs_, Z_NO_FLUSH);
      fill_ = rowLength_ - zs_.avail_out;
      if (ret == Z_STREAM_END) ended_ = true;
      else if (ret != Z_OK && ret != Z_BUF_ERROR)
        RaiseCodecError(std::string("Decompression error in image data: ") +
                        (zs_.msg != nullptr ? zs_.msg : "zlib error"));
      if (fill_ == rowLength_) {
        if (stop && stop()) RaiseCodecError("Cancelled");
        Row();
      }
    }
    if (ended_ && !done_) RaiseCodecError("Not enough image data");
  }

 private:
  void StartPass() {
    static const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1},
                     dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (;;) {
      if (pass_ < 0) {
        px_ = py_ = 0;
        sx_ = sy_ = 1;
        passWidth_ = width_;
        passHeight_ = height_;
      } else {
        if (pass_ >= 7) {
          done_ = true;
          return;
        }
        px_ = uint32_t(x0[pass_]);
        py_ = uint32_t(y0[pass_]);
        sx_ = uint32_t(dx[pass_]);
        sy_ = uint32_t(dy[pass_]);
        passWidth_ = width_ > px_ ? (width_ - px_ + sx_ - 1) / sx_ : 0;
        passHeight_ = height_ > py_ ? (height_ - py_ + sy_ - 1) / sy_ : 0;
        if (passWidth_ == 0 || passHeight_ == 0) {
          ++pass_;
          continue;
        }
      }
      rowLength_ = size_t(h_.RowBytes(passWidth_)) + 1;
      std::fill(prev_.begin(), prev_.end(), 0);
      row_ = 0;
      fill_ = 0;
      return;
    }
  }

  void Row() {
    uint8_t* line = cur_.data() + 1;
    const uint8_t* up = prev_.data() + 1;
    const size_t bytes = rowLength_ - 1;
    const size_t bpp = size_t(h_.FilterBytes());
    switch (cur_[0]) {
      case 0: break;
      case 1:
        for (size_t i = bpp; i < bytes; ++i) line[i] = uint8_t(line[i] + line[i - bpp]);
        break;
      case 2:
        for (size_t i = 0; i < bytes; ++i) line[i] = uint8_t(line[i] + up[i]);
        break;
      case 3:
        for (size_t i = 0; i < bytes; ++i)
          line[i] = uint8_t(line[i] + (((i >= bpp ? line[i - bpp] : 0) + up[i]) >> 1));
        break;
      case 4:
        for (size_t i = 0; i < bytes; ++i)
          line[i] = uint8_t(line[i] + Paeth(i >= bpp ? line[i - bpp] : 0, up[i],
                                            i >= bpp ? up[i - bpp] : 0));
        break;
      default:
        RaiseCodecError("bad adaptive filter value");
    }
    Convert(line, py_ + row_ * sy_);
    std::swap(cur_, prev_);
    fill_ = 0;
    ++rowsDone_;
    if (++row_ == passHeight_) {
      if (pass_ < 0) done_ = true;
      else {
        ++pass_;
        StartPass();
      }
    }
  }

  unsigned Sample(const uint8_t* line, uint32_t i) const {
    const int d = h_.depth;
    if (d == 8) return line[i];
    if (d == 16) return unsigned(line[2 * i] << 8) | line[2 * i + 1];
    const uint32_t bit = i * uint32_t(d);
    return (line[bit / 8] >> (8 - d - int(bit % 8))) & ((1u << d) - 1);
  }
  uint8_t Byte(unsigned v) const { return h_.depth == 16 ? uint8_t(v >> 8) : Scale(v, h_.depth); }

  void Convert(const uint8_t* line, uint32_t y) {
    uint8_t* out = rgba_.data() + size_t(y) * width_ * 4;
    const int c = h_.channels;
    for (uint32_t k = 0; k < passWidth_; ++k) {
      uint8_t* p = out + size_t(px_ + k * sx_) * 4;
      const uint32_t s = k * uint32_t(c);
      switch (h_.colorType) {
        case 0: {
          const unsigned g = Sample(line, s);
          p[0] = p[1] = p[2] = Byte(g);
          p[3] = h_.haveTrns && g == h_.trnsGrey ? 0 : 255;
          break;
        }
        case 2: {
          const unsigned r = Sample(line, s), g = Sample(line, s + 1), b = Sample(line, s + 2);
          p[0] = Byte(r);
          p[1] = Byte(g);
          p[2] = Byte(b);
          p[3] = h_.haveTrns && r == h_.trnsRed && g == h_.trnsGreen && b == h_.trnsBlue ? 0 : 255;
          break;
        }
        case 3: {
          const unsigned i = Sample(line, s);
          if (int(i) < h_.paletteSize) {
            std::memcpy(p, h_.palette[i], 4);
          } else {
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
            if (warning_.empty()) warning_ = "APNG: palette index outside the palette";
          }
          break;
        }
        case 4:
          p[0] = p[1] = p[2] = Byte(Sample(line, s));
          p[3] = Byte(Sample(line, s + 1));
          break;
        default:
          p[0] = Byte(Sample(line, s));
          p[1] = Byte(Sample(line, s + 1));
          p[2] = Byte(Sample(line, s + 2));
          p[3] = Byte(Sample(line, s + 3));
          break;
      }
    }
  }

  const Header& h_;
  uint32_t width_, height_;
  std::string& warning_;
  std::vector<uint8_t> rgba_, cur_, prev_;
  z_stream zs_{};
  bool ready_ = false, done_ = false, ended_ = false;
  int pass_ = -1;
  uint32_t px_ = 0, py_ = 0, sx_ = 1, sy_ = 1, passWidth_ = 0, passHeight_ = 0, row_ = 0;
  size_t rowLength_ = 1, fill_ = 0;
  uint64_t rowsDone_ = 0;
};

// Inflates a zlib stream of at most `limit` bytes; empty when it is damaged or larger.
std::vector<uint8_t> InflateSmall(const uint8_t* data, size_t size, size_t limit) {
  std::vector<uint8_t> out;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return out;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = uInt(size);
  uint8_t piece[16384];
  int ret = Z_OK;
  while (ret == Z_OK) {
    zs.next_out = piece;
    zs.avail_out = sizeof piece;
    ret = inflate(&zs, Z_NO_FLUSH);
    const size_t got = sizeof piece - zs.avail_out;
    if (out.size() + got > limit) {
      ret = Z_DATA_ERROR;
      break;
    }
    out.insert(out.end(), piece, piece + got);
    if (ret == Z_BUF_ERROR || (ret == Z_OK && got == 0 && zs.avail_in == 0)) break;
  }
  inflateEnd(&zs);
  if (ret != Z_STREAM_END) out.clear();
  return out;
}

// Blends a frame's rectangle onto the canvas.
void BlendOnto(std::vector<uint8_t>& canvas, uint32_t canvasWidth, const FrameControl& f,
               const uint8_t* rgba) {
  for (uint32_t r = 0; r < f.height; ++r) {
    uint8_t* d = canvas.data() + (size_t(f.y + r) * canvasWidth + f.x) * 4;
    const uint8_t* s = rgba + size_t(r) * f.width * 4;
    if (f.blend == BlendSource) {
      std::memcpy(d, s, size_t(f.width) * 4);
      continue;
    }
    for (uint32_t k = 0; k < f.width; ++k, d += 4, s += 4) {
      const uint32_t sa = s[3];
      if (sa == 255) {
        std::memcpy(d, s, 4);
      } else if (sa != 0) {
        // Over: out = src·a + dst·da·(1 − a), in units of 255.
        const uint32_t dw = uint32_t(d[3]) * (255 - sa);
        const uint32_t out255 = sa * 255 + dw;
        for (int c = 0; c < 3; ++c)
          d[c] = uint8_t((uint32_t(s[c]) * sa * 255 + uint32_t(d[c]) * dw + out255 / 2) / out255);
        d[3] = uint8_t((out255 + 127) / 255);
      }
    }
  }
}

void ClearRect(std::vector<uint8_t>& canvas, uint32_t canvasWidth, const FrameControl& f) {
  for (uint32_t r = 0; r < f.height; ++r)
    std::memset(canvas.data() + (size_t(f.y + r) * canvasWidth + f.x) * 4, 0, size_t(f.width) * 4);
}

void CopyRect(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, uint32_t canvasWidth,
              const FrameControl& f) {
  for (uint32_t r = 0; r < f.height; ++r) {
    const size_t at = (size_t(f.y + r) * canvasWidth + f.x) * 4;
    std::memcpy(to.data() + at, from.data() + at, size_t(f.width) * 4);
  }
}

class Reader {
 public:
  Reader(ByteStream* file, int first, int last, const FrameSink& sink, Animation& animation,
         std::string& warning, const std::function<bool()>& stop)
      : chunks_(file), first_(first), last_(last), sink_(sink), a_(animation),
        warning_(warning), stop_(stop) {}

  void Run() {
    try {
      Body();
    } catch (const Cut&) {
      OnCut();
    }
  }

 private:
  void Body() {
    chunks_.Signature();
    chunks_.Next();
    if (chunks_.type != kIHDR || chunks_.length != 13) RaiseCodecError("PNG file damaged: IHDR missing");
    uint8_t ihdr[13];
    chunks_.Exact(ihdr, 13);
    chunks_.Finish(true);
    ParseHeader(ihdr, h_);
    a_.width = h_.width;
    a_.height = h_.height;
    a_.alpha = h_.colorType == 4 || h_.colorType == 6;
    a_.interlaced = h_.interlaced;
    if (!ImageSizeAllowed(h_.width, h_.height, 32)) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
    canvasBytes_ = uint64_t(h_.width) * h_.height * 4;

    bool seenData = false;  // the first IDAT has been reached
    chunks_.Next();
    for (;;) {
      const uint32_t type = chunks_.type;
      if (type == kIEND) {
        chunks_.Finish(false);
        break;
      }
      if (type == kIDAT) {
        if (seenData) RaiseCodecError("PNG file damaged: IDAT chunks apart");
        seenData = true;
        if (!animated_) RaiseCodecError("PNG file without animation control");
        if (h_.colorType == 3 && !h_.havePalette) RaiseCodecError("Missing PLTE before IDAT");
        if (pending_) {
          // The default image is the animation's first frame: it covers the whole canvas.
          if (pendingControl_.width != h_.width || pendingControl_.height != h_.height ||
              pendingControl_.x != 0 || pendingControl_.y != 0)
            RaiseCodecError("APNG: the first frame does not cover the canvas");
          a_.defaultImageIsFrame = true;
          if (DecodeFrame(kIDAT)) return;
        } else {
          SkipData(kIDAT);
        }
        continue;  // the chunk after the image data has been read
      }
      if (type == kFDAT) {
        if (!seenData) RaiseCodecError("APNG: fdAT before IDAT");
        if (!pending_) RaiseCodecError("APNG: fdAT without fcTL");
        if (DecodeFrame(kFDAT)) return;
        continue;
      }
      if (type == kFCTL) {
        if (!animated_) {
          Skip();
        } else {
          if (chunks_.length != 26) RaiseCodecError("APNG: fcTL of wrong length");
          if (pending_) RaiseCodecError("APNG: fcTL without image data");
          uint8_t d[26];
          chunks_.Exact(d, 26);
          chunks_.Finish(true);
          pendingControl_ = ParseFrameControl(d, h_);
          CheckSequence(pendingControl_.sequence);
          if (pendingControl_.delayDen == 0) pendingControl_.delayDen = 100;
          pending_ = true;
          chunks_.Next();
        }
        continue;
      }
      if (!seenData) {
        if (type == kACTL) {
          ReadAnimationControl();
          continue;
        }
        if (type == kPLTE) {
          ReadPalette();
          continue;
        }
        if (type == kTRNS) {
          ReadTransparency();
          continue;
        }
      }
      Ancillary(type);
    }
    if (!seenData) RaiseCodecError("No IDATs in PNG file");
    if (pending_) RaiseCodecError("APNG: fcTL without image data");
    if (frames_ == 0) RaiseCodecError("APNG: no frames");
    if (last_ >= 0 && frames_ <= uint32_t(last_)) RaiseCodecError("PNG frame not found");
    if (frames_ != a_.frameCount && warning_.empty())
      warning_ = "APNG: acTL declares " + std::to_string(a_.frameCount) + " frames, the file holds " +
                 std::to_string(frames_);
  }

  void Skip() {
    chunks_.Finish(chunks_.Critical());
    chunks_.Next();
  }

  void Ancillary(uint32_t type) {
    if (chunks_.Critical() && type != kPLTE)
      RaiseCodecError("PNG file damaged: unexpected critical chunk " + TypeName(type));
    if (type == kACTL) RaiseCodecError("APNG: acTL after the image data");
    const bool wanted = type == kPHYS || type == kEXIF || type == kICCP || type == kITXT;
    if (!wanted || chunks_.length > kMaxReadChunk || !BufferSizeAllowed(chunks_.length)) {
      Skip();
      return;
    }
    const std::vector<uint8_t>& d = chunks_.All();
    const bool intact = chunks_.Finish(false);
    if (intact) Metadata(type, d);
    else if (warning_.empty()) warning_ = TypeName(type) + ": CRC error";
    chunks_.Next();
  }

  void Metadata(uint32_t type, const std::vector<uint8_t>& d) {
    if (type == kPHYS && d.size() == 9 && d[8] == 1) {
      // Metres; dots per inch as the still reader gives them.
      auto dpi = [](uint32_t v) {
        const double x = double(v) * 0.0254;
        return x > 2147483647.0 ? 0 : NearestDpi(x);
      };
      a_.xDpi = dpi(GetBE32(d.data()));
      a_.yDpi = dpi(GetBE32(d.data() + 4));
    } else if (type == kEXIF && a_.metadata.exif.empty()) {
      a_.metadata.exif = ExifFromPayload(d.data(), d.size());
    } else if (type == kICCP && a_.metadata.icc.empty()) {
      const auto end = std::find(d.begin(), d.end(), uint8_t(0));
      const size_t name = size_t(end - d.begin());
      if (name >= 1 && name <= 79 && name + 2 <= d.size() && d[name + 1] == 0)
        a_.metadata.icc = InflateSmall(d.data() + name + 2, d.size() - name - 2, kMaxReadChunk);
    } else if (type == kITXT && a_.metadata.xmp.empty()) {
      static const char kKey[] = "XML:com.adobe.xmp";
      const size_t keyLength = sizeof kKey;  // with its zero byte
      if (d.size() < keyLength + 2 || std::memcmp(d.data(), kKey, keyLength) != 0) return;
      size_t at = keyLength;
      const bool compressed = d[at] == 1;
      at += 2;
      for (int field = 0; field < 2; ++field) {  // language tag, translated keyword
        while (at < d.size() && d[at] != 0) ++at;
        if (at >= d.size()) return;
        ++at;
      }
      if (compressed) a_.metadata.xmp = InflateSmall(d.data() + at, d.size() - at, kMaxReadChunk);
      else a_.metadata.xmp.assign(d.begin() + long(at), d.end());
    }
  }

  void ReadAnimationControl() {
    if (animated_) RaiseCodecError("APNG: second acTL");
    if (chunks_.length != 8) RaiseCodecError("APNG: acTL of wrong length");
    uint8_t d[8];
    chunks_.Exact(d, 8);
    chunks_.Finish(true);
    a_.frameCount = GetBE32(d);
    a_.plays = GetBE32(d + 4);
    if (a_.frameCount == 0 || a_.frameCount > kMaxChunkLength)
      RaiseCodecError("APNG: acTL declares no frames");
    animated_ = true;
    if (first_ >= 0 && uint32_t(first_) >= a_.frameCount) RaiseCodecError("PNG frame not found");
    chunks_.Next();
  }

  void ReadPalette() {
    if (h_.havePalette) RaiseCodecError("Duplicate PLTE chunk");
    if (chunks_.length % 3 != 0 || chunks_.length == 0 || chunks_.length > 768)
      RaiseCodecError("Invalid palette length");
    uint8_t d[768];
    chunks_.Exact(d, chunks_.length);
    chunks_.Finish(true);
    h_.paletteSize = int(chunks_.length / 3);
    for (int i = 0; i < h_.paletteSize; ++i) {
      h_.palette[i][0] = d[3 * i];
      h_.palette[i][1] = d[3 * i + 1];
      h_.palette[i][2] = d[3 * i + 2];
      h_.palette[i][3] = 255;
    }
    h_.havePalette = true;
    chunks_.Next();
  }

  void ReadTransparency() {
    const uint32_t n = chunks_.length;
    const bool fits = h_.colorType == 0   ? n == 2
                      : h_.colorType == 2 ? n == 6
                      : h_.colorType == 3 ? h_.havePalette && n >= 1 && n <= uint32_t(h_.paletteSize)
                                          : false;
    if (!fits || h_.haveTrns) {
      // As the still reader does: a tRNS that does not fit the colour type is left out.
      if (warning_.empty()) warning_ = "tRNS: invalid";
      Skip();
      return;
    }
    uint8_t d[256];
    chunks_.Exact(d, n);
    if (!chunks_.Finish(false)) {
      if (warning_.empty()) warning_ = "tRNS: CRC error";
      chunks_.Next();
      return;
    }
    h_.haveTrns = true;
    a_.alpha = true;
    if (h_.colorType == 0) {
      h_.trnsGrey = GetBE16(d);
    } else if (h_.colorType == 2) {
      h_.trnsRed = GetBE16(d);
      h_.trnsGreen = GetBE16(d + 2);
      h_.trnsBlue = GetBE16(d + 4);
    } else {
      for (uint32_t i = 0; i < n && int(i) < h_.paletteSize; ++i) h_.palette[i][3] = d[i];
    }
    chunks_.Next();
  }

  void CheckSequence(uint32_t sequence) {
    if (sequence != nextSequence_)
      RaiseCodecError("APNG: sequence number " + std::to_string(sequence) + ", expected " +
                      std::to_string(nextSequence_));
    ++nextSequence_;
  }

  // Skips the default image's data chunks when it is not part of the animation.
  void SkipData(uint32_t type) {
    while (chunks_.type == type) Skip();
  }

  // Decodes the image data chunks of the pending frame and composes it. True when the reading
  // is over (the last frame asked for has been handed out).
  bool DecodeFrame(uint32_t type) {
    const FrameControl f = pendingControl_;
    decodingControl_ = f;
    pending_ = false;
    if (frames_ >= a_.frameCount) RaiseCodecError("APNG: more frames than acTL declares");
    if (canvas_.empty()) {
      if (!BufferSizeAllowed(canvasBytes_ * 2)) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
      canvas_.assign(size_t(canvasBytes_), 0);
    }
    decoder_ = std::make_unique<FrameDecoder>(h_, f.width, f.height, warning_);
    decoding_ = true;
    // Each chunk is checked against its CRC before its data is used.
    while (chunks_.type == type) {
      if (type == kFDAT && chunks_.length < 4) RaiseCodecError("APNG: fdAT too short");
      if (!BufferSizeAllowed(chunks_.length)) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
      const std::vector<uint8_t>& data = chunks_.All();
      chunks_.Finish(true);
      size_t skip = 0;
      if (type == kFDAT) {
        CheckSequence(GetBE32(data.data()));
        skip = 4;
      }
      if (!decoder_->Done()) decoder_->Feed(data.data() + skip, data.size() - skip, stop_);
      chunks_.Next();
    }
    if (!decoder_->Done()) RaiseCodecError("Not enough image data");
    decoding_ = false;
    return Compose(f, decoder_->Rgba());
  }

  bool Compose(const FrameControl& f, const uint8_t* rgba) {
    const uint32_t index = frames_++;
    FrameControl g = f;
    if (index == 0 && g.dispose == DisposePrevious) g.dispose = DisposeBackground;
    if (g.dispose == DisposePrevious) {
      saved_.resize(canvas_.size());
      CopyRect(canvas_, saved_, h_.width, g);
    }
    BlendOnto(canvas_, h_.width, g, rgba);
    if (int64_t(index) >= first_) {
      ++handedOut_;
      if (!BufferSizeAllowed((handedOut_ + 2) * canvasBytes_))
        RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
      Frame out;
      out.index = int(index);
      out.rgba = canvas_.data();
      out.delayNum = g.delayNum;
      out.delayDen = g.delayDen;
      out.x = g.x;
      out.y = g.y;
      out.width = g.width;
      out.height = g.height;
      out.dispose = g.dispose;
      out.blend = g.blend;
      sink_(a_, out);
    }
    if (last_ >= 0 && int64_t(index) >= last_) return true;
    if (g.dispose == DisposeBackground) ClearRect(canvas_, h_.width, g);
    else if (g.dispose == DisposePrevious) CopyRect(saved_, canvas_, h_.width, g);
    return false;
  }

  // The stream ended inside the file. The frames handed out stay; a first frame cut in its
  // image data is handed out with the rows it has (the rest transparent), as the still reader
  // keeps the rows of a cut file.
  void OnCut() {
    bool partial = false;
    if (decoding_ && decoder_ != nullptr) {
      if (!decoder_->Done() && frames_ == 0 && first_ <= 0) {
        // The rows of what arrived of the chunk the file ends in (an fdAT's first four bytes
        // are its sequence number).
        const std::vector<uint8_t>& data = chunks_.Data();
        const size_t skip = chunks_.type == kFDAT ? 4 : 0;
        if ((chunks_.type == kIDAT || chunks_.type == kFDAT) && data.size() > skip) {
          try {
            decoder_->Feed(data.data() + skip, data.size() - skip, stop_);
          } catch (const CodecError&) {
            // Damage in the last bytes: the rows before it stay.
          }
        }
        partial = !decoder_->Done() && decoder_->RowsDone() > 0;
      }
      // A frame whose data all arrived (the file ends after it) is kept whole.
      if (decoder_->Done() || partial) {
        decoding_ = false;
        Compose(decodingControl_, decoder_->Rgba());
      }
    }
    if (handedOut_ == 0) RaiseCodecError("Read Error");
    if (last_ >= 0 && frames_ <= uint32_t(last_)) RaiseCodecError("PNG frame not found");
    if (last_ >= 0) return;  // every frame asked for was read
    warning_ = partial ? "Read Error: the file ends inside frame 1"
                       : "Read Error: the file ends after frame " + std::to_string(frames_) +
                             " of " + std::to_string(a_.frameCount);
  }

  Chunks chunks_;
  int64_t first_, last_;
  const FrameSink& sink_;
  Animation& a_;
  std::string& warning_;
  const std::function<bool()>& stop_;
  Header h_;
  bool animated_ = false;
  bool pending_ = false;
  FrameControl pendingControl_;
  // The frame whose image data is being read, for a cut inside it.
  bool decoding_ = false;
  FrameControl decodingControl_;
  std::unique_ptr<FrameDecoder> decoder_;
  uint32_t nextSequence_ = 0;
  uint32_t frames_ = 0;
  uint64_t handedOut_ = 0;
  uint64_t canvasBytes_ = 0;
  std::vector<uint8_t> canvas_, saved_;
};

}  // namespace

int DelayMs(uint16_t num, uint16_t den) {
  if (den == 0) den = 100;
  return int((uint32_t(num) * 1000 + den / 2) / den);
}

bool IsAnimated(ByteStream* file) {
  const int64_t start = file->Position();
  bool animated = false;
  uint8_t head[8];
  if (file->ReadItems(head, 1, 8) == 8 && std::memcmp(head, kSignature, 8) == 0) {
    // Chunk headers up to the first IDAT, each chunk's data seeked over.
    for (int i = 0; i < 4096; ++i) {
      if (file->ReadItems(head, 1, 8) != 8) break;
      const uint32_t length = GetBE32(head), type = GetBE32(head + 4);
      if (type == kACTL) {
        animated = true;
        break;
      }
      if (type == kIDAT || type == kIEND || length > kMaxChunkLength) break;
      if (!file->SeekTo(int64_t(length) + 4, 1)) break;
    }
  }
  file->SeekTo(start, 0);
  return animated;
}

void Read(ByteStream* file, int first, int last, const FrameSink& sink, Animation& animation,
          std::string& warning, const std::function<bool()>& stop) {
  warning.clear();
  animation = Animation{};
  Reader reader(file, first, last, sink, animation, warning, stop);
  reader.Run();
}

namespace {

// A composed canvas as an image of 24 bits, with an alpha plane when a pixel is less than
// opaque.
void FillFromCanvas(Image& out, uint32_t w, uint32_t h, const uint8_t* rgba) {
  bool opaque = true;
  for (size_t i = 3; i < size_t(w) * h * 4 && opaque; i += 4) opaque = rgba[i] == 255;
  if (out.Create(w, h, 24, ImageFormat::Png) == nullptr) RaiseCodecError(out.LastError());
  if (!opaque) {
    out.CreateAlpha();
    if (!out.HasAlpha()) RaiseCodecError("can't allocate memory");
  }
  uint8_t* alpha = out.AlphaPlane();
  for (uint32_t r = 0; r < h; ++r) {
    const int y = int(h - 1 - r);
    const uint8_t* in = rgba + size_t(r) * w * 4;
    uint8_t* bgr = out.RowPointer(y);
    uint8_t* a = alpha != nullptr ? alpha + size_t(y) * w : nullptr;
    for (uint32_t x = 0; x < w; ++x, in += 4, bgr += 3) {
      bgr[0] = in[2];
      bgr[1] = in[1];
      bgr[2] = in[0];
      if (a != nullptr) a[x] = in[3];
    }
  }
}

FrameDisposal DisposalOf(uint8_t op) {
  return op == DisposeBackground ? FrameDisposal::Background
         : op == DisposePrevious ? FrameDisposal::Previous
                                 : FrameDisposal::Keep;
}

}  // namespace

void DecodeInto(Image& image, ByteStream* file) {
  const bool all = image.Settings().readAllFrames;
  const int target = all ? 0 : image.Settings().frameToRead;
  if (target < 0) RaiseCodecError("PNG frame not found");
  auto sequence = std::make_shared<FrameSequence>();
  Animation a;
  std::string warning;
  const FrameSink keep = [&](const Animation& an, const Frame& f) {
    std::unique_ptr<Image> later;
    Image* out = &image;
    if (!sequence->timing.empty()) {
      later = std::make_unique<Image>(ImageFormat::Png);
      out = later.get();
    }
    FillFromCanvas(*out, an.width, an.height, f.rgba);
    FrameTiming t;
    t.delayMs = DelayMs(f.delayNum, f.delayDen);
    t.disposal = DisposalOf(f.dispose);
    t.blend = f.blend == BlendOver ? FrameBlend::Over : FrameBlend::Replace;
    sequence->timing.push_back(t);
    if (later) sequence->more.push_back(std::move(later));
  };
  try {
    Read(file, target, all ? -1 : target, keep, a, warning,
         [&image] { return StopRequested(image.Settings()); });
  } catch (const CodecError&) {
    // A failed reading still tells how many frames the file declares.
    image.Settings().frameCount = int32_t(std::min<uint32_t>(a.frameCount, INT32_MAX));
    throw;
  }
  ImageSettings& s = image.Settings();
  s.frameCount = int32_t(std::min<uint32_t>(a.frameCount, INT32_MAX));
  image.SetDelayTime(sequence->timing[0].delayMs / 10);
  if (a.xDpi > 0 && a.yDpi > 0) {
    image.SetHorizontalDpi(a.xDpi);
    image.SetVerticalDpi(a.yDpi);
  }
  image.SetFormatOption(a.interlaced ? PngOption::Interlace : 0, ImageFormat::Png);
  s.metadata = MakeMetadata(std::move(a.metadata.exif), std::move(a.metadata.icc),
                            std::move(a.metadata.xmp));
  sequence->loopCount = int(std::min<uint32_t>(a.plays, INT32_MAX));
  if (all && sequence->Count() > 1) image.SetFrames(std::move(sequence));
  image.SetWarning(warning.c_str());
}

}  // namespace apng
