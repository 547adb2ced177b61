// Bitmaps in metafile records: embedded device-independent bitmaps read with the BMP codec's
// DIB reader into cairo surfaces, and bitmaps and gradient fills drawn on the canvas through
// the raster operation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/codecs/image_bmp.h"
#include "image/image_codec.h"
#include "image/pixel_access.h"
#include "image/metafile/metafile_canvas.h"
#include "image/metafile/metafile_canvas_parts.h"

namespace metafile {

namespace {

// Largest bitmap a record may carry: within cairo's surface limit and the memory budget.
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = 64ll << 20;

}  // namespace

SurfaceRef DecodeDibSurface(Canvas& canvas, const uint8_t* dib, size_t size, size_t bitsOffset, bool paletteIndices,
                            const Palette& palette, bool keepAlpha) {
  if (dib == nullptr || size < 16) return nullptr;
  uint32_t headerSize = GetLE32(dib);
  if (headerSize < 12 || headerSize > size) return nullptr;
  int64_t width, height;
  int bits;
  uint32_t compression = 0, colorsUsed = 0;
  if (headerSize == 12) {
    width = GetLE16(dib + 4);
    height = int16_t(GetLE16(dib + 6));
    bits = GetLE16(dib + 10);
  } else {
    if (headerSize < 40 && headerSize != 16) return nullptr;
    if (size < 36) return nullptr;
    width = int32_t(GetLE32(dib + 4));
    height = int32_t(GetLE32(dib + 8));
    bits = GetLE16(dib + 14);
    compression = headerSize >= 20 ? GetLE32(dib + 16) : 0;
    colorsUsed = headerSize >= 36 ? GetLE32(dib + 32) : 0;
  }
  const bool topDown = height < 0;
  int64_t rows = topDown ? -height : height;
  if (width <= 0 || rows <= 0 || width > kMaxSide || rows > kMaxSide || width * rows > kMaxPixels)
    return nullptr;
  if (!BufferSizeAllowed(uint64_t(width) * uint64_t(rows) * 8)) return nullptr;
  if (!canvas.SpendArea(double(width) * double(rows))) return nullptr;

  // Colour tables of palette indices become colours of the selected palette.
  std::vector<uint8_t> copy;
  const uint8_t* data = dib;
  size_t length = size;
  if (paletteIndices && bits >= 1 && bits <= 8 && headerSize != 12) {
    size_t count = colorsUsed != 0 ? std::min<size_t>(colorsUsed, size_t(1) << bits) : size_t(1) << bits;
    size_t tableEnd = headerSize + count * 2;
    if (tableEnd > size) return nullptr;
    copy.reserve(size + count * 2);
    copy.insert(copy.end(), dib, dib + headerSize);
    for (size_t i = 0; i < count; ++i) {
      uint16_t index = GetLE16(dib + headerSize + i * 2);
      uint32_t c = index < palette.entries.size() ? palette.entries[index] : 0;
      // COLORREF red, green, blue → RGBQUAD blue, green, red.
      copy.push_back(uint8_t(c >> 16));
      copy.push_back(uint8_t(c >> 8));
      copy.push_back(uint8_t(c));
      copy.push_back(0);
    }
    // The bits follow the colour table; when their place was given it moves with the table.
    if (bitsOffset != 0 && bitsOffset < tableEnd) return nullptr;
    copy.insert(copy.end(), dib + tableEnd, dib + size);
    if (bitsOffset != 0) bitsOffset += count * 2;
    data = copy.data();
    length = copy.size();
  }

  ImageBMP bmp;
  MemoryStream stream = MakeReadStream(data, length);
  if (!bmp.DecodeDib(&stream, int64_t(bitsOffset))) return nullptr;
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;

  SurfaceRef surface = WrapSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (!surface) return nullptr;
  cairo_surface_flush(surface.get());
  uint8_t* out = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const RGBQUAD* pal = bmp.Palette();
  const int bpp = bmp.Bpp();
  const uint8_t* alpha = keepAlpha ? bmp.AlphaPlane() : nullptr;

  // 32-bit pixels keep their fourth byte as alpha for blending; the reader drops it for plain
  // 32-bit data, so it is taken from the bits themselves.
  const uint8_t* rawAlpha = nullptr;
  size_t rawStride = 0;
  if (keepAlpha && alpha == nullptr && bits == 32 && compression == 0) {
    size_t start = bitsOffset != 0 ? bitsOffset : headerSize;
    rawStride = size_t(w) * 4;
    if (start <= length && rawStride * size_t(h) <= length - start) rawAlpha = data + start;
  }

  for (int y = 0; y < h; ++y) {
    // Surface rows run from the top; the image's from the bottom.
    const int iy = h - 1 - y;
    const uint8_t* src = bmp.RowPointer(iy);
    uint32_t* dst = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x) {
      const RGBQUAD q = RowPixel(src, size_t(x), bpp, pal);
      uint8_t r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
      uint32_t a = 255;
      if (alpha != nullptr) {
        a = alpha[size_t(iy) * size_t(w) + size_t(x)];
      } else if (rawAlpha != nullptr) {
        // The file row of this image row: bottom-up data stores image row iy at iy.
        size_t fileRow = topDown ? size_t(h - 1 - iy) : size_t(iy);
        a = rawAlpha[fileRow * rawStride + size_t(x) * 4 + 3];
      }
      if (a != 255) {
        // Blending sources are premultiplied already when their colour does not exceed alpha.
        if (r > a || g > a || b > a) {
          r = uint8_t(r * a / 255);
          g = uint8_t(g * a / 255);
          b = uint8_t(b * a / 255);
        }
      }
      dst[x] = (a << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// ---------------------------------------------------------------------------------------------
// Drawing bitmaps and gradients

void Canvas::Bitmap(cairo_surface_t* src, double sx, double sy, double sw, double sh, double dx,
                    double dy, double dw, double dh, uint32_t rop, bool sourceAlpha,
                    int transparentRgb, double opacity) {
  if (src == nullptr || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  if (!std::isfinite(sw * sh * dw * dh)) return;
  const Affine m = LogicalToOutput();
  Path dest;
  AddMappedRect(dest, m, dx, dy, dx + dw, dy + dh);
  if (!PaintsNow(dest)) return;
  Affine toLogical{dw / sw, 0, 0, dh / sh, dx - sx * dw / sw, dy - sy * dh / sh};
  Affine toOutput = toLogical.Then(m), inv;
  if (!toOutput.Invert(inv)) return;
  int rop3 = (rop >> 16) & 0xFF;
  if (rop3 == 0xAA) return;
  if (!Spend(dest, 1)) return;
  cairo_save(cr_);
  SetCairoPath(dest);
  cairo_clip(cr_);
  // Operations that use no source.
  switch (rop3) {
    case 0x00:
    case 0xFF:
      cairo_set_source_rgb(cr_, rop3 ? 1 : 0, rop3 ? 1 : 0, rop3 ? 1 : 0);
      cairo_paint(cr_);
      cairo_restore(cr_);
      ++stats_.drawn;
      return;
    case 0x55:
      cairo_set_source_rgb(cr_, 1, 1, 1);
      cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
      cairo_paint(cr_);
      cairo_restore(cr_);
      ++stats_.drawn;
      return;
    case 0xF0:
    case 0x5A:
      cairo_restore(cr_);
      PatBlt(dx, dy, dw, dh, rop);
      return;
    default: break;
  }
  cairo_surface_t* used = src;
  SurfaceRef keyed;
  if (transparentRgb >= 0) {
    // Pixels of the transparent colour are left out.
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    keyed = WrapSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (keyed) {
      cairo_surface_flush(src);
      cairo_surface_flush(keyed.get());
      const uint8_t* in = cairo_image_surface_get_data(src);
      uint8_t* out = cairo_image_surface_get_data(keyed.get());
      int sin = cairo_image_surface_get_stride(src), sout = cairo_image_surface_get_stride(keyed.get());
      for (int y = 0; y < h; ++y) {
        const uint32_t* a = reinterpret_cast<const uint32_t*>(in + size_t(y) * sin);
        uint32_t* b = reinterpret_cast<uint32_t*>(out + size_t(y) * sout);
        for (int x = 0; x < w; ++x) b[x] = (a[x] & 0xFFFFFF) == uint32_t(transparentRgb) ? 0 : a[x];
      }
      cairo_surface_mark_dirty(keyed.get());
      used = keyed.get();
    }
  }
  cairo_pattern_t* p = cairo_pattern_create_for_surface(used);
  cairo_matrix_t pm;
  cairo_matrix_init(&pm, inv.a, inv.b, inv.c, inv.d, inv.e, inv.f);
  cairo_pattern_set_matrix(p, &pm);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  double scale = std::min(Length(toOutput.ApplyVector({1, 0})), Length(toOutput.ApplyVector({0, 1})));
  cairo_pattern_set_filter(p, scale < 1 ? CAIRO_FILTER_GOOD
                              : state_.stretchMode == 4 ? CAIRO_FILTER_BILINEAR
                                                        : CAIRO_FILTER_NEAREST);
  bool invert = rop3 == 0x33 || rop3 == 0x22 || rop3 == 0xBB;
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  switch (rop3) {
    case 0xEE: case 0xBB: op = CAIRO_OPERATOR_LIGHTEN; break;   // source OR destination
    case 0x88: case 0x22: op = CAIRO_OPERATOR_DARKEN; break;    // source AND destination
    case 0x66: op = CAIRO_OPERATOR_DIFFERENCE; break;           // source XOR destination
    default: break;
  }
  if (invert) {
    cairo_push_group(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_set_source(cr_, p);
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    cairo_paint(cr_);
    cairo_pop_group_to_source(cr_);
  } else {
    cairo_set_source(cr_, p);
  }
  cairo_set_operator(cr_, op);
  if (sourceAlpha && opacity < 1.0) cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
  else cairo_paint(cr_);
  cairo_pattern_destroy(p);
  cairo_restore(cr_);
  ++stats_.drawn;
}

void Canvas::GradientRect(Point a, Point b, const double* rgbA, const double* rgbB, bool vertical) {
  const Affine m = LogicalToOutput();
  Path path;
  AddMappedRect(path, m, a.x, a.y, b.x, b.y);
  if (!PaintsNow(path)) return;
  if (!Spend(path, 1)) return;
  Point p0 = Map(m, a), p1 = Map(m, vertical ? Point{a.x, b.y} : Point{b.x, a.y});
  cairo_pattern_t* g = cairo_pattern_create_linear(p0.x, p0.y, p1.x, p1.y);
  cairo_pattern_add_color_stop_rgb(g, 0, rgbA[0], rgbA[1], rgbA[2]);
  cairo_pattern_add_color_stop_rgb(g, 1, rgbB[0], rgbB[1], rgbB[2]);
  cairo_pattern_set_extend(g, CAIRO_EXTEND_PAD);
  cairo_save(cr_);
  cairo_set_source(cr_, g);
  SetCairoPath(path);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(g);
  ++stats_.drawn;
}

void Canvas::GouraudTriangle(const Point* pts, const double (*rgb)[3]) {
  const Affine m = LogicalToOutput();
  Point q[3];
  Path path;
  for (int i = 0; i < 3; ++i) {
    q[i] = Map(m, pts[i]);
    if (i == 0) path.MoveTo(q[i]);
    else path.LineTo(q[i]);
  }
  path.Close();
  if (!PaintsNow(path)) return;
  if (!Spend(path, 1)) return;
  // cairo subdivides a mesh patch by its whole size, visible or not, so a triangle reaching far
  // off the picture takes minutes. The triangle is clipped to the picture first and the part
  // left is drawn as a fan of patches; the colour is affine in the position, so each new corner
  // takes the colour of its barycentric weights and the shading is the same.
  const double area =
      (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y);
  if (!(std::fabs(area) > 1e-12)) return;
  std::vector<Point> poly(q, q + 3);
  // Half-planes a·x + b·y + c >= 0 of the picture, one pixel wider on every side.
  const double edges[4][3] = {
      {1, 0, 1.0}, {-1, 0, width_ + 1.0}, {0, 1, 1.0}, {0, -1, height_ + 1.0}};
  for (const auto& e : edges) {
    std::vector<Point> kept;
    for (size_t i = 0; i < poly.size(); ++i) {
      const Point a = poly[i], b = poly[(i + 1) % poly.size()];
      const double da = e[0] * a.x + e[1] * a.y + e[2], db = e[0] * b.x + e[1] * b.y + e[2];
      if (da >= 0) kept.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        const double t = da / (da - db);
        kept.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
    }
    poly.swap(kept);
    if (poly.size() < 3) return;
  }
  auto colourAt = [&](const Point& p, double out[3]) {
    const double dx = p.x - q[0].x, dy = p.y - q[0].y;
    const double w1 = (dx * (q[2].y - q[0].y) - (q[2].x - q[0].x) * dy) / area;
    const double w2 = ((q[1].x - q[0].x) * dy - dx * (q[1].y - q[0].y)) / area;
    const double w0 = 1 - w1 - w2;
    for (int k = 0; k < 3; ++k)
      out[k] = std::clamp(w0 * rgb[0][k] + w1 * rgb[1][k] + w2 * rgb[2][k], 0.0, 1.0);
  };
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  for (size_t i = 1; i + 1 < poly.size(); ++i) {
    const Point corner[3] = {poly[0], poly[i], poly[i + 1]};
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, corner[0].x, corner[0].y);
    cairo_mesh_pattern_line_to(mesh, corner[1].x, corner[1].y);
    cairo_mesh_pattern_line_to(mesh, corner[2].x, corner[2].y);
    for (int k = 0; k < 3; ++k) {
      double c[3];
      colourAt(corner[k], c);
      cairo_mesh_pattern_set_corner_color_rgb(mesh, k, c[0], c[1], c[2]);
    }
    cairo_mesh_pattern_end_patch(mesh);
  }
  cairo_save(cr_);
  cairo_set_source(cr_, mesh);
  SetCairoPath(path);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(mesh);
  ++stats_.drawn;
}

}  // namespace metafile
