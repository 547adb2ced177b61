// Output name templates: a text such as "{name}-{width}x{height}" or "{date:%Y-%m-%d}_{n:03}"
// that gives each output's base name (the output type's extension follows it).
//
// Tokens: {name} the input's name without its extension, {ext} the input's extension (without
// the dot), {folder} the name of the input's folder, {type} the output type ("jpg"), {n} the
// file's number (padded with zeros by {n:03}), {date} / {date:FORMAT} the date the picture was
// taken (EXIF DateTimeOriginal, else the file's modification time; FORMAT as strftime takes it,
// %Y-%m-%d by default), {width} and {height} the output's size. A text token takes :lower or
// :upper ({name:upper}, {date:%b:lower}). "{{" and "}}" stand for a brace.
//
// A template names a file in the output folder: '/' and control characters are refused in its
// own text; in what a token gives (a date format with '/', a folder name with a line break)
// each becomes '_'. A name that comes out empty is "_", and one made only of dots has each dot
// replaced by '_' (never "." or "..").
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// What a template names one output by.
struct NameFacts {
  std::string input;     // the input's path
  std::string type;      // the output type ("JPG"; {type} shows it in lower case)
  long long number = 0;  // what {n} shows: the counter's value for this output (or a frame's)
  int width = 0;         // the output's size, for {width} and {height}
  int height = 0;
  std::tm date{};        // the picture's date, for {date}
};

// Where a template went wrong: the byte offset and length of the part to mark, and the message
// with the position counted in characters from 1 ("unknown token {nme} at 1").
struct NameTemplateError {
  size_t offset = 0;
  size_t length = 0;
  std::string message;
};

class NameTemplate {
 public:
  // Reads `text`; false with the first fault in `error` (when given). An empty text is a valid
  // template that expands to nothing: the plain rule applies (see Empty).
  bool Parse(const std::string& text, NameTemplateError* error = nullptr);
  bool Empty() const { return pieces_.empty(); }
  // Which facts the expansion reads, so that the planner gathers only those.
  bool UsesSize() const { return usesSize_; }
  bool UsesDate() const { return usesDate_; }
  // The base name for one output, made safe as the header says.
  std::string Expand(const NameFacts& facts) const;

 private:
  enum class Token { Literal, Name, Ext, Folder, Type, Number, Date, Width, Height };
  enum class Case { AsIs, Lower, Upper };
  struct Piece {
    Token token = Token::Literal;
    std::string text;  // the literal, or the date's format
    int padding = 0;   // {n}'s digits
    Case letterCase = Case::AsIs;
  };
  std::vector<Piece> pieces_;
  bool usesSize_ = false;
  bool usesDate_ = false;
};

// The message of the first fault of `text` as a template, "" when it reads.
std::string NameTemplateFault(const std::string& text);
// The date a template's {date} shows for the file at `path`: its EXIF DateTimeOriginal from
// `exif` when given (from a decoded picture), else from ExifBlockOfFile, else its modification
// time in local time. False when neither is known.
bool PictureDate(const std::string& path, const std::vector<uint8_t>* exif, std::tm& date);
// The EXIF block of a JPEG (its first APP1 "Exif" segment), PNG (an eXIf chunk before the
// image data) or WebP file (the EXIF chunk of an extended container), read without decoding
// and as the readers take it; empty for other files and where there is none. The lengths come
// from the file and are checked.
std::vector<uint8_t> ExifBlockOfFile(const std::string& path);
