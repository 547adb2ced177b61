// Buffered byte source over a stream, so that run-length decoders do not make one virtual call
// per byte. It reads ahead of what it hands out: the stream's position is past the bytes used.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/byte_stream.h"

class ChunkReader {
 public:
  explicit ChunkReader(ByteStream* file) : file_(file), buffer_(1 << 16) {}
  int Get() {
    if (pos_ == len_ && !Fill()) return -1;
    return buffer_[pos_++];
  }
  bool Read(uint8_t* out, size_t n) {
    while (n > 0) {
      if (pos_ == len_ && !Fill()) return false;
      size_t take = std::min(n, len_ - pos_);
      std::memcpy(out, buffer_.data() + pos_, take);
      pos_ += take;
      out += take;
      n -= take;
    }
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      if (pos_ == len_ && !Fill()) return false;
      size_t take = size_t(std::min<uint64_t>(n, len_ - pos_));
      pos_ += take;
      n -= take;
    }
    return true;
  }

 private:
  bool Fill() {
    len_ = file_->ReadItems(buffer_.data(), 1, buffer_.size());
    pos_ = 0;
    return len_ > 0;
  }
  ByteStream* file_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, len_ = 0;
};
