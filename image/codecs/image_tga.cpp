#include "image/codecs/image_tga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/codecs/bit_widen.h"
#include "image/codecs/chunk_reader.h"
#include "image/image_codec.h"

namespace {

// A 15 or 16-bit pixel: five bits each of red, green and blue, blue lowest, each widened to
// the full 0..255 range.
inline void Decode555(const uint8_t* p, uint8_t* bgr) {
  unsigned w = GetLE16(p);
  bgr[0] = WidenTo8(w & 0x1F, 5);
  bgr[1] = WidenTo8((w >> 5) & 0x1F, 5);
  bgr[2] = WidenTo8((w >> 10) & 0x1F, 5);
}

// One colour map entry of 15, 16, 24 or 32 bits; other entry sizes are skipped unread. A
// 32-bit entry's fourth byte (its alpha) goes into the reserved byte, which is 0 otherwise.
bool DecodeMapEntry(const uint8_t* p, int bits, RGBQUAD& out) {
  uint8_t bgr[3];
  uint8_t alpha = 0;
  switch (bits) {
    case 15:
    case 16: Decode555(p, bgr); break;
    case 24: std::memcpy(bgr, p, 3); break;
    case 32:
      std::memcpy(bgr, p, 3);
      alpha = p[3];
      break;
    default: return false;
  }
  out = MakeRgbQuad(bgr[2], bgr[1], bgr[0], alpha);
  return true;
}

bool IsRunLength(int type) { return type >= 9; }

}  // namespace

ImageTGA::ImageTGA() : Image(ImageFormat::Tga) {}

bool ImageTGA::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    if (file == nullptr) RaiseCodecError("Not a TGA");
    ResetTransparency(*this);
    uint8_t h[18];
    if (file->ReadItems(h, 1, sizeof h) != sizeof h) RaiseCodecError("Not a TGA");
    const int idLength = h[0];
    const int mapType = h[1];
    const int type = h[2];
    const int mapFirst = GetLE16(h + 3);
    const int mapLength = GetLE16(h + 5);
    const int mapBits = h[7];
    const int width = GetLE16(h + 12);
    const int height = GetLE16(h + 14);
    const int depth = h[16];
    const int descriptor = h[17];
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
      RaiseCodecError("Unknown TGA image type");
    if (width == 0 || height == 0 || depth == 0 || mapLength > 256 ||
        (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32))
      RaiseCodecError("bad TGA header");
    const int baseType = type & 7;
    const bool mapped = baseType == 1;
    const bool grey = baseType == 3;
    // Colour-mapped pixels are indices into a table of at most 256 entries.
    if (mapped && depth != 8) RaiseCodecError("bad TGA header");
    const bool greyAlpha = grey && depth == 16;  // grey byte, then alpha byte
    const int pixelBytes = (depth + 7) / 8;
    const uint64_t mapBytes = mapType != 0 ? uint64_t(mapLength) * uint64_t((mapBits + 7) / 8) : 0;

    // A file that cannot hold the picture, even fully run-length coded, is refused before the
    // raster is allocated.
    uint64_t pixels = uint64_t(width) * uint64_t(height);
    uint64_t least = uint64_t(idLength) + mapBytes +
                     (IsRunLength(type) ? (pixels + 127) / 128 * uint64_t(1 + pixelBytes)
                                        : pixels * uint64_t(pixelBytes));
    int64_t length = file->Length(), position = file->Position();
    if (length >= 0 && position >= 0 && length - position < int64_t(least))
      RaiseCodecError("corrupted TGA");

    ChunkReader in(file);
    if (!in.Skip(uint64_t(idLength))) RaiseCodecError("corrupted TGA");
    const int bpp = (depth == 8 || greyAlpha) ? 8 : 24;
    if (Create(width, height, bpp, ImageFormat::Tga) == nullptr) RaiseCodecError("TGA Create failed");
    const bool withAlpha = depth == 32 || greyAlpha;
    if (withAlpha) {
      CreateAlpha();
      if (AlphaPlane() == nullptr) RaiseCodecError("TGA Create failed");
    }
    if (StopRequested(Settings())) RaiseCodecError("Cancelled");

    if (mapBytes > 0) {
      std::vector<uint8_t> map(static_cast<size_t>(mapBytes));
      if (!in.Read(map.data(), map.size())) RaiseCodecError("corrupted TGA");
      // Stored only where the picture has a table; a true-colour picture's map is skipped.
      if (HasPalette()) {
        const int entryBytes = (mapBits + 7) / 8;
        bool someAlpha = false;
        for (int i = 0; i < mapLength; ++i) {
          RGBQUAD c;
          if (DecodeMapEntry(map.data() + size_t(i) * entryBytes, mapBits, c)) {
            SetPaletteEntry(i, c);
            someAlpha |= c.rgbReserved != 0;
          }
        }
        if (mapBits == 32) {
          // 32-bit entries carry their alpha; when every entry's alpha byte is 0 the bytes are
          // unused and the table is opaque. Entries the map does not reach are opaque too.
          RGBQUAD* pal = Palette();
          for (int i = 0; i < PaletteSize(); ++i)
            pal[i].rgbReserved = !someAlpha ? 0 : i < mapLength ? pal[i].rgbReserved : 255;
          Settings().alphaPalette = someAlpha;
          InvalidateMemo();
        }
      }
    }
    if (grey) LoadGrayRamp();

    const bool topFirst = (descriptor & 0x20) != 0;
    const bool rightFirst = (descriptor & 0x10) != 0;
    const size_t lineBytes = size_t(width) * size_t(pixelBytes);
    std::vector<uint8_t> line(lineBytes);
    const uint8_t indexShift = uint8_t(mapped ? mapFirst : 0);
    uint8_t* alpha = AlphaPlane();

    // Run-length state carries from row to row; whatever a packet holds past the last pixel of
    // the picture is ignored.
    int packetLeft = 0;
    bool packetRepeats = false;
    uint8_t packetPixel[4] = {};

    for (int i = 0; i < height; ++i) {
      if (StopRequested(Settings())) RaiseCodecError("Cancelled");
      if (!IsRunLength(type)) {
        if (!in.Read(line.data(), lineBytes)) RaiseCodecError("corrupted TGA");
      } else {
        uint8_t* out = line.data();
        for (int x = 0; x < width; ++x, out += pixelBytes) {
          if (packetLeft == 0) {
            int head = in.Get();
            if (head < 0) RaiseCodecError("corrupted TGA");
            packetRepeats = (head & 0x80) != 0;
            packetLeft = (head & 0x7F) + 1;
            if (packetRepeats && !in.Read(packetPixel, size_t(pixelBytes)))
              RaiseCodecError("corrupted TGA");
          }
          if (packetRepeats) {
            std::memcpy(out, packetPixel, size_t(pixelBytes));
          } else if (!in.Read(out, size_t(pixelBytes))) {
            RaiseCodecError("corrupted TGA");
          }
          --packetLeft;
        }
      }

      const int y = topFirst ? height - 1 - i : i;
      uint8_t* row = RowPointer(y);
      uint8_t* alphaRow = alpha ? alpha + size_t(y) * size_t(width) : nullptr;
      const uint8_t* p = line.data();
      for (int x = 0; x < width; ++x, p += pixelBytes) {
        const int dx = rightFirst ? width - 1 - x : x;
        switch (depth) {
          case 8: row[dx] = uint8_t(p[0] - indexShift); break;
          case 15:
          case 16:
            if (greyAlpha) {
              row[dx] = p[0];
              alphaRow[dx] = p[1];
            } else {
              Decode555(p, row + 3 * dx);
            }
            break;
          case 24: std::memcpy(row + 3 * dx, p, 3); break;
          case 32:
            std::memcpy(row + 3 * dx, p, 3);
            alphaRow[dx] = p[3];
            break;
        }
      }
    }
    return true;
  });
}

