// The in-memory image: one raster of 1, 4, 8 or 24 bits per pixel in the layout of a
// device-independent bitmap (header, colour table, bottom-up rows padded to 32-bit words),
// an optional 8-bit alpha plane and a settings block that travels with the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/cancel_token.h"
#include "image/frames.h"

// A colour in the image layer: blue, green, red, fourth byte (alpha where an operation says so).
// Read as one little-endian 32-bit number the blue byte is the lowest.
struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;

  friend bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
           a.rgbReserved == b.rgbReserved;
  }
  friend bool operator!=(const RGBQUAD& a, const RGBQUAD& b) { return !(a == b); }
};
static_assert(sizeof(RGBQUAD) == 4);

inline RGBQUAD MakeRgbQuad(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth = 0) {
  RGBQUAD c;
  c.rgbBlue = blue;
  c.rgbGreen = green;
  c.rgbRed = red;
  c.rgbReserved = fourth;
  return c;
}
// 0xFFRRGGBB-style number with blue lowest.
inline uint32_t RgbQuadToU32(RGBQUAD c) {
  return uint32_t(c.rgbBlue) | (uint32_t(c.rgbGreen) << 8) | (uint32_t(c.rgbRed) << 16) |
         (uint32_t(c.rgbReserved) << 24);
}
inline RGBQUAD U32ToRgbQuad(uint32_t v) {
  return MakeRgbQuad(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24));
}

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;  // informational only: never used to address memory
  int32_t biXPelsPerMeter = 3780;
  int32_t biYPelsPerMeter = 3780;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Format numbers; every per-format table is indexed by them.
namespace ImageFormat {
enum : int {
  AutoDetect = 0,
  Bmp = 1,
  Gif = 2,
  Jpg = 3,
  Png = 4,
  Ico = 5,
  Tif = 6,
  Tga = 7,
  Pcx = 8,
  Wbmp = 9,
  Wmf = 10,
  Jp2 = 11,
  Jpc = 12,
  Pgx = 13,
  Pnm = 14,
  Ras = 15,
  Webp = 16,
  Heif = 17,  // HEIF and AVIF: one container, read by one codec; written as HEIC
  Avif = 18,  // AVIF output (read as Heif)
  Jxl = 19,
  Raw = 20,   // camera raw files, read only
};
}  // namespace ImageFormat
constexpr int FormatCount = 21;

class Image;

// What a file says about its picture beyond the pixels, kept from input to output: the EXIF
// block (as a TIFF structure starting at its byte-order mark, without the "Exif" prefix of
// JPEG), the ICC colour profile and the XMP packet, each empty when the file had none.
struct ImageMetadata {
  std::vector<uint8_t> exif;
  std::vector<uint8_t> icc;
  std::vector<uint8_t> xmp;
  bool Empty() const { return exif.empty() && icc.empty() && xmp.empty(); }
};
// Shared and never changed once made, so that copies of an image (effects, ghosts, settings
// copies) carry it for nothing; a change makes a new block.
using ImageMetadataPtr = std::shared_ptr<const ImageMetadata>;

struct ImageSettings {
  uint32_t rowBytes = 0;
  uint8_t* pixels = nullptr;
  const Image* ghostOf = nullptr;
  int32_t format = 0;
  char lastError[256] = {};
  // Set by a decoder that recovered from damage (a file cut short, corrupt data) and still gave
  // a picture: the reader's own words. Empty for a file read whole; cleared by every load.
  char warning[256] = {};
  int32_t progress = 0;
  // -1 asks a decoder for the picture's width and height only; any other non-zero value stops
  // the work at its next poll.
  int32_t escape = 0;
  // Stops the work at its next poll once requested, from any thread. Owned by whoever handed
  // it to the image (a run), which outlives the image's work.
  const CancelToken* cancel = nullptr;
  int32_t transparentIndex = -1;
  RGBQUAD transparentColor{};
  uint8_t quality = 90;
  uint8_t decodeScale = 0;
  // The picture's size in its file when the decoder shrank it on load (decodeScale): the
  // effects that compute a size from the picture's own (resize, thumbnail) take this one, so
  // that they give the size a full decode gives. 0: the picture is at its file's size.
  int32_t fileWidth = 0;
  int32_t fileHeight = 0;
  int32_t frameToRead = 0;
  int32_t frameCount = 0;
  int32_t delayTime = 0;
  int32_t xDpi = 96;
  int32_t yDpi = 96;
  uint8_t alphaMax = 255;
  bool alphaPalette = false;
  int32_t frameOffsetX = 0;
  int32_t frameOffsetY = 0;
  uint32_t formatOptions[FormatCount] = {};
  RGBQUAD memoColor{};
  uint8_t memoIndex = 0;
  bool memoValid = false;
  // Filled by the readers that find metadata; written by the writers whose format has a place
  // for it. Null when there is none.
  ImageMetadataPtr metadata;
  // The JPEG file the picture was read from, set by a run only while no step has changed the
  // pixels since, so that a lossless JPEG XL writer can recompress it instead; null otherwise.
  std::shared_ptr<const std::vector<uint8_t>> jpegSource;
  // Asks a reader that knows frames or pages for all of them (image/frames.h); frameToRead is
  // then not used. Readers of one-picture formats read their picture as before.
  bool readAllFrames = false;
  // Frames 1 to N-1 and every frame's timing, set by such a reader when the file held more
  // than one frame; null otherwise.
  FrameSequencePtr frames;
  // Asks the readers of RGB samples deeper than 8 bits (PNG, TIFF) to convert them from the
  // file's profile to sRGB before reducing them to 8 bits; the metadata then carries the sRGB
  // profile (SrgbProfile in image/ops/colour_convert.h).
  bool wideToSrgb = false;
};

