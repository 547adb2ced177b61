// Rotation, exact quarter and half turns, flip, mirror and crop.
#include "image/ops/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/ops/op_result.h"
#include "image/ops/sampling.h"

namespace {

using pixops::Deliver;
using pixops::Sampler;
using pixops::SetProgress;
using pixops::StartLike;

// Side of the square tiles the quarter turns walk, so that reads and writes stay within a
// small area of memory.
constexpr int kTile = 64;

// Fills `out` (already sized) so that pixel (x', y') is the target's pixel map(x', y'), walking
// the destination in tiles. Pixels, then the alpha plane the same way.
template <class Map>
void TurnInTiles(Image& target, Image& out, Map map) {
  const int bpp = target.Bpp();
  const int newW = out.Width(), newH = out.Height();
  const int W = target.Width();
  const uint8_t* src = target.Pixels();
  const size_t srcRow = target.RowBytes();
  const uint8_t* srcAlpha = target.AlphaPlane();
  uint8_t* dstAlpha = out.AlphaPlane();
  for (int ty = 0; ty < newH; ty += kTile) {
    const int yEnd = std::min(newH, ty + kTile);
    for (int tx = 0; tx < newW; tx += kTile) {
      const int xEnd = std::min(newW, tx + kTile);
      for (int y = ty; y < yEnd; ++y) {
        SetProgress(target, y, newH);
        uint8_t* dst = out.RowPointer(y);
        for (int x = tx; x < xEnd; ++x) {
          int sx, sy;
          map(x, y, sx, sy);
          const uint8_t* s = src + size_t(sy) * srcRow;
          if (bpp == 24) {
            std::memcpy(dst + 3 * size_t(x), s + 3 * size_t(sx), 3);
          } else if (bpp == 8) {
            dst[x] = s[sx];
          } else {
            PutIndex(dst, x, bpp, GetIndex(s, sx, bpp));
          }
          if (dstAlpha != nullptr)
            dstAlpha[size_t(y) * size_t(newW) + size_t(x)] = srcAlpha[size_t(sy) * size_t(W) + size_t(sx)];
        }
      }
    }
  }
}

}  // namespace

bool RotateClockwise90(Image& target, Image* destination) {
  if (!target.HasBlock()) return false;
  const int W = target.Width();
  Image out;
  if (!StartLike(target, out, target.Height(), W)) return false;
  TurnInTiles(target, out, [W](int x, int y, int& sx, int& sy) {
    sx = W - 1 - y;
    sy = x;
  });
  Deliver(target, destination, out);
  return true;
}

bool RotateCounterClockwise90(Image& target, Image* destination) {
  if (!target.HasBlock()) return false;
  const int H = target.Height();
  Image out;
  if (!StartLike(target, out, H, target.Width())) return false;
  TurnInTiles(target, out, [H](int x, int y, int& sx, int& sy) {
    sx = y;
    sy = H - 1 - x;
  });
  Deliver(target, destination, out);
  return true;
}

bool Rotate180(Image& target, Image* destination) {
  if (!target.HasBlock()) return false;
  const int W = target.Width(), H = target.Height();
  const int bpp = target.Bpp();
  Image out;
  if (!StartLike(target, out, W, H)) return false;
  for (int y = 0; y < H; ++y) {
    SetProgress(target, y, H);
    const uint8_t* s = target.RowPointer(y);
    uint8_t* d = out.RowPointer(H - 1 - y);
    if (bpp == 24) {
      for (int x = 0; x < W; ++x) std::memcpy(d + 3 * size_t(W - 1 - x), s + 3 * size_t(x), 3);
    } else if (bpp == 8) {
      std::reverse_copy(s, s + W, d);
    } else {
      for (int x = 0; x < W; ++x) PutIndex(d, W - 1 - x, bpp, GetIndex(s, x, bpp));
    }
  }
  if (const uint8_t* a = target.AlphaPlane()) {
    uint8_t* b = out.AlphaPlane();
    const size_t n = size_t(W) * size_t(H);
    std::reverse_copy(a, a + n, b);
  }
  Deliver(target, destination, out);
  return true;
}

