// What the canvas's source files share: the coordinate limit and small helpers for lengths
// and cairo colours.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/metafile/metafile_canvas.h"

namespace metafile {

constexpr double kPi = 3.14159265358979323846;
// Coordinates are kept well inside cairo's fixed-point range.
constexpr double kCoordLimit = 1.0e6;

// A coordinate in output pixels made safe for cairo: NaN becomes 0, the rest is held to the limit.
inline double Clamp(double v) {
  if (!(v == v)) return 0;  // NaN
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

inline double Length(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A 0x00RRGGBB colour as cairo's source.
inline void SetRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

}  // namespace metafile
