#include "image/format_table.h"

#include <algorithm>
#include <memory>

#include "image/codecs/image_bmp.h"
#include "image/codecs/image_gif.h"
#include "image/codecs/image_heif.h"
#include "image/codecs/image_ico.h"
#include "image/codecs/image_j2k.h"
#include "image/codecs/image_jxl.h"
#include "image/codecs/image_jpg.h"
#include "image/codecs/image_pcx.h"
#include "image/codecs/image_png.h"
#include "image/codecs/image_raw.h"
#include "image/codecs/image_tga.h"
#include "image/codecs/image_tif.h"
#include "image/codecs/image_wbmp.h"
#include "image/codecs/image_webp.h"
#include "image/codecs/image_wmf.h"

namespace {

// Runs one decoder on a fresh codec object that carries the caller's settings; on success the
// result moves into `image`. On failure the codec's text (and, for multi-frame formats, the
// number of frames it found) is copied as `report` says.
template <class Codec, class Call>
bool RunDecoder(Image& image, DecodeReport report, Call&& call) {
  auto codec = std::make_unique<Codec>();
  codec->CopySettingsFrom(image);
  // The caller's choices travel into the decoder, but not the transparency, metadata or damage
  // warning of whatever picture the caller held before: every file starts without them. A
  // failed decode leaves no warning either, only its error.
  image.SetWarning("");
  ImageSettings& s = codec->Settings();
  s.transparentIndex = -1;
  s.transparentColor = RGBQUAD{};
  s.alphaPalette = false;
  s.metadata.reset();
  s.jpegSource.reset();
  s.frames.reset();
  s.warning[0] = '\0';
  s.fileWidth = s.fileHeight = 0;
  if (call(*codec)) {
    image.TakeOver(*codec);
    return true;
  }
  if (report != DecodeReport::Nothing) {
    image.SetLastError(codec->LastError());
    if (report == DecodeReport::TextAndFrames)
      image.Settings().frameCount = codec->Settings().frameCount;
  }
  return false;
}

// Runs one encoder on a codec object that shares the image's pixels; its text is copied on
// failure.
template <class Codec, class Call>
bool RunEncoder(Image& image, Call&& call) {
  auto codec = std::make_unique<Codec>();
  codec->MakeGhostOf(image);
  bool ok = call(*codec);
  if (!ok) image.SetLastError(codec->LastError());
  return ok;
}

// The entry points of codecs that read and write with the stream alone.
template <class Codec>
bool Decode(Image& image, ByteStream* file, int, DecodeReport report) {
  return RunDecoder<Codec>(image, report, [file](Codec& c) { return c.DecodeFrom(file); });
}
template <class Codec>
bool Encode(Image& image, ByteStream* file, int) {
  return RunEncoder<Codec>(image, [file](Codec& c) { return c.EncodeTo(file); });
}

// The JPEG 2000 family: one codec for JP2, code streams, PNM, Sun raster and PGX, which picks
// the format from the id (0: whichever it recognises).
bool DecodeJ2K(Image& image, ByteStream* file, int format, DecodeReport report) {
  return RunDecoder<ImageJ2K>(image, report,
                              [file, format](ImageJ2K& c) { return c.DecodeFrom(file, format); });
}
bool EncodeJ2K(Image& image, ByteStream* file, int format) {
  return RunEncoder<ImageJ2K>(image, [file, format](ImageJ2K& c) { return c.EncodeTo(file, format); });
}

// Runs one decoder with the escape word -1, which makes it read the header only. The BMP
// decoder leaves the size with a false result, the others succeed: the size is what counts.
template <class Codec>
bool ReadHeader(ByteStream* file, int frame, ImageHeader& header) {
  Codec codec;
  codec.Settings().escape = -1;
  codec.Settings().frameToRead = frame;
  codec.DecodeFrom(file);
  if (codec.HasBlock() || codec.Width() <= 0 || codec.Height() <= 0) return false;
  header.width = codec.Width();
  header.height = codec.Height();
  header.alpha = codec.Bpp() == 0 || codec.Bpp() == 32;
  return true;
}

// HEIC and AVIF: one writer, which picks its encoder from the id.
bool EncodeHEIF(Image& image, ByteStream* file, int format) {
  return RunEncoder<ImageHEIF>(image, [file, format](ImageHEIF& c) { return c.EncodeTo(file, format); });
}

// TIFF writes a new file (no appended page).
bool EncodeTIF(Image& image, ByteStream* file, int) {
  return RunEncoder<ImageTIF>(image, [file](ImageTIF& c) { return c.EncodeTo(file, false); });
}

// Metafiles are only ever read.
bool RefuseWMF(Image& image, ByteStream* file, int) {
  if (file != nullptr) image.SetLastError("Save WMF not supported");
  return false;
}

using ImageFormat::AutoDetect, ImageFormat::Bmp, ImageFormat::Gif, ImageFormat::Jpg,
    ImageFormat::Png, ImageFormat::Ico, ImageFormat::Tif, ImageFormat::Tga, ImageFormat::Pcx,
    ImageFormat::Wbmp, ImageFormat::Wmf, ImageFormat::Jp2, ImageFormat::Jpc, ImageFormat::Pgx,
    ImageFormat::Pnm, ImageFormat::Ras, ImageFormat::Webp, ImageFormat::Heif, ImageFormat::Avif,
    ImageFormat::Jxl, ImageFormat::Raw;
using enum SaveDepth;

// The rows are in the output type list's order, which stored settings number: a new output
// type is appended (the rows without output types hold no place in it). Each
// field is on a line of its own starting with its name, so that the build can read the keys
// (fuzz/CMakeLists.txt).
constexpr FormatRow kFormats[] = {
    {.id = Bmp,
     .key = "bmp",
     .outputTypes = {"BMP"},
     .extensions = {{"bmp", 1}},
     .detectOrder = 1,
     .writable = true,
     .opaque = true,
     .decode = Decode<ImageBMP>,
     .encode = Encode<ImageBMP>,
     .readHeader = ReadHeader<ImageBMP>},
    {.id = Gif,
     .key = "gif",
     .outputTypes = {"GIF"},
     .extensions = {{"gif", 3}},
     .detectOrder = 4,
     .frames = true,
     .writable = true,
     .readsAllFrames = true,
     .writesFrames = true,
     .depth = Palette256,
     .transparency = true,
     .choices = {{"lzw", 0}, {"none", 1}, {"rle", 2}},
     .decode = Decode<ImageGIF>,
     .encode = Encode<ImageGIF>,
     .readHeader = ReadHeader<ImageGIF>},
    {.id = Ico,
     .key = "ico",
     .outputTypes = {"ICO"},
     .extensions = {{"ico", 4}},
     .detectOrder = 3,
     .frames = true,
     .writable = true,
     .maxSide = 256,
     .transparency = true,
     .decode = Decode<ImageICO>,
     .encode = Encode<ImageICO>},
    {.id = Jp2,
     .key = "jp2",
     .outputTypes = {"J2K", "JP2"},
     .extensions = {{"j2k", 5}, {"jp2", 9}},
     .writable = true,
     .depth = Raise24,
     .quality = true,
     .decode = DecodeJ2K,
     .encode = EncodeJ2K},
    {.id = Jpc,
     .key = "jpc",
     .outputTypes = {"JPC"},
     .extensions = {{"jpc", 10}},
     .writable = true,
     .depth = Raise24,
     .quality = true,
     .decode = DecodeJ2K,
     .encode = EncodeJ2K},
    {.id = Jpg,
     .key = "jpg",
     .outputTypes = {"JPE", "JPG"},
     .extensions = {{"jpg", 6}, {"jpe", 7}, {"jpeg", 8}, {"jfif", 27, false}},
     .detectOrder = 2,
     .writable = true,
     .depth = Raise24,
     .opaque = true,
     .quality = true,
     .decode = Decode<ImageJPG>,
     .encode = Encode<ImageJPG>,
     .readHeader = ReadHeader<ImageJPG>},
    {.id = Pcx,
     .key = "pcx",
     .outputTypes = {"PCX"},
     .extensions = {{"pcx", 11}},
     .detectOrder = 8,
     .writable = true,
     .opaque = true,
     .oneBitIsBlackWhite = true,
     .decode = Decode<ImagePCX>,
     .encode = Encode<ImagePCX>},
    {.id = Png,
     .key = "png",
     .outputTypes = {"PNG"},
     .extensions = {{"png", 13}},
     .detectOrder = 5,
     .frames = true,
     .writable = true,
     .writesFrames = true,
     .transparency = true,
     .decode = Decode<ImagePNG>,
     .encode = Encode<ImagePNG>,
     .readHeader = ReadHeader<ImagePNG>},
    {.id = Pnm,
     .key = "pnm",
     .outputTypes = {"PNM", "PPM"},
     .extensions = {{"pgm", 12}, {"pnm", 14}, {"ppm", 15}},
     .writable = true,
     .depth = Raise24,
     .opaque = true,
     .decode = DecodeJ2K,
     .encode = EncodeJ2K},
    {.id = Ras,
     .key = "ras",
     .outputTypes = {"RAS"},
     .extensions = {{"ras", 18}},
     .writable = true,
     .depth = Raise24,
     .opaque = true,
     .decode = DecodeJ2K,
     .encode = EncodeJ2K},
    {.id = Tga,
     .key = "tga",
     .outputTypes = {"TGA"},
     .extensions = {{"tga", 17}},
     .detectOrder = 7,
     .writable = true,
     .depth = Raise24,
     .decode = Decode<ImageTGA>,
     .encode = Encode<ImageTGA>},
    {.id = Tif,
     .key = "tif",
     .outputTypes = {"TIF"},
     .extensions = {{"tif", 19}, {"tiff", 20, false}},
     .detectOrder = 6,
     .frames = true,
     .writable = true,
     .readsAllFrames = true,
     .writesFrames = true,
     .oneBitIsBlackWhite = true,
     .quality = true,
     // The TIFF standard's compression numbers (6, the old JPEG, is not offered); RLE and the
     // two fax codings store one bit per pixel only, JPEG 24 bits only.
     .choices = {{"default", 0},
                 {"none", 1},
                 {"rle", 2, OneBit},
                 {"fax3", 3, OneBit},
                 {"fax4", 4, OneBit},
                 {"lzw", 5},
                 {"jpeg", 7, Raise24, true}},
     .decode = Decode<ImageTIF>,
     .encode = EncodeTIF,
     .readHeader = ReadHeader<ImageTIF>},
    {.id = Wbmp,
     .key = "wbmp",
     .outputTypes = {"WBMP"},
     .extensions = {{"wbmp", 21}},
     .detectOrder = 9,
     .writable = true,
     .depth = OneBit,
     .maxSide = 255,
     .opaque = true,
     .decode = Decode<ImageWBMP>,
     .encode = Encode<ImageWBMP>},
    {.id = Webp,
     .key = "webp",
     .outputTypes = {"WEBP"},
     .extensions = {{"webp", 23}},
     .detectOrder = 11,
     .frames = true,
     .writable = true,
     .readsAllFrames = true,
     .writesFrames = true,
     .quality = true,
     .choices = {{"lossy", 0, Any, true}, {"lossless", WebpOption::Lossless}},
     .decode = Decode<ImageWEBP>,
     .encode = Encode<ImageWEBP>,
     .readHeader = ReadHeader<ImageWEBP>},
    {.id = Wmf,
     .key = "wmf",
     .extensions = {{"emf", 2}, {"wmf", 22}},
     .detectOrder = 10,
     .decode = Decode<ImageWMF>,
     .encode = RefuseWMF},
    {.id = Pgx,
     .key = "pgx",
     .extensions = {{"pgx", 16, false}},
     .writable = true,
     .decode = DecodeJ2K,
     .encode = EncodeJ2K},
    // HEIF and AVIF share one container and one reader; HEIC is written with HEVC.
    {.id = Heif,
     .key = "heif",
     .outputTypes = {"HEIC"},
     .extensions = {{"heic", 24}, {"heif", 25}},
     .detectOrder = 12,
     .writable = true,
     .quality = true,
     .decode = Decode<ImageHEIF>,
     .encode = EncodeHEIF,
     .readHeader = ReadHeader<ImageHEIF>},
    // AVIF: the HEIF reader, written with AV1.
    {.id = Avif,
     .key = "avif",
     .outputTypes = {"AVIF"},
     .extensions = {{"avif", 26}},
     .writable = true,
     .quality = true,
     .choices = {{"lossy", 0, Any, true}, {"lossless", HeifOption::Lossless}},
     .decode = Decode<ImageHEIF>,
     .encode = EncodeHEIF,
     .readHeader = ReadHeader<ImageHEIF>},
    {.id = Jxl,
     .key = "jxl",
     .outputTypes = {"JXL"},
     .extensions = {{"jxl", 28}},
     .detectOrder = 13,
     .writable = true,
     .quality = true,
     .choices = {{"lossy", 0, Any, true}, {"lossless", JxlOption::Lossless}},
     .decode = Decode<ImageJXL>,
     .encode = Encode<ImageJXL>,
     .readHeader = ReadHeader<ImageJXL>},
    // Camera raw files, read by their extension only: LibRaw recognises some cameras by the
    // file's size alone, so detection would take a damaged file of another format for one.
    {.id = Raw,
     .key = "raw",
     .extensions = {{"dng", 29}, {"cr2", 30}, {"cr3", 31}, {"nef", 32}, {"arw", 33},
                    {"orf", 34}, {"rw2", 35}, {"raf", 36}, {"pef", 37}},
     .decode = Decode<ImageRAW>,
     .readHeader = ReadHeader<ImageRAW>},
    // Detection's last try: the JPEG 2000 library recognises any format it registers.
    {.id = AutoDetect,
     .key = "auto",
     .detectOrder = 14,
     .decode = DecodeJ2K},
};

}  // namespace