namespace {

struct Point {
  float x, y;
};

// The turn's cosine and sine, each rounded to single precision.
void TurnOf(float angle, float& cs, float& sn) {
  const double a = -double(angle) * std::acos(0.0) * (1.0 / 90.0);
  cs = float(std::cos(a));
  sn = float(std::sin(a));
}

// The outer corners of a W × H picture, turned unless the size is kept.
void TurnedCorners(int W, int H, float cs, float sn, bool keepOriginalSize, Point q[4]) {
  const float fW = float(W), fH = float(H);
  const Point p[4] = {{-0.5f, -0.5f}, {fW - 0.5f, -0.5f}, {-0.5f, fH - 0.5f}, {fW - 0.5f, fH - 0.5f}};
  for (int k = 0; k < 4; ++k) {
    if (keepOriginalSize) q[k] = p[k];
    else q[k] = {p[k].x * cs - p[k].y * sn, p[k].x * sn + p[k].y * cs};
  }
}

enum class ExactTurn { None, Clockwise, CounterClockwise, Half, Whole };

// Which exact turn stands in for the rotation: the turned far corner lies within a quarter
// pixel of where that turn puts it.
ExactTurn ExactTurnOf(int W, int H, const Point q[4], bool optimizeRightAngles,
                      bool keepOriginalSize) {
  if (!optimizeRightAngles || keepOriginalSize) return ExactTurn::None;
  const float fW = float(W), fH = float(H);
  auto near = [&](float x, float y) {
    const float dx = q[3].x - x, dy = q[3].y - y;
    return std::sqrt(dx * dx + dy * dy) < 0.25f;
  };
  if (near(fH - 0.5f, 0.5f - fW)) return ExactTurn::Clockwise;
  if (near(0.5f - fH, fW - 0.5f)) return ExactTurn::CounterClockwise;
  if (near(0.5f - fW, 0.5f - fH)) return ExactTurn::Half;
  if (near(fW - 0.5f, fH - 0.5f)) return ExactTurn::Whole;
  return ExactTurn::None;
}

// The bounding box of the turned corners and the canvas size it gives.
struct TurnedBox {
  float minX, maxX, minY, maxY;
  explicit TurnedBox(const Point q[4]) : minX(q[0].x), maxX(q[0].x), minY(q[0].y), maxY(q[0].y) {
    for (int k = 1; k < 4; ++k) {
      minX = std::min(minX, q[k].x);
      maxX = std::max(maxX, q[k].x);
      minY = std::min(minY, q[k].y);
      maxY = std::max(maxY, q[k].y);
    }
  }
  int Width() const { return std::max(1, int(std::floor(maxX - minX + 0.5f))); }
  int Height() const { return std::max(1, int(std::floor(maxY - minY + 0.5f))); }
};

}  // namespace

bool RotatedSize(int width, int height, float angle, bool optimizeRightAngles,
                 bool keepOriginalSize, int& newWidth, int& newHeight) {
  if (width <= 0 || height <= 0 || !std::isfinite(angle)) return false;
  float cs, sn;
  TurnOf(angle, cs, sn);
  Point q[4];
  TurnedCorners(width, height, cs, sn, keepOriginalSize, q);
  switch (ExactTurnOf(width, height, q, optimizeRightAngles, keepOriginalSize)) {
    case ExactTurn::Clockwise:
    case ExactTurn::CounterClockwise:
      newWidth = height;
      newHeight = width;
      return true;
    case ExactTurn::Half:
    case ExactTurn::Whole:
      newWidth = width;
      newHeight = height;
      return true;
    case ExactTurn::None: break;
  }
  const TurnedBox box(q);
  newWidth = box.Width();
  newHeight = box.Height();
  return true;
}

bool RotationIsExact(const Image& target, float angle, bool optimizeRightAngles,
                     bool keepOriginalSize) {
  if (!target.HasBlock() || !std::isfinite(angle)) return false;
  float cs, sn;
  TurnOf(angle, cs, sn);
  Point q[4];
  TurnedCorners(target.Width(), target.Height(), cs, sn, keepOriginalSize, q);
  return ExactTurnOf(target.Width(), target.Height(), q, optimizeRightAngles,
                     keepOriginalSize) != ExactTurn::None;
}

