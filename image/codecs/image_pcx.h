// ZSoft PCX codec: run-length coded planes of 1, 2, 4 or 8 bits.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImagePCX : public Image {
 public:
  ImagePCX();
  bool DecodeFrom(ByteStream* file);
  // 1 and 4-bit images as 1 or 4 planes of 1 bit, 8-bit images as one plane with a 256-colour
  // table at the end, 24-bit images as 3 planes of 8 bits (4 with an alpha plane).
  bool EncodeTo(ByteStream* file);
};
