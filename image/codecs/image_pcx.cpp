#include "image/codecs/image_pcx.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/codecs/chunk_reader.h"
#include "image/image_codec.h"
#include "image/pixel_access.h"
#include "image/ops/tone.h"

namespace {

void CheckCancel(const Image& image) {
  if (StopRequested(image.Settings())) RaiseCodecError("Cancelled");
}


// Run-length codes one plane line: runs of at most 63 equal bytes become 0xC0 + count and the
// byte; a single byte below 192 stands for itself.
void EncodeLine(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < n) {
    uint8_t v = p[i];
    size_t run = 1;
    while (i + run < n && run < 63 && p[i + run] == v) ++run;
    if (run > 1 || v >= 192) out.push_back(uint8_t(0xC0 | run));
    out.push_back(v);
    i += run;
  }
}

}  // namespace

ImagePCX::ImagePCX() : Image(ImageFormat::Pcx) {}

bool ImagePCX::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    if (file == nullptr) RaiseCodecError("Can't read PCX image");
    ResetTransparency(*this);
    uint8_t h[128];
    if (file->ReadItems(h, 1, sizeof h) != sizeof h) RaiseCodecError("Can't read PCX image");
    if (h[0] != 10) RaiseCodecError("Not a PCX file");
    if (h[2] != 1) RaiseCodecError("PCX file has unknown encoding scheme");
    const int bits = h[3];
    const int64_t width = int64_t(GetLE16(h + 8)) - int64_t(GetLE16(h + 4)) + 1;
    const int64_t height = int64_t(GetLE16(h + 10)) - int64_t(GetLE16(h + 6)) + 1;
    const int planes = h[65];
    const uint64_t bytesPerLine = GetLE16(h + 66);
    if (planes > 4) RaiseCodecError("Can't handle image with more than 4 planes");

    // The layouts that can be read: 3 or 4 planes of 8 bits, 1 plane of 1, 2, 4 or 8 bits, and
    // 2 to 4 planes of 1 bit.
    const bool trueColour = bits == 8 && (planes == 3 || planes == 4);
    const bool packed = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
    const bool bitPlanes = bits == 1 && planes >= 2;
    if (planes == 0 || bits == 0) RaiseCodecError("corrupted PCX");
    if (!trueColour && !packed && !bitPlanes) {
      if (planes > 1 && (bits == 2 || bits == 4)) RaiseCodecError("Can't handle packed pixels with more than 1 plane.");
      RaiseCodecError("Can't handle more than 1 bit per pixel");
    }
    if (width <= 0 || height <= 0) {
      Create(0, 0, 1, ImageFormat::Pcx);
      RaiseCodecError(LastError());
    }
    // Each plane line must hold the width at the file's bits per pixel.
    if (bytesPerLine < (uint64_t(width) * uint64_t(bits) + 7) / 8) RaiseCodecError("corrupted PCX");

    // Several 1-bit planes make indices of up to 4 bits; 2-bit pixels widen to 4 bits.
    const int bpp = trueColour ? 24 : bitPlanes ? 4 : bits == 2 ? 4 : bits;
    const uint64_t scanBytes = bytesPerLine * uint64_t(planes);
    const uint64_t total = scanBytes * uint64_t(height);
    if (!BufferSizeAllowed(total)) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
    // A run codes at most 63 bytes in two: a file shorter than that can't hold the picture.
    int64_t length = file->Length(), position = file->Position();
    if (length >= 0 && position >= 0 && uint64_t(std::max<int64_t>(length - position, 0)) < total / 32)
      RaiseCodecError("corrupted PCX");

    if (Create(width, height, bpp, ImageFormat::Pcx) == nullptr) RaiseCodecError(LastError());
    if (planes == 4 && trueColour) {
      CreateAlpha();
      if (AlphaPlane() == nullptr) RaiseCodecError("can't allocate memory");
    }
    // The header's resolution is taken as it stands, and through the setters, so that the
    // pixels-per-metre values the BMP and PNG writers store follow it. A zero stays zero.
    const int xDpi = GetLE16(h + 12), yDpi = GetLE16(h + 14);
    if (xDpi > 0) SetHorizontalDpi(xDpi); else Settings().xDpi = 0;
    if (yDpi > 0) SetVerticalDpi(yDpi); else Settings().yDpi = 0;
    CheckCancel(*this);

    std::vector<uint8_t> data(static_cast<size_t>(total));
    ChunkReader in(file);
    size_t pos = 0;
    uint64_t used = 0;  // coded bytes read after the header
    while (pos < total) {
      int c = in.Get();
      if (c < 0) RaiseCodecError("corrupted PCX");
      ++used;
      if (c >= 192) {
        size_t count = size_t(c & 63);
        int v = in.Get();
        if (v < 0) RaiseCodecError("corrupted PCX");
        ++used;
        if (count > total - pos) RaiseCodecError("repeat count spans end of image");
        std::memset(data.data() + pos, v, count);
        pos += count;
      } else {
        data[pos++] = uint8_t(c);
      }
    }

    // Colour table: the header's 16 colours, the 256 colours after the picture for one plane of
    // 8 bits, black and white for one plane of 1 bit.
    if (HasPalette()) {
      LoadPaletteRgb(h + 16, std::min(16, PaletteSize()));
      if (packed && bits == 8) {
        uint8_t rgb[768];
        if (in.Get() == 12) {
          if (!in.Read(rgb, sizeof rgb)) RaiseCodecError("corrupted PCX");
        } else {
          // The format places the table in the last 769 bytes of the file; some writers leave
          // bytes between the picture data and it.
          const int64_t at = length - 769;
          uint8_t signature = 0;
          if (length < 0 || position < 0 || at < position + int64_t(used) ||
              !file->SeekTo(at, 0) || file->ReadItems(&signature, 1, 1) != 1 || signature != 12)
            RaiseCodecError("bad color map signature");
          ReadExact(file, rgb, sizeof rgb, "corrupted PCX");
        }
        LoadPaletteRgb(rgb, 256);
      } else if (packed && bits == 1) {
        SetPaletteEntry(0, 0, 0, 0, 0);
        SetPaletteEntry(1, 255, 255, 255, 0);
      }
    }

    const int w = int(width);
    uint8_t* alpha = AlphaPlane();
    for (int64_t i = 0; i < height; ++i) {
      CheckCancel(*this);
      const int y = int(height - 1 - i);
      uint8_t* row = RowPointer(y);
      const uint8_t* line = data.data() + size_t(i) * size_t(scanBytes);
      if (trueColour) {
        const uint8_t* r = line;
        const uint8_t* g = line + bytesPerLine;
        const uint8_t* b = line + 2 * bytesPerLine;
        for (int x = 0; x < w; ++x) {
          row[3 * x] = b[x];
          row[3 * x + 1] = g[x];
          row[3 * x + 2] = r[x];
        }
        if (alpha) std::memcpy(alpha + size_t(y) * size_t(w), line + 3 * bytesPerLine, size_t(w));
      } else if (packed && bits != 2) {
        // 1, 4 and 8 bits are packed the way the image stores them.
        std::memcpy(row, line, (size_t(w) * size_t(bits) + 7) / 8);
      } else if (packed) {
        for (int x = 0; x < w; ++x) SetIndexAt<4>(row, size_t(x), IndexAt<2>(line, size_t(x)));
      } else {
        for (int x = 0; x < w; ++x) {
          uint8_t v = 0;
          const int shift = 7 - (x & 7);
          for (int p = 0; p < planes; ++p)
            v |= uint8_t(((line[size_t(p) * bytesPerLine + size_t(x >> 3)] >> shift) & 1) << p);
          SetIndexAt<4>(row, size_t(x), v);
        }
      }
    }
    return true;
  });
}

