// Single-thread timings of the pixel operations on a synthetic 6000 × 4000 photograph.
// Usage: bench_pixops [width height]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "bench/bench_photo.h"
#include "image/image.h"
#include "image/ops/convolve.h"
#include "image/ops/geometry.h"
#include "image/ops/resample.h"
#include "image/ops/tone.h"

namespace {

void Time(const char* name, int w, int h, const std::function<bool(Image&)>& op) {
  Image src;
  MakePhoto(src, w, h);
  double best = 1e30;
  int outW = 0, outH = 0;
  for (int run = 0; run < 3; ++run) {
    Image work(src, true, true);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = op(work);
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      std::printf("%-40s FAILED\n", name);
      return;
    }
    outW = work.Width();
    outH = work.Height();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  std::printf("%-40s %6d x %-6d %8.3f s\n", name, outW, outH, best);
}

}  // namespace

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 6000;
  const int h = argc > 2 ? std::atoi(argv[2]) : 4000;
  namespace K = InterpolationKernel;
  namespace O = OverflowMethod;
  std::printf("source %d x %d, 24 bits, best of 3, one thread\n", w, h);
  Time("Resize 1/2, averaging", w, h,
       [&](Image& im) { return ResizeImage(im, w / 2, h / 2, K::Bicubic, O::Repeat); });
  Time("Resize 2x, Bicubic", w, h,
       [&](Image& im) { return ResizeImage(im, w * 2, h * 2, K::Bicubic, O::Repeat); });
  Time("Resize 2x, Lanczos", w, h,
       [&](Image& im) { return ResizeImage(im, w * 2, h * 2, K::Lanczos, O::Repeat); });
  Time("Resize 2x, Bilinear", w, h,
       [&](Image& im) { return ResizeImage(im, w * 2, h * 2, K::Bilinear, O::Repeat); });
  Time("Rotate 33 deg, Bilinear", w, h,
       [&](Image& im) { return RotateImage(im, 33.0f, nullptr, K::Bilinear, O::Color); });
  Time("Rotate 90 deg, exact", w, h, [&](Image& im) { return RotateImage(im, 90.0f); });
  Time("Thumbnail 160 x 120", w, h,
       [&](Image& im) { return MakeThumbnail(im, 160, 120, MakeRgbQuad(0, 0, 0)); });
  Time("Resample 1/3, mode 0 (box)", w, h,
       [&](Image& im) { return ResampleImage(im, w / 3, h / 3, 0); });
  Time("Light (10, 20)", w, h, [&](Image& im) { return AdjustLight(im, 10, 20); });
  Time("Colorize (85, 128)", w, h, [&](Image& im) { return ColorizeImage(im, 85, 128, 1.0f); });
  Time("Grayscale", w, h, [&](Image& im) { return ConvertToGray(im); });
  Time("Threshold 128", w, h, [&](Image& im) { return ApplyThreshold(im, 128); });
  Time("Blur sigma 2", w, h, [&](Image& im) { return GaussianBlur(im, 2.0); });
  Time("Sharpen sigma 1, grey level", w, h,
       [&](Image& im) { return UnsharpMask(im, 1.0, 1.0, 0, false); });
  Time("Sharpen sigma 1, per channel", w, h,
       [&](Image& im) { return UnsharpMask(im, 1.0, 1.0, 0, true); });
  return 0;
}
