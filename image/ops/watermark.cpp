#include "image/ops/watermark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/ops/op_result.h"
#include "image/ops/resample.h"
#include "image/pixel_access.h"

bool MakeMarkImage(const Image& source, Image& mark) {
  if (!source.HasBlock()) return false;
  const int width = source.Width(), height = source.Height();
  if (mark.Create(width, height, 24, ImageFormat::Png) == nullptr) return false;
  mark.CreateAlpha();
  if (!mark.HasAlpha()) return false;
  const SourceView view(source);
  const bool paletteAlpha = source.HasPalette() && source.Settings().alphaPalette;
  const int transparentIndex = source.HasPalette() ? source.TransparentIndex() : -1;
  const bool transparentColour = source.Bpp() == 24 && source.IsTransparent();
  const RGBQUAD keyed = source.TransparentColor();
  uint8_t* alpha = mark.AlphaPlane();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = view.Row(y);
    uint8_t* out = mark.RowPointer(y);
    uint8_t* a = alpha + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      const RGBQUAD c = view.At(x, y);
      out[3 * x] = c.rgbBlue;
      out[3 * x + 1] = c.rgbGreen;
      out[3 * x + 2] = c.rgbRed;
      uint8_t value = 255;
      if (view.alpha != nullptr) value = c.rgbReserved;
      else if (paletteAlpha) value = c.rgbReserved;
      else if (transparentIndex >= 0 && view.Index(in, x) == transparentIndex) value = 0;
      else if (transparentColour && c.rgbBlue == keyed.rgbBlue && c.rgbGreen == keyed.rgbGreen &&
               c.rgbRed == keyed.rgbRed)
        value = 0;
      a[x] = value;
    }
  }
  return true;
}

bool ScaleMark(Image& mark, int pictureWidth, int pictureHeight, double percent) {
  if (!(percent > 0)) return true;
  if (!mark.HasBlock() || pictureWidth <= 0 || pictureHeight <= 0) return false;
  const double longer = std::max(mark.Width(), mark.Height());
  const double wanted = std::min(pictureWidth, pictureHeight) * percent / 100.0;
  const double factor = wanted / longer;
  const int w = int(std::clamp(std::lround(mark.Width() * factor), 1L, 65535L));
  const int h = int(std::clamp(std::lround(mark.Height() * factor), 1L, 65535L));
  if (w == mark.Width() && h == mark.Height()) return true;
  return ResizeImage(mark, w, h, InterpolationKernel::Catrom, OverflowMethod::Repeat);
}

void MarkPosition(int anchor, int margin, int pictureWidth, int pictureHeight, int width,
                  int height, int64_t& left, int64_t& top) {
  if (anchor < 0 || anchor > 8) anchor = 4;
  const int column = anchor % 3, row = anchor / 3;
  const int64_t W = pictureWidth, H = pictureHeight, w = width, h = height, m = margin;
  left = column == 0 ? m : column == 1 ? W / 2 - w / 2 : W - w - m;
  top = row == 0 ? m : row == 1 ? H / 2 - h / 2 : H - h - m;
}

bool BlendMark(Image& target, const Image& mark, int64_t left, int64_t top, double opacity) {
  if (!target.HasBlock() || !mark.HasBlock() || mark.Bpp() != 24 || !mark.HasAlpha()) return false;
  if (!pixops::RaiseTo24Bits(target)) return false;
  const float weight = float(std::clamp(std::isfinite(opacity) ? opacity : 0.0, 0.0, 1.0));
  const int64_t W = target.Width(), H = target.Height(), w = mark.Width(), h = mark.Height();
  const int64_t x0 = std::max<int64_t>(0, left), x1 = std::min<int64_t>(W, left + w);
  const int64_t y0 = std::max<int64_t>(0, top), y1 = std::min<int64_t>(H, top + h);
  uint8_t* pictureAlpha = target.AlphaPlane();
  const uint8_t* markAlpha = mark.AlphaPlane();
  for (int64_t y = y0; y < y1; ++y) {
    if (StopRequested(target.Settings())) return false;
    // Rows from the top here; the rasters count from the bottom.
    const int64_t py = H - 1 - y, my = h - 1 - (y - top);
    uint8_t* p = target.RowPointer(int(py));
    const uint8_t* m = mark.RowPointer(int(my));
    const uint8_t* ma = markAlpha + size_t(my) * size_t(w);
    uint8_t* pa = pictureAlpha != nullptr ? pictureAlpha + size_t(py) * size_t(W) : nullptr;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t mx = x - left;
      const float a = float(ma[mx]) / 255.0f * weight;
      if (a <= 0.0f) continue;
      uint8_t* q = p + 3 * x;
      const uint8_t* s = m + 3 * mx;
      if (pa == nullptr) {
        for (int c = 0; c < 3; ++c)
          q[c] = uint8_t(float(q[c]) + (float(s[c]) - float(q[c])) * a + 0.5f);
        continue;
      }
      // Over a picture with alpha: the usual "over" of straight colours.
      const float b = float(pa[x]) / 255.0f;
      const float out = a + b * (1.0f - a);
      for (int c = 0; c < 3; ++c)
        q[c] = uint8_t(std::min(255.0f, (float(s[c]) * a + float(q[c]) * b * (1.0f - a)) / out + 0.5f));
      pa[x] = uint8_t(std::min(255.0f, out * 255.0f + 0.5f));
    }
  }
  return true;
}

