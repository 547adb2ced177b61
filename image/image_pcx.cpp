#include "image/image_pcx.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImagePCX::ImagePCX() : Image(ImageFormat::Pcx) {}

bool ImagePCX::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImagePCX::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
