#include "image/image_metadata.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "image/codecs/jpeg_exif.h"

namespace {

constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagThumbnailOffset = 513;
constexpr uint16_t kTagThumbnailLength = 514;
constexpr uint16_t kTagExifIfd = 34665;
constexpr uint16_t kTagGpsIfd = 34853;
constexpr uint16_t kTagPixelXDimension = 40962;
constexpr uint16_t kTagPixelYDimension = 40963;
constexpr uint16_t kTagInteropIfd = 40965;

constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;

// Bytes of one value of a TIFF field type; 0 for an unknown type.
uint64_t TypeSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

struct Range {
  uint64_t begin;
  uint64_t end;
};

// A writable view of an EXIF block: field access in its byte order and the directory walk.
struct ExifBlock {
  uint8_t* data;
  size_t size;
  bool bigEndian = false;

  bool Init() {
    if (size < 8) return false;
    if (data[0] == 'M' && data[1] == 'M') bigEndian = true;
    else if (!(data[0] == 'I' && data[1] == 'I')) return false;
    return U16(2) == 42;
  }
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= size && length <= size - offset;
  }
  uint16_t U16(uint64_t at) const {
    const uint8_t* p = data + at;
    return bigEndian ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
  }
  uint32_t U32(uint64_t at) const {
    const uint8_t* p = data + at;
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                           (uint32_t(p[3]) << 24);
  }
  void Put16(uint64_t at, uint16_t v) {
    uint8_t* p = data + at;
    if (bigEndian) {
      p[0] = uint8_t(v >> 8);
      p[1] = uint8_t(v);
    } else {
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
    }
  }
  void Put32(uint64_t at, uint32_t v) {
    uint8_t* p = data + at;
    for (int i = 0; i < 4; ++i) p[bigEndian ? 3 - i : i] = uint8_t(v >> (8 * i));
  }

  // Entry count of the directory at `offset`, or -1 when its entries are not all inside.
  int64_t Count(uint64_t offset) const {
    if (offset < 8 || !Has(offset, 2)) return -1;
    const uint64_t count = U16(offset);
    return Has(offset + 2, count * 12) ? int64_t(count) : -1;
  }
  // Position of the entry for `tag` in the directory at `offset`, or 0.
  uint64_t Find(uint64_t offset, uint16_t tag) const {
    const int64_t count = Count(offset);
    for (int64_t i = 0; i < count; ++i) {
      const uint64_t entry = offset + 2 + uint64_t(i) * 12;
      if (U16(entry) == tag) return entry;
    }
    return 0;
  }
  // The bytes an entry's values take outside the entry; false when they fit in the entry or
  // lie outside the block.
  bool OutOfLine(uint64_t entry, Range& range) const {
    const uint64_t bytes = TypeSize(U16(entry + 2)) * U32(entry + 4);
    if (bytes <= 4) return false;
    const uint64_t at = U32(entry + 8);
    if (!Has(at, bytes)) return false;
    range = {at, at + bytes};
    return true;
  }
  // A single SHORT or LONG value of an entry.
  bool Number(uint64_t entry, uint32_t& value) const {
    if (U32(entry + 4) != 1) return false;
    const uint16_t type = U16(entry + 2);
    if (type == kTypeShort) value = U16(entry + 8);
    else if (type == kTypeLong) value = U32(entry + 8);
    else return false;
    return true;
  }
  // The directory a pointer tag of the directory at `offset` leads to, or 0.
  uint64_t SubDirectory(uint64_t offset, uint16_t tag) const {
    const uint64_t entry = Find(offset, tag);
    uint32_t at = 0;
    if (entry == 0 || !Number(entry, at) || Count(at) < 0) return 0;
    return at;
  }
  // The directory itself (with its next pointer when present) and every value outside it.
  void AddRanges(uint64_t offset, std::vector<Range>& ranges) const {
    const int64_t count = Count(offset);
    if (count < 0) return;
    uint64_t end = offset + 2 + uint64_t(count) * 12;
    if (Has(end, 4)) end += 4;
    ranges.push_back({offset, end});
    for (int64_t i = 0; i < count; ++i) {
      Range r{};
      if (OutOfLine(offset + 2 + uint64_t(i) * 12, r)) ranges.push_back(r);
    }
  }
};

