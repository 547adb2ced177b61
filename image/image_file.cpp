#include "image/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "image/format_table.h"
#include "platform/atomic_file.h"
#include "platform/text_compare.h"

namespace {

constexpr const char* kUnknownDecode = "Decode: Unknown or wrong format";
constexpr const char* kUnknownEncode = "Encode: Unknown format";

bool DecodeOne(Image& image, ByteStream* file, int format, bool report) {
  const FormatRow* row = FindFormat(format);
  if (row == nullptr || row->decode == nullptr) {
    if (report) image.SetLastError(kUnknownDecode);
    return false;
  }
  DecodeReport what = !report        ? DecodeReport::Nothing
                      : row->frames ? DecodeReport::TextAndFrames
                                    : DecodeReport::Text;
  return row->decode(image, file, format, what);
}

// What a path that is not a regular file is, for the reason of its failed load; null for a
// regular file.
const char* NotARegularFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "Not a file: a folder";
  if (S_ISFIFO(mode)) return "Not a regular file: a FIFO";
  if (S_ISSOCK(mode)) return "Not a regular file: a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Not a regular file: a device";
  return "Not a regular file";
}

// Only regular files are read: a FIFO would block until something writes to it and a device
// may never end. The open does not wait (O_NONBLOCK), and the opened file is checked again, so
// one swapped in after the first look is refused too. A path that is no regular file gives
// its reason in `what`; a missing or unreadable one leaves `what` null.
FILE* OpenRegularFile(const char* path, const char*& what) {
  what = nullptr;
  if (path == nullptr) return nullptr;
  struct stat st;
  if (stat(path, &st) != 0) return nullptr;  // a missing file keeps the plain load error
  if ((what = NotARegularFile(st.st_mode)) != nullptr) return nullptr;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  what = fstat(fd, &st) != 0 ? "Not a regular file" : NotARegularFile(st.st_mode);
  if (what != nullptr) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (f == nullptr) {
    close(fd);
    return nullptr;
  }
  setvbuf(f, nullptr, _IOFBF, 1 << 16);
  return f;
}

// The same, leaving the reason a path is no regular file in `image`.
FILE* OpenForReading(Image& image, const char* path) {
  const char* what = nullptr;
  FILE* f = OpenRegularFile(path, what);
  if (what != nullptr) image.SetLastError(what);
  return f;
}

std::string LowerExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

// The format a lower-case extension or output type name stands for: the read extensions the
// lookups know (output type names are among them).
int FormatFromName(const std::string& name, int unknown) {
  for (const FormatRow& row : FormatRows())
    for (const ReadExtension& ext : row.extensions)
      if (ext.name != nullptr && ext.mapped && name == ext.name) return row.id;
  return unknown;
}

}  // namespace

bool DecodeImageStream(Image& image, ByteStream* file, int format) {
  if (format >= 1 && format < FormatCount) {
    if (file == nullptr) {
      image.SetLastError(kUnknownDecode);
      return false;
    }
    return DecodeOne(image, file, format, true);
  }
  if (format != ImageFormat::AutoDetect || file == nullptr) {
    image.SetLastError(kUnknownDecode);
    return false;
  }
  int64_t start = file->Position();
  for (const FormatRow* row : DetectionOrder()) {
    if (DecodeOne(image, file, row->id, false)) return true;
    file->SeekTo(start, 0);
  }
  image.SetLastError(kUnknownDecode);
  return false;
}

bool EncodeImageStream(Image& image, ByteStream* file, int format) {
  const FormatRow* row = format >= 1 && format < FormatCount ? FindFormat(format) : nullptr;
  if (row == nullptr || row->encode == nullptr) {
    image.SetLastError(kUnknownEncode);
    return false;
  }
  return row->encode(image, file, format);
}

bool EncodeImageToMemory(Image& image, int format, std::vector<uint8_t>& bytes) {
  MemoryStream stream;
  if (!stream.OpenEmpty()) {
    image.SetLastError("out of memory");
    return false;
  }
  if (!EncodeImageStream(image, &stream, format)) return false;
  if (CancelTokenSet(image.Settings())) {
    image.SetLastError("stopped");
    return false;
  }
  const uint8_t* data = stream.TakeBuffer(false);
  bytes.assign(data, data + stream.Size());
  return true;
}

