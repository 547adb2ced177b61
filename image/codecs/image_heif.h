// HEIF and AVIF codec over libheif (HEVC through libde265 and x265, AV1 through dav1d and
// libaom).
//
// Reading: the file's primary picture, with the rotation, mirroring and cropping the file
// declares applied (the picture comes out the way it is meant to be shown; an EXIF orientation
// inside the file is not applied again, and the kept EXIF and XMP orientation say 1). Pictures of 10 or 12 bits per channel are reduced to
// 8. A picture with alpha gives a 24-bit image with an alpha plane (premultiplied alpha is
// undone), the others a 24-bit image. The file is read through the stream; the picture's size
// is checked against the memory limit before it is decoded.
//
// Writing: HEIC (HEVC) for ImageFormat::Heif, AVIF (AV1) for ImageFormat::Avif, at the image's
// quality with the choices of that format's option word (HeifOption). Every depth is written as
// colour; transparency is written as an alpha channel when some pixel is less than opaque. The
// image's EXIF and XMP go in as metadata items and an RGB profile as the colour profile. The
// EXIF orientation becomes the file's rotation and mirroring (which readers apply), and the
// stored EXIF and XMP orientation then say 1, so that no viewer turns the picture twice.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

// The HEIC and AVIF option word: the encoder's speed, the chroma layout, the bit depth and
// lossless coding. 0 is the encoder's own speed, 4:2:0 and 8 bits.
namespace HeifOption {
constexpr uint32_t SpeedMask = 0x0F;  // speed + 1 (speed 0 slowest .. 9 fastest); 0: default
constexpr uint32_t ChromaMask = 0x30;
constexpr uint32_t Chroma422 = 0x10;
constexpr uint32_t Chroma444 = 0x20;
constexpr uint32_t TenBit = 0x40;
constexpr uint32_t Lossless = 0x80;  // AVIF only: every colour kept
}  // namespace HeifOption

class ImageHEIF : public Image {
 public:
  ImageHEIF();
  bool DecodeFrom(ByteStream* file);
  // `format` is ImageFormat::Heif (HEIC) or ImageFormat::Avif.
  bool EncodeTo(ByteStream* file, int format);
};
