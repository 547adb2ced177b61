#include "image/codecs/gif_coding.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/image_codec.h"
#include "image/pixel_access.h"

namespace gif {

// ---------------------------------------------------------------------------------------------
// Output

void Output::Put(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (used_ == sizeof(buffer_)) Drain();
    size_t n = std::min(size, sizeof(buffer_) - used_);
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
  }
}

void Output::Drain() {
  if (used_ != 0 && file_->WriteItems(buffer_, 1, used_) != used_) {
    used_ = 0;
    RaiseCodecError(kWriteError);
  }
  used_ = 0;
}

void Output::FlushAndCheck() {
  Drain();
  if (!file_->FlushOut() || file_->ErrorState() != 0) RaiseCodecError(kWriteError);
}

// ---------------------------------------------------------------------------------------------
// Pixel indices of a palette image, top row first, each row left to right.

namespace {

class IndexCursor {
 public:
  explicit IndexCursor(const Image& image)
      : image_(image), width_(image.Width()), row_(size_t(image.Width())) {
    y_ = image.Height() - 1;  // the top row is the last one in memory
    Load();
  }
  // False when the pixels are exhausted.
  bool Next(int& pixel) {
    if (x_ == width_) {
      if (--y_ < 0) return false;
      Load();
    }
    pixel = row_[size_t(x_++)];
    return true;
  }

