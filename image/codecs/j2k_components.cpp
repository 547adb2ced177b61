#include "image/codecs/j2k_components.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/image_codec.h"
#include "image/pixel_access.h"

namespace {

inline uint8_t* RowAt(const Image& image, int64_t y) {
  return image.Pixels() + uint64_t(image.RowBytes()) * uint64_t(y);
}

// Maps a plane's samples to 0..target: signed samples are moved up by half their range,
// values are clamped to the plane's range and scaled when the ranges differ.
class SampleScaler {
 public:
  SampleScaler(const J2kPlane& p, uint32_t target)
      : offset_(p.sgnd ? int64_t(1) << (p.prec - 1) : 0), max_(p.Max()), target_(target) {}
  uint8_t operator()(int32_t v) const {
    int64_t s = int64_t(v) + offset_;
    if (s < 0) s = 0;
    if (s > int64_t(max_)) s = max_;
    if (max_ == target_) return uint8_t(s);
    return uint8_t((uint64_t(s) * target_) / max_);
  }

 private:
  int64_t offset_;
  uint32_t max_;
  uint32_t target_;
};

inline uint8_t Clamp8(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(std::lround(v));
}

bool SameShape(const J2kPlane& a, const J2kPlane& b) {
  return a.w == b.w && a.h == b.h && a.dx == b.dx && a.dy == b.dy;
}

// Column and row lookup of plane p for the pixels of a picture sampled like plane 0.
std::vector<uint32_t> AxisMap(uint32_t size, uint32_t base, uint32_t own, uint32_t ownSize) {
  std::vector<uint32_t> map(size);
  for (uint32_t i = 0; i < size; ++i) {
    uint64_t v = own == 0 ? i : uint64_t(i) * base / own;
    map[i] = uint32_t(std::min<uint64_t>(v, ownSize - 1));
  }
  return map;
}

void BuildColour(Image& image, const J2kComponents& c, int format, bool withAlpha) {
  const J2kPlane& p0 = c.planes[0];
  const uint32_t w = p0.w, h = p0.h;
  if (!ImageSizeAllowed(w, h, 24) || image.Create(w, h, 24, format) == nullptr)
    RaiseCodecError("Can't allocate memory");
  const bool cmyk = c.colour == J2kColour::Cmyk;
  const int colourPlanes = cmyk ? 4 : 3;
  const int used = colourPlanes + (withAlpha ? 1 : 0);
  std::vector<SampleScaler> scale;
  std::vector<std::vector<uint32_t>> xmap(used), ymap(used);
  for (int k = 0; k < used; ++k) {
    const J2kPlane& p = c.planes[k];
    scale.emplace_back(p, 255);
    xmap[k] = AxisMap(w, p0.dx, p.dx, p.w);
    ymap[k] = AxisMap(h, p0.dy, p.dy, p.h);
  }
  if (withAlpha) {
    image.CreateAlpha();
    if (!image.HasAlpha()) RaiseCodecError("Can't allocate memory");
  }
  uint8_t* alpha = image.AlphaPlane();
  const bool sycc = c.colour == J2kColour::Sycc;
  uint8_t v[5];
  for (uint32_t y = 0; y < h; ++y) {
    if (StopRequested(image.Settings())) RaiseCodecError("Cancelled");
    uint8_t* dst = RowAt(image, int64_t(h) - 1 - y);
    const int32_t* rows[5];
    for (int k = 0; k < used; ++k) rows[k] = c.planes[k].data + uint64_t(ymap[k][y]) * c.planes[k].w;
    uint8_t* a = alpha ? alpha + uint64_t(h - 1 - y) * w : nullptr;
    for (uint32_t x = 0; x < w; ++x) {
      for (int k = 0; k < used; ++k) v[k] = scale[k](rows[k][xmap[k][x]]);
      uint8_t r = v[0], g = v[1], b = v[2];
      if (sycc) {
        const double Y = v[0], cb = v[1] - 128.0, cr = v[2] - 128.0;
        r = Clamp8(Y + 1.402 * cr);
        g = Clamp8(Y - 0.344136 * cb - 0.714136 * cr);
        b = Clamp8(Y + 1.772 * cb);
      } else if (cmyk) {
        const int k = 255 - v[3];
        r = uint8_t((255 - v[0]) * k / 255);
        g = uint8_t((255 - v[1]) * k / 255);
        b = uint8_t((255 - v[2]) * k / 255);
      }
      dst[3 * x] = b;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = r;
      if (a) a[x] = v[colourPlanes];
    }
  }
}

void BuildGrey24(Image& image, const J2kPlane& p, int format) {
  if (!ImageSizeAllowed(p.w, p.h, 24) || image.Create(p.w, p.h, 24, format) == nullptr)
    RaiseCodecError("Can't allocate memory");
  const SampleScaler scale(p, 255);
  for (uint32_t y = 0; y < p.h; ++y) {
    uint8_t* dst = RowAt(image, int64_t(p.h) - 1 - y);
    const int32_t* src = p.data + uint64_t(y) * p.w;
    for (uint32_t x = 0; x < p.w; ++x) {
      const uint8_t g = scale(src[x]);
      dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = g;
    }
  }
}

void BuildFrame(Image& image, const J2kPlane& p, const J2kPlane* alphaPlane, int format) {
  int bpp = std::min(p.prec, 8);
  bpp = bpp <= 1 ? 1 : bpp <= 4 ? 4 : 8;
  if (alphaPlane != nullptr) bpp = 8;
  if (!ImageSizeAllowed(p.w, p.h, bpp) || image.Create(p.w, p.h, bpp, format) == nullptr)
    RaiseCodecError("error: cannot allocate memory");
  image.LoadGrayRamp();
  std::memset(image.Pixels(), 0, size_t(image.ImageBytes()));
  const SampleScaler scale(p, (1u << bpp) - 1);
  std::vector<uint8_t> line(p.w);
  std::vector<uint32_t> ax, ay;
  if (alphaPlane != nullptr) {
    image.CreateAlpha();
    if (!image.HasAlpha()) RaiseCodecError("error: cannot allocate memory");
    ax = AxisMap(p.w, p.dx, alphaPlane->dx, alphaPlane->w);
    ay = AxisMap(p.h, p.dy, alphaPlane->dy, alphaPlane->h);
  }
  for (uint32_t y = 0; y < p.h; ++y) {
    const int32_t* src = p.data + uint64_t(y) * p.w;
    uint8_t* dst = RowAt(image, int64_t(p.h) - 1 - y);
    if (bpp == 8) {
      for (uint32_t x = 0; x < p.w; ++x) dst[x] = scale(src[x]);
    } else if (bpp == 4) {
      for (uint32_t x = 0; x < p.w; ++x) SetIndexAt<4>(dst, x, scale(src[x]));
    } else {
      for (uint32_t x = 0; x < p.w; ++x) SetIndexAt<1>(dst, x, scale(src[x]));
    }
    if (alphaPlane != nullptr) {
      const SampleScaler as(*alphaPlane, 255);
      const int32_t* asrc = alphaPlane->data + uint64_t(ay[y]) * alphaPlane->w;
      uint8_t* a = image.AlphaPlane() + uint64_t(p.h - 1 - y) * p.w;
      for (uint32_t x = 0; x < p.w; ++x) a[x] = as(asrc[ax[x]]);
    }
  }
}

}  // namespace

