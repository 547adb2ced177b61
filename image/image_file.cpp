#include "image/image_file.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "image/codecs/image_bmp.h"
#include "image/codecs/image_gif.h"
#include "image/codecs/image_ico.h"
#include "image/codecs/image_j2k.h"
#include "image/codecs/image_jpg.h"
#include "image/codecs/image_pcx.h"
#include "image/codecs/image_png.h"
#include "image/codecs/image_tga.h"
#include "image/codecs/image_tif.h"
#include "image/codecs/image_wbmp.h"
#include "image/codecs/image_wmf.h"
#include "platform/atomic_file.h"

namespace {

constexpr const char* kUnknownDecode = "Decode: Unknown or wrong format";
constexpr const char* kUnknownEncode = "Encode: Unknown format";

// Runs one decoder on a fresh codec object that carries the caller's settings; on success the
// result moves into `image`. On failure the codec's text (and, for multi-frame formats, the
// number of frames it found) is copied when `report` is set.
template <class Codec, class Call>
bool TryDecoder(Image& image, Call&& call, bool report, bool reportFrames) {
  auto codec = std::make_unique<Codec>();
  codec->CopySettingsFrom(image);
  // The caller's choices travel into the decoder, but not the transparency of whatever picture
  // the caller held before: every file starts without one.
  ImageSettings& s = codec->Settings();
  s.transparentIndex = -1;
  s.transparentColor = RGBQUAD{};
  s.alphaPalette = false;
  if (call(*codec)) {
    image.TakeOver(*codec);
    return true;
  }
  if (report) {
    image.SetLastError(codec->LastError());
    if (reportFrames) image.Settings().frameCount = codec->Settings().frameCount;
  }
  return false;
}

bool DecodeOne(Image& image, ByteStream* file, int format, bool report) {
  auto plain = [file](auto& codec) { return codec.DecodeFrom(file); };
  switch (format) {
    case ImageFormat::Bmp: return TryDecoder<ImageBMP>(image, plain, report, false);
    case ImageFormat::Gif: return TryDecoder<ImageGIF>(image, plain, report, true);
    case ImageFormat::Jpg: return TryDecoder<ImageJPG>(image, plain, report, false);
    case ImageFormat::Png: return TryDecoder<ImagePNG>(image, plain, report, false);
    case ImageFormat::Ico: return TryDecoder<ImageICO>(image, plain, report, true);
    case ImageFormat::Tif: return TryDecoder<ImageTIF>(image, plain, report, true);
    case ImageFormat::Tga: return TryDecoder<ImageTGA>(image, plain, report, false);
    case ImageFormat::Pcx: return TryDecoder<ImagePCX>(image, plain, report, false);
    case ImageFormat::Wbmp: return TryDecoder<ImageWBMP>(image, plain, report, false);
    case ImageFormat::Wmf: return TryDecoder<ImageWMF>(image, plain, report, false);
    case ImageFormat::AutoDetect:
    case ImageFormat::Jp2:
    case ImageFormat::Jpc:
    case ImageFormat::Pgx:
    case ImageFormat::Pnm:
    case ImageFormat::Ras:
      return TryDecoder<ImageJ2K>(
          image, [file, format](ImageJ2K& codec) { return codec.DecodeFrom(file, format); },
          report, false);
    default:
      if (report) image.SetLastError(kUnknownDecode);
      return false;
  }
}

// The order in which detection tries the codecs; the JPEG 2000 family comes last with format 0
// so that its own detection recognises any of its formats.
constexpr int kDetectionOrder[] = {
    ImageFormat::Bmp, ImageFormat::Jpg, ImageFormat::Ico, ImageFormat::Gif,
    ImageFormat::Png, ImageFormat::Tif, ImageFormat::Tga, ImageFormat::Pcx,
    ImageFormat::Wbmp, ImageFormat::Wmf, ImageFormat::AutoDetect};

template <class Codec, class Call>
bool RunEncoder(Image& image, Call&& call) {
  auto codec = std::make_unique<Codec>();
  codec->MakeGhostOf(image);
  bool ok = call(*codec);
  if (!ok) image.SetLastError(codec->LastError());
  return ok;
}

FILE* OpenForReading(const char* path) {
  if (path == nullptr) return nullptr;
  FILE* f = fopen(path, "rb");
  if (f != nullptr) setvbuf(f, nullptr, _IOFBF, 1 << 16);
  return f;
}

std::string LowerExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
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
  for (int id : kDetectionOrder) {
    if (DecodeOne(image, file, id, false)) return true;
    file->SeekTo(start, 0);
  }
  image.SetLastError(kUnknownDecode);
  return false;
}

