// Sun raster reading (old, standard, byte-encoded and RGB types) and writing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/image_codec.h"
#include "image/codecs/j2k_components.h"

namespace {

constexpr const char* kBad = "error: cannot load image data";

inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

enum : uint32_t { kOld = 0, kStandard = 1, kByteEncoded = 2, kRgb = 3 };

// Byte-encoded data: 0x80 0x00 is one 0x80, 0x80 n v is n + 1 copies of v, any other byte
// stands for itself. Decoding stops when `out` is full.
size_t DecodeRle(const uint8_t* src, size_t size, uint8_t* out, size_t outSize) {
  size_t i = 0, o = 0;
  while (i < size && o < outSize) {
    const uint8_t c = src[i++];
    if (c != 0x80) {
      out[o++] = c;
      continue;
    }
    if (i >= size) break;
    const uint8_t n = src[i++];
    if (n == 0) {
      out[o++] = 0x80;
      continue;
    }
    if (i >= size) break;
    const uint8_t v = src[i++];
    const size_t run = std::min<size_t>(size_t(n) + 1, outSize - o);
    std::memset(out + o, v, run);
    o += run;
  }
  return o;
}

}  // namespace

void DecodeRas(Image& image, const std::vector<uint8_t>& data, int format) {
  if (data.size() < 32) RaiseCodecError(kBad);
  const uint8_t* h = data.data();
  if (GetBE32(h) != 0x59A66A95u) RaiseCodecError(kBad);
  const uint32_t width = GetBE32(h + 4), height = GetBE32(h + 8), depth = GetBE32(h + 12);
  const uint32_t type = GetBE32(h + 20), mapType = GetBE32(h + 24), mapLength = GetBE32(h + 28);
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) RaiseCodecError(kBad);
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) RaiseCodecError(kBad);
  if (type > kRgb) RaiseCodecError(kBad);
  if (mapType > 2 || mapLength > data.size() - 32) RaiseCodecError(kBad);

  const uint8_t* map = data.data() + 32;
  const size_t mapEntries = mapType == 1 ? mapLength / 3 : 0;
  const uint8_t* raster = map + mapLength;
  const size_t available = data.size() - 32 - mapLength;

  const uint64_t fileRow = (uint64_t(width) * depth + 15) / 16 * 2;
  const uint64_t need = fileRow * height;
  const int bpp = depth >= 24 ? 24 : int(depth);
  if (!ImageSizeAllowed(width, height, bpp) || !BufferSizeAllowed(need))
    RaiseCodecError("error: cannot allocate memory");

  std::vector<uint8_t> decoded;
  const uint8_t* rows = raster;
  if (type == kByteEncoded) {
    // Three bytes give at most 256: data that cannot fill the raster is refused before the
    // raster's buffer is made.
    if (need / 256 > available / 3 + 1) RaiseCodecError(kBad);
    decoded.resize(size_t(need));
    if (DecodeRle(raster, available, decoded.data(), decoded.size()) != decoded.size())
      RaiseCodecError(kBad);
    rows = decoded.data();
  } else if (need > available) {
    RaiseCodecError(kBad);
  }

  if (image.Create(width, height, bpp, format) == nullptr) RaiseCodecError("Can't allocate memory");
  if (bpp <= 8) {
    RGBQUAD* pal = image.Palette();
    const int n = image.PaletteSize();
    if (mapEntries >= 2) {
      for (int i = 0; i < n; ++i) pal[i] = RGBQUAD{};
      for (int i = 0; i < n && size_t(i) < mapEntries; ++i)
        pal[i] = MakeRgbQuad(map[i], map[mapEntries + i], map[2 * mapEntries + i]);
    } else if (bpp == 1) {
      // Monochrome rasters show set bits as black.
      pal[0] = MakeRgbQuad(255, 255, 255);
      pal[1] = MakeRgbQuad(0, 0, 0);
    } else {
      image.LoadGrayRamp();
    }
    image.InvalidateMemo();
  }

  const size_t copy = size_t(std::min<uint64_t>(fileRow, image.RowBytes()));
  const bool rgbOrder = type == kRgb;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = rows + fileRow * y;
    uint8_t* dst = image.Pixels() + uint64_t(image.RowBytes()) * (height - 1 - y);
    if (bpp <= 8) {
      std::memset(dst, 0, image.RowBytes());
      std::memcpy(dst, src, copy);
      continue;
    }
    const int step = depth == 32 ? 4 : 3;
    const int skip = depth == 32 ? 1 : 0;  // the pad byte of 32-bit pixels comes first
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = src + size_t(x) * step + skip;
      uint8_t* d = dst + 3 * size_t(x);
      if (rgbOrder) {
        d[0] = p[2];
        d[1] = p[1];
        d[2] = p[0];
      } else {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
      }
    }
  }
}

void EncodeRas(const Image& image, ByteStream* file) {
  const int w = image.Width(), h = image.Height();
  const bool colour = image.Bpp() == 24;
  const uint32_t depth = colour ? 24 : 8;
  const uint64_t rowSize = (uint64_t(w) * depth + 15) / 16 * 2;
  const uint64_t length = rowSize * uint64_t(h);
  uint8_t header[32];
  PutBE32(header, 0x59A66A95u);
  PutBE32(header + 4, uint32_t(w));
  PutBE32(header + 8, uint32_t(h));
  PutBE32(header + 12, depth);
  PutBE32(header + 16, uint32_t(std::min<uint64_t>(length, 0xFFFFFFFFu)));
  PutBE32(header + 20, kStandard);
  PutBE32(header + 24, 0);
  PutBE32(header + 28, 0);
  if (file->WriteItems(header, 1, 32) != 32) RaiseCodecError("error: cannot encode image\n");
  std::vector<uint8_t> line(size_t(rowSize), 0);
  for (int y = 0; y < h; ++y) {
    if (colour) {
      const uint8_t* src = image.Pixels() + uint64_t(image.RowBytes()) * uint64_t(h - 1 - y);
      std::memcpy(line.data(), src, size_t(w) * 3);  // blue, green, red, as stored
    } else {
      ReadIndexRow(image, y, line.data());
    }
    if (file->WriteItems(line.data(), 1, line.size()) != line.size())
      RaiseCodecError("error: cannot encode image\n");
  }
}
