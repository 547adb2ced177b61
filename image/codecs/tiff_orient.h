// Turning a decoded picture upright from its TIFF orientation value.
#pragma once

#include "image/image.h"

// The image holds the picture as stored (first stored row at the top); afterwards it shows the
// picture upright as TIFF 6.0 defines the value (2 to 8; 1 and unknown values leave it alone).
// Values 5 to 8 exchange width and height. The alpha plane follows the pixels.
bool ApplyTiffOrientation(Image& image, int orientation);
