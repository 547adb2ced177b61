// Portable any-map reading (P1 to P7) and writing (P5, P6).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_codec.h"
#include "image/pixel_access.h"
#include "image/codecs/j2k_components.h"

namespace {

constexpr const char* kBad = "error: cannot load image data";

inline bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Scanner {
 public:
  explicit Scanner(const std::vector<uint8_t>& d) : d_(d) {}
  size_t pos = 0;
  size_t Left() const { return d_.size() - pos; }
  const uint8_t* Here() const { return d_.data() + pos; }
  void SkipSpace() {
    while (pos < d_.size()) {
      if (IsSpace(d_[pos])) {
        ++pos;
      } else if (d_[pos] == '#') {
        while (pos < d_.size() && d_[pos] != '\n' && d_[pos] != '\r') ++pos;
      } else {
        break;
      }
    }
  }
  // A decimal number after optional white space and comments; at most 2^31 - 1.
  bool Number(uint32_t& v) {
    SkipSpace();
    if (pos >= d_.size() || d_[pos] < '0' || d_[pos] > '9') return false;
    uint64_t n = 0;
    while (pos < d_.size() && d_[pos] >= '0' && d_[pos] <= '9') {
      n = n * 10 + (d_[pos++] - '0');
      if (n > 0x7FFFFFFF) return false;
    }
    v = uint32_t(n);
    return true;
  }
  // The rest of the current line, without its end.
  std::string Line() {
    const size_t start = pos;
    while (pos < d_.size() && d_[pos] != '\n') ++pos;
    std::string s(reinterpret_cast<const char*>(d_.data()) + start, pos - start);
    if (pos < d_.size()) ++pos;
    while (!s.empty() && IsSpace(uint8_t(s.back()))) s.pop_back();
    return s;
  }

 private:
  const std::vector<uint8_t>& d_;
};

int BitsFor(uint32_t maxval) {
  int bits = 0;
  while (bits < 31 && (uint64_t(1) << bits) - 1 < maxval) ++bits;
  return bits;
}

struct Raster {
  uint32_t w = 0, h = 0, depth = 1, maxval = 1;
  std::vector<std::vector<int32_t>> planes;
  void Allocate() {
    const uint64_t count = uint64_t(w) * h;
    if (!ImageSizeAllowed(w, h, 24) || !BufferSizeAllowed(count * depth * 4))
      RaiseCodecError("error: cannot allocate memory");
    planes.assign(depth, std::vector<int32_t>(size_t(count)));
  }
};

// Binary samples of one or two bytes (big-endian), `depth` interleaved planes.
void ReadBinary(Scanner& s, Raster& r) {
  const uint64_t bytesPer = r.maxval > 255 ? 2 : 1;
  const uint64_t need = uint64_t(r.w) * r.h * r.depth * bytesPer;
  if (need > s.Left()) RaiseCodecError(kBad);
  r.Allocate();
  const uint8_t* p = s.Here();
  const uint64_t count = uint64_t(r.w) * r.h;
  for (uint64_t i = 0; i < count; ++i) {
    for (uint32_t k = 0; k < r.depth; ++k) {
      r.planes[k][size_t(i)] = bytesPer == 2 ? (p[0] << 8) | p[1] : p[0];
      p += bytesPer;
    }
  }
  s.pos += size_t(need);
}

void ReadPlain(Scanner& s, Raster& r) {
  const uint64_t count = uint64_t(r.w) * r.h * r.depth;
  if (count > s.Left()) RaiseCodecError(kBad);  // every sample takes at least one character
  r.Allocate();
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    if (!s.Number(v)) RaiseCodecError(kBad);
    r.planes[size_t(i % r.depth)][size_t(i / r.depth)] = int32_t(v);
  }
}

}  // namespace

