#include "image/codecs/image_bmp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/image_codec.h"
#include "image/pixel_access.h"
#include "image/resolution.h"
#include "image/codecs/bit_widen.h"
#include "image/codecs/image_jpg.h"
#include "image/codecs/image_png.h"

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5,
                   kAlphaBitFields = 6;

// What the information header says, whatever its kind.
struct DibInfo {
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // positive; topDown tells the row order
  bool topDown = false;
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  uint32_t colorsUsed = 0;
  bool core = false;  // 12-byte header: 3-byte colour table entries
  bool os2 = false;   // OS/2 2.x header: its compression numbers 3 and 4 mean other codings
  bool masksInHeader = false;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// One channel of a bit-field layout: where its bits are and how to widen them to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

int CountBits(uint32_t v) { return __builtin_popcount(v); }

Channel MakeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  c.shift = __builtin_ctz(mask);
  c.bits = CountBits(mask);
  return c;
}

// Widens a channel value to 8 bits over the full range (a 5-bit 31 becomes 255); channels wider
// than 8 bits keep their top 8 bits.
inline uint8_t Widen(uint32_t word, const Channel& c) {
  if (c.bits == 0) return 0;
  uint32_t v = (word & c.mask) >> c.shift;
  if (c.bits >= 8) return uint8_t(v >> (c.bits - 8));
  return WidenTo8(v, c.bits);
}

bool Contiguous(uint32_t mask) {
  if (mask == 0) return false;
  uint32_t shifted = mask >> __builtin_ctz(mask);
  return (shifted & (shifted + 1)) == 0;
}

int32_t DpiFromPelsPerMeter(int32_t ppm) {
  return NearestDpi(double(ppm) * 0.0254, 1e6);
}

DibInfo ReadInfoHeader(ByteStream* file) {
  DibInfo info;
  uint8_t h[124] = {};
  ReadExact(file, h, 4, "Error reading BMP info");
  info.headerSize = GetLE32(h);
  uint32_t size = info.headerSize;
  if (size == 12) {
    ReadExact(file, h + 4, 8, "Error reading BMP info");
    info.core = true;
    info.width = GetLE16(h + 4);
    info.height = int16_t(GetLE16(h + 6));
    info.planes = GetLE16(h + 8);
    info.bitCount = GetLE16(h + 10);
    return info;
  }
  // OS/2 2.x headers may stop after any field from 16 bytes on; the rest then reads as zero.
  bool os2 = size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
  bool known = os2 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
  if (size < 16 || (!known && size < 41)) RaiseCodecError("Error reading BMP info");
  size_t inHeader = std::min<uint32_t>(size, 124);
  ReadExact(file, h + 4, inHeader - 4, "Error reading BMP info");
  info.width = int32_t(GetLE32(h + 4));
  int64_t height = int32_t(GetLE32(h + 8));
  info.planes = GetLE16(h + 12);
  info.bitCount = GetLE16(h + 14);
  info.compression = GetLE32(h + 16);
  info.sizeImage = GetLE32(h + 20);
  info.xPelsPerMeter = int32_t(GetLE32(h + 24));
  info.yPelsPerMeter = int32_t(GetLE32(h + 28));
  info.colorsUsed = GetLE32(h + 32);
  info.os2 = os2;
  if (!known) {
    // An unfamiliar longer header is taken only when it describes a plain bitmap exactly.
    uint64_t rowBytes = DibRowBytes(info.width, info.bitCount);
    if (height < 0 || uint64_t(info.sizeImage) != uint64_t(height) * rowBytes ||
        info.planes != 1 || info.compression != 0 || info.colorsUsed != 0)
      RaiseCodecError("Error reading BMP info");
  }
  if (size >= 52 && !info.os2) {
    info.masksInHeader = true;
    info.masks[0] = GetLE32(h + 40);
    info.masks[1] = GetLE32(h + 44);
    info.masks[2] = GetLE32(h + 48);
    if (size >= 56) info.masks[3] = GetLE32(h + 52);
  }
  if (size > 124 && !file->SeekTo(int64_t(size) - 124, 1)) RaiseCodecError("Error reading BMP info");
  if (height < 0) {
    info.topDown = true;
    height = -height;
  }
  info.height = height;
  return info;
}