bool LoadImageFile(Image& image, const char* path, int format) {
  const bool asked = format >= 1 && format < FormatCount;
  if (asked) {
    FILE* f = OpenForReading(image, path);
    if (f == nullptr) return false;
    bool ok;
    {
      FileStream stream(f);
      ok = DecodeImageStream(image, &stream, format);
    }
    fclose(f);
    if (ok) return true;
  }
  std::string kept = image.LastError();
  FILE* f = OpenForReading(image, path);
  if (f == nullptr) return false;
  bool ok;
  {
    FileStream stream(f);
    ok = DecodeImageStream(image, &stream, ImageFormat::AutoDetect);
  }
  fclose(f);
  // The reason reported is that of the format asked for, when one was tried.
  if (!ok && asked) image.SetLastError(kept.c_str());
  return ok;
}

bool SaveImageFile(Image& image, const char* path, int format, SaveNaming* naming) {
  if (path == nullptr) return false;
  AtomicFile target(path);
  FILE* f = target.Open();
  if (f == nullptr) return false;
  setvbuf(f, nullptr, _IOFBF, 1 << 16);
  bool ok;
  int writeErrno;
  {
    FileStream stream(f);
    stream.SetCancel(image.Settings().cancel);
    ok = EncodeImageStream(image, &stream, format);
    writeErrno = stream.WriteErrno();
  }
  // A save that cancel reached is abandoned, even when the encoder got to its end: the run
  // keeps only files it finished before it was stopped.
  if (CancelTokenSet(image.Settings())) {
    target.Abort();
    image.SetLastError("stopped");
    return false;
  }
  // A write the system refused is told by the system's reason ("No space left on device"),
  // which says more than what the codec made of it.
  if (!ok) {
    target.Abort();
    if (writeErrno != 0) image.SetLastError(std::strerror(writeErrno));
    return false;
  }
  errno = 0;
  if (naming != nullptr && naming->exclusive) {
    if (!target.CommitExclusive(naming->nextName)) {
      const int why = writeErrno != 0 ? writeErrno : errno;
      naming->clashed = why == EEXIST;
      image.SetLastError(why != 0 ? std::strerror(why) : "write error");
      return false;
    }
    naming->savedAs = target.CommittedAs();
    return true;
  }
  if (!target.Commit()) {
    const int why = writeErrno != 0 ? writeErrno : errno;
    image.SetLastError(why != 0 ? std::strerror(why) : "write error");
    return false;
  }
  if (naming != nullptr) naming->savedAs = path;
  return true;
}

int FormatFromExtension(const std::string& path) {
  std::string ext = LowerExtension(path);
  return ext.empty() ? int(ImageFormat::AutoDetect) : FormatFromName(ext.substr(1), ImageFormat::AutoDetect);
}

int OutputFormatFromExtension(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext.empty()) return ImageFormat::AutoDetect;
  for (const FormatRow& row : FormatRows())
    for (const ReadExtension& e : row.extensions)
      if (row.writable && e.name != nullptr && ext.compare(1, std::string::npos, e.name) == 0)
        return row.id;
  return ImageFormat::AutoDetect;
}

int FormatFromOutputType(const std::string& type) {
  return FormatFromName(Lower(type), ImageFormat::Bmp);
}

bool ReadImageHeader(const std::string& path, int frame, ImageHeader& header) {
  const FormatRow* row = FindFormat(FormatFromExtension(path));
  if (row == nullptr || row->readHeader == nullptr) return false;
  const char* what = nullptr;
  FILE* f = OpenRegularFile(path.c_str(), what);
  if (f == nullptr) return false;
  ImageHeader read;
  bool ok;
  {
    FileStream stream(f);
    ok = row->readHeader(&stream, frame, read);
  }
  std::fclose(f);
  if (ok) header = read;
  return ok;
}
