// Private parts of the GIF codec: the buffered output, the three image-data codings, and the
// LZW decoder with its code reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/byte_stream.h"
#include "image/image.h"
#include "image/codecs/image_gif.h"

namespace gif {

constexpr const char* kWriteError = "Write error in GIF file";

// Bytes bound for a stream, gathered in a buffer; a short write raises kWriteError.
class Output {
 public:
  explicit Output(ByteStream* file) : file_(file) {}
  void Put(uint8_t b) {
    if (used_ == sizeof(buffer_)) Drain();
    buffer_[used_++] = b;
  }
  void Put(const void* data, size_t size);
  void PutLE16(uint16_t v) {
    Put(uint8_t(v));
    Put(uint8_t(v >> 8));
  }
  // Hands the buffered bytes to the stream, flushes it and checks its error state.
  void FlushAndCheck();

 private:
  void Drain();
  ByteStream* file_;
  uint8_t buffer_[8192];
  size_t used_ = 0;
};

// Writes the image data of `frame` (a palette image): the minimum code size byte, the coded
// pixels top row first in sub-blocks, the block terminator; then checks the stream.
void WriteImageData(Output& out, const Image& frame, GifCoding coding);

// Reads a GIF through a buffer of 16383 bytes with positions relative to the stream.
class Reader {
 public:
  explicit Reader(ByteStream* file);
  // -1 at the end of the data.
  int Get() {
    if (pos_ == end_ && !Fill()) return -1;
    return buffer_[pos_++];
  }
  // Reads up to `size` bytes; returns the number read.
  size_t Read(uint8_t* dest, size_t size);
  int64_t Tell() const { return base_ + int64_t(pos_); }
  void Seek(int64_t position);

 private:
  bool Fill();
  ByteStream* file_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, end_ = 0;
  int64_t base_ = 0;  // stream position of buffer_[0]
};

// Where decoded pixels go: rows of the frame in the order they are decoded; the receiver maps
// them onto the picture (clipping, interlace and transparency are its business).
class PixelSink {
 public:
  virtual ~PixelSink() = default;
  // `count` pixels that continue the frame at the current position.
  virtual void Put(const uint8_t* pixels, size_t count) = 0;
};

struct DecodeResult {
  int errors = 0;          // codes that could not be decoded
  bool endCode = false;    // the end code was seen
  uint64_t pixels = 0;     // pixels decoded
};

// Decodes one frame's LZW data that follows the minimum code size byte (already read, 2 to 11)
// up to its block terminator, feeding at most `pixelCount` pixels to `sink` (none when `sink`
// is null). Stops at the first bad code; the rest of the data is skipped either way.
DecodeResult DecodeLzw(Reader& in, int minCodeSize, uint64_t pixelCount, PixelSink* sink);

// Skips data sub-blocks up to and including the terminator.
void SkipSubBlocks(Reader& in);

}  // namespace gif
