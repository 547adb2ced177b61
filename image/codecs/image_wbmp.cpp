#include "image/codecs/image_wbmp.h"

#include <vector>

#include "image/image_codec.h"
#include "image/ops/tone.h"

namespace {

// Widths and heights are multi-byte integers: seven bits per byte, most significant group
// first, the high bit set on every byte but the last. Values below 128 take one byte.
bool ReadMultiByte(ByteStream* file, uint32_t& value, bool& overflow) {
  value = 0;
  overflow = false;
  for (int i = 0; i < 5; ++i) {
    int c = file->GetByte();
    if (c < 0) return false;
    if (value > (0x7FFFFFFFu >> 7)) overflow = true;
    value = (value << 7) | uint32_t(c & 0x7F);
    if ((c & 0x80) == 0) return true;
  }
  overflow = true;  // longer than any 31-bit size
  return true;
}

size_t PutMultiByte(uint8_t* out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  size_t len = 0;
  while (n > 0) {
    --n;
    out[len++] = uint8_t(groups[n] | (n > 0 ? 0x80 : 0));
  }
  return len;
}

// Grey level of a colour table entry, for telling black from white.

}  // namespace

ImageWBMP::ImageWBMP() : Image(ImageFormat::Wbmp) {}

bool ImageWBMP::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    if (file == nullptr) RaiseCodecError("Not a WBMP");
    ResetTransparency(*this);
    int type = file->GetByte();
    if (type < 0) RaiseCodecError("Not a WBMP");
    if (type != 0) RaiseCodecError("Unsupported WBMP type");
    int fixed = file->GetByte();
    if (fixed < 0) RaiseCodecError("Not a WBMP");
    uint32_t width = 0, height = 0;
    bool wideW = false, wideH = false;
    if (!ReadMultiByte(file, width, wideW) || !ReadMultiByte(file, height, wideH))
      RaiseCodecError("Not a WBMP");
    if (width == 0 || height == 0 || wideW || wideH) RaiseCodecError("Corrupted WBMP");
    size_t lineBytes = (size_t(width) + 7) / 8;
    // A file too short for its rows is refused before the raster is allocated.
    int64_t length = file->Length(), position = file->Position();
    if (length >= 0 && position >= 0 &&
        length - position < int64_t(lineBytes) * int64_t(height))
      RaiseCodecError("Corrupted WBMP");
    if (Create(width, height, 1, ImageFormat::Wbmp) == nullptr) RaiseCodecError("WBMP Create failed");
    LoadGrayRamp();  // 0 black, 1 white
    for (int i = 0; i < int(height); ++i) {
      uint8_t* row = RowPointer(int(height) - 1 - i);
      if (file->ReadItems(row, 1, lineBytes) != lineBytes) RaiseCodecError("Corrupted WBMP");
    }
    return true;
  });
}

bool ImageWBMP::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    CheckEncoderInputs(*this, file);
    if (Width() >= 256 || Height() >= 256 || Bpp() != 1)
      RaiseCodecError("Can't save this image as WBMP");
    uint8_t header[2 + 5 + 5] = {0, 0};
    size_t len = 2;
    len += PutMultiByte(header + len, uint32_t(Width()));
    len += PutMultiByte(header + len, uint32_t(Height()));
    WriteExact(file, header, len);
    // A set bit is white: a table whose first entry is the brighter one is written inverted so
    // that the picture keeps its look.
    bool invert = GrayLevel(PaletteEntry(0)) > GrayLevel(PaletteEntry(1));
    size_t lineBytes = (size_t(Width()) + 7) / 8;
    std::vector<uint8_t> line(lineBytes);
    for (int y = Height() - 1; y >= 0; --y) {
      const uint8_t* row = RowPointer(y);
      for (size_t i = 0; i < lineBytes; ++i) line[i] = invert ? uint8_t(~row[i]) : row[i];
      WriteExact(file, line.data(), lineBytes);
    }
    return true;
  });
}
