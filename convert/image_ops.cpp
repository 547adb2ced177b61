#include "convert/image_ops.h"

#include <vector>

#include "image/ops/color_depth.h"
#include "image/codecs/image_jpg.h"
#include "image/ops/resample.h"
#include "image/codecs/tiff_orient.h"

void RaiseTo24Bits(Image& image) { IncreaseColorDepth(image, 24); }

void ResampleTo(Image& image, int width, int height) {
  ResampleImage(image, width, height, 1, nullptr);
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

void AutoOrientImage(Image& image, const std::string& path) {
  if (image.Format() != ImageFormat::Jpg) return;
  int orientation = JpegExifOrientationOfFile(path.c_str());
  if (orientation >= 2 && orientation <= 8) ApplyTiffOrientation(image, orientation);
}