bool ImageTGA::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    CheckEncoderInputs(*this, file);
    if (Bpp() < 8) RaiseCodecError("Bit depth must be 8 or 24");
    // The header holds 16-bit sizes.
    if (Width() > 0xFFFF || Height() > 0xFFFF) RaiseCodecError("TGA image too large");
    const bool eight = Bpp() == 8;
    const bool withAlpha = !eight && HasAlpha();
    const int depth = eight ? 8 : withAlpha ? 32 : 24;
    uint8_t h[18] = {};
    h[1] = HasPalette() ? 1 : 0;
    h[2] = eight ? 1 : 2;
    PutLE16(h + 5, eight ? 256 : 0);
    h[7] = eight ? 24 : 0;
    PutLE16(h + 12, uint16_t(Width()));
    PutLE16(h + 14, uint16_t(Height()));
    h[16] = uint8_t(depth);
    // Bottom row first; a 32-bit picture declares its eight alpha bits so that readers take the
    // fourth byte as alpha.
    h[17] = withAlpha ? 8 : 0;
    WriteExact(file, h, sizeof h);

    if (eight) {
      uint8_t map[256 * 3];
      const RGBQUAD* pal = Palette();
      for (int i = 0; i < 256; ++i) {
        map[3 * i] = pal[i].rgbBlue;
        map[3 * i + 1] = pal[i].rgbGreen;
        map[3 * i + 2] = pal[i].rgbRed;
      }
      WriteExact(file, map, sizeof map);
    }

    const size_t width = size_t(Width());
    const uint8_t* alpha = AlphaPlane();
    const unsigned alphaMax = Settings().alphaMax;
    std::vector<uint8_t> line(width * 4);
    for (int y = 0; y < Height(); ++y) {
      const uint8_t* row = RowPointer(y);
      if (!withAlpha) {
        WriteExact(file, row, width * (eight ? 1 : 3));
        continue;
      }
      const uint8_t* a = alpha + size_t(y) * width;
      uint8_t* out = line.data();
      for (size_t x = 0; x < width; ++x, out += 4) {
        out[0] = row[3 * x];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x + 2];
        out[3] = uint8_t(unsigned(a[x]) * alphaMax / 255);
      }
      WriteExact(file, line.data(), width * 4);
    }
    return true;
  });
}
