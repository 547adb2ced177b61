// libFuzzer target: one reader (or detection) on arbitrary bytes, then the matching writer on
// whatever it decoded. Built once per format number (TESSALY_FUZZ_FORMAT).
#include <cstddef>
#include <cstdint>

#include "image/image_file.h"

#ifndef TESSALY_FUZZ_FORMAT
#define TESSALY_FUZZ_FORMAT 0
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 2,000,000 units: at most 64 MB of pixels per image, so a hostile header fails fast.
  static const bool limited = (SetImageMemoryLimit(2000000), true);
  (void)limited;
  MemoryStream in(const_cast<uint8_t*>(data), size);
  Image image;
  if (!DecodeImageStream(image, &in, TESSALY_FUZZ_FORMAT)) return 0;
  // Write what was read, in the format it came from, when it is small enough to be quick.
  if (image.HasBlock() && uint64_t(image.Width()) * uint64_t(image.Height()) <= 1u << 20) {
    MemoryStream out;
    if (out.OpenEmpty()) EncodeImageStream(image, &out, image.Format() ? image.Format() : 1);
  }
  return 0;
}
