// Where each image of a join goes, and the copy of one image into the join canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

struct JoinSize {
  int64_t width = 0, height = 0;
};
// Bottom-left corner of an image on the canvas, rows counted from the bottom.
struct JoinPlace {
  int64_t x = 0, y = 0;
};

// Places for images of the given sizes in list order: one row (Horizontal) or column
// (Vertical) when inlineJoin, else lines of perRow images; and the canvas that holds them. A
// grid reads as text does: rows from the top, each from the left, every picture at the top of
// its row (columns: from the left, each from the top); with fromBottom as earlier versions
// laid it out, rows stacked from the bottom with their pictures at the row's bottom (columns
// filled from the bottom).
std::vector<JoinPlace> LayoutJoin(const std::vector<JoinSize>& sizes, bool vertical,
                                  bool inlineJoin, int perRow, int64_t& canvasWidth,
                                  int64_t& canvasHeight, bool fromBottom = false);
// Copies `image` into the 24-bit canvas with its bottom-left pixel at (x, y); parts outside the
// canvas are dropped. The image's transparent colour is left uncopied and its alpha is blended
// over what the canvas shows there (its background).
void PasteImage(Image& canvas, const Image& image, int64_t x, int64_t y);
