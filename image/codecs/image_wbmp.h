// Wireless bitmap codec (type 0: uncompressed, 1 bit per pixel, set bit = white).
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageWBMP : public Image {
 public:
  ImageWBMP();
  bool DecodeFrom(ByteStream* file);
  // Writes a 1-bit image of at most 255 × 255 pixels.
  bool EncodeTo(ByteStream* file);
};
