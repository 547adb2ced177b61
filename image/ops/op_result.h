// The result image of an operation that changes size or shape: started with the target's
// settings, depth, format and colour table, and at the end handed either to the destination the
// caller gave or, without one, moved into the target itself.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "image/ops/color_depth.h"

namespace pixops {

// The new image: the target's settings, depth, format and colour table, and an alpha plane when
// the target has one and `withAlpha` asks for it. False when memory runs out; the target then
// holds the reason as its last error, since the caller only sees the target.
inline bool StartLike(Image& target, Image& out, int64_t width, int64_t height,
                      bool withAlpha = true) {
  out.CopySettingsFrom(target);
  if (out.Create(width, height, target.Bpp(), target.Format()) == nullptr) {
    target.SetLastError(out.LastError());
    return false;
  }
  if (target.Palette() != nullptr) out.LoadPalette(target.Palette(), 256);
  if (withAlpha && target.HasAlpha()) {
    out.CreateAlpha();
    if (!out.HasAlpha()) return false;
  }
  return true;
}

// Moves the finished result into the destination, or into the target when there is none (or
// the destination is the target).
inline void Deliver(Image& target, Image* destination, Image& out) {
  if (destination != nullptr && destination != &target) destination->TakeOver(out);
  else target.TakeOver(out);
}

// The result of an operation that leaves the picture as it is: a copy in the destination, or
// nothing to do in place. False when the copy could not be made.
inline bool CopyInto(const Image& target, Image* destination) {
  if (destination == nullptr || destination == &target) return true;
  destination->CopyFrom(target, true, true);
  return destination->HasBlock();
}

// Raises a palette picture to 24 bits, for a result with colours its table lacks; a 24-bit
// picture is left. False, with a reason on the picture, when it cannot be raised.
inline bool RaiseTo24Bits(Image& image) {
  if (image.Bpp() == 24 || IncreaseColorDepth(image, 24)) return true;
  if (image.LastError()[0] == '\0') image.SetLastError("the picture could not be raised to 24 bits");
  return false;
}

// Progress of a row-by-row operation, in percent of the rows done.
inline void SetProgress(Image& image, int64_t row, int64_t rows) {
  image.Settings().progress = rows > 0 ? int32_t(row * 100 / rows) : 0;
}

}  // namespace pixops
