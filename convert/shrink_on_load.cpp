#include "convert/shrink_on_load.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "convert/effect_apply.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "image/ops/geometry.h"
#include "image/ops/resample.h"

namespace {

// Steps that map each pixel linearly on its own: running them on a smaller picture and then
// averaging gives what averaging the full picture after them gives, within rounding. Curves
// (gamma, light and contrast, colourise, channel shifts that clip) do not commute with an
// average, so a chain that starts with one decodes whole.
bool TreatsPixelsLinearly(EffectKind kind) {
  return kind == EffectKind::Negative || kind == EffectKind::Grayscale;
}

// How many times the target size a scaled decode leaves at least on each side.
constexpr int kShrinkMargin = 3;

}  // namespace

bool ChainShrinkTarget(const ConversionSettings& s, int width, int height, int& targetWidth,
                       int& targetHeight) {
  for (int row = 0; row < s.EffectCount; ++row) {
    int kind = -1;
    for (int k = 0; k < EffectKindCount; ++k) {
      if (s.Do[k] && s.Place[k] == row) {
        kind = k;  // a row holds one effect: the first in the fixed order
        break;
      }
    }
    if (kind < 0) continue;
    switch (EffectKind(kind)) {
      case EffectKind::Resize:
        if (s.ResizeDisableAveraging) return false;
        if (!ResizeTarget(s.ResizeMode, s.ResizeWidth, s.ResizeHeight, width, height,
                          targetWidth, targetHeight))
          return false;
        return targetWidth > 0 && targetHeight > 0 &&
               (targetWidth < width || targetHeight < height);
      case EffectKind::Thumbnail:
        return ThumbnailPictureSize(width, height, s.ThumbWidth, s.ThumbHeight, targetWidth,
                                    targetHeight) &&
               (targetWidth < width || targetHeight < height);
      default:
        if (!TreatsPixelsLinearly(EffectKind(kind))) return false;
    }
  }
  return false;
}

int ShrinkOnLoadScale(const ConversionSettings& s, int width, int height) {
  int tw, th;
  if (s.ExactDecode || !ChainShrinkTarget(s, width, height, tw, th)) return 1;
  // A scaled decode gives each side rounded up: ceil(side / d). Three times the target, not
  // two: at twice the target a drawing's edges came out of the 1/4 decode visibly softer
  // than from the full one (28 dB against 37 dB at three times; bench/README.md).
  auto fits = [&](int d) {
    return (int64_t(width) + d - 1) / d >= kShrinkMargin * int64_t(tw) &&
           (int64_t(height) + d - 1) / d >= kShrinkMargin * int64_t(th);
  };
  for (int d : {8, 4, 2})
    if (fits(d)) return d;
  return 1;
}

int ShrinkOnLoadScaleForFile(const ConversionSettings& s, const std::string& path,
                             const ImageHeader* header) {
  const int format = FormatFromExtension(path);
  if (s.ExactDecode || (format != ImageFormat::Jpg && format != ImageFormat::Webp)) return 1;
  if (header == nullptr || header->width > INT32_MAX || header->height > INT32_MAX) return 1;
  return ShrinkOnLoadScale(s, int(header->width), int(header->height));
}

bool ChainOutputSize(const ConversionSettings& s, int width, int height, int& outWidth,
                     int& outHeight) {
  int w = width, h = height;
  for (int row = 0; row < s.EffectCount; ++row) {
    int k = 0;
    while (k < EffectKindCount && !(s.Do[k] && s.Place[k] == row)) ++k;
    if (k == EffectKindCount) continue;  // a row holds one effect: the first in the fixed order
    int nw = w, nh = h;
    switch (EffectKind(k)) {
      case EffectKind::Resize:
        if (ResizeTarget(s.ResizeMode, s.ResizeWidth, s.ResizeHeight, w, h, nw, nh) &&
            !(s.ResizeShrinkOnly && nw >= w && nh >= h) && nw > 0 && nh > 0) {
          w = nw;
          h = nh;
        }
        break;
      case EffectKind::Thumbnail:
        if (ThumbnailPictureSize(w, h, s.ThumbWidth, s.ThumbHeight, nw, nh)) {
          w = s.ThumbWidth;
          h = s.ThumbHeight;
        }
        break;
      case EffectKind::Crop: {
        // The rectangle clamped to the picture; an empty one leaves the picture as it is.
        const int cw = std::abs(std::clamp(s.CropRight, 0, w) - std::clamp(s.CropLeft, 0, w));
        const int ch = std::abs(std::clamp(s.CropBottom, 0, h) - std::clamp(s.CropTop, 0, h));
        if (cw > 0 && ch > 0) {
          w = cw;
          h = ch;
        }
        break;
      }
      case EffectKind::Rotate:
        if (RotatedSize(w, h, float(s.RotateDegrees), s.RotateOptimizeRightAngles,
                        s.RotateKeepOriginalSize, nw, nh)) {
          w = nw;
          h = nh;
        }
        break;
      case EffectKind::Canvas: {
        int64_t cw, ch, left, top;
        if (CanvasTarget(s, w, h, cw, ch, left, top)) {
          if (cw > INT32_MAX || ch > INT32_MAX) return false;
          w = int(cw);
          h = int(ch);
        }
        break;
      }
      case EffectKind::Trim: return false;
      default: break;
    }
  }
  outWidth = w;
  outHeight = h;
  return true;
}
