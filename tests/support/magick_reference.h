// ImageMagick as an independent reference for the pixel operations: a picture goes to it as a
// PAM file, comes back as one, and is compared channel by channel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "tests/support/pillow.h"
#include "tests/support/corpus.h"

// Debian's ImageMagick 6 program by its own name (a wrapper called "convert" may come first on
// the PATH), or empty when it is not installed.
inline std::string MagickProgram() {
  const char* path = "/usr/bin/convert-im6.q16";
  return std::system((std::string("test -x ") + path).c_str()) == 0 ? path : "";
}

// R, G, B, A top row first, with its size.
struct RgbaPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

inline RgbaPicture PictureOf(const Image& image) {
  return {image.Width(), image.Height(), RgbaBytes(image)};
}

// Writes R, G, B and A (A only when `alpha`) as a PAM file.
inline bool WritePam(const RgbaPicture& p, const std::string& path, bool alpha) {
  std::ofstream out(path, std::ios::binary);
  out << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH " << (alpha ? 4 : 3)
      << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
  for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
    out.write(reinterpret_cast<const char*>(&p.rgba[i]), alpha ? 4 : 3);
  return bool(out);
}

// Reads a PAM file of depth 1 to 4 and 8 or 16 bits as 8-bit RGBA (grey spread over R, G, B;
// opaque without alpha); 16-bit values are rounded to the nearest of 255 levels.
inline RgbaPicture ReadPam(const std::string& bytes) {
  RgbaPicture p;
  std::istringstream in(bytes);
  std::string word;
  int depth = 0, maxval = 0;
  in >> word;
  if (word != "P7") return p;
  while (in >> word && word != "ENDHDR") {
    if (word == "WIDTH") in >> p.width;
    else if (word == "HEIGHT") in >> p.height;
    else if (word == "DEPTH") in >> depth;
    else if (word == "MAXVAL") in >> maxval;
    else std::getline(in, word);
  }
  in.get();
  if ((maxval != 255 && maxval != 65535) || depth < 1 || depth > 4) return {};
  const size_t n = size_t(p.width) * size_t(p.height);
  const size_t width = maxval == 255 ? 1 : 2;
  std::vector<char> raw(n * size_t(depth) * width);
  if (!in.read(raw.data(), std::streamsize(raw.size()))) return {};
  std::vector<uint8_t> values(n * size_t(depth));
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&raw[i * width]);
    values[i] = width == 1 ? b[0] : uint8_t(((b[0] << 8 | b[1]) + 128) / 257);
  }
  p.rgba.resize(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = &values[i * size_t(depth)];
    uint8_t* d = &p.rgba[i * 4];
    const bool grey = depth <= 2;
    d[0] = s[0];
    d[1] = grey ? s[0] : s[1];
    d[2] = grey ? s[0] : s[2];
    d[3] = depth == 2 ? s[1] : depth == 4 ? s[3] : 255;
  }
  return p;
}

// What ImageMagick makes of the picture with the options between input and output, as 8-bit
// RGBA; empty when it failed. It hands over 16 bits, rounded here: its own reduction to 8 bits
// truncates.
inline RgbaPicture MagickResult(const RgbaPicture& input, const std::string& options,
                                bool alpha = false) {
  ScratchDir dir;
  const std::string in = dir.Path() + "/in.pam";
  if (!WritePam(input, in, alpha)) return {};
  return ReadPam(RunCommand(MagickProgram() + " '" + in + "' " + options + " -depth 16 pam:- 2>/dev/null"));
}

// The largest difference of one channel, and how many channel values differ at all.
struct PictureDifference {
  int most = 256;
  size_t differing = 0;
};
inline PictureDifference Compare(const RgbaPicture& a, const RgbaPicture& b) {
  PictureDifference d;
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return d;
  d.most = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    const int e = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    d.most = std::max(d.most, e);
    d.differing += e != 0;
  }
  return d;
}

// A photograph-like 24-bit test picture: smooth gradients, hard-edged shapes and fine noise, so
// that both the flat and the detailed parts of a filter are exercised.
inline void MakeTestPhoto(Image& image, int width, int height, unsigned seed = 7) {
  image.Create(width, height, 24, ImageFormat::Bmp);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int r = x * 255 / std::max(1, width - 1);
      int g = y * 255 / std::max(1, height - 1);
      int b = int(128 + 100 * std::sin(x * 0.21) * std::cos(y * 0.17));
      if ((x / 9 + y / 7) % 3 == 0) r = 255 - r;
      if (x > width / 3 && x < width / 2 && y > height / 4) g = 20, b = 230;
      auto clamp = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
      image.WriteColor(x, y,
                       MakeRgbQuad(clamp(r + noise(rng)), clamp(g + noise(rng)),
                                   clamp(b + noise(rng))),
                       false);
    }
}
