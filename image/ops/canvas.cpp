#include "image/ops/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ops/color_depth.h"
#include "image/ops/op_result.h"
#include "image/pixel_access.h"

void AnchorOffset(int anchor, int64_t outerWidth, int64_t outerHeight, int64_t innerWidth,
                  int64_t innerHeight, int64_t& left, int64_t& top) {
  if (anchor < 0 || anchor >= kCanvasAnchorCount) anchor = CanvasAnchor::Centre;
  const int column = anchor % 3, row = anchor / 3;
  // Centred: the middle pixel of the inner box (the right or lower one of two) on the middle
  // pixel of the outer box.
  left = column == 0 ? 0 : column == 1 ? outerWidth / 2 - innerWidth / 2 : outerWidth - innerWidth;
  top = row == 0 ? 0 : row == 1 ? outerHeight / 2 - innerHeight / 2 : outerHeight - innerHeight;
}

bool AspectCanvasSize(int width, int height, int ratioWidth, int ratioHeight, int& canvasWidth,
                      int& canvasHeight) {
  if (ratioWidth <= 0 || ratioHeight <= 0 || width <= 0 || height <= 0) return false;
  const int64_t w = width, h = height, a = ratioWidth, b = ratioHeight;
  if (w * b >= h * a) {
    // Wider than the ratio: the height grows.
    canvasWidth = width;
    const int64_t need = (w * b + a - 1) / a;
    canvasHeight = int(std::min<int64_t>(need, INT32_MAX));
  } else {
    canvasHeight = height;
    const int64_t need = (h * a + b - 1) / b;
    canvasWidth = int(std::min<int64_t>(need, INT32_MAX));
  }
  return true;
}

namespace {

// Copies width × height pixels (and alpha) from the source, top-left corner (sx, sy), into
// the destination at (dx, dy); both of one depth, positions counted from the top.
bool CopyRectangle(const Image& source, int sx, int sy, int width, int height, Image& out,
                   int dx, int dy, bool withAlpha) {
  const int bpp = source.Bpp();
  const uint8_t* alphaIn = source.AlphaPlane();
  uint8_t* alphaOut = out.AlphaPlane();
  for (int r = 0; r < height; ++r) {
    if (StopRequested(source.Settings())) return false;
    const int from = source.Height() - 1 - (sy + r), to = out.Height() - 1 - (dy + r);
    const uint8_t* in = source.RowPointer(from);
    uint8_t* o = out.RowPointer(to);
    if (bpp == 24 || bpp == 8) {
      const size_t bytes = size_t(bpp / 8);
      std::memcpy(o + size_t(dx) * bytes, in + size_t(sx) * bytes, size_t(width) * bytes);
    } else {
      for (int x = 0; x < width; ++x)
        PutIndex(o, size_t(dx + x), bpp, GetIndex(in, size_t(sx + x), bpp));
    }
    if (withAlpha && alphaOut != nullptr) {
      uint8_t* a = alphaOut + size_t(to) * size_t(out.Width()) + size_t(dx);
      if (alphaIn != nullptr)
        std::memcpy(a, alphaIn + size_t(from) * size_t(source.Width()) + size_t(sx),
                    size_t(width));
      else
        std::memset(a, 255, size_t(width));
    }
  }
  return true;
}

// Every pixel of the image takes the colour (an index for palette images) and alpha value.
void FillImage(Image& image, RGBQUAD fill, uint8_t alpha) {
  const int width = image.Width(), bpp = image.Bpp();
  std::vector<uint8_t> row(image.RowBytes(), 0);
  if (bpp == 24) {
    for (int x = 0; x < width; ++x) {
      row[3 * size_t(x)] = fill.rgbBlue;
      row[3 * size_t(x) + 1] = fill.rgbGreen;
      row[3 * size_t(x) + 2] = fill.rgbRed;
    }
  } else {
    const uint8_t index = image.NearestIndex(fill);
    for (int x = 0; x < width; ++x) PutIndex(row.data(), size_t(x), bpp, index);
  }
  for (int y = 0; y < image.Height(); ++y) std::memcpy(image.RowPointer(y), row.data(), row.size());
  if (uint8_t* a = image.AlphaPlane())
    std::memset(a, alpha, size_t(image.Width()) * size_t(image.Height()));
}

bool WithinTolerance(RGBQUAD a, RGBQUAD b, int tolerance) {
  return std::abs(int(a.rgbBlue) - int(b.rgbBlue)) <= tolerance &&
         std::abs(int(a.rgbGreen) - int(b.rgbGreen)) <= tolerance &&
         std::abs(int(a.rgbRed) - int(b.rgbRed)) <= tolerance &&
         std::abs(int(a.rgbReserved) - int(b.rgbReserved)) <= tolerance;
}

}  // namespace

