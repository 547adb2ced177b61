// The few composite image steps the run performs before a save, named for what they do.
#pragma once

#include <string>

#include "image/image.h"

// Raises the image to 24 bits per pixel (no change when it already is).
void RaiseTo24Bits(Image& image);
// Resamples to exactly width × height (the aspect ratio is not kept).
void ResampleTo(Image& image, int width, int height);
// Octree palette of at most `colors` entries, then reduction to `bits` with error diffusion.
// Images already at or below `bits` are left alone by the reduction. False when the reduction
// failed.
bool QuantizeTo(Image& image, int colors, int bits);
// Ordered/diffused reduction to one bit per pixel.
void DitherToOneBit(Image& image);
// Turns a loaded picture upright from the orientation tag of its EXIF block and sets the tag
// to 1; pictures without the tag, and TIFF and HEIF pictures (their readers turn them), are
// left alone. True when the picture was turned.
bool AutoOrientImage(Image& image);
