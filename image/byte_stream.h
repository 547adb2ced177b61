// The byte stream every codec reads and writes: a stdio-backed and a memory-backed form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CancelToken;

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  virtual bool CloseFile() = 0;
  // Number of whole items read.
  virtual size_t ReadItems(void* buffer, size_t itemSize, size_t itemCount) = 0;
  virtual size_t WriteItems(const void* buffer, size_t itemSize, size_t itemCount) = 0;
  // origin 0 = start, 1 = current, 2 = end.
  virtual bool SeekTo(int64_t offset, int origin) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Length() = 0;
  virtual bool FlushOut() = 0;
  virtual bool AtEnd() = 0;
  virtual int32_t ErrorState() = 0;
  virtual bool PutByte(uint8_t value);
  // 0 to 255, or -1.
  virtual int GetByte() = 0;
};

class FileStream : public ByteStream {
 public:
  explicit FileStream(FILE* stream);
  ~FileStream() override;
  // Once `cancel` is requested every later write fails, so that an encoder writing a large
  // file gives up at its next write instead of finishing a file nobody keeps.
  void SetCancel(const CancelToken* cancel) { cancel_ = cancel; }
  // The system's error number of the first write or flush that failed (ENOSPC for a full
  // disk, EFBIG past the file size limit), 0 while none has.
  int WriteErrno() const { return writeErrno_; }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  bool CloseFile() override;
  size_t ReadItems(void* buffer, size_t itemSize, size_t itemCount) override;
  size_t WriteItems(const void* buffer, size_t itemSize, size_t itemCount) override;
  bool SeekTo(int64_t offset, int origin) override;
  int64_t Position() override;
  int64_t Length() override;
  bool FlushOut() override;
  bool AtEnd() override;
  int32_t ErrorState() override;
  bool PutByte(uint8_t value) override;
  int GetByte() override;

 private:
  bool Stopped() const;
  // Notes errno after a failed write or flush, once.
  void NoteWriteError();

  FILE* stream_;
  bool owns_;
  const CancelToken* cancel_ = nullptr;
  int writeErrno_ = 0;
};

class MemoryStream : public ByteStream {
 public:
  // Owns the buffer only when none is given (then starts without one).
  MemoryStream(uint8_t* buffer = nullptr, size_t size = 0);
  ~MemoryStream() override;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  bool OpenEmpty();
  // Returns the buffer; with detach on, the stream no longer frees it.
  uint8_t* TakeBuffer(bool detach);
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }

  bool CloseFile() override;
  size_t ReadItems(void* buffer, size_t itemSize, size_t itemCount) override;
  size_t WriteItems(const void* buffer, size_t itemSize, size_t itemCount) override;
  bool SeekTo(int64_t offset, int origin) override;
  int64_t Position() override;
  int64_t Length() override;
  bool FlushOut() override;
  bool AtEnd() override;
  int32_t ErrorState() override;
  bool PutByte(uint8_t value) override;
  int GetByte() override;
  bool Reserve(size_t request);

 private:
  uint8_t* buffer_;
  size_t size_;
  bool owns_;
  size_t position_ = 0;
  size_t capacity_;
};

// A read-only stream over bytes the caller keeps alive (fuzzers, tests, embedded images).
MemoryStream MakeReadStream(const uint8_t* data, size_t size);
