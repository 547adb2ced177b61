// Test helpers: the shared image corpus and its manifest, RGBA hashing, scratch folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"

struct CorpusEntry {
  std::string path;  // relative to the corpus folder, e.g. "bmp/bmpsuite-g_pal1.bmp"
  std::string format;
  std::string width, height, depth, notes, expected, sha;
  bool Valid() const { return expected == "valid"; }
  bool HasReference() const { return Valid() && sha != "n/a" && sha != "-"; }
  std::string FullPath() const;
};

// The corpus folder (TESSALY_CORPUS env var, else ../shared/corpus beside the source tree), or
// empty when it is absent. Tests that use it call GTEST_SKIP() when empty; with the environment
// variable TESSALY_REQUIRE_CORPUS=1 (as CI sets it) an absent corpus also fails the test, and so
// does a folder the manifest lists no files in.
std::string CorpusDir();
// Manifest lines whose path starts with `folder` + "/" (all lines for an empty folder).
std::vector<CorpusEntry> CorpusEntries(const std::string& folder = "");
// Test-name-safe label of an entry.
std::string CorpusLabel(const CorpusEntry& entry);

// R, G, B, A per pixel, top row first, the way the manifest's reference hash reads a picture:
// alpha from the alpha plane; else for palette images the colour table's fourth byte when the
// palette carries alpha, 0 for the transparent index and 255 otherwise; else 255.
std::vector<uint8_t> RgbaBytes(const Image& image);
std::string Sha256Hex(const uint8_t* data, size_t size);
inline std::string Sha256Hex(const std::vector<uint8_t>& v) { return Sha256Hex(v.data(), v.size()); }
std::string RgbaSha256(const Image& image);

// A fresh empty folder below the system's temporary folder, removed by the destructor.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Through the dispatcher with one format (no detection fallback): bytes held in memory, a file
// read through a stdio stream, and an encoding into memory (what was written, also on failure).
bool DecodeBytes(const std::vector<uint8_t>& bytes, Image& out, int format);
bool DecodeFile(const std::string& path, Image& out, int format);
bool EncodeBytes(Image& image, std::vector<uint8_t>& out, int format);

// Every file of a corpus folder read with one format: damaged files fail with a text; valid ones
// load at the manifest's size and, where it has a reference, hash to it. `hash` gives the hash to
// compare for a file (empty: not compared); by default the RGBA hash of the decoded picture.
// Returns how many files were compared.
using CorpusHash = std::function<std::string(const CorpusEntry&, const Image&)>;
int CheckCorpusFolder(const std::string& folder, int format, const CorpusHash& hash = {});

// A small hand-made file under tests/image/fixtures/ and what reading it with one format gives:
// the refusal's text, or (text null) the colour of one pixel.
struct FixtureOutcome {
  const char* name;
  const char* text;
  int x, y;
  RGBQUAD colour;
};
void CheckFixtureOutcomes(const std::vector<FixtureOutcome>& cases, int format);

// A hand-made file under tests/image/fixtures/ read with one format (and `frame`) gives, pixel
// for pixel (RGBA, top row first), the picture of the PNG beside it named like the file with
// ".expected.png" in place of its extension.
void ExpectFixtureMatchesPicture(const std::string& name, int format, int frame = 0);

std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
