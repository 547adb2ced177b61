#include "image/codecs/jpeg_exif.h"

#include <cstring>
#include <vector>

#include "image/exif_tags.h"
#include "image/image_codec.h"

namespace {

using namespace exif;

struct TiffReader {
  const uint8_t* data;
  size_t size;
  bool bigEndian;

  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= size && length <= size - offset;
  }
  uint16_t U16(size_t at) const { return bigEndian ? GetBE16(data + at) : GetLE16(data + at); }
  uint32_t U32(size_t at) const { return bigEndian ? GetBE32(data + at) : GetLE32(data + at); }
};

}  // namespace

bool ImageJPG::ExifReader::Fail(const char* text) {
  lastError_ = text;
  return false;
}

double ImageJPG::ExifReader::UnitFactor() const {
  switch (resolutionUnit_) {
    case 1:
    case 2:
      return 1.0;
    case 3:
      return 0.3937008;
    case 4:
      return 0.03937008;
    case 5:
      return 0.00003937008;
    default:
      return 0.0;
  }
}

bool ImageJPG::ExifReader::Scan(ByteStream* file) {
  if (file == nullptr) return Fail("no file");
  uint8_t soi[2];
  if (file->ReadItems(soi, 1, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8)
    return Fail("not a JPEG file");
  std::vector<uint8_t> segment;
  for (int kept = 0; kept < kMaxSegments; ++kept) {
    int c = file->GetByte();
    if (c != 0xFF) return Fail("marker expected");
    int fill = 0;
    while ((c = file->GetByte()) == 0xFF) {
      if (++fill > kMaxFillBytes) return Fail("too many fill bytes");
    }
    if (c < 0) return Fail("unexpected end of file");
    if (c == 0xDA || c == 0xD9) return Fail("no EXIF block before the image data");
    if (c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;  // markers without a length
    uint8_t lengthBytes[2];
    if (file->ReadItems(lengthBytes, 1, 2) != 2) return Fail("unexpected end of file");
    // The 16-bit length counts itself, so a segment holds at most 65533 bytes.
    size_t length = GetBE16(lengthBytes);
    if (length < 2) return Fail("bad segment length");
    length -= 2;
    if (c == 0xE1 && length >= 6) {
      segment.resize(length);
      if (file->ReadItems(segment.data(), 1, length) != length)
        return Fail("unexpected end of file");
      if (std::memcmp(segment.data(), "Exif\0\0", 6) == 0) return ParseApp1(segment.data(), length);
    } else if (!file->SeekTo(int64_t(length), 1)) {
      return Fail("unexpected end of file");
    }
  }
  return Fail("no EXIF block in the first segments");
}

bool ImageJPG::ExifReader::ParseApp1(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 6 || std::memcmp(data, "Exif\0\0", 6) != 0)
    return Fail("not an EXIF block");
  return ParseTiff(data + 6, size - 6);
}

bool ImageJPG::ExifReader::ParseTiff(const uint8_t* tiff, size_t size) {
  if (size < 8) return Fail("EXIF block too short");
  TiffReader r{tiff, size, false};
  if (tiff[0] == 'M' && tiff[1] == 'M') r.bigEndian = true;
  else if (!(tiff[0] == 'I' && tiff[1] == 'I')) return Fail("bad EXIF byte order");
  if (r.U16(2) != 42) return Fail("bad EXIF header");
  uint64_t ifd = r.U32(4);
  if (!r.Has(ifd, 2)) return Fail("EXIF directory outside the block");
  uint64_t count = r.U16(size_t(ifd));
  if (!r.Has(ifd + 2, count * 12)) return Fail("EXIF directory outside the block");

  // A rational's value lives at an offset; the whole 8 bytes must be inside the block.
  auto rational = [&](size_t entry, double& out) {
    uint16_t type = r.U16(entry + 2);
    uint32_t n = r.U32(entry + 4);
    if (n < 1) return false;
    if (type == kTypeShort) {
      out = r.U16(entry + 8);
      return true;
    }
    if (type == kTypeLong) {
      out = r.U32(entry + 8);
      return true;
    }
    if (type != kTypeRational) return false;
    uint64_t at = r.U32(entry + 8);
    if (!r.Has(at, 8)) return false;
    uint32_t num = r.U32(size_t(at));
    uint32_t den = r.U32(size_t(at) + 4);
    out = den == 0 ? 0.0 : double(num) / double(den);
    return true;
  };
  auto shortValue = [&](size_t entry, int& out) {
    uint16_t type = r.U16(entry + 2);
    if (r.U32(entry + 4) < 1) return false;
    if (type == kTypeShort) out = r.U16(entry + 8);
    else if (type == kTypeLong) out = int(r.U32(entry + 8) & 0xFFFF);
    else return false;
    return true;
  };

  for (uint64_t i = 0; i < count; ++i) {
    size_t entry = size_t(ifd + 2 + i * 12);
    uint16_t tag = r.U16(entry);
    switch (tag) {
      case kTagXResolution:
        hasXResolution_ = rational(entry, xResolution_);
        break;
      case kTagYResolution:
        hasYResolution_ = rational(entry, yResolution_);
        break;
      case kTagResolutionUnit: {
        int unit = 0;
        if (shortValue(entry, unit)) resolutionUnit_ = unit;
        break;
      }
      case kTagOrientation: {
        int value = 0;
        if (shortValue(entry, value) && value >= 1 && value <= 8) orientation_ = value;
        break;
      }
      default:
        break;
    }
  }
  lastError_.clear();
  return true;
}
