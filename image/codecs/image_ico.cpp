#include "image/codecs/image_ico.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/image_codec.h"
#include "image/pixel_access.h"
#include "image/codecs/image_png.h"
#include "image/ops/tone.h"

namespace {

inline bool MaskBit(const uint8_t* mask, size_t maskRow, int x, int y) {
  return IndexAt<1>(mask + size_t(y) * maskRow, size_t(x)) != 0;
}

// The AND mask of an entry without a working alpha channel: masked pixels become transparent,
// through a transparent colour or palette index where the picture allows one.
void ApplyMask(Image& image, const uint8_t* mask, size_t maskRow) {
  const int w = image.Width(), h = image.Height();
  const size_t maskSize = maskRow * size_t(h);
  bool allSet = true;
  for (size_t i = 0; i < maskSize && allSet; ++i) allSet = mask[i] == 0xFF;
  if (allSet) {
    image.SetTransparentIndex(0);
    InvertColors(image);
    return;
  }
  size_t masked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) masked += MaskBit(mask, maskRow, x, y);
  if (masked == 0) return;
  image.CreateAlpha();
  uint8_t* alpha = image.AlphaPlane();
  if (alpha == nullptr) RaiseCodecError("can't allocate memory");
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (MaskBit(mask, maskRow, x, y)) alpha[size_t(y) * size_t(w) + size_t(x)] = 0;

  if (image.Bpp() == 24) {
    // One colour under the whole mask, and no pixel outside it of that colour: that colour
    // becomes the transparent colour. Where an opaque pixel shares the colour (a black outline
    // around a black masked background, say) the alpha plane stays, or the outline would go.
    bool first = true, same = true;
    uint8_t colour[3] = {};
    for (int y = 0; y < h && same; ++y) {
      const uint8_t* row = image.RowPointer(y);
      for (int x = 0; x < w && same; ++x) {
        if (!MaskBit(mask, maskRow, x, y)) continue;
        if (first) {
          std::memcpy(colour, row + 3 * x, 3);
          first = false;
        } else {
          same = std::memcmp(colour, row + 3 * x, 3) == 0;
        }
      }
    }
    for (int y = 0; y < h && same; ++y) {
      const uint8_t* row = image.RowPointer(y);
      for (int x = 0; x < w && same; ++x)
        same = MaskBit(mask, maskRow, x, y) || std::memcmp(colour, row + 3 * x, 3) != 0;
    }
    if (same) {
      image.SetTransparentColor(MakeRgbQuad(colour[2], colour[1], colour[0]));
      image.SetTransparentIndex(0);
      image.DropAlpha();
    }
    return;
  }
  // Palette pictures: the lowest index no pixel uses takes every masked pixel.
  std::vector<bool> used(size_t(image.PaletteSize()), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) used[image.ReadIndex(x, y)] = true;
  int freeIndex = -1;
  for (int i = 0; i < image.PaletteSize() && freeIndex < 0; ++i)
    if (!used[size_t(i)]) freeIndex = i;
  if (freeIndex < 0) return;  // every index in use: the alpha plane carries the mask
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (MaskBit(mask, maskRow, x, y)) image.WriteIndex(x, y, uint8_t(freeIndex));
  image.SetTransparentIndex(freeIndex);
  image.DropAlpha();
}

