// What the system knows about each file format, in one table: its id, the output type names and
// file extensions it goes by, where detection tries it, what an image must be brought to before
// it is saved in it, its codec options, and its codec's entry points.
//
// Everything that needs a format fact reads it from here: the extension and output-type lookups,
// detection and the codec dispatch (image_file.cpp), the output type list, the folder scan, the
// pre-save steps, the command line and the fuzz targets. Adding a format is one row in
// format_table.cpp plus its codec file, beside its number in ImageFormat (image.h), which the
// image's per-format option words are sized by. A format with codec choices also needs the
// setting that picks one (convert/pre_save.cpp); the desktop program's file-dialog filter is a
// text of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/image.h"

// The colour depth a save needs.
enum class SaveDepth : uint8_t {
  Any,         // the codec writes what it gets
  Raise24,     // raised to 24 bits per pixel
  Palette256,  // reduced to at most 256 colours at 8 bits (images of 8 bits or fewer stay)
  OneBit,      // dithered to one bit per pixel
};

// One choice of a codec option: the word the command line takes, the option word the codec
// reads, the depth the image needs with it, and whether the codec then reads the quality.
struct CodecChoice {
  const char* name = nullptr;
  uint32_t code = 0;
  SaveDepth needs = SaveDepth::Any;
  bool quality = false;
};

// A file extension a format is read from (lower case, without the dot).
struct ReadExtension {
  const char* name = nullptr;
  // Place in the Add Folder list, which groups the files of a folder by extension in this order.
  int folderOrder = 0;
  // Known to the extension and output-type lookups; otherwise only the folder scan takes it and
  // its files load by detection.
  bool mapped = true;
};

// How much of a failed decode is copied into the caller's image.
enum class DecodeReport : uint8_t { Nothing, Text, TextAndFrames };

// A codec's entry points. `format` is the id asked for (the JPEG 2000 family tells its formats
// apart by it; 0 lets it recognise any of them).
using DecodeEntry = bool (*)(Image& image, ByteStream* file, int format, DecodeReport report);
using EncodeEntry = bool (*)(Image& image, ByteStream* file, int format);

// What a file's header tells before any pixel is decoded: the picture's size, and whether it
// may carry alpha (true unless the header says otherwise).
struct ImageHeader {
  int64_t width = 0;
  int64_t height = 0;
  bool alpha = true;
};
// A codec's header-only read of frame `frame`; false where the header gives no size.
using HeaderEntry = bool (*)(ByteStream* file, int frame, ImageHeader& header);

constexpr int kMaxOutputTypes = 3;
constexpr int kMaxReadExtensions = 10;
constexpr int kMaxCodecChoices = 8;

struct FormatRow {
  int id = 0;            // the ImageFormat value
  const char* key = "";  // short lower-case name (fuzz target fuzz_<key>)
  // Output type names, in the output type list's order; the list is these, row after row.
  const char* outputTypes[kMaxOutputTypes] = {};
  ReadExtension extensions[kMaxReadExtensions] = {};
  // Place in the detection order, from 1; 0: not tried on its own.
  int detectOrder = 0;
  // The codec reads frames or pages: a failed decode tells how many it found.
  bool frames = false;
  // What a save needs.
  bool writable = false;
  // The reader gives every frame of an animation or page of a document when asked
  // (readAllFrames); frameCount then counts them.
  bool readsAllFrames = false;
  // The writer keeps every frame of a picture that holds several (image/frames.h); other
  // writers write the first.
  bool writesFrames = false;
  SaveDepth depth = SaveDepth::Any;
  int maxSide = 0;  // larger pictures are resampled to fit inside maxSide × maxSide; 0: no limit
  bool transparency = false;  // the written file carries a transparent colour
  // The written file keeps neither alpha nor a transparent colour: see-through parts are put
  // on the run's background colour first, not left to show whatever colour they hide.
  bool opaque = false;
  // One bit per pixel is written as black and white only: a two-colour picture of other colours
  // is raised to a palette depth first.
  bool oneBitIsBlackWhite = false;
  // The codec reads the image's quality; with codec choices, only with those marked quality.
  bool quality = false;
  // The codec option's choices, in the order the settings number them (empty: none).
  CodecChoice choices[kMaxCodecChoices] = {};
  DecodeEntry decode = nullptr;
  EncodeEntry encode = nullptr;
  // Reads the size from the header alone (null where the codec cannot tell it without
  // decoding); see ReadImageHeader in image_file.h.
  HeaderEntry readHeader = nullptr;
};

// Every row, in table order.
const std::vector<FormatRow>& FormatRows();
// The row of a format id, or null for an id without one.
const FormatRow* FindFormat(int id);
// The row with that key ("bmp", "auto"), or null.
const FormatRow* FindFormatByKey(const std::string& key);
// The formats detection tries, in its order.
const std::vector<const FormatRow*>& DetectionOrder();
// All output type names in list order.
const std::vector<std::string>& OutputTypeList();
// Every read extension in the Add Folder order.
const std::vector<std::string>& FolderExtensions();
// The names of a format's codec choices, in order (empty for a format without any).
std::vector<std::string> CodecChoiceNames(int id);
// Whether a save in the format reads the quality, with choice `index` of its codec option.
bool UsesQuality(int id, int index);
// Choice `index` of a format's codec option; an index out of range gives the first choice. Null
// for a format without choices.
const CodecChoice* FindCodecChoice(int id, int index);