bool EncodeImageStream(Image& image, ByteStream* file, int format) {
  auto plain = [file](auto& codec) { return codec.EncodeTo(file); };
  switch (format) {
    case ImageFormat::Bmp: return RunEncoder<ImageBMP>(image, plain);
    case ImageFormat::Gif: return RunEncoder<ImageGIF>(image, plain);
    case ImageFormat::Jpg: return RunEncoder<ImageJPG>(image, plain);
    case ImageFormat::Png: return RunEncoder<ImagePNG>(image, plain);
    case ImageFormat::Ico: return RunEncoder<ImageICO>(image, plain);
    case ImageFormat::Tif:
      return RunEncoder<ImageTIF>(image, [file](ImageTIF& c) { return c.EncodeTo(file, false); });
    case ImageFormat::Tga: return RunEncoder<ImageTGA>(image, plain);
    case ImageFormat::Pcx: return RunEncoder<ImagePCX>(image, plain);
    case ImageFormat::Wbmp: return RunEncoder<ImageWBMP>(image, plain);
    case ImageFormat::Jp2:
    case ImageFormat::Jpc:
    case ImageFormat::Pgx:
    case ImageFormat::Pnm:
    case ImageFormat::Ras:
      return RunEncoder<ImageJ2K>(
          image, [file, format](ImageJ2K& c) { return c.EncodeTo(file, format); });
    case ImageFormat::Wmf:
      if (file != nullptr) image.SetLastError("Save WMF not supported");
      return false;
    default:
      image.SetLastError(kUnknownEncode);
      return false;
  }
}

bool LoadImageFile(Image& image, const char* path, int format) {
  const bool asked = format >= 1 && format < FormatCount;
  if (asked) {
    FILE* f = OpenForReading(path);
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
  FILE* f = OpenForReading(path);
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

bool SaveImageFile(Image& image, const char* path, int format) {
  if (path == nullptr) return false;
  AtomicFile target(path);
  FILE* f = target.Open();
  if (f == nullptr) return false;
  setvbuf(f, nullptr, _IOFBF, 1 << 16);
  bool ok;
  {
    FileStream stream(f);
    ok = EncodeImageStream(image, &stream, format);
  }
  if (!ok) {
    target.Abort();
    return false;
  }
  if (!target.Commit()) {
    image.SetLastError("write error");
    return false;
  }
  return true;
}

int FormatFromExtension(const std::string& path) {
  static const struct {
    const char* ext;
    int id;
  } table[] = {{".bmp", ImageFormat::Bmp},  {".emf", ImageFormat::Wmf},  {".wmf", ImageFormat::Wmf},
               {".gif", ImageFormat::Gif},  {".ico", ImageFormat::Ico},  {".j2k", ImageFormat::Jp2},
               {".jp2", ImageFormat::Jp2},  {".jpg", ImageFormat::Jpg},  {".jpeg", ImageFormat::Jpg},
               {".jpe", ImageFormat::Jpg},  {".jpc", ImageFormat::Jpc},  {".pcx", ImageFormat::Pcx},
               {".pgm", ImageFormat::Pnm},  {".pnm", ImageFormat::Pnm},  {".ppm", ImageFormat::Pnm},
               {".png", ImageFormat::Png},  {".tga", ImageFormat::Tga},  {".ras", ImageFormat::Ras},
               {".tif", ImageFormat::Tif},  {".wbmp", ImageFormat::Wbmp}};
  std::string ext = LowerExtension(path);
  for (const auto& row : table)
    if (ext == row.ext) return row.id;
  return ImageFormat::AutoDetect;
}

int FormatFromOutputType(const std::string& type) {
  static const struct {
    const char* name;
    int id;
  } table[] = {{"bmp", ImageFormat::Bmp}, {"gif", ImageFormat::Gif},  {"ico", ImageFormat::Ico},
               {"j2k", ImageFormat::Jp2}, {"jp2", ImageFormat::Jp2},  {"jpc", ImageFormat::Jpc},
               {"jpe", ImageFormat::Jpg}, {"jpg", ImageFormat::Jpg},  {"jpeg", ImageFormat::Jpg},
               {"pcx", ImageFormat::Pcx}, {"png", ImageFormat::Png},  {"pnm", ImageFormat::Pnm},
               {"ppm", ImageFormat::Pnm}, {"pgm", ImageFormat::Pnm},  {"ras", ImageFormat::Ras},
               {"tga", ImageFormat::Tga}, {"tif", ImageFormat::Tif},  {"wbmp", ImageFormat::Wbmp},
               {"emf", ImageFormat::Wmf}, {"wmf", ImageFormat::Wmf}};
  for (const auto& row : table)
    if (strcasecmp(type.c_str(), row.name) == 0) return row.id;
  return ImageFormat::Bmp;
}
