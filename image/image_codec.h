// What every codec shares: the raised error text and the entry-point guard that turns it into
// the image's last-error text and a false result; the encoders' input check and the decoders'
// transparency reset; exact reads and writes; byte-order field access.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/image.h"

// A codec failure with its text; raised inside codecs and caught at their entry points.
struct CodecError {
  std::string text;
};

[[noreturn]] inline void RaiseCodecError(const std::string& text) { throw CodecError{text}; }

// The texts of a stop requested through the cancel token and of a picture or buffer beyond the
// image layer's memory limit (the run turns the latter into the picture's size and the limit).
constexpr const char* kCodecCancelled = "Cancelled";
constexpr const char* kCodecTooLarge = "IMAGE_MAX_MEMORY exceeded";

// Runs a codec body; a raised text (or an allocation failure) becomes the last-error text and
// false. Nothing escapes.
template <class Body>
bool RunCodec(Image& image, Body&& body) {
  try {
    return body();
  } catch (const CodecError& e) {
    image.SetLastError(e.text.c_str());
  } catch (const std::bad_alloc&) {
    image.SetLastError("can't allocate memory");
  } catch (...) {
    image.SetLastError("unexpected codec failure");
  }
  return false;
}

// The check every encoder starts with: "null file handler" / "null image!!!".
inline void CheckEncoderInputs(const Image& image, const ByteStream* file) {
  if (file == nullptr) RaiseCodecError("null file handler");
  if (!image.HasBlock()) RaiseCodecError("null image!!!");
}

// Clears the transparency a decoder is about to read (transparent index and colour, alpha in
// the colour table), so that it describes the file being read, never an earlier picture.
inline void ResetTransparency(Image& image) {
  image.SetTransparentIndex(-1);
  image.SetTransparentColor(RGBQUAD{});
  image.Settings().alphaPalette = false;
}

// Reads exactly `size` bytes or raises `text`.
inline void ReadExact(ByteStream* file, void* buffer, size_t size, const char* text) {
  if (size != 0 && file->ReadItems(buffer, 1, size) != size) RaiseCodecError(text);
}
// The bytes from the stream's position to its end, within the memory limit: for the libraries
// that decode from one buffer in memory.
inline std::vector<uint8_t> ReadRest(ByteStream* file) {
  const int64_t here = file->Position(), length = file->Length();
  const uint64_t size = length > here && here >= 0 ? uint64_t(length - here) : 0;
  if (!BufferSizeAllowed(size)) RaiseCodecError(kCodecTooLarge);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  data.resize(file->ReadItems(data.data(), 1, data.size()));
  return data;
}

// Writes exactly `size` bytes or raises the write-failure text.
inline void WriteExact(ByteStream* file, const void* buffer, size_t size) {
  if (size != 0 && file->WriteItems(buffer, 1, size) != size) RaiseCodecError("write error");
}

// Little-endian field access on byte buffers.
inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
