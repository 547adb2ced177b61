// Camera raw files (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF and the others LibRaw reads),
// read only, through LibRaw.
//
// The sensor data is demosaiced with the white balance the camera recorded into 8-bit sRGB,
// turned the way the file says the camera was held; or, with RawOption::EmbeddedPreview, the
// preview picture the camera stored in the file is taken instead (much faster), turned the
// same way, and the full decode is used only for a file without one. The camera's text tags and
// its EXIF and GPS directories are kept for a file built as TIFF (most of them are); for the
// others the camera make, model and time. The kept orientation is upright. The file is read
// into memory (bounded by what the stream holds and the memory limit); the sensor's size is
// checked against the memory limit before any pixel is decoded.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

namespace RawOption {
constexpr uint32_t EmbeddedPreview = 0x1;
// The sensor developed at half its width and height (each 2 × 2 block of sensor cells one
// pixel, no demosaicing): a quarter of the work, for a preview.
constexpr uint32_t HalfSize = 0x2;
}  // namespace RawOption

class ImageRAW : public Image {
 public:
  ImageRAW();
  bool DecodeFrom(ByteStream* file);
};
