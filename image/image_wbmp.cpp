#include "image/image_wbmp.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageWBMP::ImageWBMP() : Image(ImageFormat::Wbmp) {}

bool ImageWBMP::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageWBMP::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
