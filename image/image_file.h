// Loading and saving images: detection and the codec dispatch, and the lookups of a format by
// file extension or output type name, all through the format table (image/format_table.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/image.h"

struct ImageHeader;

// Reads the file at `path` into `image`, trying `format` first and falling back to detection.
bool LoadImageFile(Image& image, const char* path, int format);
// Writes `image` to `path` in `format`. The file is written beside the target and renamed into
// place only when the encoder succeeded, so a failed save leaves no partial or clobbered file.
// With `naming` exclusive, the file never replaces one (see SaveNaming).
struct SaveNaming;
bool SaveImageFile(Image& image, const char* path, int format, SaveNaming* naming = nullptr);
// How a save meets a file already at its name.
struct SaveNaming {
  // Never replace: the file takes its name only while nothing holds it, in one step, even with
  // other writers in the folder (AtomicFile::CommitExclusive), trying the names `nextName`
  // gives after a clash; without one a clash fails the save.
  bool exclusive = false;
  std::function<std::string(const std::string& taken)> nextName;
  // Told by the save: the name written, and whether the save failed on a name that was taken.
  std::string savedAs;
  bool clashed = false;
};

bool DecodeImageStream(Image& image, ByteStream* file, int format);
// The size of frame `frame` as the header of the file at `path` gives it, read by the header
// read of the format its extension names, without decoding any pixel. False where that
// format's row has none, the header gives no size, or the path is no readable regular file.
bool ReadImageHeader(const std::string& path, int frame, ImageHeader& header);
bool EncodeImageStream(Image& image, ByteStream* file, int format);
// Encodes `image` in `format` into `bytes`, through the same encoder SaveImageFile uses: the
// bytes are those a save would write. False with the codec's text in LastError.
bool EncodeImageToMemory(Image& image, int format, std::vector<uint8_t>& bytes);

// Format id of an input file from its extension (the last dot within the last path element,
// any letter case); 0 (detect) for any extension the table does not map.
int FormatFromExtension(const std::string& path);
// Format id of an output file named by its caller (a join's), from its extension: every
// extension the readers know for a format that is written, .tiff and .jfif too; 0 for none.
int OutputFormatFromExtension(const std::string& path);
// Format id for an output type name ("BMP", "JPG", ...), any letter case; 1 for unknown names.
int FormatFromOutputType(const std::string& type);
