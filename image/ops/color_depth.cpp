#include "image/ops/color_depth.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "image/ops/tone.h"
#include "image/pixel_access.h"

namespace {

constexpr size_t kChunkNodes = 1024;

inline uint8_t ClampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Adds weight/16 of an error (truncated toward zero) to one blue, green, red triple.
inline void AddError(uint8_t* p, int eb, int eg, int er, int weight) {
  p[0] = ClampByte(p[0] + eb * weight / 16);
  p[1] = ClampByte(p[1] + eg * weight / 16);
  p[2] = ClampByte(p[2] + er * weight / 16);
}

inline void SetProgress(Image& image, int y, int rows) {
  image.Settings().progress = int(int64_t(y) * 100 / rows);
}

inline bool EscapeRequested(const Image& image) { return StopRequested(image.Settings()); }

// A new image for a depth change: the target's settings, resolution and format, not its pixels.
bool StartResult(Image& result, const Image& target, int bits) {
  result.CopySettingsFrom(target);
  result.Header().biXPelsPerMeter = target.Header().biXPelsPerMeter;
  result.Header().biYPelsPerMeter = target.Header().biYPelsPerMeter;
  return result.Create(target.Width(), target.Height(), bits, target.Format()) != nullptr;
}

void LoadBlackWhite(Image& image) {
  image.SetPaletteEntry(0, 0, 0, 0, 0);
  image.SetPaletteEntry(1, 255, 255, 255, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nearest colour

NearestColorIndex::NearestColorIndex(const Image& image) {
  const RGBQUAD* pal = image.Palette();
  int count = 0;
  if (pal != nullptr) {
    uint32_t used = image.Header().biClrUsed;
    uint32_t important = image.Header().biClrImportant;
    count = int(std::min(important != 0 ? important : used, used));
  }
  Build(pal, count);
}

NearestColorIndex::NearestColorIndex(const RGBQUAD* table, int count) { Build(table, count); }

namespace {
constexpr int kCubeBits = 3;                    // 8 levels per channel in one cube
constexpr int kAxisBits = 8 - kCubeBits;
constexpr int kCubesPerAxis = 1 << kAxisBits;  // 32
}  // namespace

void NearestColorIndex::Build(const RGBQUAD* table, int count) {
  if (table == nullptr || count <= 0) return;
  entries_.assign(table, table + std::min(count, 256));
  cubes_.resize(size_t(kCubesPerAxis) * kCubesPerAxis * kCubesPerAxis);
  cubeBuilt_.assign(cubes_.size(), 0);
  cacheKeys_.assign(size_t(1) << 16, 0xFFFFFFFFu);
  cacheValues_.assign(size_t(1) << 16, 0);
}

const std::vector<uint8_t>& NearestColorIndex::Candidates(uint32_t cube) {
  std::vector<uint8_t>& list = cubes_[cube];
  if (cubeBuilt_[cube]) return list;
  cubeBuilt_[cube] = 1;
  const int lo[3] = {int(cube >> (2 * kAxisBits)) << kCubeBits,
                     int((cube >> kAxisBits) & (kCubesPerAxis - 1)) << kCubeBits,
                     int(cube & (kCubesPerAxis - 1)) << kCubeBits};
  const int hi[3] = {lo[0] + (1 << kCubeBits) - 1, lo[1] + (1 << kCubeBits) - 1,
                     lo[2] + (1 << kCubeBits) - 1};
  // An entry can be nearest to some colour of the cube only when its distance to the cube is
  // no more than the smallest distance within which some entry reaches the whole cube.
  const size_t n = entries_.size();
  std::vector<int> nearest(n);
  int bound = INT_MAX;
  for (size_t i = 0; i < n; ++i) {
    const int v[3] = {entries_[i].rgbRed, entries_[i].rgbGreen, entries_[i].rgbBlue};
    int dmin = 0, dmax = 0;
    for (int k = 0; k < 3; ++k) {
      const int below = v[k] < lo[k] ? lo[k] - v[k] : v[k] > hi[k] ? v[k] - hi[k] : 0;
      const int far = std::max(std::abs(v[k] - lo[k]), std::abs(v[k] - hi[k]));
      dmin += below * below;
      dmax += far * far;
    }
    nearest[i] = dmin;
    bound = std::min(bound, dmax);
  }
  for (size_t i = 0; i < n; ++i)
    if (nearest[i] <= bound) list.push_back(uint8_t(i));
  return list;
}

uint8_t NearestColorIndex::Search(int red, int green, int blue) {
  const uint32_t cube = (uint32_t(red >> kCubeBits) << (2 * kAxisBits)) |
                        (uint32_t(green >> kCubeBits) << kAxisBits) | uint32_t(blue >> kCubeBits);
  // In entry order, a strictly smaller distance wins: the lowest index among equals.
  int best = INT_MAX;
  uint8_t bestIndex = 0;
  for (uint8_t i : Candidates(cube)) {
    const RGBQUAD& e = entries_[i];
    const int dr = int(e.rgbRed) - red, dg = int(e.rgbGreen) - green, db = int(e.rgbBlue) - blue;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      bestIndex = i;
      if (d == 0) break;
    }
  }
  return bestIndex;
}

uint8_t NearestColorIndex::operator()(uint8_t red, uint8_t green, uint8_t blue) {
  if (entries_.empty()) return 0;
  const uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
  const uint32_t slot = (key * 0x9E3779B1u) >> 16;
  if (cacheKeys_[slot] == key) return cacheValues_[slot];
  const uint8_t index = Search(red, green, blue);
  cacheKeys_[slot] = key;
  cacheValues_[slot] = index;
  return index;
}

// ---------------------------------------------------------------------------------------------
// Octree quantizer

OctreeQuantizer::OctreeQuantizer(uint32_t maxColors, uint32_t bits)
    : maxColors_(maxColors), colorBits_(bits < 8 ? bits : 8) {}

OctreeQuantizer::~OctreeQuantizer() { FreeTree(); }

void OctreeQuantizer::FreeTree() {
  chunks_.clear();
  chunkUsed_ = 0;
  freeList_ = nullptr;
  tree_ = nullptr;
  leafCount_ = 0;
  for (auto& list : reducible_) list = nullptr;
}

OctreeNode* OctreeQuantizer::NewNode() {
  OctreeNode* node;
  if (freeList_ != nullptr) {
    node = freeList_;
    freeList_ = node->next;
  } else {
    if (chunks_.empty() || chunkUsed_ == kChunkNodes) {
      chunks_.push_back(std::make_unique<OctreeNode[]>(kChunkNodes));
      chunkUsed_ = 0;
    }
    node = &chunks_.back()[chunkUsed_++];
  }
  *node = OctreeNode{};
  return node;
}

void OctreeQuantizer::ReleaseNode(OctreeNode* node) {
  for (OctreeNode*& child : node->children) {
    if (child != nullptr) ReleaseNode(child);
    child = nullptr;
  }
  node->next = freeList_;
  freeList_ = node;
}

void OctreeQuantizer::InsertColor(uint8_t r, uint8_t g, uint8_t b) {
  OctreeNode** slot = &tree_;
  for (uint32_t level = 0;; ++level) {
    OctreeNode* node = *slot;
    if (node == nullptr) {
      node = NewNode();
      if (level == colorBits_) {
        node->isLeaf = true;
        ++leafCount_;
      } else {
        node->next = reducible_[level];
        reducible_[level] = node;
      }
      *slot = node;
    }
    if (node->isLeaf) {
      node->pixelCount += 1;
      node->redSum += r;
      node->greenSum += g;
      node->blueSum += b;
      return;
    }
    const unsigned mask = 0x80u >> level;
    const unsigned shift = 7 - level;
    unsigned index = ((r & mask) >> shift) * 4 + ((g & mask) >> shift) * 2 + ((b & mask) >> shift);
    slot = &node->children[index];
  }
}

bool OctreeQuantizer::MergeDeepestNode() {
  if (colorBits_ == 0) return false;
  int level = int(colorBits_) - 1;
  while (level > 0 && reducible_[level] == nullptr) --level;
  OctreeNode* node = reducible_[level];
  if (node == nullptr) return false;
  reducible_[level] = node->next;
  node->next = nullptr;
  uint32_t k = 0;
  for (OctreeNode*& child : node->children) {
    if (child == nullptr) continue;
    node->pixelCount += child->pixelCount;
    node->redSum += child->redSum;
    node->greenSum += child->greenSum;
    node->blueSum += child->blueSum;
    ReleaseNode(child);
    child = nullptr;
    ++k;
  }
  node->isLeaf = true;
  // A node without children (only after a failed allocation) becomes one more leaf.
  if (k == 0) ++leafCount_;
  else leafCount_ -= (k - 1);
  return true;
}

void OctreeQuantizer::ReduceToLimit() {
  while (leafCount_ > maxColors_) {
    if (!MergeDeepestNode()) break;
  }
}

namespace {

// Feeds the pixels of rows described by `rowAt` into `insert`, one colour per pixel.
template <typename RowAt, typename Insert>
void FeedPixels(int width, int height, int bpp, const RGBQUAD* palette, uint32_t entries,
                RowAt rowAt, Insert insert) {
  std::vector<uint8_t> indices(bpp == 24 ? 0 : size_t(width));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rowAt(y);
    if (bpp == 24) {
      for (int x = 0; x < width; ++x, row += 3) insert(row[2], row[1], row[0]);
    } else {
      UnpackRowIndices(row, width, bpp, indices.data());
      for (int x = 0; x < width; ++x) {
        RGBQUAD c = indices[size_t(x)] < entries ? palette[indices[size_t(x)]] : RGBQUAD{};
        insert(c.rgbRed, c.rgbGreen, c.rgbBlue);
      }
    }
  }
}

}  // namespace

template <class RowAt>
bool OctreeQuantizer::CollectRows(int width, int height, int bpp, const RGBQUAD* palette,
                                  uint32_t entries, RowAt rowAt) {
  try {
    FeedPixels(width, height, bpp, palette, entries, rowAt, [&](uint8_t r, uint8_t g, uint8_t b) {
      InsertColor(r, g, b);
      ReduceToLimit();
    });
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool OctreeQuantizer::CollectColors(const Image& image) {
  if (!image.HasBlock()) return false;
  const int bpp = image.Bpp();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  return CollectRows(image.Width(), image.Height(), bpp, image.Palette(),
                     uint32_t(image.PaletteSize()), [&](int y) { return image.RowPointer(y); });
}

bool OctreeQuantizer::CollectOpaqueColors(const Image& image, uint8_t threshold) {
  if (!image.HasBlock() || image.Bpp() != 24) return false;
  const int width = image.Width();
  const uint8_t* alpha = image.AlphaPlane();
  try {
    for (int y = 0; y < image.Height(); ++y) {
      const uint8_t* row = image.RowPointer(y);
      const uint8_t* a = alpha != nullptr ? alpha + size_t(y) * size_t(width) : nullptr;
      for (int x = 0; x < width; ++x, row += 3) {
        if (a != nullptr && a[x] < threshold) continue;
        InsertColor(row[2], row[1], row[0]);
        ReduceToLimit();
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool OctreeQuantizer::CollectColors(const uint8_t* block, size_t blockBytes) {
  if (block == nullptr || blockBytes < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, block, sizeof h);
  const int bpp = h.biBitCount;
  if (h.biSize != sizeof h || h.biWidth <= 0 || h.biHeight <= 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  uint64_t entries = h.biClrUsed;
  if (bpp != 24 && entries == 0) entries = uint64_t(1) << bpp;
  if (entries > 256) return false;
  const uint64_t rowBytes = DibRowBytes(h.biWidth, bpp);
  const uint64_t pixelsOffset = sizeof h + entries * 4;
  if (rowBytes * uint64_t(h.biHeight) > blockBytes - std::min<uint64_t>(pixelsOffset, blockBytes) ||
      pixelsOffset > blockBytes)
    return false;
  RGBQUAD palette[256];
  std::memcpy(palette, block + sizeof h, size_t(entries) * 4);
  const uint8_t* pixels = block + pixelsOffset;
  return CollectRows(h.biWidth, h.biHeight, bpp, palette, uint32_t(entries),
                     [&](int y) { return pixels + uint64_t(y) * rowBytes; });
}

namespace {

void WriteLeaves(const OctreeNode* node, RGBQUAD* table, size_t capacity, uint32_t& written) {
  if (node == nullptr) return;
  if (node->isLeaf) {
    if (written >= capacity) return;
    RGBQUAD& c = table[written++];
    uint64_t n = node->pixelCount;
    c.rgbRed = n ? uint8_t(node->redSum / n) : 0;
    c.rgbGreen = n ? uint8_t(node->greenSum / n) : 0;
    c.rgbBlue = n ? uint8_t(node->blueSum / n) : 0;
    c.rgbReserved = 0;
    return;
  }
  for (const OctreeNode* child : node->children) WriteLeaves(child, table, capacity, written);
}

}  // namespace

uint32_t OctreeQuantizer::WriteColorTable(RGBQUAD* table, size_t capacity) const {
  uint32_t written = 0;
  if (table != nullptr) WriteLeaves(tree_, table, capacity, written);
  return written;
}

// ---------------------------------------------------------------------------------------------
// Depth changes

namespace {

// Floyd-Steinberg reduction of a 24-bit image's rows into `result` at `bits` per pixel, through
// two working rows so that the source stays intact. With an alpha plane, pixels below
// `threshold` take `reserved` and neither take nor pass on an error.
bool DiffuseTrueColorRows(Image& target, Image& result, int bits, NearestColorIndex& toNew,
                          const RGBQUAD* palette, const uint8_t* alpha, uint8_t threshold,
                          uint8_t reserved) {
  const int width = target.Width(), height = target.Height();
  const size_t rowLen = size_t(width) * 3;
  std::vector<uint8_t> cur(rowLen), nxt(rowLen), indices(static_cast<size_t>(width));
  std::memcpy(cur.data(), target.RowPointer(0), rowLen);
  if (height > 1) std::memcpy(nxt.data(), target.RowPointer(1), rowLen);
  auto kept = [threshold](const uint8_t* a, int x) { return a == nullptr || a[x] >= threshold; };
  for (int y = 0; y < height; ++y) {
    SetProgress(target, y, height);
    if (EscapeRequested(target)) return false;
    const bool below = y + 1 < height;
    const uint8_t* a = alpha != nullptr ? alpha + size_t(y) * size_t(width) : nullptr;
    const uint8_t* aBelow = a != nullptr && below ? a + width : nullptr;
    uint8_t* c = cur.data();
    uint8_t* n = nxt.data();
    for (int x = 0; x < width; ++x) {
      if (!kept(a, x)) {
        indices[size_t(x)] = reserved;
        continue;
      }
      uint8_t* p = c + size_t(x) * 3;
      const uint8_t k = toNew(p[2], p[1], p[0]);
      indices[size_t(x)] = k;
      const RGBQUAD q = palette[k];
      const int eb = int(p[0]) - q.rgbBlue;
      const int eg = int(p[1]) - q.rgbGreen;
      const int er = int(p[2]) - q.rgbRed;
      if (eb == 0 && eg == 0 && er == 0) continue;
      if (x + 1 < width && kept(a, x + 1)) AddError(p + 3, eb, eg, er, 7);
      if (below) {
        uint8_t* d = n + size_t(x) * 3;
        if (x > 0 && kept(aBelow, x - 1)) AddError(d - 3, eb, eg, er, 2);
        if (kept(aBelow, x)) AddError(d, eb, eg, er, 4);
        if (x + 1 < width && kept(aBelow, x + 1)) AddError(d + 3, eb, eg, er, 1);
      }
    }
    PackRowIndices(indices.data(), width, bits, result.RowPointer(y));
    cur.swap(nxt);
    if (y + 2 < height) std::memcpy(nxt.data(), target.RowPointer(y + 2), rowLen);
  }
  return true;
}

}  // namespace

bool ReduceColorDepth(Image& target, int bits, bool errorDiffusion, const RGBQUAD* table,
                      int importantColors) {
  if (!target.HasBlock() || target.Bpp() < bits) return false;
  const int depth = target.Bpp();
  if (bits == depth) {
    int64_t own = target.Header().biClrImportant;
    if (importantColors == 0 || (own != 0 && own < importantColors)) return true;
  }
  if (bits != 1 && bits != 4 && bits != 8) return false;

  const int width = target.Width();
  const int height = target.Height();
  Image result(target.Format());
  if (!StartResult(result, target, bits)) return false;
  if (importantColors != 0) result.SetImportantColors(importantColors);
  if (target.HasAlpha() && !result.CopyAlphaFrom(target)) return false;
  const int entries = 1 << bits;
  if (table != nullptr) result.LoadPalette(table, entries);
  else if (bits == 1) LoadBlackWhite(result);
  else result.LoadSystemPalette();

  const RGBQUAD* newPalette = result.Palette();
  NearestColorIndex toNew(result);
  std::vector<uint8_t> indices(static_cast<size_t>(width));

  if (depth != 24) {
    // Palette source: colours are table entries, indices are unpacked per row.
    const RGBQUAD* srcPalette = target.Palette();
    const int srcEntries = target.PaletteSize();
    if (!errorDiffusion) {
      uint8_t lut[256] = {};
      for (int i = 0; i < srcEntries; ++i) lut[i] = toNew(srcPalette[i]);
      std::vector<uint8_t> src(static_cast<size_t>(width));
      for (int y = 0; y < height; ++y) {
        SetProgress(target, y, height);
        if (EscapeRequested(target)) return false;
        UnpackRowIndices(target.RowPointer(y), width, depth, src.data());
        for (int x = 0; x < width; ++x) indices[size_t(x)] = lut[src[size_t(x)]];
        PackRowIndices(indices.data(), width, bits, result.RowPointer(y));
      }
    } else {
      // The diffused error moves the source's own pixels to other entries of its own table;
      // two working rows stand in for the source so that it stays intact until the end.
      NearestColorIndex toSource(target);
      std::vector<uint8_t> cur(static_cast<size_t>(width)), nxt(static_cast<size_t>(width));
      UnpackRowIndices(target.RowPointer(0), width, depth, cur.data());
      if (height > 1) UnpackRowIndices(target.RowPointer(1), width, depth, nxt.data());
      auto spread = [&](uint8_t& index, int eb, int eg, int er, int weight) {
        RGBQUAD c = srcPalette[index];
        uint8_t p[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
        AddError(p, eb, eg, er, weight);
        index = toSource(p[2], p[1], p[0]);
      };
      for (int y = 0; y < height; ++y) {
        SetProgress(target, y, height);
        if (EscapeRequested(target)) return false;
        const bool below = y + 1 < height;
        for (int x = 0; x < width; ++x) {
          RGBQUAD c = srcPalette[cur[size_t(x)]];
          uint8_t k = toNew(c);
          indices[size_t(x)] = k;
          const RGBQUAD q = newPalette[k];
          int eb = int(c.rgbBlue) - q.rgbBlue;
          int eg = int(c.rgbGreen) - q.rgbGreen;
          int er = int(c.rgbRed) - q.rgbRed;
          if (x + 1 < width) spread(cur[size_t(x) + 1], eb, eg, er, 7);
          if (below) {
            if (x > 0) spread(nxt[size_t(x) - 1], eb, eg, er, 2);
            spread(nxt[size_t(x)], eb, eg, er, 4);
            if (x + 1 < width) spread(nxt[size_t(x) + 1], eb, eg, er, 1);
          }
        }
        PackRowIndices(indices.data(), width, bits, result.RowPointer(y));
        cur.swap(nxt);
        if (y + 2 < height) UnpackRowIndices(target.RowPointer(y + 2), width, depth, nxt.data());
      }
    }
  } else if (!errorDiffusion) {
    for (int y = 0; y < height; ++y) {
      SetProgress(target, y, height);
      if (EscapeRequested(target)) return false;
      const uint8_t* p = target.RowPointer(y);
      for (int x = 0; x < width; ++x, p += 3) indices[size_t(x)] = toNew(p[2], p[1], p[0]);
      PackRowIndices(indices.data(), width, bits, result.RowPointer(y));
    }
  } else if (!DiffuseTrueColorRows(target, result, bits, toNew, newPalette, nullptr, 0, 0)) {
    return false;
  }
  result.Settings().progress = target.Settings().progress;
  result.InvalidateMemo();
  target.TakeOver(result);
  return true;
}

bool IncreaseColorDepth(Image& target, int bits) {
  if (!target.HasBlock()) return false;
  const int depth = target.Bpp();
  if (bits == depth) return true;
  const int width = target.Width();
  const int height = target.Height();
  const bool toPalette = (bits == 4 && depth == 1) || (bits == 8 && (depth == 1 || depth == 4));
  const bool toTrue = bits == 24 && depth <= 8;
  if (!toPalette && !toTrue) return false;

  Image result(target.Format());
  if (!StartResult(result, target, bits)) return false;
  std::vector<uint8_t> indices(static_cast<size_t>(width));
  const RGBQUAD* pal = target.Palette();

  if (toPalette) {
    result.LoadPalette(pal, target.PaletteSize());
    if (target.HasAlpha() && !result.CopyAlphaFrom(target)) return false;
    for (int y = 0; y < height; ++y) {
      UnpackRowIndices(target.RowPointer(y), width, depth, indices.data());
      PackRowIndices(indices.data(), width, bits, result.RowPointer(y));
    }
  } else {
    if (target.TransparentIndex() >= 0)
      result.SetTransparentColor(target.PaletteEntry(target.TransparentIndex()));
    // Colour table alpha becomes a plane only when the image has no plane of its own.
    bool alphaFromTable = false;
    if (target.HasAlpha()) {
      if (!result.CopyAlphaFrom(target)) return false;
    } else if (target.PaletteHasAlpha()) {
      result.CreateAlpha();
      if (!result.HasAlpha()) return false;
      alphaFromTable = true;
    }
    uint8_t* alpha = result.AlphaPlane();
    for (int y = 0; y < height; ++y) {
      SetProgress(target, y, height);
      if (EscapeRequested(target)) return false;
      UnpackRowIndices(target.RowPointer(y), width, depth, indices.data());
      uint8_t* d = result.RowPointer(y);
      uint8_t* a = alphaFromTable ? alpha + size_t(y) * size_t(width) : nullptr;
      for (int x = 0; x < width; ++x, d += 3) {
        const RGBQUAD c = pal[indices[size_t(x)]];
        d[0] = c.rgbBlue;
        d[1] = c.rgbGreen;
        d[2] = c.rgbRed;
        if (a != nullptr) a[x] = c.rgbReserved;
      }
    }
  }
  target.TakeOver(result);
  return true;
}

namespace {

// A palette image whose kept pixels leave an index free: that index marks the others.
bool KeyFreeIndex(Image& target, uint8_t threshold) {
  const int width = target.Width(), height = target.Height(), bpp = target.Bpp();
  const uint8_t* alpha = target.AlphaPlane();
  bool used[256] = {};
  std::vector<uint8_t> indices(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    UnpackRowIndices(target.RowPointer(y), width, bpp, indices.data());
    const uint8_t* a = alpha + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x)
      if (a[x] >= threshold) used[indices[size_t(x)]] = true;
  }
  int free = -1;
  for (int i = 0; i < (1 << bpp) && free < 0; ++i)
    if (!used[i]) free = i;
  if (free < 0) return false;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = target.RowPointer(y);
    const uint8_t* a = alpha + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x)
      if (a[x] < threshold) PutIndex(row, size_t(x), bpp, uint8_t(free));
  }
  target.SetTransparentIndex(free);
  target.InvalidateMemo();
  return true;
}

}  // namespace

bool ReduceWithTransparentIndex(Image& target, uint8_t threshold) {
  if (!target.HasBlock() || !target.HasAlpha()) return false;
  const int width = target.Width(), height = target.Height();
  const uint8_t* alpha = target.AlphaPlane();
  const size_t count = size_t(width) * size_t(height);
  if (std::none_of(alpha, alpha + count, [threshold](uint8_t a) { return a < threshold; }))
    return false;
  if (target.Bpp() != 24) {
    if (KeyFreeIndex(target, threshold)) return true;
    if (!IncreaseColorDepth(target, 24)) return false;
    alpha = target.AlphaPlane();
    if (alpha == nullptr) return false;
  }

  // The kept pixels' colours take entries 0 ... n - 1; entry n is the transparent one.
  RGBQUAD table[256] = {};
  uint32_t n = 0;
  {
    OctreeQuantizer quantizer(255, 8);
    if (!quantizer.CollectOpaqueColors(target, threshold)) return false;
    n = quantizer.WriteColorTable(table, 255);
  }
  const uint8_t reserved = uint8_t(n);

  Image result(target.Format());
  if (!StartResult(result, target, 8)) return false;
  if (!result.CopyAlphaFrom(target)) return false;
  result.LoadPalette(table, 256);
  NearestColorIndex toNew(table, int(std::max<uint32_t>(n, 1)));

  // Error diffusion among kept pixels only: a transparent pixel neither takes nor passes on an
  // error.
  if (n == 0) {
    std::vector<uint8_t> indices(static_cast<size_t>(width), reserved);
    for (int y = 0; y < height; ++y) PackRowIndices(indices.data(), width, 8, result.RowPointer(y));
  } else if (!DiffuseTrueColorRows(target, result, 8, toNew, table, alpha, threshold, reserved)) {
    return false;
  }
  result.Settings().progress = target.Settings().progress;
  result.SetTransparentIndex(reserved);
  result.InvalidateMemo();
  target.TakeOver(result);
  return true;
}

bool PaletteHoldsColor(const Image& image, RGBQUAD color) {
  if (!image.HasBlock() || image.Bpp() == 24) return true;
  const RGBQUAD* table = image.Palette();
  if (table == nullptr) return false;
  for (int i = 0; i < image.PaletteSize(); ++i)
    if (table[i].rgbRed == color.rgbRed && table[i].rgbGreen == color.rgbGreen &&
        table[i].rgbBlue == color.rgbBlue)
      return true;
  return false;
}

bool DitherImage(Image& target, int /*method: only Floyd-Steinberg exists*/) {
  if (!target.HasBlock()) return false;
  if (target.Bpp() == 1) return true;
  if (!ConvertToGray(target)) return false;
  // After the grey conversion every pixel's index is its grey level.
  const int width = target.Width();
  const int height = target.Height();
  Image result(target.Format());
  if (!StartResult(result, target, 1)) return false;
  if (target.HasAlpha() && !result.CopyAlphaFrom(target)) return false;
  LoadBlackWhite(result);

  std::vector<uint8_t> cur(static_cast<size_t>(width)), nxt(static_cast<size_t>(width)), bitsRow(static_cast<size_t>(width));
  std::memcpy(cur.data(), target.RowPointer(0), size_t(width));
  if (height > 1) std::memcpy(nxt.data(), target.RowPointer(1), size_t(width));
  for (int y = 0; y < height; ++y) {
    SetProgress(target, y, height);
    if (EscapeRequested(target)) return false;
    const bool below = y + 1 < height;
    uint8_t* c = cur.data();
    uint8_t* n = nxt.data();
    for (int x = 0; x < width; ++x) {
      const int v = c[x];
      int e;
      if (v <= 128) {
        bitsRow[size_t(x)] = 0;
        e = v;
      } else {
        bitsRow[size_t(x)] = 1;
        e = v - 255;
      }
      if (e == 0) continue;
      if (x + 1 < width) c[x + 1] = ClampByte(c[x + 1] + e * 7 / 16);
      if (below) {
        if (x > 0) n[x - 1] = ClampByte(n[x - 1] + e * 3 / 16);
        n[x] = ClampByte(n[x] + e * 5 / 16);
        if (x + 1 < width) n[x + 1] = ClampByte(n[x + 1] + e * 1 / 16);
      }
    }
    PackRowIndices(bitsRow.data(), width, 1, result.RowPointer(y));
    cur.swap(nxt);
    if (y + 2 < height) std::memcpy(nxt.data(), target.RowPointer(y + 2), size_t(width));
  }
  result.Settings().progress = target.Settings().progress;
  target.TakeOver(result);
  return true;
}
