#include "image/image_tif.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageTIF::ImageTIF() : Image(ImageFormat::Tif) {}

bool ImageTIF::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageTIF::EncodeTo(ByteStream*, bool) {
  SetLastError("Encode: Unknown format");
  return false;
}
