#include "convert/image_ops.h"

#include <utility>
#include <vector>

#include "image/ops/color_depth.h"
#include "image/image_metadata.h"
#include "image/ops/resample.h"
#include "image/codecs/tiff_orient.h"

void RaiseTo24Bits(Image& image) { IncreaseColorDepth(image, 24); }

void ResampleTo(Image& image, int width, int height) {
  ResampleImage(image, width, height, 1, nullptr);
}

bool QuantizeTo(Image& image, int colors, int bits) {
  if (!image.HasBlock()) return false;
  if (image.Bpp() <= bits) return true;
  std::vector<RGBQUAD> table(static_cast<size_t>(colors));  // zero bytes past the quantizer's entries
  OctreeQuantizer quantizer{static_cast<uint32_t>(colors), static_cast<uint32_t>(bits)};
  quantizer.CollectColors(image);
  quantizer.WriteColorTable(table.data(), table.size());
  return ReduceColorDepth(image, bits, true, table.data(), 0);
}

void DitherToOneBit(Image& image) { DitherImage(image, 0); }

bool AutoOrientImage(Image& image) {
  // The TIFF and HEIF readers turn their pictures upright themselves.
  if (image.Format() == ImageFormat::Tif || image.Format() == ImageFormat::Heif) return false;
  ImageSettings& settings = image.Settings();
  if (!settings.metadata) return false;
  const int orientation = ExifOrientationOf(settings.metadata->exif);
  if (orientation < 2 || orientation > 8) return false;
  // The tag that is written with the picture says it is upright now, so that a viewer does not
  // turn it a second time.
  if (!ApplyTiffOrientation(image, orientation)) return false;
  settings.metadata = WithUprightOrientation(settings.metadata);
  // Orientations 5 to 8 turn the picture by a quarter: so does the size it was decoded from.
  if (orientation >= 5) std::swap(settings.fileWidth, settings.fileHeight);
  return true;
}
