// Truevision TGA codec.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageTGA : public Image {
 public:
  ImageTGA();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
