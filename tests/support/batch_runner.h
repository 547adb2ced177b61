// Runs the built tessaly-batch in a scratch folder (also its XDG_CONFIG_HOME) and collects its
// exit status, standard output and standard error; small BMP fixtures for it to convert.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "tests/support/corpus.h"

namespace batch_runner {

inline const std::string kBinary = std::string(TESSALY_BINARY_DIR) + "/cli/tessaly-batch";

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Standard input is `input` (a file path), /dev/null when empty: never a terminal. A
// `launcher` (a command line of trusted words) runs the program, e.g. "unshare -U".
inline Result Batch(const ScratchDir& dir, const std::vector<std::string>& args,
                    const std::string& input = "", const std::string& launcher = "") {
  std::string cmd = "cd " + Quote(dir.Path()) + " && XDG_CONFIG_HOME=" + Quote(dir.Path()) +
                    " " + (launcher.empty() ? "" : launcher + " ") + Quote(kBinary);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " <" + Quote(input.empty() ? "/dev/null" : input) + " >" + Quote(dir.File(".out")) +
         " 2>" + Quote(dir.File(".err"));
  int raw = std::system(cmd.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFileBytes(dir.File(".out"));
  r.err = ReadFileBytes(dir.File(".err"));
  std::filesystem::remove(dir.File(".out"));
  std::filesystem::remove(dir.File(".err"));
  return r;
}

// A w x h 24-bit BMP whose green and blue run along x and y from `colour`.
inline void MakeBmp(const std::string& path, int w, int h, RGBQUAD colour) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Image image;
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.WriteColor(x, y, MakeRgbQuad(colour.rgbRed, uint8_t(colour.rgbGreen + x),
                                         uint8_t(colour.rgbBlue + y)),
                       false);
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

inline bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// The regular files below a folder, relative to it, sorted; none when it does not exist.
inline std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> out;
  if (!Exists(folder)) return out;
  for (auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      out.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// How many times `part` occurs in `text` (overlapping occurrences counted).
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace batch_runner
