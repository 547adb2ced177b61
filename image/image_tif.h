// TIFF codec over libtiff.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageTIF : public Image {
 public:
  ImageTIF();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file, bool append);
};
