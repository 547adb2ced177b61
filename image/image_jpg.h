// JPEG codec over libjpeg.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageJPG : public Image {
 public:
  ImageJPG();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
