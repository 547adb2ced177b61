#include "convert/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "convert/image_ops.h"
#include "convert/md5.h"
#include "image/byte_stream.h"
#include "image/format_table.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/ops/color_depth.h"
#include "image/ops/resample.h"

namespace {

bool KeptInUri(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

uint32_t ReadBig32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

void AppendBig32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char(uint8_t(v >> shift));
}

// A tEXt chunk of key and value.
std::string TextChunk(const std::string& key, const std::string& value) {
  std::string body = "tEXt" + key + '\0' + value;
  std::string chunk;
  AppendBig32(chunk, uint32_t(body.size() - 4));
  chunk += body;
  AppendBig32(chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                    uInt(body.size()))));
  return chunk;
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The PNG bytes with text chunks inserted right after the header chunk.
bool InsertText(std::string& png, const std::string& chunks) {
  const size_t afterHeader = 8 + 4 + 4 + 13 + 4;
  if (png.size() < afterHeader || png.compare(0, 8, kPngSignature, 8) != 0 ||
      png.compare(12, 4, "IHDR") != 0)
    return false;
  png.insert(afterHeader, chunks);
  return true;
}

bool ReadWhole(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Creates the folder and its parents up to the cache root with mode 0700 where missing.
bool MakePrivateFolders(const std::string& folder) {
  std::string partial;
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    partial = folder.substr(0, at);
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes bytes to a temporary file beside `target` (created 0600) and renames it into place.
bool WritePrivateFile(const std::string& target, const std::string& bytes, std::string& error) {
  const std::string folder = std::filesystem::path(target).parent_path().string();
  if (!MakePrivateFolders(folder)) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());  // mode 0600
  if (fd < 0) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const int writeErrno = errno;
  const bool closed = close(fd) == 0;
  if (done != bytes.size() || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
    error = target + ": " + std::strerror(done != bytes.size() ? writeErrno : errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool EncodePng(Image& image, std::string& out) {
  MemoryStream stream;
  if (!stream.OpenEmpty() || !EncodeImageStream(image, &stream, ImageFormat::Png)) return false;
  const uint8_t* data = stream.TakeBuffer(false);
  out.assign(reinterpret_cast<const char*>(data), stream.Size());
  return true;
}

// The PNG of an entry for the URI and modification time, with the picture's bytes.
bool EntryBytes(Image& picture, const std::string& uri, const std::string& mtime,
                std::string& out) {
  if (!EncodePng(picture, out)) return false;
  return InsertText(out, TextChunk("Thumb::URI", uri) + TextChunk("Thumb::MTime", mtime) +
                             TextChunk("Software", "Tessaly"));
}

// True when the entry at `entryPath` exists and belongs to this URI at this time; its bytes
// are left in `bytes`.
bool EntryValid(const std::string& entryPath, const std::string& uri, const std::string& mtime,
                std::string& bytes) {
  std::string entryUri, entryTime;
  return ReadWhole(entryPath, bytes) && PngTextValue(bytes, "Thumb::URI", entryUri) &&
         PngTextValue(bytes, "Thumb::MTime", entryTime) && entryUri == uri &&
         entryTime == mtime;
}

// Decode scale (1, 2, 4 or 8) for a reader that can shrink on load, keeping the longer side
// at least three times the thumbnail's.
int DecodeScaleFor(const std::string& path, int size) {
  const int format = FormatFromExtension(path);
  if (format != ImageFormat::Jpg && format != ImageFormat::Webp) return 1;
  ImageHeader header;
  if (!ReadImageHeader(path, 0, header)) return 1;
  const int64_t longer = std::max(header.width, header.height);
  for (int d : {8, 4, 2})
    if ((longer + d - 1) / d >= 3 * int64_t(size)) return d;
  return 1;
}

// The entry of an icon file a thumbnail of `size` is made from: the smallest one at least that
// large, else the largest (the first of equal ones); 0 when the directory cannot be read.
int IconEntryFor(const std::string& path, int size) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  uint8_t head[6];
  int chosen = 0;
  if (std::fread(head, 1, sizeof head, f) == sizeof head) {
    const int count = head[4] | head[5] << 8;
    int best = -1, largest = -1, bestSide = 0, largestSide = 0;
    for (int i = 0; i < count; ++i) {
      uint8_t entry[16];
      if (std::fread(entry, 1, sizeof entry, f) != sizeof entry) break;
      // A width or height byte of 0 stands for 256.
      const int side = std::max(entry[0] == 0 ? 256 : entry[0], entry[1] == 0 ? 256 : entry[1]);
      if (side > largestSide) largest = i, largestSide = side;
      if (side >= size && (best < 0 || side < bestSide)) best = i, bestSide = side;
    }
    chosen = best >= 0 ? best : std::max(largest, 0);
  }
  std::fclose(f);
  return chosen;
}

bool MakePicture(const std::string& path, int size, Image& picture, std::string& error) {
  const int scale = DecodeScaleFor(path, size);
  if (scale > 1) picture.Settings().decodeScale = uint8_t(scale);
  if (FormatFromExtension(path) == ImageFormat::Ico)
    picture.Settings().frameToRead = IconEntryFor(path, size);
  if (!LoadImageFile(picture, path.c_str(), FormatFromExtension(path))) {
    error = picture.LastError()[0] != '\0' ? picture.LastError() : "cannot be read";
    return false;
  }
  // A thumbnail shows the picture upright, as file managers and viewers show it.
  AutoOrientImage(picture);
  if (picture.Bpp() < 24 && !IncreaseColorDepth(picture, 24)) {
    error = picture.LastError();
    return false;
  }
  int w = picture.Width(), h = picture.Height();
  if (w > size || h > size) {
    if (!ThumbnailPictureSize(picture.Width(), picture.Height(), size, size, w, h) ||
        !ResizeImage(picture, w, h, InterpolationKernel::Bilinear, OverflowMethod::Repeat)) {
      error = picture.LastError();
      return false;
    }
  }
  return true;
}

}  // namespace

std::string FileUri(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) {
    std::error_code ec;
    p = std::filesystem::current_path(ec) / p;
  }
  const std::string absolute = p.lexically_normal().string();
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : absolute) {
    if (KeptInUri(c)) {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string ThumbnailCacheRoot() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/thumbnails";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.cache/thumbnails";
}

std::string ThumbnailEntryPath(const std::string& uri, ThumbnailSize size) {
  return ThumbnailCacheRoot() + (size == ThumbnailSize::Large ? "/large/" : "/normal/") +
         Md5Hex(uri) + ".png";
}

std::string ThumbnailFailurePath(const std::string& uri) {
  return ThumbnailCacheRoot() + "/fail/tessaly/" + Md5Hex(uri) + ".png";
}

bool PngTextValue(const std::string& png, const char* key, std::string& value) {
  if (png.size() < 8 || png.compare(0, 8, kPngSignature, 8) != 0) return false;
  const std::string wanted = std::string(key) + '\0';
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = ReadBig32(png, at);
    if (length > png.size() - at - 12) return false;
    const std::string type = png.substr(at + 4, 4);
    const size_t data = at + 8;
    if ((type == "tEXt" || type == "iTXt") && length >= wanted.size() &&
        png.compare(data, wanted.size(), wanted) == 0) {
      size_t text = data + wanted.size();
      const size_t end = data + length;
      if (type == "iTXt") {
        // Compression flag and method, then language and translated key, each ending in a zero.
        if (text + 2 > end || png[text] != 0) return false;
        text += 2;
        for (int field = 0; field < 2; ++field) {
          const size_t zero = png.find('\0', text);
          if (zero == std::string::npos || zero >= end) return false;
          text = zero + 1;
        }
      }
      value = png.substr(text, end - text);
      return true;
    }
    if (type == "IEND") break;
    at += 12 + length;
  }
  return false;
}

ThumbnailResult LoadThumbnail(const std::string& path, ThumbnailSize size, Image& thumbnail) {
  ThumbnailResult result;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    result.error = path + ": " + std::strerror(errno);
    return result;
  }
  const std::string uri = FileUri(path);
  const std::string mtime = std::to_string(int64_t(st.st_mtime));
  const std::string entry = ThumbnailEntryPath(uri, size);
  std::string bytes;
  if (EntryValid(entry, uri, mtime, bytes)) {
    MemoryStream stream(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    if (DecodeImageStream(thumbnail, &stream, ImageFormat::Png)) {
      result.outcome = ThumbnailOutcome::FromCache;
      return result;
    }
    // A damaged entry is made again below.
  }
  const std::string failure = ThumbnailFailurePath(uri);
  if (EntryValid(failure, uri, mtime, bytes)) {
    result.error = path + ": could not be read before, and has not changed since";
    return result;
  }

  Image picture;
  std::string error;
  if (!MakePicture(path, int(size), picture, error)) {
    result.error = path + ": " + error;
    // The failure entry is a 1 × 1 picture with the file's keys.
    Image mark;
    std::string markBytes, writeError;
    if (mark.Create(1, 1, 24, ImageFormat::Png) != nullptr &&
        EntryBytes(mark, uri, mtime, markBytes))
      WritePrivateFile(failure, markBytes, writeError);
    return result;
  }
  // Files inside the cache itself are never given entries of their own.
  const std::string root = ThumbnailCacheRoot() + "/";
  if (std::filesystem::absolute(path).lexically_normal().string().compare(0, root.size(), root) ==
      0) {
    result.outcome = ThumbnailOutcome::MadeNotStored;
    thumbnail.TakeOver(picture);
    return result;
  }
  std::string entryBytes;
  if (!EntryBytes(picture, uri, mtime, entryBytes)) {
    result.outcome = ThumbnailOutcome::MadeNotStored;
    result.error = entry + ": " + picture.LastError();
    thumbnail.TakeOver(picture);
    return result;
  }
  result.outcome = WritePrivateFile(entry, entryBytes, result.error)
                       ? ThumbnailOutcome::Made
                       : ThumbnailOutcome::MadeNotStored;
  thumbnail.TakeOver(picture);
  return result;
}
