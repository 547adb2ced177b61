#include "image/image_tga.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageTGA::ImageTGA() : Image(ImageFormat::Tga) {}

bool ImageTGA::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageTGA::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
