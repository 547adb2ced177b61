// Windows icon and cursor codec: one directory entry per image, each a device-independent
// bitmap with an AND mask or a PNG stream.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageICO : public Image {
 public:
  ImageICO();
  // Reads entry frameToRead; frameCount receives the number of entries.
  bool DecodeFrom(ByteStream* file);
  // Writes one entry of at most 255 × 255 pixels; a 24-bit image with an alpha plane becomes a
  // 32-bit entry.
  bool EncodeTo(ByteStream* file);
};
