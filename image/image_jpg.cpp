#include "image/image_jpg.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageJPG::ImageJPG() : Image(ImageFormat::Jpg) {}

bool ImageJPG::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageJPG::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
