#include "convert/image_ops.h"

#include <vector>

#include "image/color_depth.h"
#if __has_include("image/resample.h")
#include "image/resample.h"
#define TESSALY_HAVE_RESAMPLE 1
#endif

void RaiseTo24Bits(Image& image) { IncreaseColorDepth(image, 24); }

void ResampleTo(Image& image, int width, int height) {
#ifdef TESSALY_HAVE_RESAMPLE
  ResampleImage(image, width, height, 1, nullptr);
#else
  (void)image;
  (void)width;
  (void)height;
#endif
}

void QuantizeTo(Image& image, int colors, int bits) {
  if (!image.HasBlock() || image.Bpp() <= bits) return;
  std::vector<RGBQUAD> table(static_cast<size_t>(colors));  // zero bytes past the quantizer's entries
  OctreeQuantizer quantizer{static_cast<uint32_t>(colors), static_cast<uint32_t>(bits)};
  quantizer.CollectColors(image);
  quantizer.WriteColorTable(table.data(), table.size());
  ReduceColorDepth(image, bits, true, table.data(), 0);
}

void DitherToOneBit(Image& image) { DitherImage(image, 0); }

void AutoOrientImage(Image& image) { (void)image; }