void DecodeBitmapEntry(Image& image, const std::vector<uint8_t>& entry) {
  const size_t size = entry.size();
  const uint8_t* d = entry.data();
  if (size < 40) RaiseCodecError("corrupted ICO");
  const uint32_t headerSize = GetLE32(d);
  const int32_t width = int32_t(GetLE32(d + 4));
  const int32_t doubleHeight = int32_t(GetLE32(d + 8));
  const int bits = GetLE16(d + 14);
  const uint32_t compression = GetLE32(d + 16);
  const uint32_t colours = GetLE32(d + 32);
  if (headerSize < 40 || headerSize > size) RaiseCodecError("corrupted ICO");
  if (compression != 0) RaiseCodecError("unsupported ICO image");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) RaiseCodecError("unsupported ICO image");
  // The bitmap's own header gives the layout; its height counts the colour rows and the mask.
  const int32_t height = doubleHeight / 2;
  if (width <= 0 || height <= 0) RaiseCodecError("corrupted ICO");
  if (image.Create(width, height, bits, ImageFormat::Ico) == nullptr)
    RaiseCodecError(image.LastError());

  uint64_t pos = headerSize;
  if (bits <= 8) {
    uint32_t entries = uint32_t(image.PaletteSize());
    if (colours != 0 && colours < entries) entries = colours;
    if (pos + uint64_t(entries) * 4 > size) RaiseCodecError("corrupted ICO");
    std::memcpy(image.Palette(), d + pos, size_t(entries) * 4);
    image.InvalidateMemo();
    pos += uint64_t(entries) * 4;
  }
  const size_t w = size_t(width);
  if (bits == 32) {
    const uint64_t bytes = uint64_t(w) * uint64_t(height) * 4;
    if (pos + bytes > size) RaiseCodecError("corrupted ICO");
    image.CreateAlpha();
    uint8_t* alpha = image.AlphaPlane();
    if (alpha == nullptr) RaiseCodecError("can't allocate memory");
    const uint8_t* p = d + pos;
    bool alphaUsed = false;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = image.RowPointer(y);
      uint8_t* a = alpha + size_t(y) * w;
      for (size_t x = 0; x < w; ++x, p += 4) {
        row[3 * x] = p[0];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = p[2];
        a[x] = p[3];
        alphaUsed |= p[3] != 0;
      }
    }
    pos += bytes;
    // A working alpha channel decides the transparency on its own; the AND mask beside it is
    // only for programs that cannot blend.
    if (alphaUsed) return;
    // Alpha bytes that are all zero are unused: such entries are 24-bit pictures with a mask.
    image.DropAlpha();
  } else {
    const uint64_t bytes = image.ImageBytes();
    if (pos + bytes > size) RaiseCodecError("corrupted ICO");
    std::memcpy(image.Pixels(), d + pos, size_t(bytes));
    pos += bytes;
  }

  const size_t maskRow = (w + 31) / 32 * 4;
  const uint64_t maskSize = uint64_t(maskRow) * uint64_t(height);
  if (pos + maskSize > size) return;  // no mask: the picture stands as read
  // A version 5 header may place its colour profile where the mask would be: there is no mask.
  if (headerSize >= 124) {
    const uint64_t profileAt = GetLE32(d + 112), profileSize = GetLE32(d + 116);
    if (profileSize != 0 && profileAt < pos + maskSize && profileAt + profileSize > pos) return;
  }
  ApplyMask(image, d + pos, maskRow);
}

void DecodePngEntry(Image& image, std::vector<uint8_t>& entry) {
  MemoryStream stream = MakeReadStream(entry.data(), entry.size());
  ImagePNG png;
  png.CopySettingsFrom(image);
  png.Settings().frameToRead = 0;
  if (!png.DecodeFrom(&stream))
    RaiseCodecError(*png.LastError() ? png.LastError() : "corrupted ICO");
  const ImageSettings kept = image.Settings();
  image.TakeOver(png);
  ImageSettings& s = image.Settings();
  s.format = ImageFormat::Ico;
  s.frameToRead = kept.frameToRead;
  s.frameCount = kept.frameCount;
  s.escape = kept.escape;
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The bytes a bitmap entry takes by its own header: the header, the colour table, the colour
// rows and the AND mask; 0 when the header is too short or its sizes are implausible.
uint64_t BitmapEntryBytes(const std::vector<uint8_t>& entry) {
  if (entry.size() < 40) return 0;
  const uint8_t* d = entry.data();
  const uint64_t headerSize = GetLE32(d);
  const int32_t width = int32_t(GetLE32(d + 4));
  const int32_t height = int32_t(GetLE32(d + 8)) / 2;
  const int bits = GetLE16(d + 14);
  const uint32_t colours = GetLE32(d + 32);
  if (headerSize < 40 || width <= 0 || height <= 0 || width > 65536 || height > 65536 || bits > 32)
    return 0;
  uint64_t tableEntries = 0;
  if (bits <= 8) {
    tableEntries = uint64_t(1) << bits;
    if (colours != 0 && colours < tableEntries) tableEntries = colours;
  }
  const uint64_t w = uint64_t(width), h = uint64_t(height);
  const uint64_t colourBytes = bits == 32 ? w * h * 4 : (w * uint64_t(bits) + 31) / 32 * 4 * h;
  const uint64_t maskBytes = (w + 31) / 32 * 4 * h;
  return headerSize + tableEntries * 4 + colourBytes + maskBytes;
}

}  // namespace