bool RotateImage(Image& target, float angle, Image* destination, int kernel, int overflow,
                 std::optional<RGBQUAD> fill, bool optimizeRightAngles, bool keepOriginalSize) {
  if (!target.HasBlock() || !std::isfinite(angle)) return false;
  const int W = target.Width(), H = target.Height();
  float cs, sn;
  TurnOf(angle, cs, sn);
  const float fW = float(W), fH = float(H);
  Point q[4];
  TurnedCorners(W, H, cs, sn, keepOriginalSize, q);
  switch (ExactTurnOf(W, H, q, optimizeRightAngles, keepOriginalSize)) {
    case ExactTurn::Clockwise: return RotateClockwise90(target, destination);
    case ExactTurn::CounterClockwise: return RotateCounterClockwise90(target, destination);
    case ExactTurn::Half: return Rotate180(target, destination);
    case ExactTurn::Whole:
      if (destination != nullptr && destination != &target) {
        destination->CopyFrom(target, true, true);
        return destination->HasBlock();
      }
      return true;
    case ExactTurn::None: break;
  }
  const TurnedBox box(q);
  const float minX = box.minX, maxX = box.maxX, minY = box.minY, maxY = box.maxY;
  const int newW = box.Width(), newH = box.Height();
  float sx0 = ((maxX + minX) - float(newW - 1)) * 0.5f;
  float sy0 = ((maxY + minY) - float(newH - 1)) * 0.5f;
  const float offX = float(newW) * 0.5f, offY = float(newH) * 0.5f;
  if (keepOriginalSize) {
    sx0 -= fW * 0.5f;
    sy0 -= fH * 0.5f;
  }

  Image out;
  if (!StartLike(target, out, newW, newH)) return false;
  const Sampler s(target, kernel, overflow, fill.value_or(DefaultFillColor()));
  const bool palette = target.Bpp() != 24;
  const bool bilinear24 = !palette && s.kernel == InterpolationKernel::Bilinear;
  uint8_t* alpha = out.AlphaPlane();
  pixops::NearestCache nearest(out);
  for (int y = 0; y < newH; ++y) {
    SetProgress(target, y, newH);
    if (StopRequested(target.Settings())) return false;
    const float ty = sy0 + float(y);
    float tx = sx0;
    uint8_t* dst = out.RowPointer(y);
    for (int x = 0; x < newW; ++x, tx += 1.0f) {
      float u = cs * tx + sn * ty;
      float v = cs * ty - sn * tx;
      if (keepOriginalSize) {
        u += offX;
        v += offY;
      }
      RGBQUAD c;
      if (!(bilinear24 && s.TryBilinear24(u, v, c))) c = s.Sample(u, v);
      if (palette) {
        PutIndex(dst, x, out.Bpp(), nearest.Get(c));
      } else {
        uint8_t* d = dst + 3 * size_t(x);
        d[0] = c.rgbBlue;
        d[1] = c.rgbGreen;
        d[2] = c.rgbRed;
        if (alpha != nullptr) alpha[size_t(y) * size_t(newW) + size_t(x)] = c.rgbReserved;
      }
    }
  }
  Deliver(target, destination, out);
  return true;
}

bool FlipVertical(Image& target) {
  if (!target.HasBlock()) return false;
  target.FlipRows();
  return true;
}

bool MirrorHorizontal(Image& target) {
  if (!target.HasBlock()) return false;
  const int W = target.Width(), bpp = target.Bpp();
  for (int y = 0; y < target.Height(); ++y) {
    uint8_t* row = target.RowPointer(y);
    if (bpp == 8) {
      std::reverse(row, row + W);
    } else if (bpp == 24) {
      for (int l = 0, r = W - 1; l < r; ++l, --r) {
        uint8_t* a = row + 3 * size_t(l);
        uint8_t* b = row + 3 * size_t(r);
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
        std::swap(a[2], b[2]);
      }
    } else {
      for (int l = 0, r = W - 1; l < r; ++l, --r) {
        const uint8_t il = GetIndex(row, l, bpp), ir = GetIndex(row, r, bpp);
        PutIndex(row, l, bpp, ir);
        PutIndex(row, r, bpp, il);
      }
    }
  }
  target.MirrorAlpha();
  return true;
}

bool CropImage(Image& target, int left, int top, int right, int bottom, Image* destination) {
  if (!target.HasBlock()) return false;
  const int W = target.Width(), H = target.Height();
  left = std::clamp(left, 0, W);
  right = std::clamp(right, 0, W);
  top = std::clamp(top, 0, H);
  bottom = std::clamp(bottom, 0, H);
  int y0 = H - top, y1 = H - bottom;  // row numbers counted from the bottom
  if (left == right || y0 == y1) return false;
  if (left > right) std::swap(left, right);
  if (y1 > y0) std::swap(y0, y1);
  const int bpp = target.Bpp();
  const int newW = right - left, newH = y0 - y1;
  Image out(target.Format());
  if (out.Create(newW, newH, bpp, target.Format()) == nullptr) return false;
  if (target.Palette() != nullptr) out.LoadPalette(target.Palette(), 256);
  out.Settings().transparentIndex = target.TransparentIndex();
  out.Settings().transparentColor = target.TransparentColor();
  for (int y = y1; y < y0; ++y) {
    SetProgress(target, y - y1, newH);
    const uint8_t* s = target.RowPointer(y);
    uint8_t* d = out.RowPointer(y - y1);
    if (bpp >= 8) {
      const size_t bytesPerPixel = size_t(bpp / 8);
      std::memcpy(d, s + size_t(left) * bytesPerPixel, size_t(newW) * bytesPerPixel);
    } else {
      for (int x = 0; x < newW; ++x) PutIndex(d, x, bpp, GetIndex(s, left + x, bpp));
    }
  }
  if (const uint8_t* a = target.AlphaPlane()) {
    out.CreateAlpha();
    uint8_t* b = out.AlphaPlane();
    if (b == nullptr) return false;
    for (int y = y1; y < y0; ++y)
      std::memcpy(b + size_t(y - y1) * size_t(newW), a + size_t(y) * size_t(W) + size_t(left),
                  size_t(newW));
  }
  Deliver(target, destination, out);
  return true;
}
