// PNG codec over libpng; animated PNG (acTL before the image data) through Tessaly's own reader
// and writer (image/codecs/apng.h): an animation read gives the frame asked for, or every frame
// with readAllFrames, each composed whole; a picture holding several frames is written as one.
//
// Reading: every colour type at every bit depth (1 to 16; 16-bit samples keep their high
// byte). Transparency is kept, never composed onto a background:
//   - palette files give a palette image; a tRNS table of one entry 0 makes index 0 the
//     transparent index, any other table fills the colour table's fourth bytes with alpha and
//     sets the alpha-palette switch (entries past the table get 255);
//   - grey without tRNS gives a palette image with a grey ramp (1, 4 or 8 bits; 2-bit files
//     become 4-bit indices with the levels 0, 85, 170, 255);
//   - RGB without tRNS gives a 24-bit image;
//   - grey+alpha, RGBA, and grey or RGB with a tRNS colour give a 24-bit image with an alpha
//     plane (0 exactly where the pixel has the tRNS colour).
// The background chunk is read only to fill the transparent colour field of images with alpha.
// The PNG option word becomes 1 for an interlaced file, 0 otherwise. pHYs gives the resolution.
// eXIf, iCCP (inflated) and the XMP iTXt chunk, before or after the image data, go into the
// image's metadata.
//
// Writing: palette images as palette PNGs (the palette trimmed to the highest index used for
// images under 65536 pixels; a transparent index written as index 0 with a one-entry tRNS, or
// an alpha palette as a full tRNS table), 24-bit images as RGB, and every image with an alpha
// plane, or a 24-bit image with a transparent colour, as 8-bit RGBA. Adam7 interlacing when
// the PNG option word has PngOption::Interlace; its zlib level when it has one (PngOption). The image's metadata is written as eXIf, iCCP (an RGB profile only:
// every colour type written is RGB or palette) and iTXt. The image being written is never
// changed.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

// The PNG option word: interlacing (what the reader sets for an interlaced file) and the zlib
// level of the writer (level + 1 in LevelMask; 0: zlib's default, which is level 6).
namespace PngOption {
constexpr uint32_t Interlace = 0x1;
constexpr uint32_t LevelMask = 0xF0;
constexpr int LevelShift = 4;
}  // namespace PngOption

class ImagePNG : public Image {
 public:
  ImagePNG();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);
};