// Run-length decoding of 8-bit and 4-bit bitmaps. Rows count from the bottom; nothing is ever
// written outside the pixel rows. Pixels of a run or literal that pass the end of a row are
// dropped and decoding goes on (ending there would lose the rest of a picture other programs
// show whole). Running out of data before the last row fails.
void DecodeRle(Image& image, ByteStream* file, bool fourBit) {
  const int width = image.Width(), height = image.Height();
  int64_t x = 0, y = 0;
  auto put = [&](int64_t px, int64_t py, uint8_t v) {
    if (px < width && py < height) image.WriteIndex(int(px), int(py), v);
  };
  auto next = [&]() -> int {
    int c = file->GetByte();
    if (c < 0) {
      if (y >= height - 1) return -1;
      RaiseCodecError("Error reading BMP data");
    }
    return c;
  };
  for (;;) {
    int count = next();
    if (count < 0) return;
    int value = next();
    if (value < 0) return;
    if (count > 0) {
      for (int i = 0; i < count; ++i, ++x) {
        uint8_t v = fourBit ? uint8_t((i & 1) ? (value & 15) : (value >> 4)) : uint8_t(value);
        put(x, y, v);
      }
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
      if (y >= height) return;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      int dx = next(), dy = next();
      if (dx < 0 || dy < 0) return;
      x += dx;
      y += dy;
      if (y > height || (y == height && x > 0) || x > width)
        RaiseCodecError("Error reading BMP data");
      if (y >= height) return;
    } else {
      int n = value;
      int bytes = fourBit ? (n + 1) / 2 : n;
      uint8_t literal[256];
      int padded = bytes + (bytes & 1);
      for (int i = 0; i < padded; ++i) {
        int c = next();
        if (c < 0) return;
        literal[i] = uint8_t(c);
      }
      for (int i = 0; i < n; ++i, ++x) {
        uint8_t v = fourBit ? IndexAt<4>(literal, size_t(i)) : literal[i];
        put(x, y, v);
      }
    }
  }
}

// Embedded JPEG or PNG: the rest of the data is handed to that codec.
void DecodeEmbedded(Image& image, ByteStream* file, const DibInfo& info) {
  int64_t here = file->Position();
  int64_t length = file->Length();
  int64_t size = info.sizeImage != 0 ? int64_t(info.sizeImage) : length - here;
  if (length >= 0) size = std::min<int64_t>(size, length - here);
  if (size <= 0 || !BufferSizeAllowed(uint64_t(size))) RaiseCodecError("Error reading BMP data");
  std::vector<uint8_t> data(static_cast<size_t>(size));
  ReadExact(file, data.data(), data.size(), "Error reading BMP data");
  MemoryStream stream(data.data(), data.size());
  bool ok;
  std::string error;
  if (info.compression == kJpeg) {
    ImageJPG codec;
    codec.CopySettingsFrom(image);
    ok = codec.DecodeFrom(&stream);
    if (ok) image.TakeOver(codec);
    else error = codec.LastError();
  } else {
    ImagePNG codec;
    codec.CopySettingsFrom(image);
    ok = codec.DecodeFrom(&stream);
    if (ok) image.TakeOver(codec);
    else error = codec.LastError();
  }
  if (!ok) RaiseCodecError(error.empty() ? "compression type not supported" : error);
  image.SetFormat(ImageFormat::Bmp);
}

}  // namespace

ImageBMP::ImageBMP() : Image(ImageFormat::Bmp) {}

bool ImageBMP::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] { return Decode(file, true, 0); });
}

bool ImageBMP::DecodeDib(ByteStream* file, int64_t pixelOffset) {
  return RunCodec(*this, [&] { return Decode(file, false, pixelOffset); });
}