void DecodePnm(Image& image, const std::vector<uint8_t>& data, int format) {
  Scanner s(data);
  if (data.size() < 2 || data[0] != 'P') RaiseCodecError(kBad);
  const char kind = char(data[1]);
  s.pos = 2;
  Raster r;
  J2kComponents comps;
  bool bitmap = false;  // PBM: 1 means black

  if (kind == '7') {
    // PAM: "KEY value" lines up to ENDHDR.
    std::string tuple;
    bool end = false, haveW = false, haveH = false, haveD = false, haveM = false;
    s.Line();
    while (s.Left() > 0 && !end) {
      std::string line = s.Line();
      size_t a = 0;
      while (a < line.size() && IsSpace(uint8_t(line[a]))) ++a;
      if (a >= line.size() || line[a] == '#') continue;
      const size_t b = line.find_first_of(" \t", a);
      const std::string key = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
      std::string value = b == std::string::npos ? "" : line.substr(b + 1);
      while (!value.empty() && IsSpace(uint8_t(value.front()))) value.erase(value.begin());
      auto number = [&](uint32_t& v) {
        char* endp = nullptr;
        const unsigned long n = std::strtoul(value.c_str(), &endp, 10);
        if (endp == value.c_str() || n > 0x7FFFFFFF) RaiseCodecError(kBad);
        v = uint32_t(n);
      };
      if (key == "ENDHDR") end = true;
      else if (key == "WIDTH") { number(r.w); haveW = true; }
      else if (key == "HEIGHT") { number(r.h); haveH = true; }
      else if (key == "DEPTH") { number(r.depth); haveD = true; }
      else if (key == "MAXVAL") { number(r.maxval); haveM = true; }
      else if (key == "TUPLTYPE") tuple = value;
    }
    if (!end || !haveW || !haveH || !haveD || !haveM) RaiseCodecError(kBad);
    if (r.w == 0 || r.h == 0 || r.depth == 0 || r.depth > 4 || r.maxval == 0 || r.maxval > 65535)
      RaiseCodecError(kBad);
    ReadBinary(s, r);
    const bool alpha = r.depth == 2 || r.depth == 4 || tuple.find("_ALPHA") != std::string::npos;
    for (uint32_t k = 0; k < r.depth; ++k) {
      J2kPlane p;
      p.w = r.w;
      p.h = r.h;
      p.prec = BitsFor(r.maxval);
      p.maxValue = r.maxval;
      p.alpha = alpha && k == r.depth - 1 && r.depth != 1 && r.depth != 3;
      comps.planes.push_back(p);
    }
  } else if (kind >= '1' && kind <= '6') {
    const bool plain = kind <= '3';
    bitmap = kind == '1' || kind == '4';
    r.depth = (kind == '3' || kind == '6') ? 3 : 1;
    if (!s.Number(r.w) || !s.Number(r.h)) RaiseCodecError(kBad);
    if (!bitmap && !s.Number(r.maxval)) RaiseCodecError(kBad);
    if (r.w == 0 || r.h == 0 || r.maxval == 0 || r.maxval > 65535) RaiseCodecError(kBad);
    if (!plain) {
      // Exactly one white-space character ends the header.
      if (s.Left() == 0 || !IsSpace(*s.Here())) RaiseCodecError(kBad);
      ++s.pos;
    }
    if (kind == '1') {
      const uint64_t count = uint64_t(r.w) * r.h;
      if (count > s.Left()) RaiseCodecError(kBad);
      r.Allocate();
      std::vector<int32_t>& p = r.planes[0];
      for (uint64_t i = 0; i < count; ++i) {
        s.SkipSpace();
        if (s.Left() == 0 || (*s.Here() != '0' && *s.Here() != '1')) RaiseCodecError(kBad);
        p[size_t(i)] = *s.Here() - '0';
        ++s.pos;
      }
    } else if (kind == '4') {
      const uint64_t rowBytes = (uint64_t(r.w) + 7) / 8;
      if (rowBytes * r.h > s.Left()) RaiseCodecError(kBad);
      r.Allocate();
      std::vector<int32_t>& p = r.planes[0];
      const uint8_t* src = s.Here();
      for (uint32_t y = 0; y < r.h; ++y, src += rowBytes)
        for (uint32_t x = 0; x < r.w; ++x)
          p[size_t(uint64_t(y) * r.w + x)] = IndexAt<1>(src, x);
    } else if (plain) {
      ReadPlain(s, r);
    } else {
      ReadBinary(s, r);
    }
    for (uint32_t k = 0; k < r.depth; ++k) {
      J2kPlane p;
      p.w = r.w;
      p.h = r.h;
      p.prec = bitmap ? 1 : BitsFor(r.maxval);
      p.maxValue = bitmap ? 1 : r.maxval;
      comps.planes.push_back(p);
    }
  } else {
    RaiseCodecError(kBad);
  }

  if (bitmap)
    for (int32_t& v : r.planes[0]) v = 1 - v;  // a set bit is black
  for (size_t k = 0; k < comps.planes.size(); ++k) comps.planes[k].data = r.planes[k].data();
  if (r.depth == 3) comps.colour = J2kColour::Srgb;
  BuildImageFromComponents(image, comps, format);
}

void EncodePnm(const Image& image, ByteStream* file) {
  const int w = image.Width(), h = image.Height();
  const bool colour = image.Bpp() == 24;
  char header[64];
  const int n = std::snprintf(header, sizeof header, "%s\n%d %d\n255\n", colour ? "P6" : "P5", w, h);
  if (size_t(file->WriteItems(header, 1, size_t(n))) != size_t(n)) RaiseCodecError("error: cannot encode image\n");
  std::vector<uint8_t> line(size_t(w) * (colour ? 3 : 1));
  for (int y = 0; y < h; ++y) {
    if (colour) {
      const uint8_t* src = image.Pixels() + uint64_t(image.RowBytes()) * uint64_t(h - 1 - y);
      for (int x = 0; x < w; ++x) {
        line[3 * x] = src[3 * x + 2];
        line[3 * x + 1] = src[3 * x + 1];
        line[3 * x + 2] = src[3 * x];
      }
    } else {
      ReadIndexRow(image, y, line.data());
    }
    if (file->WriteItems(line.data(), 1, line.size()) != line.size())
      RaiseCodecError("error: cannot encode image\n");
  }
}
