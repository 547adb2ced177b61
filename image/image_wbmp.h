// Wireless bitmap codec.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageWBMP : public Image {
 public:
  ImageWBMP();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