bool DrawWatermark(Image& target, const Image& mark, int anchor, int margin, double opacity,
                   bool tiled) {
  if (!target.HasBlock() || !mark.HasBlock()) return false;
  int64_t left, top;
  MarkPosition(anchor, margin, target.Width(), target.Height(), mark.Width(), mark.Height(),
               left, top);
  if (!tiled) return BlendMark(target, mark, left, top, opacity);
  const int64_t stepX = int64_t(mark.Width()) + std::max(0, margin);
  const int64_t stepY = int64_t(mark.Height()) + std::max(0, margin);
  // The first tile at or before the picture's left and top edges in the anchored grid.
  auto first = [](int64_t at, int64_t step) {
    int64_t r = at % step;
    if (r > 0) r -= step;
    return r;
  };
  for (int64_t y = first(top, stepY); y < target.Height(); y += stepY)
    for (int64_t x = first(left, stepX); x < target.Width(); x += stepX)
      if (!BlendMark(target, mark, x, y, opacity)) return false;
  return true;
}

bool MakeTextMark(TextRenderer& renderer, const TextFontSpec& font, const std::string& text,
                  RGBQUAD colour, int edgeKind, RGBQUAD edgeColour, Image& mark, int edge) {
  if (text.empty()) return false;
  int tw = 0, th = 0;
  if (!renderer.Measure(font, text, tw, th) || tw <= 0 || th <= 0) return false;
  const int64_t lines = 1 + std::count(text.begin(), text.end(), '\r');
  if (font.italic) tw += int(th / 2 / lines);
  if (edge <= 0) edge = std::max<int>(1, int(th / lines / 12));
  const int pad = edgeKind == TextMarkEdge::None ? 0 : edge;
  const int64_t w = int64_t(tw) + 2 * pad, h = int64_t(th) + 2 * pad;
  if (!ImageSizeAllowed(w, h, 32)) return false;
  TextRaster raster;
  if (!renderer.Render(font, text, 1, tw, th, tw, th, raster) || raster.width != tw ||
      raster.height != th || raster.stride < size_t(tw) * 3 ||
      raster.bgr.size() < raster.stride * size_t(th))
    return false;
  // Coverage of the glyphs, top row first, on the mark's grid.
  std::vector<uint8_t> glyph(size_t(w) * size_t(h), 0);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      glyph[size_t(y + pad) * size_t(w) + size_t(x + pad)] =
          raster.bgr[size_t(y) * raster.stride + 3 * size_t(x)] != 0 ? 255 : 0;
  // The edge's coverage: the glyphs moved down and right (shadow) or grown by a disc (outline).
  std::vector<uint8_t> under(glyph.size(), 0);
  if (edgeKind == TextMarkEdge::Shadow) {
    for (int64_t y = 0; y + edge < h; ++y)
      for (int64_t x = 0; x + edge < w; ++x)
        under[size_t(y + edge) * size_t(w) + size_t(x + edge)] = glyph[size_t(y) * size_t(w) + size_t(x)];
  } else if (edgeKind == TextMarkEdge::Outline) {
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        if (glyph[size_t(y) * size_t(w) + size_t(x)] == 0) continue;
        for (int dy = -edge; dy <= edge; ++dy)
          for (int dx = -edge; dx <= edge; ++dx) {
            if (dx * dx + dy * dy > edge * edge) continue;
            const int64_t u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < w && v < h) under[size_t(v) * size_t(w) + size_t(u)] = 255;
          }
      }
  }
  if (mark.Create(w, h, 24, ImageFormat::Png) == nullptr) return false;
  mark.CreateAlpha();
  if (!mark.HasAlpha()) return false;
  uint8_t* alpha = mark.AlphaPlane();
  for (int64_t y = 0; y < h; ++y) {
    const int64_t row = h - 1 - y;
    uint8_t* p = mark.RowPointer(int(row));
    for (int64_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const bool text = glyph[i] != 0, below = under[i] != 0;
      const RGBQUAD c = text ? colour : edgeColour;
      p[3 * x] = c.rgbBlue;
      p[3 * x + 1] = c.rgbGreen;
      p[3 * x + 2] = c.rgbRed;
      alpha[size_t(row) * size_t(w) + size_t(x)] = text || below ? 255 : 0;
    }
  }
  return true;
}
