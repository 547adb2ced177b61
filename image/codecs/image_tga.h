// Truevision TGA codec: colour-mapped, true-colour and grey images, uncompressed or run-length
// coded, in any of the four origins.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageTGA : public Image {
 public:
  ImageTGA();
  bool DecodeFrom(ByteStream* file);
  // Writes 8-bit images with a 256-entry colour map, 24-bit images as 24 bits and 24-bit images
  // with an alpha plane as 32 bits, bottom row first, uncompressed.
  bool EncodeTo(ByteStream* file);
};