// The cancel token alone is set (for the polls where a negative escape word means something
// else).
inline bool CancelTokenSet(const ImageSettings& settings) {
  return settings.cancel != nullptr && settings.cancel->Requested();
}
// True when work on an image with these settings is to stop: a non-zero escape word or a
// requested cancel token. The image operations and the decoders poll it.
inline bool StopRequested(const ImageSettings& settings) {
  return settings.escape != 0 || CancelTokenSet(settings);
}

// The image layer's memory limit, in the units of the image model's check: an image is refused
// when width × height × bits per pixel / 256 exceeds it. The default is 256,000,000; fuzzing and
// tests lower it. Thread-safe.
uint64_t ImageMemoryLimit();
void SetImageMemoryLimit(uint64_t limit);
// True when an image of this size and depth passes the memory limit (all in wide arithmetic).
bool ImageSizeAllowed(int64_t width, int64_t height, int bpp);
// True when a work buffer of `bytes` bytes is within the same budget (bytes × 8 / 256 ≤ limit).
bool BufferSizeAllowed(uint64_t bytes);

// rowBytes for a width and depth: whole 32-bit words.
inline uint64_t DibRowBytes(int64_t width, int bpp) {
  return ((uint64_t(bpp) * uint64_t(width) + 31) / 32) * 4;
}

class Image {
 public:
  explicit Image(int format = ImageFormat::AutoDetect);
  Image(int width, int height, int bpp, int format);
  Image(const Image& source, bool withPixels, bool withAlpha);
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Lifetime and copying.
  uint8_t* Create(int64_t width, int64_t height, int bpp, int format);
  // The same for a decoder that writes every pixel byte of every row itself: the pixels are
  // left as the allocator gives them (no pass over the whole raster first), while the colour
  // table and each row's padding after its last pixel are zeroed. A decoder that may stop
  // short of some rows (a file cut in its image data) zeroes them with ZeroRows before it
  // returns the picture, so no stale heap byte ever reaches an output.
  uint8_t* CreateUnfilled(int64_t width, int64_t height, int bpp, int format);
  // Zeroes stored rows [first, first + count) (stored order: row 0 is the bottom one).
  void ZeroRows(int first, int count);
  void FreeBuffers();
  void CopyFrom(const Image& source, bool withPixels, bool withAlpha);
  void CopySettingsFrom(const Image& source);
  // Moves the source's buffers and settings into this image. The cancel token stays with this
  // image when it has one: a result built apart from its target must not drop the target's.
  void TakeOver(Image& source);
  void FillBytes(uint8_t value);
  // Shares the block and alpha plane of `source` (header and settings copied) without owning
  // them; used by encoders, which must never free through a ghost.
  void MakeGhostOf(const Image& source);

  // Queries.
  int Width() const { return header_.biWidth; }
  int Height() const { return header_.biHeight; }
  int Bpp() const { return header_.biBitCount; }
  uint32_t RowBytes() const { return settings_.rowBytes; }
  int PaletteSize() const { return int(header_.biClrUsed); }
  bool HasPalette() const { return block_ != nullptr && header_.biClrUsed != 0; }
  bool HasBlock() const { return block_ != nullptr; }
  int Format() const { return settings_.format; }
  void SetFormat(int format) { settings_.format = format; }
  uint8_t* Block() const { return block_; }
  // The colour table inside the block (none without a block or for 24 bits).
  RGBQUAD* Palette() const;
  uint8_t* Pixels() const { return block_ ? settings_.pixels : nullptr; }
  uint8_t* RowPointer(int y) const;
  uint64_t ImageBytes() const { return uint64_t(settings_.rowBytes) * uint64_t(Height()); }
  uint64_t DibSize() const;
  bool Contains(int x, int y) const {
    return block_ != nullptr && x >= 0 && y >= 0 && x < Width() && y < Height();
  }
  const char* LastError() const { return settings_.lastError; }
  void SetLastError(const char* text);
  const char* Warning() const { return settings_.warning; }
  // Keeps at most 255 characters; null or "" clears it.
  void SetWarning(const char* text);
  // The first damage a decoder reports is kept: later ones are most often its consequences.
  void AddWarning(const char* text) {
    if (settings_.warning[0] == '\0') SetWarning(text);
  }

  const BITMAPINFOHEADER& Header() const { return header_; }
  BITMAPINFOHEADER& Header() { return header_; }
  // Copies the image's own header into the block (writers that emit the block do this first).
  void RefreshBlockHeader();
  const ImageSettings& Settings() const { return settings_; }
  ImageSettings& Settings() { return settings_; }

