// Windows icon codec.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageICO : public Image {
 public:
  ImageICO();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