ImageICO::ImageICO() : Image(ImageFormat::Ico) {}

bool ImageICO::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    if (file == nullptr) RaiseCodecError("Not an ICO");
    ResetTransparency(*this);
    const int64_t start = file->Position();
    uint8_t dir[6];
    if (file->ReadItems(dir, 1, sizeof dir) != sizeof dir) RaiseCodecError("Not an ICO");
    const int type = GetLE16(dir + 2);
    const int count = GetLE16(dir + 4);
    if (GetLE16(dir) != 0 || (type != 1 && type != 2)) RaiseCodecError("Not an ICO");
    Settings().frameCount = count;
    const int frame = Settings().frameToRead;
    if (frame < 0 || frame >= count) RaiseCodecError("ICO frame not found");
    std::vector<uint8_t> entries(size_t(count) * 16);
    if (file->ReadItems(entries.data(), 1, entries.size()) != entries.size()) RaiseCodecError("corrupted ICO");
    const uint8_t* e = entries.data() + size_t(frame) * 16;
    const uint32_t size = GetLE32(e + 8);
    const uint32_t offset = GetLE32(e + 12);
    // The entry must lie inside the file before any of it is read.
    const int64_t length = file->Length();
    if (start < 0 || length < 0 || size < 8 ||
        uint64_t(start) + uint64_t(offset) + uint64_t(size) > uint64_t(length))
      RaiseCodecError("corrupted ICO");
    if (!file->SeekTo(start + int64_t(offset), 0)) RaiseCodecError("corrupted ICO");
    // Some writers state fewer bytes in the directory than the bitmap takes; its own header
    // says what it needs, and as much of that as the file holds is read.
    const uint64_t available = uint64_t(length) - uint64_t(start) - offset;
    std::vector<uint8_t> data(size < 40 ? size_t(std::min<uint64_t>(40, available)) : size);
    if (file->ReadItems(data.data(), 1, data.size()) != data.size()) RaiseCodecError("corrupted ICO");
    const bool png = std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
    if (!png) {
      const uint64_t want = std::min(BitmapEntryBytes(data), available);
      if (want > data.size()) {
        const size_t had = data.size();
        data.resize(size_t(want));
        if (file->ReadItems(data.data() + had, 1, data.size() - had) != data.size() - had)
          RaiseCodecError("corrupted ICO");
      }
    }
    if (png) {
      DecodePngEntry(*this, data);
    } else {
      DecodeBitmapEntry(*this, data);
    }
    return true;
  });
}

