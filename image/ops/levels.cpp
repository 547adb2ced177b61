#include "image/ops/levels.h"

#include <cmath>
#include <cstring>

#include "image/ops/op_result.h"
#include "image/ops/tone.h"
#include "image/pixel_access.h"

void ClipLevels(const uint64_t histogram[256], uint64_t total, double blackFraction,
                double whiteFraction, int& low, int& high) {
  const double blackCount = blackFraction * double(total);
  const double whiteCount = whiteFraction * double(total);
  low = 0;
  for (uint64_t seen = 0; low < 255; ++low) {
    seen += histogram[low];
    if (double(seen) > blackCount) break;
  }
  high = 255;
  for (uint64_t seen = 0; high > 0; --high) {
    seen += histogram[high];
    if (double(seen) > whiteCount) break;
  }
}

void BuildStretchTable(int low, int high, uint8_t table[256]) {
  for (int v = 0; v < 256; ++v) {
    if (high <= low) {
      table[v] = uint8_t(v);
      continue;
    }
    const int64_t t = int64_t(v - low) * 255;
    const int64_t span = high - low;
    const int64_t scaled = t <= 0 ? 0 : (2 * t + span) / (2 * span);
    table[v] = uint8_t(scaled > 255 ? 255 : scaled);
  }
}

namespace {

bool Counted(const Image& image, const uint8_t* alphaRow, int x, int index) {
  if (alphaRow != nullptr) return alphaRow[x] != 0;
  return index < 0 || index != image.TransparentIndex();
}

}  // namespace

bool AutoLevels(Image& target, double blackPercent, double whitePercent, bool perChannel) {
  if (!target.HasBlock() || !(blackPercent >= 0 && blackPercent <= 50) ||
      !(whitePercent >= 0 && whitePercent <= 50))
    return false;
  const int width = target.Width(), height = target.Height();
  const uint8_t* alpha = target.AlphaPlane();
  // Histograms of blue, green, red and grey.
  static_assert(sizeof(uint64_t) == 8);
  uint64_t hist[4][256];
  std::memset(hist, 0, sizeof hist);
  uint64_t total = 0;
  const RGBQUAD* palette = target.Palette();
  for (int y = 0; y < height; ++y) {
    if (StopRequested(target.Settings())) return false;
    pixops::SetProgress(target, y, 2 * int64_t(height));
    const uint8_t* row = target.RowPointer(y);
    const uint8_t* alphaRow = alpha != nullptr ? alpha + size_t(y) * size_t(width) : nullptr;
    for (int x = 0; x < width; ++x) {
      RGBQUAD c;
      int index = -1;
      if (palette == nullptr) {
        c = MakeRgbQuad(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      } else {
        index = GetIndex(row, size_t(x), target.Bpp());
        c = palette[index];
      }
      if (!Counted(target, alphaRow, x, index)) continue;
      ++hist[0][c.rgbBlue];
      ++hist[1][c.rgbGreen];
      ++hist[2][c.rgbRed];
      ++hist[3][GrayLevel(c)];
      ++total;
    }
  }
  if (total == 0) return true;  // nothing visible to measure
  uint8_t table[3][256];
  for (int channel = 0; channel < 3; ++channel) {
    int low, high;
    ClipLevels(hist[perChannel ? channel : 3], total, blackPercent / 100.0, whitePercent / 100.0,
               low, high);
    BuildStretchTable(low, high, table[channel]);
  }
  if (palette != nullptr) {
    if (target.Bpp() == 8 && target.IsIdentityGray()) {
      // The grey ramp stays a ramp: the indices are the grey levels.
      for (int y = 0; y < height; ++y) {
        uint8_t* row = target.RowPointer(y);
        for (int x = 0; x < width; ++x) row[x] = table[0][row[x]];
      }
    } else {
      RGBQUAD* entries = target.Palette();
      for (int i = 0; i < target.PaletteSize(); ++i) {
        entries[i].rgbBlue = table[0][entries[i].rgbBlue];
        entries[i].rgbGreen = table[1][entries[i].rgbGreen];
        entries[i].rgbRed = table[2][entries[i].rgbRed];
      }
      target.InvalidateMemo();
    }
    pixops::SetProgress(target, 1, 1);
    return true;
  }
  for (int y = 0; y < height; ++y) {
    if (StopRequested(target.Settings())) return false;
    pixops::SetProgress(target, int64_t(height) + y, 2 * int64_t(height));
    uint8_t* p = target.RowPointer(y);
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = table[0][p[0]];
      p[1] = table[1][p[1]];
      p[2] = table[2][p[2]];
    }
  }
  pixops::SetProgress(target, 1, 1);
  return true;
}