bool Overlaps(const Range& r, const std::vector<Range>& ranges) {
  for (const Range& k : ranges)
    if (r.begin < k.end && k.begin < r.end) return true;
  return false;
}

// Zeroes a range of the dropped thumbnail unless a kept part of the block shares its bytes.
void ZeroUnshared(ExifBlock& block, const Range& r, const std::vector<Range>& kept) {
  if (r.end <= r.begin || !block.Has(r.begin, r.end - r.begin) || Overlaps(r, kept)) return;
  std::memset(block.data + r.begin, 0, size_t(r.end - r.begin));
}

void SetDimension(ExifBlock& block, uint64_t exifIfd, uint16_t tag, int value) {
  const uint64_t entry = block.Find(exifIfd, tag);
  uint32_t old = 0;
  if (entry == 0 || !block.Number(entry, old)) return;
  // One LONG fits in the entry whatever the old type was.
  block.Put16(entry + 2, kTypeLong);
  block.Put32(entry + 8, uint32_t(value));
}

}  // namespace

std::vector<uint8_t> ExifFromPayload(const uint8_t* data, size_t size) {
  if (data == nullptr) return {};
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    data += 6;
    size -= 6;
  }
  std::vector<uint8_t> exif(data, data + size);
  ExifBlock block{exif.data(), exif.size()};
  if (!block.Init()) return {};
  return exif;
}

int ExifOrientationOf(const std::vector<uint8_t>& exif) {
  ImageJPG::ExifReader reader;
  return reader.ParseTiff(exif.data(), exif.size()) ? reader.Orientation() : 0;
}

bool SetExifOrientation(std::vector<uint8_t>& exif, int orientation) {
  ExifBlock block{exif.data(), exif.size()};
  if (!block.Init() || !block.Has(4, 4)) return false;
  const uint64_t entry = block.Find(block.U32(4), kTagOrientation);
  uint32_t old = 0;
  if (entry == 0 || !block.Number(entry, old)) return false;
  if (block.U16(entry + 2) == kTypeShort) block.Put16(entry + 8, uint16_t(orientation));
  else block.Put32(entry + 8, uint32_t(orientation));
  return true;
}

std::vector<uint8_t> ExifForOutput(const std::vector<uint8_t>& exif, int width, int height) {
  std::vector<uint8_t> out = exif;
  ExifBlock block{out.data(), out.size()};
  if (!block.Init()) return {};
  const uint64_t ifd0 = block.U32(4);
  const int64_t count = block.Count(ifd0);
  if (count < 0) return {};

  // What is kept: the header, the first directory, the EXIF, GPS and interoperability
  // directories and their values.
  std::vector<Range> kept{{0, 8}};
  block.AddRanges(ifd0, kept);
  const uint64_t exifIfd = block.SubDirectory(ifd0, kTagExifIfd);
  if (exifIfd != 0) {
    block.AddRanges(exifIfd, kept);
    const uint64_t interop = block.SubDirectory(exifIfd, kTagInteropIfd);
    if (interop != 0) block.AddRanges(interop, kept);
  }
  const uint64_t gps = block.SubDirectory(ifd0, kTagGpsIfd);
  if (gps != 0) block.AddRanges(gps, kept);

  // The thumbnail directory and its picture go; the first directory ends the chain.
  const uint64_t next = ifd0 + 2 + uint64_t(count) * 12;
  if (block.Has(next, 4)) {
    const uint64_t ifd1 = block.U32(next);
    const int64_t count1 = block.Count(ifd1);
    if (count1 >= 0) {
      std::vector<Range> dropped;
      block.AddRanges(ifd1, dropped);
      uint32_t at = 0, length = 0;
      const uint64_t offsetEntry = block.Find(ifd1, kTagThumbnailOffset);
      const uint64_t lengthEntry = block.Find(ifd1, kTagThumbnailLength);
      if (offsetEntry != 0 && lengthEntry != 0 && block.Number(offsetEntry, at) &&
          block.Number(lengthEntry, length))
        dropped.push_back({at, uint64_t(at) + length});
      const uint64_t stripEntry = block.Find(ifd1, kTagStripOffsets);
      const uint64_t stripBytesEntry = block.Find(ifd1, kTagStripByteCounts);
      if (stripEntry != 0 && stripBytesEntry != 0 && block.Number(stripEntry, at) &&
          block.Number(stripBytesEntry, length))
        dropped.push_back({at, uint64_t(at) + length});
      for (const Range& r : dropped) ZeroUnshared(block, r, kept);
    }
    block.Put32(next, 0);
  }

  if (exifIfd != 0) {
    SetDimension(block, exifIfd, kTagPixelXDimension, width);
    SetDimension(block, exifIfd, kTagPixelYDimension, height);
  }

  // Whatever lies past the last kept byte (usually the thumbnail) is cut off.
  uint64_t end = 0;
  for (const Range& r : kept) end = std::max(end, r.end);
  if (end < out.size()) out.resize(size_t(end));
  return out;
}

