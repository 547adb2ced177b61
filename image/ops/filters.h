// Neighbourhood operations: median, dilate and erode over a square window, and Repair, a
// curvature-driven smoothing of three channel planes in a chosen colour space.
#pragma once

#include "image/image.h"

// Window size n: the offsets run from -(n / 2) to n - n / 2 - 1 in x and y, so an even window
// reaches one further towards lower coordinates. Window sizes above this are treated as it.
constexpr int kMaxFilterWindow = 255;

// Each pixel becomes the window colour of median grey level (the upper middle one for an even
// number of window positions); red, green and blue stay together. Positions outside the image
// read as ReadColor does there (the transparent colour, or else pixel (0, 0)). Palette images
// get the nearest table entry. Size, depth, settings and alpha are kept. A window of 0 or less
// leaves the image unchanged (true); false when the image has no pixels or memory runs out.
bool MedianFilter(Image& target, int n);
// Red, green and blue separately take the largest (Dilate) or smallest (Erode) window value.
bool DilateFilter(Image& target, int n);
bool ErodeFilter(Image& target, int n);

// Colour spaces of RepairImage; any other code means RGB.
enum RepairColorSpace : int {
  kRepairRgb = 0,
  kRepairHsl = 1,
  kRepairYuv = 2,
  kRepairYiq = 3,
  kRepairXyz = 4,
};

// Splits the image into three planes in the colour space, smooths each plane `iterations`
// times with RepairChannel and combines them into a 24-bit image of format 0 (settings and
// alpha values kept). The image is left as it was when anything fails.
bool RepairImage(Image& target, float radius, int iterations, int colorSpace);

// One smoothing step of an 8-bit plane: every inner pixel moves by radius times its level-set
// curvature term, computed from the old values; the outer rows and columns stay. Planes
// narrower or lower than 3 pixels are left unchanged.
bool RepairChannel(Image& plane, float radius);

// Three 8-bit planes of the image's size with the grey ramp as colour table: planes 1, 2 and 3
// hold the red-, green- and blue-position bytes of each pixel converted to the colour space.
bool SplitChannels(const Image& source, int colorSpace, Image& plane1, Image& plane2,
                   Image& plane3);
// Converts the planes back and moves the resulting 24-bit image (format 0, the target's other
// settings) into the target; `alpha`, an 8-bit image of the same size, gives the alpha plane.
bool CombineChannels(Image& target, const Image& plane1, const Image& plane2, const Image& plane3,
                     const Image* alpha, int colorSpace);

// Colour space conversions. The first component travels in the red byte, the second in the
// green byte and the third in the blue byte: Y, U, V; Y, I, Q; X, Y, Z.
RGBQUAD RgbToYuv(RGBQUAD c);
RGBQUAD YuvToRgb(RGBQUAD c);
RGBQUAD RgbToYiq(RGBQUAD c);
RGBQUAD YiqToRgb(RGBQUAD c);
RGBQUAD RgbToXyz(RGBQUAD c);
RGBQUAD XyzToRgb(RGBQUAD c);
