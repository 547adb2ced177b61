// Windows bitmap codec: core, info, V2 to V5 and OS/2 2.x headers; 1, 2, 4, 8, 16, 24 and 32
// bits; uncompressed, RLE8, RLE4, bit fields and embedded JPEG or PNG. Writes uncompressed
// bitmaps with a 40-byte header.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

class ImageBMP : public Image {
 public:
  ImageBMP();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
  // Reads a bare DIB (information header, colour table, pixels) at the stream's position, as
  // embedded in metafiles and clipboard data. `pixelOffset`, when not 0, is where the pixel data
  // starts, counted from the DIB's first byte.
  bool DecodeDib(ByteStream* file, int64_t pixelOffset = 0);

 private:
  bool Decode(ByteStream* file, bool withFileHeader, int64_t dibPixelOffset);
};
