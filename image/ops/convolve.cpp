#include "image/ops/convolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "image/ops/op_result.h"

namespace {

typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }
inline Float4 Splat(float w) { return Float4{w, w, w, w}; }

// Whole vectors of four floats for n values.
inline size_t Lanes(size_t n) { return (n + 3) & ~size_t(3); }

// Clamped to 0 … 255 and rounded to nearest, without branches (the loops stay straight).
inline uint8_t RoundToByte(float v) {
  return uint8_t(int(std::min(255.0f, std::max(0.0f, v)) + 0.5f));
}

// Row r of the picture as width × channels floats (any order of channels the caller likes).
using RowLoader = std::function<void(int row, float* values)>;
// Row r finished: its blurred values and the values the loader gave for it.
using RowStorer = std::function<void(int row, const float* blurred, const float* source)>;

// The separable blur of a plane of interleaved channels. Rows are loaded once each, in order,
// into a ring that holds the rows the vertical pass reaches; a row is stored once every row
// below and above it within reach has been loaded, so the storer may overwrite the picture
// row it is given: that row is never loaded again.
bool BlurRows(Image& image, int width, int height, int channels,
              const std::vector<float>& half, const RowLoader& load, const RowStorer& store) {
  const int reach = int(half.size()) - 1;
  const size_t n = size_t(width) * size_t(channels);
  const size_t lanes = Lanes(n);
  const int slots = int(std::min<int64_t>(2 * int64_t(reach) + 1, height));
  const size_t padded = Lanes((size_t(width) + 2 * size_t(reach)) * size_t(channels)) + 4;
  const uint64_t floats = uint64_t(lanes) * uint64_t(slots + 2) + padded;
  if (!BufferSizeAllowed(floats * sizeof(float))) {
    image.SetLastError("IMAGE_MAX_MEMORY exceeded");
    return false;
  }
  try {
    std::vector<float> ring(lanes * size_t(slots), 0.0f);
    std::vector<float> line(padded, 0.0f);
    std::vector<float> out(lanes, 0.0f);
    auto slot = [&](int row) { return ring.data() + size_t(row % slots) * lanes; };
    auto at = [&](int row) { return slot(std::clamp(row, 0, height - 1)); };
    int loaded = 0;
    const size_t edge = size_t(reach) * size_t(channels);
    float* middle = line.data() + edge;
    for (int y = 0; y < height; ++y) {
      pixops::SetProgress(image, y, height);
      if (StopRequested(image.Settings())) return false;
      for (; loaded < height && loaded <= y + reach; ++loaded) load(loaded, slot(loaded));
      // Vertical pass into the middle of the line; the kernel is symmetric, so pairs of rows
      // share one multiplication.
      {
        const float* c = at(y);
        const Float4 w0 = Splat(half[0]);
        for (size_t i = 0; i < lanes; i += 4) Store4(middle + i, w0 * Load4(c + i));
        for (int k = 1; k <= reach; ++k) {
          const float* up = at(y - k);
          const float* down = at(y + k);
          const Float4 w = Splat(half[size_t(k)]);
          for (size_t i = 0; i < lanes; i += 4)
            Store4(middle + i, Load4(middle + i) + w * (Load4(up + i) + Load4(down + i)));
        }
      }
      // The line continues its first and last pixels over the reach of the kernel.
      for (int k = 0; k < reach; ++k) {
        std::memcpy(line.data() + size_t(k) * size_t(channels), middle,
                    size_t(channels) * sizeof(float));
        std::memcpy(middle + n + size_t(k) * size_t(channels),
                    middle + n - size_t(channels), size_t(channels) * sizeof(float));
      }
      // Horizontal pass: tap k of value i lies k pixels, k × channels values, either side.
      {
        const Float4 w0 = Splat(half[0]);
        for (size_t i = 0; i < lanes; i += 4) Store4(out.data() + i, w0 * Load4(middle + i));
        for (int k = 1; k <= reach; ++k) {
          const size_t d = size_t(k) * size_t(channels);
          const float* left = middle - d;
          const float* right = middle + d;
          const Float4 w = Splat(half[size_t(k)]);
          for (size_t i = 0; i < lanes; i += 4)
            Store4(out.data() + i,
                   Load4(out.data() + i) + w * (Load4(left + i) + Load4(right + i)));
        }
      }
      store(y, out.data(), at(y));
    }
    pixops::SetProgress(image, height, height);
  } catch (const std::bad_alloc&) {
    image.SetLastError("can't allocate memory");
    return false;
  }
  return true;
}

bool SigmaAccepted(double sigma) {
  return std::isfinite(sigma) && sigma > 0.0 && sigma <= kMaxBlurSigma;
}

// The picture in a depth the convolution works on: 24 bits, or 8-bit grey without a
// transparent index (true: grey). False when it cannot be raised.
bool PrepareDepth(Image& image, bool& grey) {
  grey = image.Bpp() == 8 && image.IsIdentityGray() && !image.IsTransparent() &&
         !image.HasAlpha();
  return grey || pixops::RaiseTo24Bits(image);
}

