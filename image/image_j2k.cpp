#include "image/image_j2k.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageJ2K::ImageJ2K() : Image(ImageFormat::AutoDetect) {}

bool ImageJ2K::DecodeFrom(ByteStream*, int) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageJ2K::EncodeTo(ByteStream*, int) {
  SetLastError("Encode: Unknown format");
  return false;
}
