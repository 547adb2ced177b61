#include "convert/picture_details.h"

#include <algorithm>
#include <cstring>

#include "image/format_table.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/image_metadata.h"

namespace {

constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagExifIfd = 34665;
constexpr uint16_t kTagDateTimeOriginal = 36867;
constexpr uint16_t kTypeAscii = 2;

// Reads of a TIFF-structured block in its byte order; every read is bounds-checked and gives 0
// past the end.
struct TiffBytes {
  const std::vector<uint8_t>& data;
  bool big = false;
  uint32_t U16(uint64_t at) const {
    if (at + 2 > data.size()) return 0;
    return big ? uint32_t(data[at]) << 8 | data[at + 1] : uint32_t(data[at + 1]) << 8 | data[at];
  }
  uint32_t U32(uint64_t at) const {
    if (at + 4 > data.size()) return 0;
    return big ? U16(at) << 16 | U16(at + 2) : U16(at + 2) << 16 | U16(at);
  }
  // The entry of `tag` in the directory at `ifd`, or 0.
  uint64_t Find(uint64_t ifd, uint16_t tag) const {
    if (ifd == 0 || ifd + 2 > data.size()) return 0;
    const uint32_t count = U16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t entry = ifd + 2 + 12 * uint64_t(i);
      if (entry + 12 > data.size()) return 0;
      if (U16(entry) == tag) return entry;
    }
    return 0;
  }
  // An ASCII value up to its first zero byte; empty when it does not fit in the block.
  std::string Text(uint64_t entry) const {
    if (entry == 0 || U16(entry + 2) != kTypeAscii) return {};
    const uint64_t count = U32(entry + 4);
    const uint64_t at = count <= 4 ? entry + 8 : U32(entry + 8);
    if (count == 0 || at > data.size() || count > data.size() - at) return {};
    const char* begin = reinterpret_cast<const char*>(data.data() + at);
    return std::string(begin, strnlen(begin, size_t(count)));
  }
};

bool OpenTiff(TiffBytes& t) {
  const auto& d = t.data;
  if (d.size() < 8) return false;
  if (d[0] == 'M' && d[1] == 'M') t.big = true;
  else if (!(d[0] == 'I' && d[1] == 'I')) return false;
  return t.U16(2) == 42;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return s.substr(start);
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

uint32_t Big32(const std::vector<uint8_t>& d, uint64_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

}  // namespace

std::string ExifDateOf(const std::vector<uint8_t>& exif) {
  TiffBytes t{exif};
  if (!OpenTiff(t)) return {};
  const uint64_t ifd0 = t.U32(4);
  const uint64_t pointer = t.Find(ifd0, kTagExifIfd);
  if (pointer != 0) {
    const std::string taken = Trimmed(t.Text(t.Find(t.U32(pointer + 8), kTagDateTimeOriginal)));
    if (!taken.empty()) return taken;
  }
  return Trimmed(t.Text(t.Find(ifd0, kTagDateTime)));
}

std::string IccProfileNameOf(const std::vector<uint8_t>& icc) {
  if (icc.size() < 132) return {};
  const uint64_t tags = Big32(icc, 128);
  if (tags > (icc.size() - 132) / 12) return {};
  for (uint64_t i = 0; i < tags; ++i) {
    const uint64_t at = 132 + 12 * i;
    if (std::memcmp(icc.data() + at, "desc", 4) != 0) continue;
    const uint64_t offset = Big32(icc, at + 4), size = Big32(icc, at + 8);
    if (offset > icc.size() || size > icc.size() - offset || size < 12) return {};
    const uint8_t* tag = icc.data() + offset;
    if (std::memcmp(tag, "desc", 4) == 0) {
      // Version 2: an ASCII count (with its zero byte) and the text.
      const uint32_t count = uint32_t(tag[8]) << 24 | uint32_t(tag[9]) << 16 |
                             uint32_t(tag[10]) << 8 | tag[11];
      if (count > size - 12) return {};
      const char* text = reinterpret_cast<const char*>(tag + 12);
      return Trimmed(std::string(text, strnlen(text, count)));
    }
    if (std::memcmp(tag, "mluc", 4) == 0 && size >= 28) {
      // Version 4: records of language, country, length and offset; the first one is taken.
      auto u32 = [&](uint64_t p) { return Big32(icc, offset + p); };
      if (u32(8) == 0 || u32(12) < 12) return {};
      const uint64_t length = u32(20), start = u32(24);
      if (start > size || length > size - start) return {};
      std::string out;
      for (uint64_t p = 0; p + 1 < length; p += 2) {
        uint32_t c = uint32_t(tag[start + p]) << 8 | tag[start + p + 1];
        if (c >= 0xD800 && c < 0xDC00 && p + 3 < length) {
          const uint32_t low = uint32_t(tag[start + p + 2]) << 8 | tag[start + p + 3];
          if (low >= 0xDC00 && low < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            p += 2;
          }
        }
        if (c == 0) break;
        AppendUtf8(out, c);
      }
      return Trimmed(out);
    }
    return {};
  }
  return {};
}

bool ReadPictureDetails(const std::string& path, PictureDetails& details, std::string& error) {
  Image picture;
  const int format = FormatFromExtension(path);
  // The depth and the metadata need no more than an eighth of the picture.
  if (format == ImageFormat::Jpg || format == ImageFormat::Webp) picture.Settings().decodeScale = 8;
  if (!LoadImageFile(picture, path.c_str(), format)) {
    error = picture.LastError()[0] != '\0' ? picture.LastError() : "cannot be read";
    return false;
  }
  details = PictureDetails();
  details.width = picture.Settings().fileWidth > 0 ? picture.Settings().fileWidth : picture.Width();
  details.height =
      picture.Settings().fileHeight > 0 ? picture.Settings().fileHeight : picture.Height();
  details.bitsPerPixel = picture.Bpp() + (picture.HasAlpha() ? 8 : 0);
  details.gray = picture.Bpp() == 8 && picture.IsIdentityGray();
  if (const ImageMetadataPtr& metadata = picture.Settings().metadata) {
    details.exifDate = ExifDateOf(metadata->exif);
    for (const ExifText& text : ExifTextsOf(metadata->exif)) {
      if (text.tag == kTagMake) details.cameraMake = Trimmed(text.text);
      if (text.tag == kTagModel) details.cameraModel = Trimmed(text.text);
    }
    details.hasProfile = !metadata->icc.empty();
    details.profileName = IccProfileNameOf(metadata->icc);
  }
  return true;
}
