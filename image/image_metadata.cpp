#include "image/image_metadata.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "image/codecs/jpeg_exif.h"
#include "image/exif_tags.h"
#include "image/image_codec.h"

namespace {

using namespace exif;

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
  uint16_t U16(uint64_t at) const { return bigEndian ? GetBE16(data + at) : GetLE16(data + at); }
  uint32_t U32(uint64_t at) const { return bigEndian ? GetBE32(data + at) : GetLE32(data + at); }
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

// The bytes a directory's offset and length entries point at (the thumbnail's, a strip's),
// where both entries are there and readable.
void AddPointedRange(const ExifBlock& block, uint64_t ifd, uint16_t offsetTag, uint16_t lengthTag,
                     std::vector<Range>& ranges) {
  uint32_t at = 0, length = 0;
  const uint64_t offsetEntry = block.Find(ifd, offsetTag);
  const uint64_t lengthEntry = block.Find(ifd, lengthTag);
  if (offsetEntry != 0 && lengthEntry != 0 && block.Number(offsetEntry, at) &&
      block.Number(lengthEntry, length))
    ranges.push_back({at, uint64_t(at) + length});
}

// The ranges of the header, the first directory and the EXIF, interoperability and GPS
// directories, with their values.
std::vector<Range> MainDirectoryRanges(const ExifBlock& block) {
  std::vector<Range> ranges{{0, 8}};
  const uint64_t ifd0 = block.U32(4);
  block.AddRanges(ifd0, ranges);
  const uint64_t exifIfd = block.SubDirectory(ifd0, kTagExifIfd);
  if (exifIfd != 0) {
    block.AddRanges(exifIfd, ranges);
    const uint64_t interop = block.SubDirectory(exifIfd, kTagInteropIfd);
    if (interop != 0) block.AddRanges(interop, ranges);
  }
  const uint64_t gps = block.SubDirectory(ifd0, kTagGpsIfd);
  if (gps != 0) block.AddRanges(gps, ranges);
  return ranges;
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
  std::vector<Range> kept = MainDirectoryRanges(block);
  const uint64_t exifIfd = block.SubDirectory(ifd0, kTagExifIfd);

  // The thumbnail directory and its picture go; the first directory ends the chain.
  const uint64_t next = ifd0 + 2 + uint64_t(count) * 12;
  if (block.Has(next, 4)) {
    const uint64_t ifd1 = block.U32(next);
    const int64_t count1 = block.Count(ifd1);
    if (count1 >= 0) {
      std::vector<Range> dropped;
      block.AddRanges(ifd1, dropped);
      AddPointedRange(block, ifd1, kTagThumbnailOffset, kTagThumbnailLength, dropped);
      AddPointedRange(block, ifd1, kTagStripOffsets, kTagStripByteCounts, dropped);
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

namespace {

// Takes the entry for `tag` out of the directory at `offset`: the later entries and the next
// pointer move up by one entry and the freed bytes are zeroed. Nothing else moves, so every
// offset in the block (a maker's note's own among them) still points where it did. Gives the
// range of the entry's values outside the directory (empty when they fit in the entry).
Range RemoveEntry(ExifBlock& block, uint64_t offset, uint16_t tag) {
  Range values{0, 0};
  const uint64_t entry = block.Find(offset, tag);
  if (entry == 0) return values;
  block.OutOfLine(entry, values);
  const uint64_t count = uint64_t(block.Count(offset));
  const uint64_t next = offset + 2 + count * 12;
  const uint64_t end = block.Has(next, 4) ? next + 4 : next;
  std::memmove(block.data + entry, block.data + entry + 12, size_t(end - entry - 12));
  std::memset(block.data + end - 12, 0, 12);
  block.Put16(offset, uint16_t(count - 1));
  return values;
}

// The ranges of everything the block still refers to: header, directories with their values,
// the thumbnail.
std::vector<Range> ReferencedRanges(const ExifBlock& block) {
  std::vector<Range> ranges = MainDirectoryRanges(block);
  const uint64_t ifd0 = block.U32(4);
  const int64_t count = block.Count(ifd0);
  const uint64_t next = ifd0 + 2 + uint64_t(count) * 12;
  if (count >= 0 && block.Has(next, 4)) {
    const uint64_t ifd1 = block.U32(next);
    if (block.Count(ifd1) >= 0) {
      block.AddRanges(ifd1, ranges);
      AddPointedRange(block, ifd1, kTagThumbnailOffset, kTagThumbnailLength, ranges);
    }
  }
  return ranges;
}

}  // namespace

std::vector<uint8_t> ExifWithoutLocation(const std::vector<uint8_t>& exif) {
  std::vector<uint8_t> out = exif;
  ExifBlock block{out.data(), out.size()};
  if (!block.Init() || !block.Has(4, 4)) return {};
  const uint64_t ifd0 = block.U32(4);
  if (block.Count(ifd0) < 0) return {};

  std::vector<Range> dropped;
  // Every entry of a tag goes (a hostile block may repeat one), with the directory a pointer
  // leads to; a pointer that leads nowhere usable goes too, so that no reader follows it.
  auto removeAll = [&](uint64_t offset, uint16_t tag, bool pointer) {
    while (block.Find(offset, tag) != 0) {
      const uint64_t sub = pointer ? block.SubDirectory(offset, tag) : 0;
      if (sub != 0) block.AddRanges(sub, dropped);
      dropped.push_back(RemoveEntry(block, offset, tag));
    }
  };
  removeAll(ifd0, kTagGpsIfd, true);
  removeAll(ifd0, kTagCameraSerialNumber, false);
  // Each EXIF directory the first directory points to, should there be more than one.
  const int64_t count = block.Count(ifd0);
  for (int64_t i = 0; i < count; ++i) {
    const uint64_t entry = ifd0 + 2 + uint64_t(i) * 12;
    uint32_t exifIfd = 0;
    if (block.U16(entry) != kTagExifIfd || !block.Number(entry, exifIfd) ||
        block.Count(exifIfd) < 0)
      continue;
    removeAll(exifIfd, kTagGpsIfd, true);
    removeAll(exifIfd, kTagBodySerialNumber, false);
    removeAll(exifIfd, kTagLensSerialNumber, false);
    // Makers keep the body's serial number in their note, in layouts of their own: the note
    // goes whole, as no reader of it can tell every place a serial hides.
    removeAll(exifIfd, kTagMakerNote, false);
  }
  const std::vector<Range> kept = ReferencedRanges(block);
  for (const Range& r : dropped) ZeroUnshared(block, r, kept);
  return out;
}

bool IccProfileFits(const std::vector<uint8_t>& icc, bool gray) {
  if (icc.size() < 132) return false;
  const uint8_t* p = icc.data();
  if (GetBE32(p) != icc.size() || std::memcmp(p + 36, "acsp", 4) != 0) return false;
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

namespace {

// One entry of a directory being built: its values in the block's byte order.
struct BuiltEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::vector<uint8_t> value;
};

// Appends a directory and its values to `out`, whose first byte lies at file offset `base`,
// in one byte order; each value on a word boundary. Gives the directory's file offset.
uint64_t PlaceDirectory(std::vector<uint8_t>& out, uint64_t base, bool bigEndian,
                        const std::vector<BuiltEntry>& entries) {
  auto block = [&] { return ExifBlock{out.data(), out.size(), bigEndian}; };
  const uint64_t at = out.size();
  out.resize(out.size() + 2 + 12 * entries.size() + 4, 0);
  block().Put16(at, uint16_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const BuiltEntry& e = entries[i];
    const uint64_t entry = at + 2 + 12 * i;
    block().Put16(entry, e.tag);
    block().Put16(entry + 2, e.type);
    block().Put32(entry + 4, e.count);
    if (e.value.size() <= 4) {
      std::copy(e.value.begin(), e.value.end(), out.begin() + long(entry + 8));
    } else {
      block().Put32(entry + 8, uint32_t(base + out.size()));
      out.insert(out.end(), e.value.begin(), e.value.end());
      if (out.size() % 2 != 0) out.push_back(0);
    }
  }
  return base + at;
}

// Lays out a block in one byte order: header, first directory, then the EXIF and GPS
// directories (each pointed to from the first when it has entries).
std::vector<uint8_t> BuildExif(bool bigEndian, std::vector<BuiltEntry> first,
                               const std::vector<BuiltEntry>& exif,
                               const std::vector<BuiltEntry>& gps) {
  std::vector<uint8_t> out(8, 0);
  auto block = [&] { return ExifBlock{out.data(), out.size(), bigEndian}; };
  out[0] = out[1] = bigEndian ? 'M' : 'I';
  block().Put16(2, 42);
  block().Put32(4, 8);
  // Pointer entries are filled in once their directories are placed.
  if (!exif.empty()) first.push_back({kTagExifIfd, kTypeLong, 1, {0, 0, 0, 0}});
  if (!gps.empty()) first.push_back({kTagGpsIfd, kTypeLong, 1, {0, 0, 0, 0}});
  std::sort(first.begin(), first.end(),
            [](const BuiltEntry& a, const BuiltEntry& b) { return a.tag < b.tag; });
  PlaceDirectory(out, 0, bigEndian, first);
  auto point = [&](uint16_t tag, const std::vector<BuiltEntry>& entries) {
    if (entries.empty()) return;
    const uint64_t at = PlaceDirectory(out, 0, bigEndian, entries);
    block().Put32(block().Find(8, tag) + 8, uint32_t(at));
  };
  point(kTagExifIfd, exif);
  point(kTagGpsIfd, gps);
  return out;
}

// Turns an entry's values into the other byte order, unit by unit (a rational is two units).
void SwapValueOrder(BuiltEntry& e) {
  const uint64_t unit = (e.type == 5 || e.type == 10) ? 4 : TypeSize(e.type);
  if (unit < 2) return;
  for (size_t i = 0; i + unit <= e.value.size(); i += size_t(unit))
    std::reverse(e.value.begin() + long(i), e.value.begin() + long(i + unit));
}

// The bounds of what is copied from a file's directory: entries, bytes of one value, bytes in
// all.
constexpr uint64_t kMaxEntries = 1000;
constexpr uint64_t kMaxValueBytes = 65536;
constexpr uint64_t kMaxDirectoryBytes = 1 << 20;

// The entries of a file's directory at `offset`, values and all, skipping what cannot be
// copied on its own: unknown types, values outside the file or too large, the pointers to
// further directories and the maker's note (whose inner offsets would point elsewhere).
std::vector<BuiltEntry> CopyDirectory(bool bigEndian, uint64_t offset, const TiffReadAt& read) {
  std::vector<BuiltEntry> entries;
  if (offset == 0) return entries;
  uint8_t countBytes[2];
  if (!read(offset, countBytes, 2)) return entries;
  ExifBlock countView{countBytes, 2, bigEndian};
  const uint64_t count = countView.U16(0);
  if (count == 0 || count > kMaxEntries) return entries;
  std::vector<uint8_t> raw(size_t(count * 12));
  if (!read(offset + 2, raw.data(), raw.size())) return entries;
  const ExifBlock view{raw.data(), raw.size(), bigEndian};
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = i * 12;
    BuiltEntry e{view.U16(at), view.U16(at + 2), view.U32(at + 4), {}};
    const uint64_t bytes = TypeSize(e.type) * e.count;
    if (e.type == 0 || bytes == 0 || bytes > kMaxValueBytes || total + bytes > kMaxDirectoryBytes ||
        e.tag == kTagExifIfd || e.tag == kTagGpsIfd || e.tag == kTagInteropIfd ||
        e.tag == kTagMakerNote)
      continue;
    if (bytes <= 4) {
      e.value.assign(raw.begin() + long(at + 8), raw.begin() + long(at + 8 + bytes));
    } else {
      e.value.resize(size_t(bytes));
      if (!read(view.U32(at + 8), e.value.data(), e.value.size())) continue;
    }
    total += bytes;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<BuiltEntry> TextEntries(const std::vector<ExifText>& texts) {
  std::vector<BuiltEntry> entries;
  for (const ExifText& t : texts) {
    std::vector<uint8_t> value(t.text.begin(), t.text.end());
    value.push_back(0);
    entries.push_back({t.tag, 2, uint32_t(value.size()), std::move(value)});
  }
  return entries;
}

}  // namespace

std::vector<uint8_t> ExifFromTexts(const std::vector<ExifText>& texts) {
  if (texts.empty()) return {};
  return BuildExif(false, TextEntries(texts), {}, {});
}

TiffExifDirectories ExifDirectoriesForTiff(const std::vector<uint8_t>& exif, int width,
                                           int height, uint64_t position, bool bigEndian) {
  TiffExifDirectories result;
  std::vector<uint8_t> fitted = ExifForOutput(exif, width, height);
  ExifBlock block{fitted.data(), fitted.size()};
  if (!block.Init()) return result;
  const TiffReadAt read = [&fitted](uint64_t offset, void* out, size_t size) {
    if (offset > fitted.size() || size > fitted.size() - offset) return false;
    if (size != 0) std::memcpy(out, fitted.data() + offset, size);
    return true;
  };
  const uint64_t ifd0 = block.U32(4);
  std::vector<BuiltEntry> sub =
      CopyDirectory(block.bigEndian, block.SubDirectory(ifd0, kTagExifIfd), read);
  std::vector<BuiltEntry> gps =
      CopyDirectory(block.bigEndian, block.SubDirectory(ifd0, kTagGpsIfd), read);
  if (block.bigEndian != bigEndian) {
    for (BuiltEntry& e : sub) SwapValueOrder(e);
    for (BuiltEntry& e : gps) SwapValueOrder(e);
  }
  if (!sub.empty()) result.exifOffset = PlaceDirectory(result.bytes, position, bigEndian, sub);
  if (!gps.empty()) result.gpsOffset = PlaceDirectory(result.bytes, position, bigEndian, gps);
  return result;
}

std::vector<uint8_t> ExifFromTiffFile(bool bigEndian, const std::vector<ExifText>& texts,
                                      uint64_t exifIfd, uint64_t gpsIfd, const TiffReadAt& read) {
  const std::vector<BuiltEntry> exif = CopyDirectory(bigEndian, exifIfd, read);
  const std::vector<BuiltEntry> gps = CopyDirectory(bigEndian, gpsIfd, read);
  if (texts.empty() && exif.empty() && gps.empty()) return {};
  return BuildExif(bigEndian, TextEntries(texts), exif, gps);
}

bool SetXmpOrientation(std::vector<uint8_t>& xmp, int orientation) {
  static const std::string kName = "tiff:Orientation";
  bool changed = false;
  auto it = xmp.begin();
  while ((it = std::search(it, xmp.end(), kName.begin(), kName.end())) != xmp.end()) {
    it += long(kName.size());
    // An attribute (name="6") or an element (<name>6</name>); blanks around '=' allowed.
    auto p = it;
    while (p != xmp.end() && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    if (p != xmp.end() && *p == '=') {
      ++p;
      while (p != xmp.end() && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
      if (p == xmp.end() || (*p != '"' && *p != '\'')) continue;
      ++p;
    } else if (p == xmp.end() || *p != '>') {
      continue;
    } else {
      ++p;
    }
    const bool oneDigit = p != xmp.end() && p + 1 != xmp.end() && !(p[1] >= '0' && p[1] <= '9');
    if (oneDigit && *p >= '1' && *p <= '8') {
      *p = uint8_t('0' + orientation);
      changed = true;
    }
  }
  return changed;
}

ImageMetadataPtr WithUprightOrientation(const ImageMetadataPtr& metadata) {
  if (!metadata) return metadata;
  auto changed = std::make_shared<ImageMetadata>(*metadata);
  const int orientation = ExifOrientationOf(changed->exif);
  const bool exif = orientation > 1 && SetExifOrientation(changed->exif, 1);
  const bool xmp = SetXmpOrientation(changed->xmp, 1);
  return exif || xmp ? changed : metadata;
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

bool ExifDateTimeOriginal(const std::vector<uint8_t>& exif, std::tm& date) {
  constexpr uint16_t kTagDateTimeOriginal = 36867;
  std::vector<uint8_t> copy = exif;
  ExifBlock block{copy.data(), copy.size()};
  if (!block.Init() || !block.Has(4, 4)) return false;
  const uint64_t sub = block.SubDirectory(block.U32(4), kTagExifIfd);
  if (sub == 0) return false;
  const uint64_t entry = block.Find(sub, kTagDateTimeOriginal);
  if (entry == 0 || block.U16(entry + 2) != 2 || block.U32(entry + 4) < 19) return false;
  Range r{entry + 8, entry + 8 + block.U32(entry + 4)};
  if (!block.OutOfLine(entry, r)) return false;
  const char* text = reinterpret_cast<const char*>(copy.data() + r.begin);
  int v[6];
  // "YYYY:MM:DD HH:MM:SS": digits where the pattern has them, its separators.
  static const char pattern[] = "dddd:dd:dd dd:dd:dd";
  for (int i = 0; i < 19; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  auto number = [text](int at, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) value = value * 10 + (text[at + i] - '0');
    return value;
  };
  v[0] = number(0, 4), v[1] = number(5, 2), v[2] = number(8, 2);
  v[3] = number(11, 2), v[4] = number(14, 2), v[5] = number(17, 2);
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 60)
    return false;  // "0000:00:00 00:00:00" is what cameras write for an unset clock
  date = std::tm{};
  date.tm_year = v[0] - 1900;
  date.tm_mon = v[1] - 1;
  date.tm_mday = v[2];
  date.tm_hour = v[3];
  date.tm_min = v[4];
  date.tm_sec = v[5];
  date.tm_isdst = -1;
  // The weekday and the day of the year, for formats that show them.
  std::tm normal = date;
  if (timegm(&normal) != -1) {
    date.tm_wday = normal.tm_wday;
    date.tm_yday = normal.tm_yday;
  }
  return true;
}
