// A lossless palette for pictures of few colours: a PNG of at most 256 colours is much smaller
// with a palette than as RGB, with every colour kept.
#pragma once

#include "image/image.h"

// Rewrites a 24-bit image of at most 256 distinct colours (alpha counted, when it has an alpha
// plane) as an 8-bit palette image of exactly those colours, its alpha in the palette's fourth
// bytes. False, the image unchanged, for any other image.
bool ReduceToExactPalette(Image& image);
