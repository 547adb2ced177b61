#include "image/image_wmf.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageWMF::ImageWMF() : Image(ImageFormat::Wmf) {}

bool ImageWMF::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageWMF::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
