// JPEG 2000 family (JP2, J2K/JPC) over OpenJPEG, and the small PNM, Sun raster and PGX codecs.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageJ2K : public Image {
 public:
  ImageJ2K();
  bool DecodeFrom(ByteStream* file, int format);
  bool EncodeTo(ByteStream* file, int format);
};
