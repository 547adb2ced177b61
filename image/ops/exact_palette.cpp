#include "image/ops/exact_palette.h"

#include <unordered_map>
#include <vector>

bool ReduceToExactPalette(Image& image) {
  if (!image.HasBlock() || image.Bpp() != 24 || image.IsTransparent()) return false;
  const int w = image.Width(), h = image.Height();
  const uint8_t* alpha = image.AlphaPlane();
  std::unordered_map<uint32_t, uint8_t> index;
  std::vector<RGBQUAD> colours;
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = image.RowPointer(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint8_t a = alpha != nullptr ? alpha[size_t(y) * size_t(w) + size_t(x)] : 255;
      const uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                           uint32_t(a) << 24;
      if (index.count(key) != 0) continue;
      if (colours.size() == 256) return false;
      index.emplace(key, uint8_t(colours.size()));
      colours.push_back(MakeRgbQuad(p[2], p[1], p[0], a));
    }
  }
  Image out;
  out.CopySettingsFrom(image);  // metadata, resolution and options go with the picture
  if (out.Create(w, h, 8, image.Format()) == nullptr) return false;
  out.LoadPalette(colours.data(), int(colours.size()));
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = image.RowPointer(y);
    uint8_t* q = out.RowPointer(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint8_t a = alpha != nullptr ? alpha[size_t(y) * size_t(w) + size_t(x)] : 255;
      q[x] = index[uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(a) << 24];
    }
  }
  out.Settings().alphaPalette = alpha != nullptr;
  out.SetTransparentIndex(-1);
  image.TakeOver(out);
  return true;
}
