// The image keeps its resolution in whole dots per inch; files store theirs per inch, per
// centimetre or per metre, as whole numbers or fractions. Every reader turns a stored value into
// dots per inch through NearestDpi, so that a value converted on the way (300 dpi is stored as
// 11811 pixels per metre, 299.9994 dpi) comes back as the whole number it was written from.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The whole number nearest to `dpi` (halves away from zero), held within ±limit; 0 for a value
// that is not a number.
inline int32_t NearestDpi(double dpi, double limit = 2147483647.0) {
  if (std::isnan(dpi)) return 0;
  return int32_t(std::round(std::clamp(dpi, -limit, limit)));
}
