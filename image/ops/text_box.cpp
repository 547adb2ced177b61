#include "image/ops/text_box.h"

#include <algorithm>
#include <cmath>

namespace {

// Cuts a string at its first zero byte and to at most `limit` bytes, backing off so that no
// UTF-8 sequence is split.
std::string CutText(const std::string& s, size_t limit) {
  size_t n = std::min(s.find('\0'), s.size());
  if (n > limit) {
    n = limit;
    // Back off over continuation bytes to the start of the sequence that would be split.
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    n = start;
  }
  return s.substr(0, n);
}

// 0x00BBGGRR to the image layer's colour, fourth byte 0.
RGBQUAD ToImageColor(uint32_t c) {
  return MakeRgbQuad(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0);
}

}  // namespace

std::string TextBoxText(const TextBoxInfo& info) { return CutText(info.text, kTextBoxTextBytes); }

std::string TextBoxFaceName(const TextBoxInfo& info) {
  return CutText(info.font.faceName, kTextBoxFaceBytes);
}

int DrawTextBox(Image& target, TextRenderer* renderer, int x, int y, TextBoxInfo& info,
                bool writeAlpha) {
  if (!target.HasBlock()) return -1;
  if (renderer == nullptr) renderer = &SystemTextRenderer();

  if (info.alignment < 0 || info.alignment > 2) info.alignment = 1;
  if (info.verticalAnchor < 0 || info.verticalAnchor > 2) info.verticalAnchor = 0;
  if (info.rounding > 50) info.rounding = 10;
  if (!(info.opacity >= 0 && info.opacity <= 1)) info.opacity = 0;

  const RGBQUAD textColour = ToImageColor(info.textColor);
  const RGBQUAD boxColour = ToImageColor(info.backgroundColor);

  TextFontSpec font;
  font.faceName = TextBoxFaceName(info);
  font.height = info.font.height;
  font.weight = info.font.weight;
  font.italic = info.font.italic != 0;
  font.underline = info.font.underline != 0;

  const std::string text = TextBoxText(info);
  if (text.empty()) return 1;
  const int64_t lines = 1 + std::count(text.begin(), text.end(), '\r');

  int measuredW = 0, measuredH = 0;
  if (!renderer->Measure(font, text, measuredW, measuredH)) return 1;
  int64_t wt = measuredW;
  const int64_t ht = measuredH;
  if (font.italic) wt += (ht / 2) / lines;
  int64_t r = 0, e = 0;
  const bool withBox = info.background != 0;
  if (withBox) {
    const int64_t h = ht / lines;
    r = h * info.rounding / 100;
    e = int64_t(double(r) * 0.29289);
    wt += h / 3;
  }
  const int64_t wb = wt + 2 * e;
  const int64_t hb = ht + 2 * e;
  if (wb <= 0 || hb <= 0 || wb > 0x7FFFFFFF || hb > 0x7FFFFFFF ||
      !ImageSizeAllowed(wb, hb, 24))
    return 1;

  // The renderer draws into the top-left wt x ht part of a black wb x hb raster; as a
  // bottom-up image the text covers rows 2e ... 2e + ht - 1.
  TextRaster raster;
  if (!renderer->Render(font, text, info.alignment, int(wt), int(ht), int(wb), int(hb), raster) ||
      raster.width != int(wb) || raster.height != int(hb) || raster.stride < size_t(wb) * 3 ||
      raster.bgr.size() < raster.stride * size_t(hb))
    return 1;
  Image glyphs;
  if (!glyphs.FromTopDownBgr24(raster.bgr.data(), int(wb), int(hb), raster.stride)) return 1;
  raster = TextRaster{};

  // Placement: b is the image row of the box's bottom row (rows count from the bottom). The
  // picture row y is the box's bottom row, its middle row (hb / 2 rows below the top) or its
  // top row.
  const int64_t width = target.Width();
  const int64_t height = target.Height();
  int64_t b = height - int64_t(y) - 1;
  if (info.verticalAnchor == 1) b -= hb - 1 - hb / 2;
  else if (info.verticalAnchor == 2) b -= hb - 1;
  int64_t left = x;
  if (info.alignment == 1) left -= wb / 2;
  else if (info.alignment == 2) left -= wb;
  if (left < 0) left = 0;

  // Only pixels inside the image are visited; the others would be dropped by WriteColor.
  auto clip = [](int64_t origin, int64_t size, int64_t limit, int64_t& from, int64_t& to) {
    from = std::max<int64_t>(0, -origin);
    to = std::min<int64_t>(size, limit - origin);
  };

  if (withBox) {
    const double opacity = info.opacity;
    const bool blend = opacity > 0 && opacity < 1;
    int64_t i0, i1, j0, j1;
    clip(left, wb, width, i0, i1);
    clip(b, hb, height, j0, j1);
    for (int64_t i = i0; i < i1; ++i) {
      int64_t c = 0;
      const bool corner = i <= r || i >= wb - r - 1;
      if (i <= r) {
        const double d = double(i - r);
        c = int64_t(double(r) + 0.5 - std::sqrt(double(r * r) - d * d));
      } else if (i >= wb - r - 1) {
        const double d = double(wb - 1 - i - r);
        c = int64_t(double(r) + 0.5 - std::sqrt(double(r * r) - d * d));
      }
      int64_t from = j0, to = j1;
      if (corner) {
        from = std::max(from, c);
        to = std::min(to, hb - c);
      }
      const int px = int(left + i);
      for (int64_t j = from; j < to; ++j) {
        const int py = int(b + j);
        RGBQUAD colour = boxColour;
        if (blend) {
          const RGBQUAD pic = target.ReadColor(px, py, true);
          colour.rgbBlue = uint8_t(pic.rgbBlue * opacity + boxColour.rgbBlue * (1 - opacity));
          colour.rgbGreen = uint8_t(pic.rgbGreen * opacity + boxColour.rgbGreen * (1 - opacity));
          colour.rgbRed = uint8_t(pic.rgbRed * opacity + boxColour.rgbRed * (1 - opacity));
          colour.rgbReserved = 0;
        }
        target.WriteColor(px, py, colour, writeAlpha);
      }
    }
  }

  // Every lit raster pixel takes the full text colour; glyph edges are not blended.
  int64_t i0, i1, j0, j1;
  clip(left + e, wb, width, i0, i1);
  clip(b - e, hb, height, j0, j1);
  for (int64_t j = j0; j < j1; ++j) {
    const uint8_t* row = glyphs.RowPointer(int(j));
    const int py = int(b - e + j);
    for (int64_t i = i0; i < i1; ++i) {
      if (row[3 * i] != 0) target.WriteColor(int(left + e + i), py, textColour, writeAlpha);
    }
  }
  return 1;
}
