#include "image/image_png.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImagePNG::ImagePNG() : Image(ImageFormat::Png) {}

bool ImagePNG::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImagePNG::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
