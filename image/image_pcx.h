// ZSoft PCX codec.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImagePCX : public Image {
 public:
  ImagePCX();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