bool PlaceOnCanvas(Image& target, int width, int height, int left, int top, RGBQUAD fill,
                   bool transparent) {
  if (!target.HasBlock()) return false;
  if (left < 0 || top < 0 || int64_t(left) + target.Width() > width ||
      int64_t(top) + target.Height() > height) {
    target.SetLastError("the picture does not fit on the canvas");
    return false;
  }
  if (!ImageSizeAllowed(width, height, 24)) {
    target.SetLastError("IMAGE_MAX_MEMORY exceeded");
    return false;
  }
  fill.rgbReserved = 0;
  // Room for the fill colour, or for transparency, which a colour table cannot hold here.
  if ((transparent || !PaletteHoldsColor(target, fill)) && !pixops::RaiseTo24Bits(target))
    return false;
  const bool withAlpha = transparent || target.HasAlpha();
  Image out;
  if (!pixops::StartLike(target, out, width, height, false)) return false;
  if (withAlpha) {
    out.CreateAlpha();
    if (!out.HasAlpha()) {
      target.SetLastError("Image::Create can't allocate memory");
      return false;
    }
  }
  FillImage(out, fill, transparent ? 0 : 255);
  if (!CopyRectangle(target, 0, 0, target.Width(), target.Height(), out, left, top, withAlpha))
    return false;
  out.InvalidateMemo();
  pixops::Deliver(target, nullptr, out);
  return true;
}

bool FindTrimBox(const Image& image, int tolerance, int& left, int& top, int& right,
                 int& bottom) {
  if (!image.HasBlock()) return false;
  const SourceView view(image);
  const int width = image.Width(), height = image.Height();
  // Rows are counted from the top here; the view's rows from the bottom.
  auto at = [&](int x, int y) {
    RGBQUAD c = view.At(x, height - 1 - y);
    if (view.alpha == nullptr) c.rgbReserved = 255;
    return c;
  };
  const RGBQUAD border = at(0, 0);
  auto rowIsBorder = [&](int y, int from, int to) {
    for (int x = from; x < to; ++x)
      if (!WithinTolerance(at(x, y), border, tolerance)) return false;
    return true;
  };
  auto columnIsBorder = [&](int x, int from, int to) {
    for (int y = from; y < to; ++y)
      if (!WithinTolerance(at(x, y), border, tolerance)) return false;
    return true;
  };
  top = 0;
  while (top < height && rowIsBorder(top, 0, width)) {
    if (StopRequested(image.Settings())) return false;
    ++top;
  }
  if (top == height) {
    // All border: the corner pixel stays.
    left = top = 0;
    right = bottom = 1;
    return true;
  }
  bottom = height;
  while (bottom > top + 1 && rowIsBorder(bottom - 1, 0, width)) --bottom;
  if (StopRequested(image.Settings())) return false;
  left = 0;
  while (left < width - 1 && columnIsBorder(left, top, bottom)) ++left;
  right = width;
  while (right > left + 1 && columnIsBorder(right - 1, top, bottom)) --right;
  return !StopRequested(image.Settings());
}

bool TrimBorder(Image& target, int tolerance) {
  int left, top, right, bottom;
  if (!FindTrimBox(target, tolerance, left, top, right, bottom)) return false;
  if (left == 0 && top == 0 && right == target.Width() && bottom == target.Height()) return true;
  Image out;
  if (!pixops::StartLike(target, out, right - left, bottom - top)) return false;
  if (!CopyRectangle(target, left, top, right - left, bottom - top, out, 0, 0, true))
    return false;
  out.InvalidateMemo();
  pixops::Deliver(target, nullptr, out);
  return true;
}
