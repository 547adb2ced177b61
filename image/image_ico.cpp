#include "image/image_ico.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageICO::ImageICO() : Image(ImageFormat::Ico) {}

bool ImageICO::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageICO::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
