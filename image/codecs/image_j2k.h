// JPEG 2000 family (JP2, J2K/JPC) over OpenJPEG, and the small PNM, Sun raster and PGX codecs.
#pragma once

#include <string>

#include "image/byte_stream.h"
#include "image/image.h"

class ImageJ2K : public Image {
 public:
  ImageJ2K();
  // The kind of data is recognised from its first bytes; `format` only becomes the image's
  // format.
  bool DecodeFrom(ByteStream* file, int format);
  // `format` chooses the output: Jp2, Jpc, Pgx, Pnm or Ras.
  bool EncodeTo(ByteStream* file, int format);
};

// The kinds of data the class reads, recognised by their signatures.
enum class J2kKind { Unknown, Jp2, CodeStream, Pnm, Ras, Pgx };
J2kKind DetectJ2kKind(const uint8_t* head, size_t size);

// The encoder's rate option for a quality ("rate=0.750" for 75) and the compression ratio
// handed to OpenJPEG for it (0 = lossless).
std::string J2kRateText(int quality);
float J2kCompressionRatio(int quality);
// Resolution levels used for a picture: at most 6, and few enough for its smaller side.
int J2kResolutionCount(int width, int height);
