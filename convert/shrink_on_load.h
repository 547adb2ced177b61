// Shrink-on-load: when the effect chain's first size-changing step makes the picture smaller,
// a reader that can decode at a fraction of the size (JPEG's DCT scaling, WebP's scaled
// decode) is asked for the smallest fraction that still leaves at least three times the target
// size on each side, and the exact resample runs from there. Sizes, anchors and the fit are
// still computed on the file's full size (the image's fileWidth and fileHeight), so the output
// has the size a full decode gives; its pixels differ within a bound the benchmark measures.
// ExactDecode turns it off.
#pragma once

#include <string>

#include "convert/conversion_settings.h"

// The size the chain's first size-changing step (Resize, Thumbnail) gives a picture of
// width × height, when only steps that map each pixel linearly on its own (Negative,
// Grayscale) come before it; false when there is no such step, another step comes first, or the step
// samples without averaging (a shrunk source would change which pixels it picks).
bool ChainShrinkTarget(const ConversionSettings& settings, int width, int height,
                       int& targetWidth, int& targetHeight);

// The decode scale (the denominator 1, 2, 4 or 8) that leaves at least three times the chain's
// target size on each side of a width × height picture; 1 when nothing may be shrunk.
int ShrinkOnLoadScale(const ConversionSettings& settings, int width, int height);

// The scale for the file at `path` from its header (as ReadImageHeader read it; null when it
// did not read): 1 for formats that cannot decode at a fraction of their size, with
// ExactDecode, or without a header.
struct ImageHeader;
int ShrinkOnLoadScaleForFile(const ConversionSettings& settings, const std::string& path,
                             const ImageHeader* header);

// The size the whole chain gives a picture of width × height, from each step's geometry
// (Resize, Thumbnail, Crop, Rotate, Canvas; the other steps keep the size): false when a step's
// size depends on the pixels (Trim).
bool ChainOutputSize(const ConversionSettings& settings, int width, int height, int& outWidth,
                     int& outHeight);
