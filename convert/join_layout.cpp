#include "convert/join_layout.h"

#include <algorithm>

#include "convert/pre_save.h"
#include "image/pixel_access.h"

std::vector<JoinPlace> LayoutJoin(const std::vector<JoinSize>& sizes, bool vertical,
                                  bool inlineJoin, int perRow, int64_t& canvasWidth,
                                  int64_t& canvasHeight, bool fromBottom) {
  const size_t n = sizes.size();
  std::vector<JoinPlace> places(n);
  canvasWidth = 0;
  canvasHeight = 0;
  if (inlineJoin) {
    int64_t along = 0, across = 0;
    for (const JoinSize& s : sizes) {
      along += vertical ? s.height : s.width;
      across = std::max<int64_t>(across, vertical ? s.width : s.height);
    }
    canvasWidth = vertical ? across : along;
    canvasHeight = vertical ? along : across;
    int64_t sum = 0;
    for (size_t k = 0; k < n; ++k) {
      if (vertical) {
        sum += sizes[k].height;
        places[k] = {0, canvasHeight - sum};
      } else {
        places[k] = {sum, canvasHeight - sizes[k].height};
        sum += sizes[k].width;
      }
    }
    return places;
  }
  // Grid: lines of perRow images (one line when perRow < 1). A line's thickness is its
  // largest image; lines go from the left (columns) or are stacked (rows). Measured bottom-up
  // first (rows from the bottom, columns filled from the bottom), then turned over when the
  // grid reads from the top.
  const size_t perLine = perRow < 1 ? std::max<size_t>(n, 1) : size_t(perRow);
  int64_t lineStart = 0;  // bottom of the row / left of the column
  int64_t longest = 0;
  for (size_t first = 0; first < n; first += perLine) {
    size_t last = std::min(n, first + perLine);
    int64_t thickness = 0, along = 0;
    for (size_t k = first; k < last; ++k) {
      if (vertical) {
        places[k] = {lineStart, along};
        along += sizes[k].height;
        thickness = std::max<int64_t>(thickness, sizes[k].width);
      } else {
        places[k] = {along, lineStart};
        along += sizes[k].width;
        thickness = std::max<int64_t>(thickness, sizes[k].height);
      }
    }
    longest = std::max(longest, along);
    lineStart += thickness;
  }
  canvasWidth = vertical ? lineStart : longest;
  canvasHeight = vertical ? longest : lineStart;
  // Mirrored top to bottom, each picture keeping its own height: a row's pictures hang from
  // its top edge, a column's first picture is at the top.
  if (!fromBottom)
    for (size_t k = 0; k < n; ++k) places[k].y = canvasHeight - places[k].y - sizes[k].height;
  return places;
}

void PasteImage(Image& canvas, const Image& image, int64_t x, int64_t y) {
  if (!canvas.HasBlock() || !image.HasBlock() || canvas.Bpp() != 24) return;
  const int64_t cw = canvas.Width(), ch = canvas.Height();
  const int w = image.Width(), h = image.Height(), bpp = image.Bpp();
  // Columns of the image that land inside the canvas.
  const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min<int64_t>(w, cw - x);
  if (i0 >= i1) return;
  const bool transparent = image.IsTransparent();
  const RGBQUAD t = image.EffectiveTransparentColor();
  RGBQUAD table[256];
  if (bpp <= 8)
    for (int i = 0; i < 256; ++i) table[i] = image.PaletteEntry(i);
  const uint8_t* alpha = image.AlphaPlane();
  for (int j = 0; j < h; ++j) {
    const int64_t cy = y + j;
    if (cy < 0 || cy >= ch) continue;
    const uint8_t* src = image.RowPointer(j);
    uint8_t* dst = canvas.RowPointer(int(cy));
    if (src == nullptr || dst == nullptr) continue;
    for (int64_t i = i0; i < i1; ++i) {
      const RGBQUAD c = RowPixel(src, size_t(i), bpp, table);
      if (transparent && c.rgbRed == t.rgbRed && c.rgbGreen == t.rgbGreen &&
          c.rgbBlue == t.rgbBlue)
        continue;
      uint8_t* d = dst + (x + i) * 3;
      const uint8_t a = alpha != nullptr ? alpha[size_t(j) * size_t(w) + size_t(i)] : 255;
      d[0] = BlendOver(c.rgbBlue, d[0], a);
      d[1] = BlendOver(c.rgbGreen, d[1], a);
      d[2] = BlendOver(c.rgbRed, d[2], a);
    }
  }
}