bool ImagePCX::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    CheckEncoderInputs(*this, file);
    const int w = Width(), hgt = Height();
    // The header holds 16-bit sizes and line lengths.
    if (w > 65534 || hgt > 65536) RaiseCodecError("PCX image too large");
    const int bpp = Bpp();
    const bool wide = bpp >= 8;
    const int bits = wide ? 8 : 1;
    const int planes = bpp == 24 ? (HasAlpha() ? 4 : 3) : bpp == 8 ? 1 : PaletteSize() == 16 ? 4 : 1;
    size_t bytesPerLine = wide ? size_t(w) : (size_t(w) + 7) / 8;
    bytesPerLine += bytesPerLine & 1;

    uint8_t h[128] = {};
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = uint8_t(bits);
    PutLE16(h + 8, uint16_t(w - 1));
    PutLE16(h + 10, uint16_t(hgt - 1));
    PutLE16(h + 12, uint16_t(std::clamp(Settings().xDpi, 0, 0xFFFF)));
    PutLE16(h + 14, uint16_t(std::clamp(Settings().yDpi, 0, 0xFFFF)));
    if (bpp == 1 && planes == 1) {
      std::memset(h + 16 + 3, 255, 3);  // entry 0 black, entry 1 white
    } else if (planes == 4 && bpp == 4) {
      for (int i = 0; i < 16; ++i) {
        RGBQUAD c = PaletteEntry(i);
        h[16 + 3 * i] = c.rgbRed;
        h[16 + 3 * i + 1] = c.rgbGreen;
        h[16 + 3 * i + 2] = c.rgbBlue;
      }
    }
    h[64] = 0;
    h[65] = uint8_t(planes);
    PutLE16(h + 66, uint16_t(bytesPerLine));
    PutLE16(h + 68, HasPalette() ? 0 : 1);
    if (file->WriteItems(h, 1, sizeof h) != sizeof h) RaiseCodecError("cannot write PCX header");

    MemoryStream coded;
    if (!coded.OpenEmpty()) RaiseCodecError("can't allocate memory");
    std::vector<uint8_t> out;
    std::vector<uint8_t> plane(std::max<size_t>(bytesPerLine, size_t(w)));
    std::vector<uint8_t> indices(static_cast<size_t>(w));
    const uint8_t* alpha = AlphaPlane();
    const bool oddPad = wide && (w & 1) != 0;
    const bool invert = bpp == 1 && GrayLevel(PaletteEntry(0)) > GrayLevel(PaletteEntry(1));

    for (int y = hgt - 1; y >= 0; --y) {
      out.clear();
      const uint8_t* row = RowPointer(y);
      if (bpp == 24) {
        for (int c = 0; c < planes; ++c) {
          if (c < 3) {
            const int byte = 2 - c;  // red, green, blue from blue-green-red pixels
            for (int x = 0; x < w; ++x) plane[x] = row[3 * x + byte];
            EncodeLine(plane.data(), size_t(w), out);
          } else {
            EncodeLine(alpha + size_t(y) * size_t(w), size_t(w), out);
          }
          if (oddPad) out.push_back(0);
        }
      } else if (bpp == 8) {
        EncodeLine(row, size_t(w), out);
        if (oddPad) out.push_back(0);
      } else {
        for (int x = 0; x < w; ++x) {
          const uint8_t v = GetIndex(row, size_t(x), bpp);
          indices[x] = invert ? uint8_t(v ^ 1) : v;
        }
        for (int p = 0; p < planes; ++p) {
          std::fill(plane.begin(), plane.begin() + bytesPerLine, 0);
          for (int x = 0; x < w; ++x)
            if ((indices[x] >> p) & 1) SetIndexAt<1>(plane.data(), size_t(x), 1);
          EncodeLine(plane.data(), bytesPerLine, out);
        }
      }
      if (coded.WriteItems(out.data(), 1, out.size()) != out.size())
        RaiseCodecError("can't allocate memory");
    }
    if (bpp == 8) {
      uint8_t tail[1 + 768];
      tail[0] = 12;
      for (int i = 0; i < 256; ++i) {
        RGBQUAD c = PaletteEntry(i);
        tail[1 + 3 * i] = c.rgbRed;
        tail[2 + 3 * i] = c.rgbGreen;
        tail[3 + 3 * i] = c.rgbBlue;
      }
      if (coded.WriteItems(tail, 1, sizeof tail) != sizeof tail) RaiseCodecError("can't allocate memory");
    }
    WriteExact(file, coded.TakeBuffer(false), coded.Size());
    return true;
  });
}