bool ImageICO::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    CheckEncoderInputs(*this, file);
    const int w = Width(), h = Height();
    if (w > 256 || h > 256) RaiseCodecError("Can't save this image as icon");
    if (w == 256 || h == 256) {
      // A side of 256 does not fit the entry's bitmap fields: the entry is a PNG file, as
      // icon readers expect for the large sizes (the size bytes 0 stand for 256).
      ImagePNG png;
      png.MakeGhostOf(*this);
      MemoryStream encoded;
      if (!encoded.OpenEmpty() || !png.EncodeTo(&encoded))
        RaiseCodecError(*png.LastError() ? png.LastError() : "Can't save this image as icon");
      uint8_t head[6 + 16] = {};
      PutLE16(head + 2, 1);
      PutLE16(head + 4, 1);
      uint8_t* e = head + 6;
      e[0] = uint8_t(w & 0xFF);
      e[1] = uint8_t(h & 0xFF);
      PutLE16(e + 4, 1);
      PutLE16(e + 6, 32);
      PutLE32(e + 8, uint32_t(encoded.Size()));
      PutLE32(e + 12, 22);
      WriteExact(file, head, sizeof head);
      WriteExact(file, encoded.TakeBuffer(false), encoded.Size());
      return true;
    }
    const int bits = (Bpp() == 24 && HasAlpha()) ? 32 : Bpp();
    const uint64_t colourBytes = bits == 32 ? uint64_t(w) * uint64_t(h) * 4 : ImageBytes();
    const size_t maskRow = (size_t(w) + 31) / 32 * 4;
    const size_t maskSize = maskRow * size_t(h);
    const int entries = PaletteSize();
    const uint32_t paletteBytes = uint32_t(entries) * 4;

    std::vector<uint8_t> mask(maskSize, 0);

    uint8_t head[6 + 16 + 40] = {};
    PutLE16(head + 2, 1);
    PutLE16(head + 4, 1);
    uint8_t* e = head + 6;
    e[0] = uint8_t(w);
    e[1] = uint8_t(h);
    e[2] = uint8_t(entries);
    PutLE16(e + 6, uint16_t(bits));
    PutLE32(e + 8, uint32_t(40 + paletteBytes + colourBytes + maskSize));
    PutLE32(e + 12, 22);
    uint8_t* bi = head + 22;
    PutLE32(bi, 40);
    PutLE32(bi + 4, uint32_t(w));
    PutLE32(bi + 8, uint32_t(h * 2));
    PutLE16(bi + 12, 1);
    PutLE16(bi + 14, uint16_t(bits));
    PutLE32(bi + 20, uint32_t(colourBytes));
    WriteExact(file, head, sizeof head);
    if (entries > 0) WriteExact(file, Palette(), paletteBytes);

    const uint8_t* alpha = AlphaPlane();
    if (bits == 32) {
      std::vector<uint8_t> line(size_t(w) * 4);
      for (int y = 0; y < h; ++y) {
        const uint8_t* row = RowPointer(y);
        const uint8_t* a = alpha + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
          line[4 * x] = row[3 * x];
          line[4 * x + 1] = row[3 * x + 1];
          line[4 * x + 2] = row[3 * x + 2];
          line[4 * x + 3] = a[x];
        }
        WriteExact(file, line.data(), line.size());
      }
    } else {
      WriteExact(file, Pixels(), size_t(colourBytes));
    }

    // Mask bit 1: alpha 0, a table entry without alpha in a table that has some, or the
    // transparent colour.
    const bool tableAlpha = HasPalette() && PaletteHasAlpha();
    const bool keyed = IsTransparent();
    const RGBQUAD key = EffectiveTransparentColor();
    const RGBQUAD* pal = Palette();
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = RowPointer(y);
      uint8_t* m = mask.data() + size_t(y) * maskRow;
      for (int x = 0; x < w; ++x) {
        bool transparent = alpha != nullptr && alpha[size_t(y) * size_t(w) + size_t(x)] == 0;
        if (!transparent && (tableAlpha || keyed)) {
          RGBQUAD c;
          if (HasPalette()) {
            c = pal[ReadIndex(x, y)];
            if (tableAlpha && c.rgbReserved == 0) transparent = true;
          } else {
            c = MakeRgbQuad(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
          }
          if (keyed && c.rgbRed == key.rgbRed && c.rgbGreen == key.rgbGreen &&
              c.rgbBlue == key.rgbBlue)
            transparent = true;
        }
        if (transparent) SetIndexAt<1>(m, size_t(x), 1);
      }
    }
    WriteExact(file, mask.data(), mask.size());
    return true;
  });
}
