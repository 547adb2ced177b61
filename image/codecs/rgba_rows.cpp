#include "image/codecs/rgba_rows.h"

#include <vector>

RgbaRows::RgbaRows(const Image& image) : image_(image), view_(image) {
  const bool palette = image.Bpp() != 24;
  alphaPalette_ = palette && image.Settings().alphaPalette;
  const int t = image.TransparentIndex();
  transparentIndex_ = palette && !alphaPalette_ && t >= 0 && t < image.PaletteSize() ? t : -1;
  const bool mayHaveAlpha = view_.alpha != nullptr || alphaPalette_ || transparentIndex_ >= 0 ||
                            image.Settings().alphaMax < 255;
  if (!mayHaveAlpha || view_.pixels == nullptr) return;
  std::vector<uint8_t> row(size_t(image.Width()) * 4);
  for (int r = 0; r < image.Height() && !hasAlpha_; ++r) {
    Read(r, row.data());
    for (size_t x = 3; x < row.size(); x += 4)
      if (row[x] != 255) {
        hasAlpha_ = true;
        break;
      }
  }
}

void RgbaRows::Read(int r, uint8_t* out) const {
  const int w = view_.width, y = view_.height - 1 - r;
  const uint8_t* row = view_.Row(y);
  const uint8_t* alpha = view_.alpha != nullptr ? view_.alpha + size_t(y) * size_t(w) : nullptr;
  const unsigned alphaMax = image_.Settings().alphaMax;
  for (int x = 0; x < w; ++x, out += 4) {
    unsigned a = 255;
    if (view_.bpp == 24) {
      const uint8_t* p = row + 3 * size_t(x);
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
    } else {
      const int index = view_.Index(row, x);
      const RGBQUAD c = view_.palette[index];
      out[0] = c.rgbRed;
      out[1] = c.rgbGreen;
      out[2] = c.rgbBlue;
      if (alphaPalette_) a = c.rgbReserved;
      else if (index == transparentIndex_) a = 0;
    }
    if (alpha != nullptr) a = a * alpha[x] / 255;
    out[3] = uint8_t(a * alphaMax / 255);
  }
}
