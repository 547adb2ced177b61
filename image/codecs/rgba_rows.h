// The picture of an image as the writers of the modern formats take it: rows of red, green,
// blue and alpha bytes, top row first, from any depth, with the transparency the image carries
// (alpha plane, transparent index, alpha palette, overall alpha) folded into the alpha byte.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "image/pixel_access.h"

class RgbaRows {
 public:
  explicit RgbaRows(const Image& image);
  // Whether any pixel is less than opaque: a writer leaves the alpha channel out otherwise.
  bool HasAlpha() const { return hasAlpha_; }
  // Row r (0 = top) as width × 4 bytes R, G, B, A.
  void Read(int r, uint8_t* out) const;

 private:
  const Image& image_;
  SourceView view_;
  int transparentIndex_ = -1;
  bool alphaPalette_ = false;
  bool hasAlpha_ = false;
};