void BuildImageFromComponents(Image& image, const J2kComponents& c, int format) {
  const size_t n = c.planes.size();
  if (n == 0 || n > 64) RaiseCodecError("error: too much components");
  for (const J2kPlane& p : c.planes) {
    if (p.data == nullptr || p.w == 0 || p.h == 0 || p.prec < 1 || p.prec > 31 || p.dx == 0 ||
        p.dy == 0 || p.Max() == 0)
      RaiseCodecError("error: cannot load image data");
  }
  const bool cmyk = c.colour == J2kColour::Cmyk && n >= 4;
  const bool sycc = c.colour == J2kColour::Sycc && n >= 3;
  const bool differ =
      n >= 3 && !(SameShape(c.planes[0], c.planes[1]) && SameShape(c.planes[0], c.planes[2]));
  // Without channel definitions a fourth plane is taken as opacity, as other readers do.
  bool anyAlpha = false;
  for (const J2kPlane& p : c.planes) anyAlpha = anyAlpha || p.alpha;
  const bool alpha4 = n == 4 && !cmyk && (c.planes[3].alpha || !anyAlpha);

  if (cmyk) {
    J2kComponents cm = c;
    cm.colour = J2kColour::Cmyk;
    BuildColour(image, cm, format, false);
    return;
  }
  if (sycc || differ || alpha4 || n == 3) {
    BuildColour(image, c, format, alpha4);
    return;
  }
  // Two planes of which one is marked as opacity (a channel definition box, an any-map's
  // GRAYSCALE_ALPHA tuples): one grey picture with alpha, not two frames.
  if (n == 2 && c.planes[0].alpha != c.planes[1].alpha) {
    const bool alphaFirst = c.planes[0].alpha;
    BuildFrame(image, c.planes[alphaFirst ? 1 : 0], &c.planes[alphaFirst ? 0 : 1], format);
    return;
  }
  const J2kPlane& first = c.planes[0];
  if (first.prec != 1 && first.prec != 4 && first.prec != 8) {
    BuildGrey24(image, first, format);
    return;
  }
  image.Settings().frameCount = int32_t(n);
  const int frame = image.Settings().frameToRead;
  if (frame < 0 || size_t(frame) >= n) RaiseCodecError("wrong frame!");
  BuildFrame(image, c.planes[size_t(frame)], nullptr, format);
}

std::vector<uint8_t> ReadRemaining(ByteStream* file, const char* failText) {
  const int64_t pos = file->Position();
  const int64_t len = file->Length();
  std::vector<uint8_t> data;
  if (pos >= 0 && len >= pos) {
    const uint64_t size = uint64_t(len - pos);
    if (!BufferSizeAllowed(size)) RaiseCodecError(failText);
    data.resize(size_t(size));
    data.resize(file->ReadItems(data.data(), 1, data.size()));
    return data;
  }
  // A stream without a length: read in chunks.
  uint8_t chunk[65536];
  for (;;) {
    const size_t got = file->ReadItems(chunk, 1, sizeof chunk);
    if (got == 0) break;
    if (!BufferSizeAllowed(data.size() + got)) RaiseCodecError(failText);
    data.insert(data.end(), chunk, chunk + got);
  }
  return data;
}

void ReadIndexRow(const Image& image, int topDownRow, uint8_t* row) {
  const int w = image.Width();
  UnpackRowIndices(RowAt(image, int64_t(image.Height()) - 1 - topDownRow), w, image.Bpp(), row);
}
