// A memory stream that accepts `limit` bytes and then fails every write (whole writes and single
// bytes alike), for checking that an encoder reports a failed write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/byte_stream.h"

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