// BlurRows over the raster's bytes as they are, `channels` bytes per pixel.
bool BlurBytes(Image& image, int channels, const std::vector<float>& half,
               const RowStorer& store) {
  const size_t n = size_t(image.Width()) * size_t(channels);
  return BlurRows(
      image, image.Width(), image.Height(), channels, half,
      [&](int row, float* v) {
        const uint8_t* p = image.RowPointer(row);
        for (size_t i = 0; i < n; ++i) v[i] = float(p[i]);
      },
      store);
}

// Grey level weights of the image layer (out of 1024): blue, green, red.
constexpr float kGreyBlue = 117.0f / 1024.0f, kGreyGreen = 601.0f / 1024.0f,
                kGreyRed = 306.0f / 1024.0f;

}  // namespace

std::vector<float> GaussianHalfKernel(double sigma) {
  const int reach = std::max(1, int(std::ceil(4.0 * sigma)));
  std::vector<double> w(size_t(reach) + 1);
  double sum = 0;
  for (int k = 0; k <= reach; ++k) {
    w[size_t(k)] = std::exp(-double(k) * double(k) / (2.0 * sigma * sigma));
    sum += k == 0 ? w[0] : 2.0 * w[size_t(k)];
  }
  std::vector<float> half(w.size());
  for (size_t k = 0; k < w.size(); ++k) half[k] = float(w[k] / sum);
  return half;
}

bool GaussianBlur(Image& target, double sigma) {
  if (!target.HasBlock() || !SigmaAccepted(sigma)) return false;
  bool grey;
  if (!PrepareDepth(target, grey)) return false;
  const int width = target.Width(), height = target.Height();
  const std::vector<float> half = GaussianHalfKernel(sigma);
  if (grey || !target.HasAlpha()) {
    const int channels = grey ? 1 : 3;
    const size_t n = size_t(width) * size_t(channels);
    return BlurBytes(
        target, channels, half,
        [&](int row, const float* blurred, const float*) {
          uint8_t* p = target.RowPointer(row);
          for (size_t i = 0; i < n; ++i) p[i] = RoundToByte(blurred[i]);
        });
  }
  // With alpha: colours weighted by alpha (premultiplied), then divided by the blurred alpha.
  uint8_t* alpha = target.AlphaPlane();
  return BlurRows(
      target, width, height, 4, half,
      [&](int row, float* v) {
        const uint8_t* p = target.RowPointer(row);
        const uint8_t* a = alpha + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x, p += 3, v += 4) {
          const float w = float(a[x]);
          v[0] = float(p[0]) * w;
          v[1] = float(p[1]) * w;
          v[2] = float(p[2]) * w;
          v[3] = w;
        }
      },
      [&](int row, const float* blurred, const float*) {
        uint8_t* p = target.RowPointer(row);
        uint8_t* a = alpha + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x, p += 3, blurred += 4) {
          const float w = blurred[3];
          a[x] = RoundToByte(w);
          // Where nothing of any weight is near, the colour is kept as it was.
          if (w < 1.0f / 512.0f) continue;
          p[0] = RoundToByte(blurred[0] / w);
          p[1] = RoundToByte(blurred[1] / w);
          p[2] = RoundToByte(blurred[2] / w);
        }
      });
}

bool UnsharpMask(Image& target, double sigma, double amount, double threshold,
                 bool perChannel) {
  if (!target.HasBlock() || !SigmaAccepted(sigma) || !std::isfinite(amount) || amount < 0 ||
      !std::isfinite(threshold))
    return false;
  bool grey;
  if (!PrepareDepth(target, grey)) return false;
  const int width = target.Width(), height = target.Height();
  const std::vector<float> half = GaussianHalfKernel(sigma);
  const float gain = float(amount), least = float(threshold);
  // The new value of v with blurred value b.
  auto sharpened = [gain, least](float v, float b) {
    const float d = v - b;
    return std::fabs(d) >= least ? v + gain * d : v;
  };
  if (grey || perChannel) {
    const int channels = grey ? 1 : 3;
    const size_t n = size_t(width) * size_t(channels);
    return BlurBytes(
        target, channels, half,
        [&](int row, const float* blurred, const float* source) {
          uint8_t* p = target.RowPointer(row);
          for (size_t i = 0; i < n; ++i) p[i] = RoundToByte(sharpened(source[i], blurred[i]));
        });
  }
  // The grey level is sharpened; its change is added to each of the three channels.
  return BlurRows(
      target, width, height, 1, half,
      [&](int row, float* v) {
        const uint8_t* p = target.RowPointer(row);
        for (int x = 0; x < width; ++x, p += 3)
          v[x] = kGreyBlue * float(p[0]) + kGreyGreen * float(p[1]) + kGreyRed * float(p[2]);
      },
      [&](int row, const float* blurred, const float* source) {
        uint8_t* p = target.RowPointer(row);
        for (int x = 0; x < width; ++x, p += 3) {
          const float d = source[x] - blurred[x];
          const float change = std::fabs(d) >= least ? gain * d : 0.0f;
          p[0] = RoundToByte(float(p[0]) + change);
          p[1] = RoundToByte(float(p[1]) + change);
          p[2] = RoundToByte(float(p[2]) + change);
        }
      });
}
