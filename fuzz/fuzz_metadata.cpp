// libFuzzer target: the metadata editors on arbitrary bytes. The first two bytes give the
// length of the EXIF block that follows them (little-endian); the rest is an XMP packet. Each
// choice of what to keep is applied, and what comes out must itself stand a second edit
// unchanged and the writers' fitting (an edited block that no longer held together would be
// written broken).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/image_metadata.h"
#include "image/metadata_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t exifSize = std::min(size - 2, size_t(data[0] | data[1] << 8));
  std::vector<uint8_t> exif(data + 2, data + 2 + exifSize);
  std::vector<uint8_t> xmp(data + 2 + exifSize, data + size);
  const ImageMetadataPtr metadata = MakeMetadata(exif, {}, xmp);
  for (MetadataKeep keep : {MetadataKeep::NoLocation, MetadataKeep::Essentials}) {
    const ImageMetadataPtr kept = MetadataKept(metadata, keep);
    if (!kept) continue;
    if (!kept->exif.empty()) {
      // Still a block, and editing it again changes nothing.
      if (ExifWithoutLocation(kept->exif) != kept->exif) std::abort();
      ExifForOutput(kept->exif, 10, 10);
      ExifDirectoriesForTiff(kept->exif, 10, 10, 1000, false);
    }
    if (!kept->xmp.empty() && XmpWithout(kept->xmp, XmpLocationProperty) != kept->xmp)
      std::abort();
  }
  return 0;
}
