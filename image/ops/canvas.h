// The picture's frame: placing it on a larger canvas (padding to a size, an aspect ratio or by
// a border) and trimming a uniform border off. Positions count from the top-left corner.
#pragma once

#include <cstdint>

#include "image/image.h"

// Where the picture sits on a canvas: the nine points of a 3 × 3 grid, row by row from the top.
namespace CanvasAnchor {
enum : int {
  TopLeft = 0, Top = 1, TopRight = 2,
  Left = 3, Centre = 4, Right = 5,
  BottomLeft = 6, Bottom = 7, BottomRight = 8,
};
}
constexpr int kCanvasAnchorCount = 9;

// The top-left corner of an inner box placed at the anchor within an outer box: flush with the
// anchor's sides, and centred between the others with the inner box's middle pixel (the right or
// lower one of two) on the outer box's middle pixel. Sides are at least 0. An anchor outside
// 0 … 8 counts as the centre.
void AnchorOffset(int anchor, int64_t outerWidth, int64_t outerHeight, int64_t innerWidth,
                  int64_t innerHeight, int64_t& left, int64_t& top);

// The smallest canvas of aspect ratio ratioWidth : ratioHeight that holds a width × height
// picture (the side in excess is rounded up). False for a ratio that is not positive.
bool AspectCanvasSize(int width, int height, int ratioWidth, int ratioHeight, int& canvasWidth,
                      int& canvasHeight);

// Puts the picture on a canvas of width × height with its top-left corner at (left, top); the
// rest of the canvas takes `fill`, or, when `transparent`, is fully transparent (the colour
// beneath being `fill`, for formats that drop alpha). The picture must lie inside the canvas.
// A palette picture whose table lacks the fill colour, or that is to get transparent parts, is
// raised to 24 bits first; otherwise depth, table and settings are kept. A transparent canvas
// adds an alpha plane (the picture opaque unless it has one). False, image unchanged, for a
// canvas the picture does not fit or that is too large, or when memory runs out or work is
// stopped.
bool PlaceOnCanvas(Image& target, int width, int height, int left, int top, RGBQUAD fill,
                   bool transparent);

// The part of the picture within a uniform border: the border is the rows and columns at the
// edges whose every pixel lies within `tolerance` (levels of 255, in each of red, green, blue
// and alpha) of the top-left corner's colour. A picture that is all border keeps its top-left
// pixel. Right and bottom are exclusive. False when the image has no pixels or work is stopped.
bool FindTrimBox(const Image& image, int tolerance, int& left, int& top, int& right,
                 int& bottom);
// Cuts the border off; depth, table, alpha and settings are kept. True, doing nothing, when
// there is no border.
bool TrimBorder(Image& target, int tolerance);
