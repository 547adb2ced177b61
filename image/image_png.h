// PNG codec over libpng.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImagePNG : public Image {
 public:
  ImagePNG();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