const std::vector<FormatRow>& FormatRows() {
  static const std::vector<FormatRow> rows(std::begin(kFormats), std::end(kFormats));
  return rows;
}

const FormatRow* FindFormat(int id) {
  for (const FormatRow& row : FormatRows())
    if (row.id == id) return &row;
  return nullptr;
}

const FormatRow* FindFormatByKey(const std::string& key) {
  for (const FormatRow& row : FormatRows())
    if (key == row.key) return &row;
  return nullptr;
}

const std::vector<const FormatRow*>& DetectionOrder() {
  static const std::vector<const FormatRow*> order = [] {
    std::vector<const FormatRow*> rows;
    for (const FormatRow& row : FormatRows())
      if (row.detectOrder > 0) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(),
              [](const FormatRow* a, const FormatRow* b) { return a->detectOrder < b->detectOrder; });
    return rows;
  }();
  return order;
}

const std::vector<std::string>& OutputTypeList() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const FormatRow& row : FormatRows())
      for (const char* name : row.outputTypes)
        if (name != nullptr) list.push_back(name);
    return list;
  }();
  return names;
}

const std::vector<std::string>& FolderExtensions() {
  static const std::vector<std::string> names = [] {
    std::vector<const ReadExtension*> all;
    for (const FormatRow& row : FormatRows())
      for (const ReadExtension& ext : row.extensions)
        if (ext.name != nullptr) all.push_back(&ext);
    std::sort(all.begin(), all.end(), [](const ReadExtension* a, const ReadExtension* b) {
      return a->folderOrder < b->folderOrder;
    });
    std::vector<std::string> list;
    for (const ReadExtension* ext : all) list.push_back(ext->name);
    return list;
  }();
  return names;
}

std::vector<std::string> CodecChoiceNames(int id) {
  std::vector<std::string> names;
  if (const FormatRow* row = FindFormat(id))
    for (const CodecChoice& c : row->choices)
      if (c.name != nullptr) names.push_back(c.name);
  return names;
}

bool UsesQuality(int id, int index) {
  const FormatRow* row = FindFormat(id);
  if (row == nullptr || !row->quality) return false;
  const CodecChoice* choice = FindCodecChoice(id, index);
  return choice == nullptr || choice->quality;
}

const CodecChoice* FindCodecChoice(int id, int index) {
  const FormatRow* row = FindFormat(id);
  if (row == nullptr || row->choices[0].name == nullptr) return nullptr;
  if (index < 0 || index >= kMaxCodecChoices || row->choices[index].name == nullptr) index = 0;
  return &row->choices[index];
}
