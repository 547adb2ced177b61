#include "convert/name_template.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "image/image_metadata.h"

namespace {

// The position people count: characters (not bytes) from 1.
size_t CharacterPosition(const std::string& text, size_t offset) {
  size_t n = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

bool IsControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// A token's value as a part of a file name: no separator, no control character.
std::string SafePart(std::string value) {
  for (char& c : value)
    if (c == '/' || IsControl(c)) c = '_';
  return value;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its extension, and the extension without its dot; a name whose only dot
// starts it has no extension (".profile").
void SplitName(const std::string& name, std::string& stem, std::string& ext) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    stem = name;
    ext.clear();
  } else {
    stem = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

// The name of the folder the input is in: its last element, "" at the root. A relative path
// without a folder is in the current folder, whose name it then is.
std::string FolderNameOf(const std::string& path) {
  std::string folder;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) return "";
    folder = buffer;
  } else {
    folder = path.substr(0, slash);
  }
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  // "a/./b.jpg" is in folder "a", "../b.jpg" in the current folder's parent: the path is
  // resolved where its last element does not name the folder.
  const std::string last = FileNameOf(folder);
  if (last == "." || last == "..") {
    char resolved[4096];
    if (realpath(folder.c_str(), resolved) == nullptr) return "";
    folder = resolved;
  }
  return FileNameOf(folder);
}

std::string Cased(std::string text, int letterCase) {
  for (char& c : text) {
    if (letterCase == 1) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (letterCase == 2) c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

namespace {

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A payload of `size` bytes at the stream's position as an EXIF block; empty when it is larger
// than any EXIF block (a segment of JPEG holds at most 64 KiB; other containers are given 1 MiB)
// or not all there.
std::vector<uint8_t> ReadExifPayload(std::ifstream& in, uint64_t size) {
  if (size > (1u << 20)) return {};
  std::vector<uint8_t> payload(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(payload.data()), std::streamsize(payload.size())))
    return {};
  return ExifFromPayload(payload.data(), payload.size());
}

// JPEG: the first APP1 "Exif" segment in front of the first scan.
std::vector<uint8_t> JpegExif(std::ifstream& in) {
  for (int segment = 0; segment < 32; ++segment) {
    unsigned char head[4];
    if (!in.read(reinterpret_cast<char*>(head), 4) || head[0] != 0xFF) return {};
    const int marker = head[1];
    const size_t length = size_t(head[2]) << 8 | head[3];
    if (marker == 0xDA || marker == 0xD9 || length < 2) return {};
    if (marker == 0xE1 && length >= 8) {
      char prefix[6];
      if (!in.read(prefix, 6)) return {};
      if (std::memcmp(prefix, "Exif\0\0", 6) == 0) return ReadExifPayload(in, length - 8);
      in.seekg(std::streamoff(length - 8), std::ios::cur);
      continue;
    }
    in.seekg(std::streamoff(length - 2), std::ios::cur);
  }
  return {};
}

// PNG: an eXIf chunk in front of the image data, where the reader takes it from.
std::vector<uint8_t> PngExif(std::ifstream& in) {
  for (int chunk = 0; chunk < 256; ++chunk) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) return {};
    const uint32_t length = BigEndian32(head);
    if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0)
      return {};
    if (std::memcmp(head + 4, "eXIf", 4) == 0) return ReadExifPayload(in, length);
    in.seekg(std::streamoff(length) + 4, std::ios::cur);  // the data and its CRC
  }
  return {};
}

// WebP: the EXIF chunk of an extended container whose header says it has one.
std::vector<uint8_t> WebpExif(std::ifstream& in) {
  unsigned char head[8];
  if (!in.read(reinterpret_cast<char*>(head), 8) || std::memcmp(head, "VP8X", 4) != 0) return {};
  unsigned char flags;
  if (!in.read(reinterpret_cast<char*>(&flags), 1) || (flags & 0x08) == 0) return {};
  in.seekg(std::streamoff(LittleEndian32(head + 4)) - 1 + (LittleEndian32(head + 4) & 1),
           std::ios::cur);
  for (int chunk = 0; chunk < 4096; ++chunk) {
    if (!in.read(reinterpret_cast<char*>(head), 8)) return {};
    const uint32_t length = LittleEndian32(head + 4);
    if (std::memcmp(head, "EXIF", 4) == 0) return ReadExifPayload(in, length);
    in.seekg(std::streamoff(length) + (length & 1), std::ios::cur);  // chunks are padded to even
  }
  return {};
}

}  // namespace

std::vector<uint8_t> ExifBlockOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char magic[12];
  if (!in.read(reinterpret_cast<char*>(magic), 2)) return {};
  if (magic[0] == 0xFF && magic[1] == 0xD8) return JpegExif(in);
  if (!in.read(reinterpret_cast<char*>(magic) + 2, 6)) return {};
  if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return PngExif(in);
  if (!in.read(reinterpret_cast<char*>(magic) + 8, 4)) return {};
  if (std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WEBP", 4) == 0)
    return WebpExif(in);
  return {};
}

