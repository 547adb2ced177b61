// PGX (one grey component as used by the JPEG 2000 reference decodes) reading and writing.
#include <cstdio>
#include <vector>

#include "image/image_codec.h"
#include "image/codecs/j2k_components.h"

namespace {

constexpr const char* kBad = "error: cannot load image data";

inline bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void DecodePgx(Image& image, const std::vector<uint8_t>& data, int format) {
  // "PG" {ws} "ML"|"LM" {ws} [+|-] {ws} precision ws width ws height, one white-space.
  const size_t n = data.size();
  size_t pos = 2;
  if (n < 2 || data[0] != 'P' || data[1] != 'G') RaiseCodecError(kBad);
  auto skip = [&] {
    while (pos < n && IsSpace(data[pos])) ++pos;
  };
  auto number = [&](uint32_t& v) {
    skip();
    if (pos >= n || data[pos] < '0' || data[pos] > '9') return false;
    uint64_t x = 0;
    while (pos < n && data[pos] >= '0' && data[pos] <= '9') {
      x = x * 10 + (data[pos++] - '0');
      if (x > 0x7FFFFFFF) return false;
    }
    v = uint32_t(x);
    return true;
  };
  skip();
  if (pos + 2 > n) RaiseCodecError(kBad);
  bool bigEndian;
  if (data[pos] == 'M' && data[pos + 1] == 'L') bigEndian = true;
  else if (data[pos] == 'L' && data[pos + 1] == 'M') bigEndian = false;
  else RaiseCodecError(kBad);
  pos += 2;
  skip();
  bool sgnd = false;
  if (pos < n && (data[pos] == '+' || data[pos] == '-')) sgnd = data[pos++] == '-';
  uint32_t prec = 0, width = 0, height = 0;
  if (!number(prec) || !number(width) || !number(height)) RaiseCodecError(kBad);
  if (prec == 0 || prec > 31 || width == 0 || height == 0) RaiseCodecError(kBad);
  if (pos >= n || !IsSpace(data[pos])) RaiseCodecError(kBad);
  ++pos;
  const uint32_t bytes = (prec + 7) / 8;
  const uint64_t count = uint64_t(width) * height;
  const uint64_t need = count * bytes;
  // A header ended by CR LF leaves one byte more than the samples need.
  if (n - pos == need + 1 && data[pos - 1] == '\r' && data[pos] == '\n') ++pos;
  if (need > n - pos) RaiseCodecError(kBad);
  if (!ImageSizeAllowed(width, height, 24) || !BufferSizeAllowed(count * 4))
    RaiseCodecError("error: cannot allocate memory");

  std::vector<int32_t> samples(static_cast<size_t>(count));
  const uint8_t* p = data.data() + pos;
  const uint32_t mask = uint32_t((uint64_t(1) << prec) - 1);
  const uint32_t signBit = uint32_t(1) << (prec - 1);
  for (uint64_t i = 0; i < count; ++i, p += bytes) {
    uint32_t v = 0;
    for (uint32_t b = 0; b < bytes; ++b) v = (v << 8) | p[bigEndian ? b : bytes - 1 - b];
    v &= mask;
    samples[size_t(i)] = sgnd && (v & signBit) ? int32_t(int64_t(v) - (int64_t(1) << prec)) : int32_t(v);
  }
  J2kComponents comps;
  J2kPlane plane;
  plane.data = samples.data();
  plane.w = width;
  plane.h = height;
  plane.prec = int(prec);
  plane.sgnd = sgnd;
  comps.planes.push_back(plane);
  comps.colour = J2kColour::Gray;
  BuildImageFromComponents(image, comps, format);
}

void EncodePgx(const Image& image, ByteStream* file) {
  const int w = image.Width(), h = image.Height();
  char header[64];
  const int len = std::snprintf(header, sizeof header, "PG ML + 8 %d %d\n", w, h);
  if (file->WriteItems(header, 1, size_t(len)) != size_t(len)) RaiseCodecError("error: cannot encode image\n");
  std::vector<uint8_t> line(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    ReadIndexRow(image, y, line.data());
    if (file->WriteItems(line.data(), 1, line.size()) != line.size())
      RaiseCodecError("error: cannot encode image\n");
  }
}