bool ImageBMP::Decode(ByteStream* file, bool withFileHeader, int64_t dibPixelOffset) {
  if (file == nullptr) RaiseCodecError("Not a BMP");
  int64_t start = file->Position();
  int64_t pixelOffset = 0;
  if (withFileHeader) {
    uint8_t fh[14];
    if (file->ReadItems(fh, 1, 14) != 14) RaiseCodecError("Not a BMP");
    // An OS/2 bitmap array: its first entry's file header follows; offsets count from the
    // array's start.
    if (fh[0] == 'B' && fh[1] == 'A' && file->ReadItems(fh, 1, 14) != 14) RaiseCodecError("Not a BMP");
    if (fh[0] == 'B' && fh[1] == 'M') {
      pixelOffset = GetLE32(fh + 10);
    } else {
      // A bitmap without file header: the information header starts the data.
      file->SeekTo(start, 0);
    }
  } else if (dibPixelOffset > 0) {
    pixelOffset = dibPixelOffset;
  }

  DibInfo info = ReadInfoHeader(file);
  const int bits = info.bitCount;
  // An embedded JPEG or PNG states its own depth: its header's bit count is 0.
  const bool embedded = info.compression == kJpeg || info.compression == kPng;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 &&
      !(bits == 0 && embedded))
    RaiseCodecError("Error reading BMP info");

  // Bit-field masks of a 40-byte header follow it directly.
  if ((info.compression == kBitFields || info.compression == kAlphaBitFields) && !info.os2 &&
      !info.masksInHeader && (bits == 16 || bits == 32)) {
    uint8_t m[16];
    size_t n = info.compression == kAlphaBitFields ? 16 : 12;
    ReadExact(file, m, n, "Error reading BMP info");
    for (size_t i = 0; i < n / 4; ++i) info.masks[i] = GetLE32(m + 4 * i);
  }

  if (Settings().escape == -1) {
    Header().biWidth = int32_t(std::clamp<int64_t>(info.width, INT32_MIN, INT32_MAX));
    Header().biHeight = int32_t(std::clamp<int64_t>(info.height, 0, INT32_MAX));
    Header().biBitCount = uint16_t(bits);
    RaiseCodecError("output dimensions returned");
  }

  if (embedded) {
    if (info.os2) RaiseCodecError("compression type not supported");
    if (pixelOffset != 0 && !file->SeekTo(start + pixelOffset, 0))
      RaiseCodecError("Error reading BMP data");
    DecodeEmbedded(*this, file, info);
    return true;
  }

  // Which codings each depth takes.
  uint32_t c = info.compression;
  bool compressionOk;
  switch (bits) {
    case 8: compressionOk = c == kRgb || c == kRle8; break;
    case 4: compressionOk = c == kRgb || c == kRle4; break;
    case 16:
    case 32: compressionOk = c == kRgb || (!info.os2 && (c == kBitFields || c == kAlphaBitFields)); break;
    default: compressionOk = c == kRgb; break;
  }
  if (!compressionOk) {
    RaiseCodecError(bits == 24 || bits == 32 ? "unknown compression" : "compression type not supported");
  }

  // Bit fields: each channel contiguous and at most 32 bits wide.
  Channel red, green, blue, alpha;
  bool useMasks = (bits == 16 || bits == 32) && (c == kBitFields || c == kAlphaBitFields);
  if (useMasks) {
    for (int i = 0; i < 3; ++i)
      if (!Contiguous(info.masks[i])) RaiseCodecError("compression type not supported");
    if (info.masks[3] != 0 && !Contiguous(info.masks[3]))
      RaiseCodecError("compression type not supported");
    red = MakeChannel(info.masks[0]);
    green = MakeChannel(info.masks[1]);
    blue = MakeChannel(info.masks[2]);
    alpha = MakeChannel(info.masks[3]);
  } else if (bits == 16) {
    red = MakeChannel(0x7C00);
    green = MakeChannel(0x03E0);
    blue = MakeChannel(0x001F);
  }

  if (info.width <= 0 || info.height <= 0 || info.width > INT32_MAX || info.height > INT32_MAX)
    RaiseCodecError("Can't allocate memory");
  const int64_t width = info.width, height = info.height;
  const uint64_t fileRowBytes = DibRowBytes(width, bits);
  int64_t length = file->Length();

  // Uncompressed data must be in the file: refuse a header that promises more than it holds
  // before allocating for it.
  if (c != kRle8 && c != kRle4 && length >= 0) {
    int64_t dataStart = pixelOffset != 0 ? start + pixelOffset : file->Position();
    uint64_t needed = fileRowBytes * uint64_t(height);
    if (dataStart > length || needed > uint64_t(length - dataStart))
      RaiseCodecError("Error reading BMP data");
  }

  int createBits = bits == 2 ? 4 : bits;
  if (Create(width, height, createBits, ImageFormat::Bmp) == nullptr) RaiseCodecError("Can't allocate memory");
  Header().biXPelsPerMeter = info.xPelsPerMeter;
  Header().biYPelsPerMeter = info.yPelsPerMeter;
  Settings().xDpi = DpiFromPelsPerMeter(info.xPelsPerMeter);
  Settings().yDpi = DpiFromPelsPerMeter(info.yPelsPerMeter);
  if (StopRequested(Settings())) RaiseCodecError("Cancelled");

  if (bits <= 8) {
    const int entrySize = info.core ? 3 : 4;
    const int tableSize = 1 << bits;
    int64_t count = info.colorsUsed == 0 ? tableSize : int64_t(info.colorsUsed);
    int64_t paletteStart = file->Position();
    if (pixelOffset != 0) {
      // The pixel data's position bounds the colour table (short tables in core headers).
      int64_t room = (start + pixelOffset - paletteStart) / entrySize;
      count = std::min(count, std::max<int64_t>(room, 0));
    } else if (count > tableSize) {
      RaiseCodecError("Error reading BMP info");
    }
    if (count <= 0) RaiseCodecError("Error reading BMP info");
    int64_t kept = std::min<int64_t>(count, tableSize);
    uint8_t entries[256 * 4];
    ReadExact(file, entries, size_t(kept) * entrySize, "Error reading BMP info");
    // A 2-bit table fills the first four entries of the 16-entry table of the image.
    for (int64_t i = 0; i < kept; ++i) {
      const uint8_t* e = entries + i * entrySize;
      SetPaletteEntry(int(i), MakeRgbQuad(e[2], e[1], e[0], 0));
    }
    if (StopRequested(Settings())) RaiseCodecError("Cancelled");
  }

  if (pixelOffset != 0) {
    if (!file->SeekTo(start + pixelOffset, 0)) RaiseCodecError("Error reading BMP data");
  } else if (bits > 8 && info.colorsUsed != 0) {
    // Without a pixel offset, a colour table of a true-colour bitmap is skipped by its count.
    if (info.colorsUsed > 256 || !file->SeekTo(int64_t(info.colorsUsed) * (info.core ? 3 : 4), 1))
      RaiseCodecError("Error reading BMP info");
  }

  if (c == kRle8 || c == kRle4) {
    if (info.topDown) RaiseCodecError("compression type not supported");
    DecodeRle(*this, file, c == kRle4);
    return true;
  }

  if (bits == 1 || bits == 4 || bits == 8 || bits == 24) {
    // Same row layout as the image: read straight into the rows.
    ReadExact(file, Pixels(), size_t(ImageBytes()), "Error reading BMP data");
  } else if (bits == 2) {
    std::vector<uint8_t> row(fileRowBytes);
    for (int64_t y = 0; y < height; ++y) {
      ReadExact(file, row.data(), row.size(), "Error reading BMP data");
      uint8_t* dst = RowPointer(int(y));
      for (int64_t x = 0; x < width; ++x) SetIndexAt<4>(dst, size_t(x), IndexAt<2>(row.data(), size_t(x)));
    }
  } else {
    // 16 and 32 bits become 24; an alpha mask gives an alpha plane.
    if (alpha.bits != 0) CreateAlpha();
    std::vector<uint8_t> row(fileRowBytes);
    uint8_t* alphaPlane = AlphaPlane();
    for (int64_t y = 0; y < height; ++y) {
      ReadExact(file, row.data(), row.size(), "Error reading BMP data");
      uint8_t* dst = RowPointer(int(y));
      uint8_t* arow = alphaPlane ? alphaPlane + size_t(y) * size_t(width) : nullptr;
      for (int64_t x = 0; x < width; ++x) {
        uint32_t w;
        if (bits == 16) w = GetLE16(&row[size_t(x) * 2]);
        else w = GetLE32(&row[size_t(x) * 4]);
        uint8_t* p = dst + x * 3;
        if (bits == 32 && !useMasks) {
          p[0] = uint8_t(w);
          p[1] = uint8_t(w >> 8);
          p[2] = uint8_t(w >> 16);
        } else {
          p[0] = Widen(w, blue);
          p[1] = Widen(w, green);
          p[2] = Widen(w, red);
        }
        if (arow) arow[x] = Widen(w, alpha);
      }
    }
  }
  if (info.topDown) FlipRows();
  return true;
}

bool ImageBMP::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&] {
    CheckEncoderInputs(*this, file);
    uint64_t paletteBytes = uint64_t(PaletteSize()) * 4;
    uint64_t total = 14 + 40 + paletteBytes + ImageBytes();
    if (total > 0xFFFFFFFFull) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
    BITMAPINFOHEADER& h = Header();
    h.biSize = 40;
    h.biCompression = 0;
    h.biSizeImage = uint32_t(ImageBytes());
    h.biClrUsed = uint32_t(PaletteSize());
    // The block belongs to the image being saved: write the refreshed header from a copy.
    uint8_t fileHeader[14 + 40];
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    PutLE32(fileHeader + 2, uint32_t(total));
    PutLE32(fileHeader + 6, 0);
    PutLE32(fileHeader + 10, uint32_t(14 + 40 + paletteBytes));
    std::memcpy(fileHeader + 14, &h, 40);
    WriteExact(file, fileHeader, sizeof fileHeader);
    WriteExact(file, Block() + 40, size_t(paletteBytes + ImageBytes()));
    return true;
  });
}
