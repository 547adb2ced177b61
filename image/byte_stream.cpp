#include "image/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "image/cancel_token.h"

bool ByteStream::PutByte(uint8_t value) { return WriteItems(&value, 1, 1) == 1; }

// ---- FileStream ----

FileStream::FileStream(FILE* stream) : stream_(stream), owns_(stream == nullptr) {}

FileStream::~FileStream() { CloseFile(); }

bool FileStream::CloseFile() {
  if (stream_ == nullptr) return true;
  if (!owns_) return true;
  bool ok = fclose(stream_) == 0;
  stream_ = nullptr;
  return ok;
}

size_t FileStream::ReadItems(void* buffer, size_t itemSize, size_t itemCount) {
  if (stream_ == nullptr || buffer == nullptr) return 0;
  return fread(buffer, itemSize, itemCount, stream_);
}

bool FileStream::Stopped() const { return cancel_ != nullptr && cancel_->Requested(); }

void FileStream::NoteWriteError() {
  if (writeErrno_ == 0 && errno != 0) writeErrno_ = errno;
}

size_t FileStream::WriteItems(const void* buffer, size_t itemSize, size_t itemCount) {
  if (stream_ == nullptr || buffer == nullptr || Stopped()) return 0;
  errno = 0;
  const size_t written = fwrite(buffer, itemSize, itemCount, stream_);
  if (written != itemCount) NoteWriteError();
  return written;
}

bool FileStream::SeekTo(int64_t offset, int origin) {
  if (stream_ == nullptr) return false;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return false;
  errno = 0;
  if (fseeko(stream_, off_t(offset), whence) == 0) return true;
  // A seek writes out what is buffered first: a full disk shows here.
  if (ferror(stream_) != 0) NoteWriteError();
  return false;
}

int64_t FileStream::Position() {
  if (stream_ == nullptr) return 0;
  return int64_t(ftello(stream_));
}

int64_t FileStream::Length() {
  if (stream_ == nullptr) return -1;
  off_t here = ftello(stream_);
  if (here < 0 || fseeko(stream_, 0, SEEK_END) != 0) return -1;
  off_t size = ftello(stream_);
  fseeko(stream_, here, SEEK_SET);
  return int64_t(size);
}

bool FileStream::FlushOut() {
  if (stream_ == nullptr) return false;
  errno = 0;
  if (fflush(stream_) == 0) return true;
  NoteWriteError();
  return false;
}

bool FileStream::AtEnd() { return stream_ == nullptr || feof(stream_) != 0; }

int32_t FileStream::ErrorState() { return stream_ == nullptr ? -1 : ferror(stream_); }

// A stream is used by one thread at a time, so the single bytes skip stdio's per-call lock
// (taken as soon as the program has a second thread).
bool FileStream::PutByte(uint8_t value) {
  if (stream_ == nullptr || Stopped()) return false;
  errno = 0;
  if (putc_unlocked(value, stream_) == value) return true;
  NoteWriteError();
  return false;
}

int FileStream::GetByte() {
  if (stream_ == nullptr) return -1;
  int c = getc_unlocked(stream_);
  return c == EOF ? -1 : c;
}

// ---- MemoryStream ----

MemoryStream::MemoryStream(uint8_t* buffer, size_t size)
    : buffer_(buffer), size_(buffer ? size : 0), owns_(buffer == nullptr), capacity_(buffer ? size : 0) {}

MemoryStream::~MemoryStream() { CloseFile(); }

bool MemoryStream::OpenEmpty() {
  if (buffer_ != nullptr) return false;
  position_ = size_ = capacity_ = 0;
  buffer_ = static_cast<uint8_t*>(std::malloc(1));
  owns_ = true;
  return buffer_ != nullptr;
}

uint8_t* MemoryStream::TakeBuffer(bool detach) {
  if (detach) owns_ = false;
  return buffer_;
}

bool MemoryStream::CloseFile() {
  if (buffer_ != nullptr && owns_) {
    std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
    position_ = 0;
  }
  size_ = 0;
  return true;
}

size_t MemoryStream::ReadItems(void* buffer, size_t itemSize, size_t itemCount) {
  if (buffer == nullptr || buffer_ == nullptr || position_ >= size_) return 0;
  if (itemSize == 0 || itemCount == 0) return 0;
  if (itemCount > std::numeric_limits<size_t>::max() / itemSize) return 0;
  size_t want = itemSize * itemCount;
  size_t take = std::min(want, size_ - position_);
  std::memcpy(buffer, buffer_ + position_, take);
  position_ += take;
  return take / itemSize;
}

bool MemoryStream::Reserve(size_t request) {
  if (request <= capacity_) return true;
  size_t capacity = (request / 4096) * 4096 + 4096;
  if (capacity < request) return false;
  uint8_t* grown;
  if (owns_ || buffer_ == nullptr) {
    grown = static_cast<uint8_t*>(std::realloc(buffer_, capacity));
    if (grown == nullptr) return false;
  } else {
    // A buffer the caller gave is copied rather than reallocated: it is not ours to free.
    grown = static_cast<uint8_t*>(std::malloc(capacity));
    if (grown == nullptr) return false;
    std::memcpy(grown, buffer_, size_);
  }
  buffer_ = grown;
  capacity_ = capacity;
  owns_ = true;
  return true;
}

size_t MemoryStream::WriteItems(const void* buffer, size_t itemSize, size_t itemCount) {
  if (buffer_ == nullptr || buffer == nullptr || itemSize == 0 || itemCount == 0) return 0;
  if (itemCount > std::numeric_limits<size_t>::max() / itemSize) return 0;
  size_t bytes = itemSize * itemCount;
  if (position_ > std::numeric_limits<size_t>::max() - bytes) return 0;
  if (!Reserve(position_ + bytes)) return 0;
  if (position_ > size_) std::memset(buffer_ + size_, 0, position_ - size_);
  std::memcpy(buffer_ + position_, buffer, bytes);
  position_ += bytes;
  if (position_ > size_) size_ = position_;
  return itemCount;
}

bool MemoryStream::PutByte(uint8_t value) { return WriteItems(&value, 1, 1) == 1; }

int MemoryStream::GetByte() {
  if (AtEnd()) return -1;
  return buffer_[position_++];
}

bool MemoryStream::SeekTo(int64_t offset, int origin) {
  if (buffer_ == nullptr) return false;
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = int64_t(position_); break;
    case 2: base = int64_t(size_); break;
    default: return false;
  }
  int64_t target = base + offset;
  if (target < 0) target = 0;
  position_ = size_t(target);
  return true;
}

int64_t MemoryStream::Position() { return buffer_ == nullptr ? -1 : int64_t(position_); }

int64_t MemoryStream::Length() { return buffer_ == nullptr ? -1 : int64_t(size_); }

bool MemoryStream::FlushOut() { return buffer_ != nullptr; }

bool MemoryStream::AtEnd() { return buffer_ == nullptr || position_ >= size_; }

int32_t MemoryStream::ErrorState() {
  if (buffer_ == nullptr) return -1;
  return position_ > size_ ? 1 : 0;
}

MemoryStream MakeReadStream(const uint8_t* data, size_t size) {
  return MemoryStream(const_cast<uint8_t*>(data), size);
}
