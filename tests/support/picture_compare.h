// Comparing decoded pictures with the ones an encoder was given, for the lossy codecs' tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The mean difference over all channels of two RGBA pictures of one size (256 when their sizes
// differ): lossy coding blurs the colours at sharp edges, so a lossy picture is held to its
// average.
inline double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// RGBA with the colour of fully transparent pixels set to black: it carries no picture, and
// encoders may store anything there.
inline std::vector<uint8_t> VisibleRgba(std::vector<uint8_t> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
  return rgba;
}

// The largest difference of one channel between two RGBA pictures of one size (256 when their
// sizes differ).
inline int MaxChannelDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}
