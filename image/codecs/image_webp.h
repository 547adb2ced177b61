// WebP codec over libwebp.
//
// Reading: lossy, lossless and extended files (alpha, metadata chunks); an animation gives its
// first frame as shown on the canvas (frameToRead: that frame), and its frame count; with
// readAllFrames every frame (image/frames.h). Pictures with alpha give a 24-bit
// image with an alpha plane, the others a 24-bit image. The WebP option word becomes 1 for a
// lossless file, 0 otherwise. The whole file is read into memory (bounded by what the stream
// holds and by the memory limit) and decoded in slices, so that a cancel is seen in between.
//
// Writing: lossy at the image's quality, or lossless when the WebP option word is 1 (the exact
// colours kept, also under transparent pixels). The alpha plane, a transparent index or an
// alpha palette is written as alpha; every depth is written as colour. A cancel stops the
// encoder. The image's metadata (EXIF, RGB profile, XMP) goes into the extended container's
// chunks, read back the same way. A picture that holds frames is written as an animation
// through libwebpmux's encoder, each frame lossy or lossless as above, with its duration and
// the loop count.
#pragma once

#include "image/byte_stream.h"
#include "image/image.h"

struct WebPConfig;

// The WebP option word: lossless coding (what the reader sets for a lossless file), and the
// writer's method (method + 1 in MethodMask; 0: libwebp's default 4) and near-lossless level
// (level + 1 in NearLosslessMask, with lossless; 0: exact).
namespace WebpOption {
constexpr uint32_t Lossless = 1;
constexpr uint32_t MethodMask = 0xF0;
constexpr int MethodShift = 4;
constexpr uint32_t NearLosslessMask = 0xFF00;
constexpr int NearLosslessShift = 8;
}

class ImageWEBP : public Image {
 public:
  ImageWEBP();
  bool DecodeFrom(ByteStream* file);
  bool EncodeTo(ByteStream* file);

 private:
  void EncodeFrames(ByteStream* file, const WebPConfig& config);
};
