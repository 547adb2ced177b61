// The memory limit the fuzz targets decode under, shared with the replay of their findings.
#pragma once

#include <cstdint>

#include "image/image.h"

// In the image model's units (width × height × bits per pixel / 256). 250,000 allows 64M
// pixels at 1 bit, 8M at 8 bits and 2.7M at 24: enough for any picture a 64 KB input is
// likely to hold, and small enough that a page a fax code stretches to its limit is still
// worked through within the fuzzers' two seconds. Metafiles are drawn on a 32-bit canvas of
// at most 4000 pixels a side, which needs 2,000,000.
inline uint64_t FuzzMemoryLimit(int format) { return format == ImageFormat::Wmf ? 2000000 : 250000; }
