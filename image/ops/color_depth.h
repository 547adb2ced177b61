// Moving an image between 1, 4, 8 and 24 bits per pixel: the octree colour quantizer, the
// reduction onto a colour table (with or without error diffusion), raising the depth without
// changing a colour, and dithering to black and white.
//
// The tables the quantizer writes end up in every GIF this program saves, so its insertion,
// merge order and table order are fixed and must not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"

struct OctreeNode {
  bool isLeaf = false;
  // 64-bit so that large single-colour areas of big photographs do not overflow the sums.
  uint64_t pixelCount = 0;
  uint64_t redSum = 0;
  uint64_t greenSum = 0;
  uint64_t blueSum = 0;
  OctreeNode* children[8] = {};
  OctreeNode* next = nullptr;  // next inner node of the same level (the reducible list)
};

// Builds a colour table of at most maxColors entries from the colours of one image. The tree
// never holds more than maxColors leaves: after every pixel the deepest, most recently created
// inner node is merged into a leaf until the count fits.
class OctreeQuantizer {
 public:
  // bits is the depth of the tree, at most 8.
  OctreeQuantizer(uint32_t maxColors, uint32_t bits);
  virtual ~OctreeQuantizer();
  OctreeQuantizer(const OctreeQuantizer&) = delete;
  OctreeQuantizer& operator=(const OctreeQuantizer&) = delete;

  // Feeds every pixel of the image, rows from 0 (the bottom row) and each row from x = 0.
  // False for an image without pixels, a depth other than 1, 4, 8 or 24, or when memory runs out.
  bool CollectColors(const Image& image);
  // The same over a pixel block laid out as the image model's block (40-byte header, colour
  // table, bottom-up rows padded to 32-bit words), `blockBytes` long. The header is checked
  // against the length before anything is read.
  bool CollectColors(const uint8_t* block, size_t blockBytes);

  // Writes one entry per leaf (depth first, children in index order) into table[0 ...], each
  // the average colour of its pixels with the fourth byte 0, and returns the number written.
  // Entries past them are left as they are, so callers clear the table first. At most
  // `capacity` entries are written.
  uint32_t WriteColorTable(RGBQUAD* table, size_t capacity) const;

  // Feeds only the pixels of a 24-bit image whose alpha is at least `threshold` (every pixel
  // when it has no alpha plane). False for another depth or when memory runs out.
  bool CollectOpaqueColors(const Image& image, uint8_t threshold);

  uint32_t LeafCount() const { return leafCount_; }
  uint32_t MaxColors() const { return maxColors_; }
  uint32_t ColorBits() const { return colorBits_; }

 private:
  void InsertColor(uint8_t r, uint8_t g, uint8_t b);
  bool MergeDeepestNode();
  void FreeTree();
  OctreeNode* NewNode();
  void ReleaseNode(OctreeNode* node);
  void ReduceToLimit();
  // Inserts every pixel of rows 0 to height − 1 (`rowAt(y)` gives row y), keeping the tree
  // within the limit; false when memory runs out.
  template <class RowAt>
  bool CollectRows(int width, int height, int bpp, const RGBQUAD* palette, uint32_t entries,
                   RowAt rowAt);

  OctreeNode* tree_ = nullptr;
  uint32_t leafCount_ = 0;
  OctreeNode* reducible_[9] = {};
  uint32_t maxColors_ = 0;
  uint32_t colorBits_ = 8;

  // Nodes come from a pool and go back to a free list when merged, so that the constant
  // create-and-merge churn of a photograph does not go through the allocator.
  std::vector<std::unique_ptr<OctreeNode[]>> chunks_;
  size_t chunkUsed_ = 0;
  OctreeNode* freeList_ = nullptr;
};

// Maps the image onto a colour table at a lower depth (1, 4 or 8 bits). `table` holds 2, 16 or
// 256 entries for 1, 4 or 8 bits; without one, 1 bit gets black and white and 4 and 8 bits the
// system palette. With errorDiffusion the rounding error of each pixel is spread over four
// neighbours (7, 2, 4 and 1 sixteenths). importantColors non-zero limits the entries searched.
// The image keeps its settings and alpha plane. False for an image without pixels, a depth
// below `bits`, a bits value other than 1, 4 or 8, or when the result cannot be created; true,
// doing nothing, when the depth already equals `bits` and no narrower important-colour count
// is asked for.
bool ReduceColorDepth(Image& target, int bits, bool errorDiffusion, const RGBQUAD* table,
                      int importantColors);

// Raises the depth to 4, 8 or 24 bits without changing any colour. Palette images raised to 24
// bits turn colour table alpha (fourth bytes) into an alpha plane and a transparent index into
// the transparent colour. False, image unchanged, for lowering or an unsupported depth.
bool IncreaseColorDepth(Image& target, int bits);

// For a format that stores one transparent index instead of an alpha plane: every pixel whose
// alpha is below `threshold` takes one reserved index, which becomes the image's transparent
// index, and the other pixels keep their colours as far as the format allows. A palette image
// with an index that none of those other pixels uses keeps its depth and takes that index; any
// other image goes to 8 bits, with a colour table of at most 255 entries that the octree
// quantizer builds from the other pixels alone, and error diffusion among them only. The alpha
// plane is kept. False, image unchanged, when the image has no alpha plane or no pixel below
// the threshold (or the result cannot be made).
bool ReduceWithTransparentIndex(Image& target, uint8_t threshold);

// True when the image can show the colour as it is: a 24-bit image always, a palette image when
// one of its colour table entries has that red, green and blue.
bool PaletteHoldsColor(const Image& image, RGBQUAD color);

// Black and white by Floyd-Steinberg error diffusion on the grey levels (the image is first
// turned grey). Only method 0 exists; any other value is treated as 0.
bool DitherImage(Image& target, int method);

// The colour table search of Image::NearestIndex (squared RGB distance over the first
// important-colour-count entries, the lowest index among equal distances), with the same
// answers, but fast: colour space is cut into cubes, and each cube, when first met, gets the
// list of the entries that can be nearest to any colour inside it; a small cache remembers
// recent answers. Built from a snapshot of the image's table; rebuild after a change.
class NearestColorIndex {
 public:
  explicit NearestColorIndex(const Image& image);
  NearestColorIndex(const RGBQUAD* table, int count);
  uint8_t operator()(uint8_t red, uint8_t green, uint8_t blue);
  uint8_t operator()(RGBQUAD c) { return (*this)(c.rgbRed, c.rgbGreen, c.rgbBlue); }

 private:
  void Build(const RGBQUAD* table, int count);
  const std::vector<uint8_t>& Candidates(uint32_t cube);
  uint8_t Search(int red, int green, int blue);

  std::vector<RGBQUAD> entries_;
  std::vector<std::vector<uint8_t>> cubes_;  // candidate entry numbers, ascending
  std::vector<uint8_t> cubeBuilt_;
  std::vector<uint32_t> cacheKeys_;
  std::vector<uint8_t> cacheValues_;
};