  // Pixels and palette.
  uint8_t ReadIndex(int x, int y) const;
  void WriteIndex(int x, int y, uint8_t index);
  RGBQUAD ReadColor(int x, int y, bool withAlpha) const;
  RGBQUAD ReadColorUnchecked(int x, int y) const;
  void WriteColor(int x, int y, RGBQUAD colour, bool withAlpha);
  RGBQUAD PaletteEntry(int i) const;
  void SetPaletteEntry(int i, RGBQUAD colour);
  void SetPaletteEntry(int i, uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth);
  void LoadPalette(const RGBQUAD* colours, int n);
  void LoadPaletteRgb(const uint8_t* rgbTriples, int n);
  void LoadPaletteChannels(int n, const uint8_t* reds, const uint8_t* greens,
                           const uint8_t* blues);
  bool ReadPaletteRgb(int i, uint8_t& red, uint8_t& green, uint8_t& blue) const;
  uint8_t NearestIndex(RGBQUAD colour);
  void LoadGrayRamp();
  bool IsIdentityGray() const;
  void LoadSystemPalette();
  void SwapPaletteEntries(int a, int b);
  void SetImportantColors(int n);
  void SwapRedBlue(uint8_t* buffer, size_t length) const;
  // Marks the nearest-colour memo stale; callers that rewrite colour table entries directly
  // through Palette() call this.
  void InvalidateMemo() { settings_.memoValid = false; }

  // Transparency and settings.
  void SetTransparentIndex(int i) { settings_.transparentIndex = i; }
  int TransparentIndex() const { return settings_.transparentIndex; }
  void SetTransparentColor(RGBQUAD colour);
  RGBQUAD TransparentColor() const { return settings_.transparentColor; }
  bool IsTransparent() const { return settings_.transparentIndex >= 0; }
  RGBQUAD EffectiveTransparentColor() const;
  void SetQuality(uint8_t q) { settings_.quality = q; }
  uint8_t Quality() const { return settings_.quality; }
  uint8_t DecodeScale() const { return settings_.decodeScale; }
  uint32_t GetFormatOption(int format) const;
  bool SetFormatOption(uint32_t value, int format);
  void SetDelayTime(int value) { settings_.delayTime = value; }
  void SetFrameOffset(int x, int y) {
    settings_.frameOffsetX = x;
    settings_.frameOffsetY = y;
  }
  void SetHorizontalDpi(int dpi);
  void SetVerticalDpi(int dpi);

  // Frames (image/frames.h): the number held (1 without a sequence), frame i (0 is this
  // image; an index outside the frames held gives frame 0), its timing, and the sequence
  // itself, detached and attached whole.
  int FrameTotal() const { return settings_.frames ? settings_.frames->Count() : 1; }
  const Image& FrameAt(int i) const;
  Image& FrameAt(int i) { return const_cast<Image&>(static_cast<const Image&>(*this).FrameAt(i)); }
  FrameTiming FrameTimingAt(int i) const;
  const FrameSequence* Frames() const { return settings_.frames.get(); }
  FrameSequencePtr TakeFrames() { return std::move(settings_.frames); }
  void SetFrames(FrameSequencePtr frames) { settings_.frames = std::move(frames); }

  // Alpha plane.
  void CreateAlpha();
  void DropAlpha();
  bool HasAlpha() const { return alpha_ != nullptr; }
  uint8_t* AlphaPlane() const { return alpha_; }
  uint8_t AlphaAt(int x, int y) const;
  void SetAlphaAt(int x, int y, uint8_t value);
  bool CopyAlphaFrom(const Image& source);
  bool FlipAlpha();
  // Reverses the order of the rows of the raster and of the alpha plane, exchanging whole rows
  // in place (bottom-up rows become top-down and back).
  void FlipRows();
  bool MirrorAlpha();
  bool AlphaToGrayImage(Image& destination) const;
  bool PaletteHasAlpha() const;

  // Display: a top-down copy as 32-bit pixels 0xAARRGGBB (alpha from the plane, otherwise
  // opaque). Empty without a block.
  std::vector<uint32_t> ToDisplayBuffer() const;
  // Lines [first, first + count) of that copy (line 0 is the top) into `out`, line `first` at
  // `out` and each next one `stride` pixels further; parts of one picture can be made at once on
  // several threads. Nothing without a block or for lines outside the picture.
  void ToDisplayLines(uint32_t* out, size_t stride, int first, int count) const;
  // Makes this image a 24-bit copy of a top-down raster of blue, green, red triples.
  bool FromTopDownBgr24(const uint8_t* data, int width, int height, size_t stride);

 protected:
  void ReleaseOwned();
  uint8_t* Allocate(int64_t width, int64_t height, int bpp, int format, bool zeroed);

  uint8_t* block_ = nullptr;
  BITMAPINFOHEADER header_{};
  ImageSettings settings_{};
  uint8_t* alpha_ = nullptr;
  // Whether block_ and alpha_ belong to the image this one is a ghost of (never freed here).
  bool sharedBlock_ = false;
  bool sharedAlpha_ = false;
};
