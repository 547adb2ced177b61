// A save that keeps the output under a size: the highest quality whose file fits, found by
// bisection over real encodes in memory, then written as it was encoded.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.h"

// Whether a save in `format` with the image's option word reads the quality, so that a target
// size can be met by choosing it.
bool TargetSizeApplies(const Image& image, int format);

// Encodes the image in `format` at the highest quality (1 to 100) whose file is at most
// `maxBytes`, and writes that file to `path` (replacing it only once whole). False with a
// reason when even quality 1 is larger, or when the encode or the write fails; the image's
// quality is left as it was.
bool SaveWithinSize(Image& image, const std::string& path, int format, uint64_t maxBytes,
                    std::string& reason);
