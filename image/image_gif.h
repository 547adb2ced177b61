// GIF codec: single images and the multi-frame animation writer.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageGIF : public Image {
 public:
  ImageGIF();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