bool IccProfileFits(const std::vector<uint8_t>& icc, bool gray) {
  if (icc.size() < 132) return false;
  const uint8_t* p = icc.data();
  const uint32_t declared =
      (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  if (declared != icc.size() || std::memcmp(p + 36, "acsp", 4) != 0) return false;
  return std::memcmp(p + 16, gray ? "GRAY" : "RGB ", 4) == 0;
}

const std::vector<uint16_t>& ExifTextTags() {
  // ImageDescription, Make, Model, Software, DateTime, Artist, Copyright.
  static const std::vector<uint16_t> tags{270, 271, 272, 305, 306, 315, 33432};
  return tags;
}

std::vector<ExifText> ExifTextsOf(const std::vector<uint8_t>& exif) {
  std::vector<ExifText> texts;
  std::vector<uint8_t> copy = exif;
  ExifBlock block{copy.data(), copy.size()};
  if (!block.Init()) return texts;
  const uint64_t ifd0 = block.U32(4);
  for (uint16_t tag : ExifTextTags()) {
    const uint64_t entry = block.Find(ifd0, tag);
    if (entry == 0 || block.U16(entry + 2) != 2) continue;
    const uint64_t count = block.U32(entry + 4);
    Range r{entry + 8, entry + 8 + count};
    if (count > 4 && !block.OutOfLine(entry, r)) continue;
    const char* begin = reinterpret_cast<const char*>(copy.data() + r.begin);
    std::string text(begin, size_t(r.end - r.begin));
    text.resize(std::strlen(text.c_str()));
    if (!text.empty()) texts.push_back({tag, text});
  }
  return texts;
}

std::vector<uint8_t> ExifFromTexts(const std::vector<ExifText>& texts) {
  if (texts.empty()) return {};
  const size_t count = texts.size();
  std::vector<uint8_t> out(8 + 2 + 12 * count + 4, 0);
  ExifBlock block{out.data(), out.size()};
  out[0] = out[1] = 'I';
  block.Put16(2, 42);
  block.Put32(4, 8);
  block.Put16(8, uint16_t(count));
  for (size_t i = 0; i < count; ++i) {
    const std::string& text = texts[i].text;
    const uint64_t entry = 10 + 12 * i;
    const uint32_t bytes = uint32_t(text.size() + 1);
    block.Put16(entry, texts[i].tag);
    block.Put16(entry + 2, 2);
    block.Put32(entry + 4, bytes);
    if (bytes <= 4) {
      std::memcpy(out.data() + entry + 8, text.c_str(), bytes);
    } else {
      block.Put32(entry + 8, uint32_t(out.size()));
      out.insert(out.end(), text.c_str(), text.c_str() + bytes);
      if (out.size() % 2 != 0) out.push_back(0);  // values start on a word boundary
      block.data = out.data();
      block.size = out.size();
    }
  }
  return out;
}

ImageMetadataPtr WithUprightOrientation(const ImageMetadataPtr& metadata) {
  if (!metadata) return metadata;
  const int orientation = ExifOrientationOf(metadata->exif);
  if (orientation == 0 || orientation == 1) return metadata;
  auto changed = std::make_shared<ImageMetadata>(*metadata);
  if (!SetExifOrientation(changed->exif, 1)) return metadata;
  return changed;
}

ImageMetadataPtr MakeMetadata(std::vector<uint8_t> exif, std::vector<uint8_t> icc,
                              std::vector<uint8_t> xmp) {
  if (exif.empty() && icc.empty() && xmp.empty()) return nullptr;
  auto metadata = std::make_shared<ImageMetadata>();
  metadata->exif = std::move(exif);
  metadata->icc = std::move(icc);
  metadata->xmp = std::move(xmp);
  return metadata;
}