 private:
  void Load() {
    x_ = 0;
    UnpackRowIndices(image_.RowPointer(y_), width_, image_.Bpp(), row_.data());
  }
  const Image& image_;
  int width_;
  int y_;
  int x_ = 0;
  std::vector<uint8_t> row_;
};

// Codes packed least significant bit first into data sub-blocks of at most `limit` bytes, each
// behind its length byte; Finish() ends the data with the block terminator.
class SubBlockWriter {
 public:
  SubBlockWriter(Output& out, size_t limit) : out_(out), limit_(limit) {}
  void PutCode(int code, int width) {
    acc_ |= uint32_t(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      Put(uint8_t(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  // The bits still held (fewer than 8, padded with zeros), the last sub-block, the terminator;
  // then checks the stream.
  void Finish() {
    if (bits_ > 0) Put(uint8_t(acc_));
    acc_ = 0;
    bits_ = 0;
    WriteBlock();
    out_.Put(0);
    out_.FlushAndCheck();
  }

 private:
  void Put(uint8_t b) {
    block_[used_++] = b;
    if (used_ == limit_) WriteBlock();
  }
  void WriteBlock() {
    if (used_ == 0) return;
    out_.Put(uint8_t(used_));
    out_.Put(block_, used_);
    used_ = 0;
  }
  Output& out_;
  size_t limit_;
  uint32_t acc_ = 0;
  int bits_ = 0;
  uint8_t block_[255];
  size_t used_ = 0;
};

// The code writer shared by the Lzw and Uncompressed codings: codes of a growing width in
// sub-blocks of 254 bytes.
class CodeWriter {
 public:
  CodeWriter(Output& out, int initWidth)
      : blocks_(out, 254), n_(initWidth), w_(initWidth), max_((1 << initWidth) - 1) {
    clear_ = 1 << (initWidth - 1);
    end_ = clear_ + 1;
    free_ = clear_ + 2;
  }
  int Clear() const { return clear_; }
  int End() const { return end_; }
  int free_;           // next free code
  bool clearPending_ = false;

  void Emit(int code) {
    blocks_.PutCode(code, w_);
    if (free_ > max_ || clearPending_) {
      if (clearPending_) {
        w_ = n_;
        max_ = (1 << n_) - 1;
        clearPending_ = false;
      } else {
        ++w_;
        max_ = (w_ == 12) ? 4096 : (1 << w_) - 1;
      }
    }
    if (code == end_) blocks_.Finish();
  }

 private:
  SubBlockWriter blocks_;
  int n_, w_, max_;
  int clear_, end_;
};

// Greedy LZW with a 5003-entry open-addressing dictionary, reset as soon as it is full.
void CodeLzw(Output& out, const Image& frame, int initWidth) {
  constexpr int kHashSize = 5003;
  std::vector<int32_t> keys(kHashSize, -1);
  std::vector<uint16_t> codes(kHashSize, 0);
  CodeWriter cw(out, initWidth);
  IndexCursor cursor(frame);
  int ent = 0;
  cursor.Next(ent);
  cw.Emit(cw.Clear());
  int p;
  while (cursor.Next(p)) {
    const int32_t key = (int32_t(p) << 12) + ent;
    int i = (p << 4) ^ ent;
    if (keys[size_t(i)] == key) {
      ent = codes[size_t(i)];
      continue;
    }
    if (keys[size_t(i)] >= 0) {
      const int step = (i == 0) ? 1 : kHashSize - i;
      bool found = false;
      do {
        i -= step;
        if (i < 0) i += kHashSize;
        if (keys[size_t(i)] == key) {
          found = true;
          break;
        }
      } while (keys[size_t(i)] >= 0);
      if (found) {
        ent = codes[size_t(i)];
        continue;
      }
    }
    cw.Emit(ent);
    ent = p;
    if (cw.free_ < 4096) {
      codes[size_t(i)] = uint16_t(cw.free_++);
      keys[size_t(i)] = key;
    } else {
      std::fill(keys.begin(), keys.end(), -1);
      cw.free_ = cw.Clear() + 2;
      cw.clearPending_ = true;
      cw.Emit(cw.Clear());
    }
  }
  cw.Emit(ent);
  cw.Emit(cw.End());
}

// Every pixel is its own code; the decoder's table grows as usual but is never used.
void CodeUncompressed(Output& out, const Image& frame, int initWidth) {
  CodeWriter cw(out, initWidth);
  IndexCursor cursor(frame);
  int previous = 0;
  cursor.Next(previous);
  cw.Emit(cw.Clear());
  bool more = true;
  while (more) {
    int next = 0;
    more = cursor.Next(next);
    cw.Emit(previous);
    if (cw.free_ < 4096) {
      ++cw.free_;
    } else {
      cw.free_ = cw.Clear() + 2;
      cw.clearPending_ = true;
      cw.Emit(cw.Clear());
    }
    previous = next;
  }
  cw.Emit(cw.End());
}

// Run-length coding whose codes any LZW decoder reads: runs are sent as codes of table
// entries that the decoder builds from repeated pixels, restarting with a clear code before
// the table would need a code beyond 12 bits. Sub-blocks of 255 bytes.
class RleCoder {
 public:
  RleCoder(Output& out, int initWidth) : blocks_(out, 255), n_(initWidth) {
    clear_ = 1 << (initWidth - 1);
    end_ = clear_ + 1;
    base_ = clear_ + 2;
    initBump_ = clear_ - 1;
    initClear_ = (initWidth <= 3) ? 9 : clear_ - 2;
    maxCodes_ = 4096 - (clear_ + 3);
  }

  void Run(const Image& frame) {
    Reset();
    EmitRaw(clear_);
    IndexCursor cursor(frame);
    int p;
    while (cursor.Next(p)) {
      if (runLength_ > 0 && p != runPixel_) Flush();
      if (runLength_ > 0 && p == runPixel_) {
        ++runLength_;
      } else {
        runPixel_ = p;
        runLength_ = 1;
      }
    }
    if (runLength_ > 0) Flush();
    EmitRaw(end_);
    blocks_.Finish();
  }

 private:
  void Reset() {
    w_ = n_;
    bump_ = initBump_;
    clearLimit_ = initClear_;
    codeCount_ = 0;
    tableLength_ = 0;
    justCleared_ = true;
  }
  void EmitRaw(int code) { blocks_.PutCode(code, w_); }
  void EmitPlain(int code) {
    justCleared_ = false;
    EmitRaw(code);
    ++codeCount_;
    if (codeCount_ >= bump_) {
      ++w_;
      bump_ += 1 << (w_ - 1);
    }
    if (codeCount_ >= clearLimit_) {
      EmitRaw(clear_);
      Reset();
    }
  }
  // Codes needed to send a run of x from an empty table with at most k table codes.
  static int Cost(int x, int k) {
    const int per = k * (k + 1) / 2;
    int cost = k * (x / per);
    const int r = x % per;
    if (r != 0) {
      int m = 1;
      while (m * (m + 1) < 2 * r) ++m;
      cost += m;
    }
    return cost;
  }
  void RestoreClearLimit() {
    clearLimit_ = initClear_;
    if (codeCount_ >= clearLimit_) {
      EmitRaw(clear_);
      Reset();
    }
  }
  void RunFromClear(int x) {
    const int v = runPixel_;
    clearLimit_ = maxCodes_;
    tablePixel_ = v;
    int j = 1;
    while (x > 0) {
      if (j == 1) {
        tableLength_ = 1;
        EmitPlain(v);
        x -= 1;
      } else if (x >= j) {
        tableLength_ = j;
        EmitPlain(base_ + j - 2);
        x -= j;
      } else if (x == 1) {
        ++tableLength_;
        EmitPlain(v);
        x = 0;
      } else {
        ++tableLength_;
        EmitPlain(base_ + x - 2);
        x = 0;
      }
      j = (codeCount_ == 0) ? 1 : j + 1;
    }
    RestoreClearLimit();
  }
  void RunWithTable(int x) {
    const int v = runPixel_;
    int reps = x / tableLength_;
    int left = x % tableLength_;
    int extra = left > 0 ? 1 : 0;
    if (codeCount_ + reps + extra > maxCodes_) {
      reps = maxCodes_ - codeCount_;
      left = x - reps * tableLength_;
      extra = 1 + Cost(left, maxCodes_);
    }
    if (1 + Cost(x, maxCodes_) < reps + extra) {
      EmitRaw(clear_);
      Reset();
      RunFromClear(x);
      return;
    }
    clearLimit_ = maxCodes_;
    const int code = base_ + tableLength_ - 2;
    for (; reps > 0; --reps) EmitPlain(code);
    if (left > 0) {
      if (justCleared_) {
        RunFromClear(left);
      } else if (left == 1) {
        EmitPlain(v);
      } else {
        EmitPlain(base_ + left - 2);
      }
    }
    RestoreClearLimit();
  }
  void Flush() {
    const int x = runLength_;
    const int v = runPixel_;
    if (x == 1) {
      EmitPlain(v);
    } else if (justCleared_) {
      RunFromClear(x);
    } else if (tableLength_ < 2 || tablePixel_ != v) {
      if (1 + Cost(x, maxCodes_) < x) {
        EmitRaw(clear_);
        Reset();
        RunFromClear(x);
      } else {
        for (int i = 0; i < x; ++i) EmitPlain(v);
      }
    } else {
      RunWithTable(x);
    }
    runLength_ = 0;
  }
  SubBlockWriter blocks_;
  int n_;
  int clear_, end_, base_, initBump_, initClear_, maxCodes_;
  int w_ = 0, bump_ = 0, clearLimit_ = 0, codeCount_ = 0;
  int runPixel_ = -1, runLength_ = 0;
  int tablePixel_ = -1, tableLength_ = 0;
  bool justCleared_ = true;
};

}  // namespace

void WriteImageData(Output& out, const Image& frame, GifCoding coding) {
  const int codeSize = std::max(2, frame.Bpp());
  out.Put(uint8_t(codeSize));
  switch (coding) {
    case GifCoding::Uncompressed:
      CodeUncompressed(out, frame, codeSize + 1);
      break;
    case GifCoding::Rle: {
      RleCoder rle(out, codeSize + 1);
      rle.Run(frame);
      break;
    }
    default:
      CodeLzw(out, frame, codeSize + 1);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {
constexpr size_t kReadBuffer = 16383;
}

Reader::Reader(ByteStream* file) : file_(file), buffer_(kReadBuffer) {
  base_ = std::max<int64_t>(0, file->Position());
}

bool Reader::Fill() {
  base_ += int64_t(end_);
  pos_ = end_ = 0;
  end_ = file_->ReadItems(buffer_.data(), 1, buffer_.size());
  return end_ > 0;
}

size_t Reader::Read(uint8_t* dest, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (pos_ == end_ && !Fill()) break;
    size_t n = std::min(size - done, end_ - pos_);
    std::memcpy(dest + done, buffer_.data() + pos_, n);
    pos_ += n;
    done += n;
  }
  return done;
}

void Reader::Seek(int64_t position) {
  if (position >= base_ && position <= base_ + int64_t(end_)) {
    pos_ = size_t(position - base_);
    return;
  }
  file_->SeekTo(position, 0);
  base_ = position;
  pos_ = end_ = 0;
}

void SkipSubBlocks(Reader& in) {
  for (;;) {
    int n = in.Get();
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) {
      if (in.Get() < 0) return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// LZW decoder

namespace {

// Reads variable-width codes from the data sub-blocks.
class CodeReader {
 public:
  explicit CodeReader(Reader& in) : in_(in) {}
  // -1 when the data ends (terminator or end of file).
  int Read(int width) {
    while (bits_ < width) {
      if (left_ == 0) {
        if (ended_) return -1;
        int n = in_.Get();
        if (n <= 0) {
          ended_ = true;
          return -1;
        }
        left_ = n;
      }
      int b = in_.Get();
      if (b < 0) {
        ended_ = true;
        left_ = 0;
        return -1;
      }
      --left_;
      acc_ |= uint32_t(b) << bits_;
      bits_ += 8;
    }
    int code = int(acc_ & ((1u << width) - 1));
    acc_ >>= width;
    bits_ -= width;
    return code;
  }
  // Consumes the rest of the data up to its terminator.
  void Finish() {
    if (ended_) return;
    for (; left_ > 0; --left_) {
      if (in_.Get() < 0) return;
    }
    SkipSubBlocks(in_);
    ended_ = true;
  }

 private:
  Reader& in_;
  uint32_t acc_ = 0;
  int bits_ = 0;
  int left_ = 0;
  bool ended_ = false;
};

struct LzwTables {
  uint16_t prefix[4096];
  uint16_t length[4096];
  uint8_t suffix[4096];
  uint8_t first[4096];
  uint8_t stack[4096];
};

}  // namespace

DecodeResult DecodeLzw(Reader& in, int minCodeSize, uint64_t pixelCount, PixelSink* sink) {
  DecodeResult result;
  auto t = std::make_unique<LzwTables>();
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  for (int c = 0; c < clear && c < 4096; ++c) {
    t->prefix[c] = 0;
    t->length[c] = 1;
    t->suffix[c] = uint8_t(c);
    t->first[c] = uint8_t(c);
  }
  CodeReader codes(in);
  int width = minCodeSize + 1;
  int next = clear + 2;
  int prev = -1;
  uint64_t produced = 0;
  while (produced < pixelCount) {
    const int code = codes.Read(width);
    if (code < 0) break;
    if (code == clear) {
      width = minCodeSize + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) {
      result.endCode = true;
      break;
    }
    if (prev < 0) {
      // The first code after a clear (or at the start) must be a pixel value.
      if (code > clear) {
        ++result.errors;
        break;
      }
    } else if (code <= next && next < 4096) {
      // A new entry: the previous string plus the first pixel of this one (of the previous
      // one when the code is the entry being made).
      const int firstPixel = (code == next) ? t->first[prev] : t->first[code];
      t->prefix[next] = uint16_t(prev);
      t->suffix[next] = uint8_t(firstPixel);
      t->first[next] = t->first[prev];
      t->length[next] = uint16_t(std::min<int>(t->length[prev] + 1, 4096));
      ++next;
      if (next >= (1 << width) && width < 12) ++width;
    } else if (code >= next) {
      // Beyond the table (a full table has no entry to make, so code == 4096 cannot occur).
      ++result.errors;
      break;
    }
    prev = code;
    size_t len = t->length[code];
    const uint64_t room = pixelCount - produced;
    if (sink != nullptr) {
      // Walk the prefix chain back to front into the string stack (at most 4096 entries).
      size_t pos = len;
      int c = code;
      while (pos > 0) {
        t->stack[--pos] = t->suffix[c];
        c = t->prefix[c];
      }
      sink->Put(t->stack, size_t(std::min<uint64_t>(len, room)));
    }
    produced += std::min<uint64_t>(len, room);
  }
  codes.Finish();
  result.pixels = produced;
  return result;
}

}  // namespace gif