bool NameTemplate::Parse(const std::string& text, NameTemplateError* error) {
  pieces_.clear();
  usesSize_ = usesDate_ = false;
  auto fail = [&](size_t offset, size_t length, const std::string& what,
                  const std::string& hint = "") {
    if (error != nullptr) {
      error->offset = offset;
      error->length = length;
      error->message = what + " at " + std::to_string(CharacterPosition(text, offset)) +
                       (hint.empty() ? "" : " (" + hint + ")");
    }
    pieces_.clear();
    return false;
  };
  auto literal = [this](char c) {
    if (pieces_.empty() || pieces_.back().token != Token::Literal) pieces_.push_back({});
    pieces_.back().text += c;
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      literal('{');
      i += 2;
      continue;
    }
    if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        literal('}');
        i += 2;
        continue;
      }
      return fail(i, 1, "'}' without its '{'", "write }} for a brace");
    }
    if (c == '/') return fail(i, 1, "'/'", "a template names a file, not a folder");
    if (IsControl(c)) return fail(i, 1, "a control character");
    if (c != '{') {
      literal(c);
      ++i;
      continue;
    }
    const size_t close = text.find('}', i + 1);
    const size_t nextOpen = text.find('{', i + 1);
    if (close == std::string::npos || (nextOpen != std::string::npos && nextOpen < close))
      return fail(i, (close == std::string::npos ? text.size() : nextOpen) - i,
                  "'{' without its '}'", "write {{ for a brace");
    const size_t length = close + 1 - i;
    const std::string whole = text.substr(i, length);
    std::string body = text.substr(i + 1, close - i - 1);
    Piece piece;
    // A last ":lower" or ":upper" sets the case of a text token.
    const size_t colon = body.rfind(':');
    if (colon != std::string::npos) {
      const std::string last = body.substr(colon + 1);
      if (last == "lower" || last == "upper") {
        piece.letterCase = last == "lower" ? Case::Lower : Case::Upper;
        body.erase(colon);
      }
    }
    const size_t first = body.find(':');
    const std::string name = body.substr(0, first);
    const bool hasArgument = first != std::string::npos;
    const std::string argument = hasArgument ? body.substr(first + 1) : "";
    static const struct {
      const char* word;
      Token token;
    } kTokens[] = {{"name", Token::Name},     {"ext", Token::Ext},     {"folder", Token::Folder},
                   {"type", Token::Type},     {"n", Token::Number},    {"date", Token::Date},
                   {"width", Token::Width},   {"height", Token::Height}};
    bool known = false;
    for (const auto& t : kTokens)
      if (name == t.word) {
        piece.token = t.token;
        known = true;
      }
    if (!known)
      return fail(i, length, "unknown token " + whole,
                  "tokens: name, ext, folder, type, n, date, width, height");
    const bool number = piece.token == Token::Number || piece.token == Token::Width ||
                        piece.token == Token::Height;
    if (number && piece.letterCase != Case::AsIs)
      return fail(i, length, whole, ":lower and :upper apply to text tokens, not numbers");
    if (piece.token == Token::Date) {
      if (hasArgument && argument.empty()) return fail(i, length, "an empty date format " + whole);
      piece.text = hasArgument ? argument : "%Y-%m-%d";
      usesDate_ = true;
    } else if (piece.token == Token::Number && hasArgument) {
      if (argument.empty() || argument.size() > 2 ||
          argument.find_first_not_of("0123456789") != std::string::npos)
        return fail(i, length, "bad padding " + whole,
                    "the counter's padding is a number of digits, as in {n:03}");
      piece.padding = std::stoi(argument);
    } else if (hasArgument) {
      return fail(i, length, whole, "{" + name + "} takes no format");
    }
    if (piece.token == Token::Width || piece.token == Token::Height) usesSize_ = true;
    pieces_.push_back(piece);
    i = close + 1;
  }
  return true;
}

std::string NameTemplate::Expand(const NameFacts& facts) const {
  std::string stem, ext;
  SplitName(FileNameOf(facts.input), stem, ext);
  std::string out;
  for (const Piece& p : pieces_) {
    std::string value;
    switch (p.token) {
      case Token::Literal: out += p.text; continue;
      case Token::Name: value = stem; break;
      case Token::Ext: value = ext; break;
      case Token::Folder: value = FolderNameOf(facts.input); break;
      case Token::Type: value = Cased(facts.type, 1); break;
      case Token::Number: {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%0*lld", p.padding, facts.number);
        value = buffer;
        break;
      }
      case Token::Width: value = std::to_string(facts.width); break;
      case Token::Height: value = std::to_string(facts.height); break;
      case Token::Date: {
        char buffer[256];
        std::tm date = facts.date;
        value.assign(buffer, std::strftime(buffer, sizeof buffer, p.text.c_str(), &date));
        break;
      }
    }
    out += SafePart(Cased(value, int(p.letterCase)));
  }
  // Never a name that is no file of its own in the folder.
  if (out.empty()) return "_";
  if (out.find_first_not_of('.') == std::string::npos) out.assign(out.size(), '_');
  return out;
}

std::string NameTemplateFault(const std::string& text) {
  NameTemplate t;
  NameTemplateError error;
  return t.Parse(text, &error) ? "" : error.message;
}

bool PictureDate(const std::string& path, const std::vector<uint8_t>* exif, std::tm& date) {
  if (exif != nullptr && ExifDateTimeOriginal(*exif, date)) return true;
  if (exif == nullptr && ExifDateTimeOriginal(ExifBlockOfFile(path), date)) return true;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  const std::time_t when = st.st_mtim.tv_sec;
  return localtime_r(&when, &date) != nullptr;
}
