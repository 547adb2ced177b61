#include "image/image_gif.h"

// Placeholder until the codec arrives: the format is refused like an unknown one.
ImageGIF::ImageGIF() : Image(ImageFormat::Gif) {}

bool ImageGIF::DecodeFrom(ByteStream*) {
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool ImageGIF::EncodeTo(ByteStream*) {
  SetLastError("Encode: Unknown format");
  return false;
}
