// JPEG XL codec over libjxl.
//
// Reading: the bare code stream and the container; the picture comes out oriented as the file
// says (the kept EXIF and XMP orientation then say 1), reduced to 8 bits per channel; grey
// pictures become 24-bit colour; alpha gives an alpha plane. The EXIF ("Exif") and XMP ("xml ")
// boxes and a colour profile other than plain sRGB go into the image's metadata. The whole file
// is read into memory (bounded by what the stream holds and by the memory limit); the picture's
// size is checked against the memory limit before any pixel is decoded.
//
// Writing: lossy at a distance taken from the image's quality, or lossless (JxlOption), at the
// option word's effort; transparency as an alpha channel when some pixel is less than opaque.
// The EXIF orientation becomes the code stream's orientation (the stored EXIF and XMP
// orientation then say 1); EXIF and XMP go in as boxes, an RGB profile as the colour profile.
// An image that carries the JPEG file it was read from (ImageSettings::jpegSource) is, when
// lossless, stored as that JPEG recompressed: djxl gives the JPEG back bit for bit.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

// The JPEG XL option word: the effort (1 fastest .. 9; 0: libjxl's default 7) and lossless.
namespace JxlOption {
constexpr uint32_t EffortMask = 0x0F;
constexpr uint32_t Lossless = 0x10;
}  // namespace JxlOption

class ImageJXL : public Image {
 public:
  ImageJXL();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};

// libjxl's distance for a quality of 0..100, as its command-line encoder maps it (90 gives 1,
// visually lossless; 100 gives 0.1).
float JxlDistanceOfQuality(int quality);
