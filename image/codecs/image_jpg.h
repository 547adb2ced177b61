// JPEG codec over libjpeg (the 6b programming interface of libjpeg-turbo).
//
// Reading: greyscale, YCbCr/RGB, CMYK and YCCK (converted to RGB), baseline, progressive and
// arithmetic-coded files; JFIF and EXIF resolution; the EXIF orientation tag is read and kept
// (see ExifOrientation below) but never applied by the decoder. The EXIF block, the XMP packet
// and the ICC profile (its numbered chunks joined) go into the image's metadata. Writing: 24-bit
// RGB or 8-bit grey (identity grey ramp) images with the image's quality and resolution, and its
// metadata where it fits a segment (a profile in chunks, only when its colour space is that of
// the written samples).
//
// The JPEG option word (GetFormatOption(ImageFormat::Jpg)) holds independent switches:
//   encode: 0x1 baseline-limited quantisation tables, 0x2 arithmetic coding, 0x4 greyscale
//           output, 0x8 optimised Huffman tables, 0x10 progressive scans, 0x40 smoothing,
//           0x1000 chroma 4:2:2 and 0x2000 chroma 4:4:4 (neither: 4:2:0)
//   decode: 0x80 greyscale output, 0x100 quantise to Quality() colours, 0x200 dither mode,
//           0x400 one-pass quantising, 0x800 plain (not fancy) upsampling
// A decode scale of 0 decodes at full size; N > 0 asks libjpeg for 1/N (rounded up to the
// nearest size the library offers). An escape word of -1 asks for the output width and
// height only (no pixels are decoded).
#pragma once

#include <memory>

#include "image/byte_stream.h"
#include "image/image.h"

namespace JpegOption {
enum : uint32_t {
  Baseline = 0x1,
  Arithmetic = 0x2,
  EncodeGray = 0x4,
  OptimizeCoding = 0x8,
  Progressive = 0x10,
  Smoothing = 0x40,
  DecodeGray = 0x80,
  Quantize = 0x100,
  DitherMode = 0x200,
  OnePassQuantize = 0x400,
  NoFancyUpsampling = 0x800,
  Chroma422 = 0x1000,
  Chroma444 = 0x2000,
};
}  // namespace JpegOption

class ImageJPG : public Image {
 public:
  class ExifReader;  // image/jpeg_exif.h
  class JpegStream;  // image/jpeg_stream.h

  ImageJPG();
  ~ImageJPG() override;
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);

  // EXIF orientation of the last decoded file: 1 to 8 as the EXIF tag gives it (1 upright,
  // 2 mirrored, 3 turned 180 degrees, 4 flipped, 5 to 8 the transposed and quarter-turned
  // cases), or 0 when the file has no EXIF block or no valid orientation tag. The decoder never
  // turns the image itself; `--auto-orient` does so after loading.
  int ExifOrientation() const;
  // The EXIF data of the last decode, or none (no decode yet, or no EXIF block).
  const ExifReader* Exif() const { return exif_.get(); }

  // Used only through the option bits 0x40 (encode smoothing, 1 to 100) and 0x200 (decode
  // dither mode: 0 none, 1 ordered, 2 Floyd-Steinberg).
  void SetSmoothing(int value) { smoothing_ = value; }
  void SetDitherMode(int mode) { ditherMode_ = mode; }
  int Smoothing() const { return smoothing_; }
  int DitherMode() const { return ditherMode_; }

 private:
  std::unique_ptr<ExifReader> exif_;
  int smoothing_ = 10;
  int ditherMode_ = 1;
};

