// HEIF and AVIF codec over libheif (HEVC through libde265, AV1 through dav1d or libaom).
//
// Reading only: the file's primary picture, with the rotation, mirroring and cropping the file
// declares applied (the picture comes out the way it is meant to be shown; an EXIF orientation
// inside the file is not applied again, and the kept EXIF and XMP orientation say 1). Pictures of 10 or 12 bits per channel are reduced to
// 8. A picture with alpha gives a 24-bit image with an alpha plane (premultiplied alpha is
// undone), the others a 24-bit image. The file is read through the stream; the picture's size
// is checked against the memory limit before it is decoded.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageHEIF : public Image {
 public:
  ImageHEIF();
  bool DecodeFrom(ByteStream* file);
};
