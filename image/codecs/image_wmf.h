// Metafile import (placeable WMF and EMF).
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageWMF : public Image {
 public:
  ImageWMF();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
