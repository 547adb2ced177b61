#include "image/image.h"

#include "image/pixel_access.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace {

std::atomic<uint64_t> g_memoryLimit{256000000};

constexpr size_t kHeaderBytes = sizeof(BITMAPINFOHEADER);

// A large pixel block is faulted in by 2 MB pages where the system offers them on request: a
// photograph then costs a few dozen page faults instead of thousands, which matters most when
// several files are converted at once (their faults contend for the process's memory map).
// Only a hint; nothing depends on it.
void PreferLargePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  if (bytes < 2 * kLarge) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kLarge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

int PaletteEntriesFor(int bpp) {
  switch (bpp) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// The 16 system colours as red, green, blue.
const uint8_t kSystem16[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

}  // namespace

uint64_t ImageMemoryLimit() { return g_memoryLimit.load(std::memory_order_relaxed); }
void SetImageMemoryLimit(uint64_t limit) { g_memoryLimit.store(limit, std::memory_order_relaxed); }

bool ImageSizeAllowed(int64_t width, int64_t height, int bpp) {
  if (width <= 0 || height <= 0 || bpp <= 0) return false;
  unsigned __int128 product = (unsigned __int128)uint64_t(width) * uint64_t(height) * unsigned(bpp);
  if (product / 256 > ImageMemoryLimit()) return false;
  // Rows are addressed with 32-bit row sizes and a 31-bit height.
  if (DibRowBytes(width, bpp) > 0x7FFFFFFFull || height > 0x7FFFFFFF || width > 0x7FFFFFFF)
    return false;
  return true;
}

bool BufferSizeAllowed(uint64_t bytes) {
  return (unsigned __int128)bytes * 8 / 256 <= ImageMemoryLimit();
}

Image::Image(int format) {
  settings_.format = format;
}

Image::Image(int width, int height, int bpp, int format) : Image(format) {
  Create(width, height, bpp, format);
}

Image::Image(const Image& source, bool withPixels, bool withAlpha) : Image(source.Format()) {
  CopyFrom(source, withPixels, withAlpha);
}

Image::~Image() { FreeBuffers(); }

void Image::ReleaseOwned() {
  // A ghost frees only what it made itself, never the buffers it shares.
  if (!sharedBlock_) std::free(block_);
  if (!sharedAlpha_) std::free(alpha_);
  block_ = nullptr;
  alpha_ = nullptr;
  sharedBlock_ = sharedAlpha_ = false;
}

void Image::FreeBuffers() {
  ReleaseOwned();
  settings_.pixels = nullptr;
  // Once its shared buffers are let go, a ghost is an ordinary empty image again.
  settings_.ghostOf = nullptr;
}

namespace {

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  if (text == nullptr) text = "";
  size_t n = std::min(std::strlen(text), N - 1);
  std::memmove(field, text, n);
  field[n] = 0;
}

}  // namespace

void Image::SetLastError(const char* text) { CopyText(settings_.lastError, text); }

void Image::SetWarning(const char* text) { CopyText(settings_.warning, text); }

uint8_t* Image::Create(int64_t width, int64_t height, int bpp, int format) {
  return Allocate(width, height, bpp, format, true);
}

uint8_t* Image::CreateUnfilled(int64_t width, int64_t height, int bpp, int format) {
  return Allocate(width, height, bpp, format, false);
}

void Image::ZeroRows(int first, int count) {
  if (block_ == nullptr) return;
  first = std::max(first, 0);
  count = std::min(count, Height() - first);
  if (count > 0) std::memset(RowPointer(first), 0, size_t(RowBytes()) * size_t(count));
}

uint8_t* Image::Allocate(int64_t width, int64_t height, int bpp, int format, bool zeroed) {
  FreeBuffers();
  // A ghost never allocates into the shared image: from here this object owns what it makes.
  settings_.ghostOf = nullptr;
  settings_.memoValid = false;
  if (width <= 0 || height <= 0) {
    SetLastError("Image::Create : width and height must be greater than zero");
    return nullptr;
  }
  bpp = bpp <= 1 ? 1 : bpp <= 4 ? 4 : bpp <= 8 ? 8 : 24;
  if (!ImageSizeAllowed(width, height, bpp)) {
    SetLastError("IMAGE_MAX_MEMORY exceeded");
    return nullptr;
  }
  int entries = PaletteEntriesFor(bpp);
  uint64_t rowBytes = DibRowBytes(width, bpp);
  uint64_t imageBytes = rowBytes * uint64_t(height);
  uint64_t total = uint64_t(entries) * 4 + kHeaderBytes + imageBytes;
  settings_.format = format;
  header_.biSize = 40;
  header_.biWidth = int32_t(width);
  header_.biHeight = int32_t(height);
  header_.biPlanes = 1;
  header_.biBitCount = uint16_t(bpp);
  header_.biCompression = 0;
  header_.biSizeImage = imageBytes > 0xFFFFFFFFull ? 0 : uint32_t(imageBytes);
  header_.biClrUsed = uint32_t(entries);
  header_.biClrImportant = 0;
  settings_.rowBytes = uint32_t(rowBytes);
  // Zeroed: no heap bytes ever reach an output file, whatever a reader leaves unwritten.
  // Unfilled, only what a decoder never writes is zeroed: the colour table and the padding
  // of each row.
  block_ = static_cast<uint8_t*>(zeroed ? std::calloc(1, size_t(total)) : std::malloc(size_t(total)));
  if (block_ == nullptr) {
    settings_.rowBytes = 0;
    SetLastError("Image::Create can't allocate memory");
    return nullptr;
  }
  PreferLargePages(block_, size_t(total));
  std::memcpy(block_, &header_, kHeaderBytes);
  settings_.pixels = block_ + kHeaderBytes + size_t(entries) * 4;
  if (!zeroed) {
    std::memset(block_ + kHeaderBytes, 0, size_t(entries) * 4);
    // From the last byte that pixels fill only in part: libpng keeps the bits of a packed
    // row's last byte that lie past its pixels as it finds them.
    const size_t used = size_t(uint64_t(bpp) * uint64_t(width) / 8);
    if (used < rowBytes)
      for (int64_t y = 0; y < height; ++y)
        std::memset(settings_.pixels + size_t(y) * rowBytes + used, 0, size_t(rowBytes) - used);
  }
  return block_;
}

void Image::RefreshBlockHeader() {
  if (block_ != nullptr) std::memcpy(block_, &header_, kHeaderBytes);
}

RGBQUAD* Image::Palette() const {
  if (block_ == nullptr || header_.biClrUsed == 0) return nullptr;
  return reinterpret_cast<RGBQUAD*>(block_ + kHeaderBytes);
}

uint8_t* Image::RowPointer(int y) const {
  if (block_ == nullptr || y < 0 || y >= Height()) return nullptr;
  return settings_.pixels + size_t(y) * settings_.rowBytes;
}

uint64_t Image::DibSize() const {
  return uint64_t(header_.biClrUsed) * 4 + kHeaderBytes + ImageBytes();
}

void Image::CopySettingsFrom(const Image& source) {
  if (block_ != nullptr) return;
  const uint8_t* keepPixels = settings_.pixels;
  settings_ = source.settings_;
  // Buffers and the colour memo belong to the source's block, never to this image.
  settings_.pixels = const_cast<uint8_t*>(keepPixels);
  settings_.ghostOf = nullptr;
  settings_.memoValid = false;
}

void Image::CopyFrom(const Image& source, bool withPixels, bool withAlpha) {
  if (&source == this) return;
  FreeBuffers();
  settings_ = source.settings_;
  settings_.pixels = nullptr;
  settings_.ghostOf = nullptr;
  settings_.memoValid = false;
  header_.biXPelsPerMeter = source.header_.biXPelsPerMeter;
  header_.biYPelsPerMeter = source.header_.biYPelsPerMeter;
  if (!source.HasBlock()) return;
  if (Create(source.Width(), source.Height(), source.Bpp(), source.Format()) == nullptr) return;
  if (withPixels) {
    std::memcpy(block_, source.block_, size_t(source.DibSize()));
    header_ = source.header_;
  } else if (source.Palette() != nullptr) {
    LoadPalette(source.Palette(), source.PaletteSize());
  }
  if (withAlpha && source.alpha_ != nullptr) {
    size_t n = size_t(Width()) * size_t(Height());
    alpha_ = static_cast<uint8_t*>(std::malloc(n));
    if (alpha_ != nullptr) std::memcpy(alpha_, source.alpha_, n);
  }
}

void Image::TakeOver(Image& source) {
  if (&source == this) return;
  FreeBuffers();
  header_ = source.header_;
  const CancelToken* cancel = settings_.cancel;
  settings_ = source.settings_;
  if (cancel != nullptr) settings_.cancel = cancel;
  settings_.memoValid = false;
  block_ = source.block_;
  alpha_ = source.alpha_;
  sharedBlock_ = source.sharedBlock_;
  sharedAlpha_ = source.sharedAlpha_;
  source.block_ = nullptr;
  source.alpha_ = nullptr;
  source.sharedBlock_ = source.sharedAlpha_ = false;
  source.header_ = BITMAPINFOHEADER{};
  std::memset(static_cast<void*>(&source.header_), 0, sizeof source.header_);
  // The source is left with all-zero settings (transparent index 0, not -1). Assigned field by
  // field over the defaults, not cleared bytewise: the settings hold a shared pointer.
  source.settings_ = ImageSettings{};
  source.settings_.transparentIndex = 0;
  source.settings_.quality = 0;
  source.settings_.xDpi = 0;
  source.settings_.yDpi = 0;
  source.settings_.alphaMax = 0;
}

void Image::MakeGhostOf(const Image& source) {
  FreeBuffers();
  header_ = source.header_;
  settings_ = source.settings_;
  settings_.ghostOf = &source;
  settings_.memoValid = false;
  block_ = source.block_;
  alpha_ = source.alpha_;
  sharedBlock_ = block_ != nullptr;
  sharedAlpha_ = alpha_ != nullptr;
}

void Image::FillBytes(uint8_t value) {
  if (block_ == nullptr) return;
  if (Bpp() == 1) value = value ? 255 : 0;
  else if (Bpp() == 4) value = uint8_t((value & 15) * 17);
  std::memset(settings_.pixels, value, size_t(ImageBytes()));
}

uint8_t Image::ReadIndex(int x, int y) const {
  if (block_ == nullptr || header_.biClrUsed == 0) return 0;
  if (!Contains(x, y)) {
    if (settings_.transparentIndex != -1) return uint8_t(settings_.transparentIndex);
    return settings_.pixels[0];
  }
  return GetIndex(settings_.pixels + size_t(y) * settings_.rowBytes, size_t(x), Bpp());
}

void Image::WriteIndex(int x, int y, uint8_t index) {
  if (block_ == nullptr || header_.biClrUsed == 0 || !Contains(x, y)) return;
  PutIndex(settings_.pixels + size_t(y) * settings_.rowBytes, size_t(x), Bpp(), index);
}

RGBQUAD Image::ReadColor(int x, int y, bool withAlpha) const {
  RGBQUAD c = settings_.transparentColor;
  if (block_ != nullptr && Contains(x, y)) {
    if (header_.biClrUsed != 0) {
      c = PaletteEntry(ReadIndex(x, y));
    } else {
      const uint8_t* p = settings_.pixels + size_t(y) * settings_.rowBytes + size_t(x) * 3;
      c.rgbBlue = p[0];
      c.rgbGreen = p[1];
      c.rgbRed = p[2];
    }
    if (withAlpha && alpha_ != nullptr) c.rgbReserved = alpha_[size_t(x) + size_t(y) * Width()];
    return c;
  }
  if (settings_.transparentIndex != -1) {
    if (block_ != nullptr && header_.biClrUsed != 0) return PaletteEntry(settings_.transparentIndex);
    return settings_.transparentColor;
  }
  if (block_ != nullptr) return ReadColor(0, 0, true);
  return settings_.transparentColor;
}

RGBQUAD Image::ReadColorUnchecked(int x, int y) const {
  const uint8_t* row = settings_.pixels + size_t(y) * settings_.rowBytes;
  if (header_.biClrUsed != 0) return Palette()[GetIndex(row, size_t(x), Bpp())];
  const uint8_t* p = row + size_t(x) * 3;
  return MakeRgbQuad(p[2], p[1], p[0],
                     alpha_ != nullptr ? alpha_[size_t(x) + size_t(y) * Width()] : 0);
}

void Image::WriteColor(int x, int y, RGBQUAD colour, bool withAlpha) {
  if (block_ == nullptr || !Contains(x, y)) return;
  if (header_.biClrUsed != 0) {
    WriteIndex(x, y, NearestIndex(colour));
    return;
  }
  uint8_t* p = settings_.pixels + size_t(y) * settings_.rowBytes + size_t(x) * 3;
  p[0] = colour.rgbBlue;
  p[1] = colour.rgbGreen;
  p[2] = colour.rgbRed;
  if (withAlpha) SetAlphaAt(x, y, colour.rgbReserved);
}

RGBQUAD Image::PaletteEntry(int i) const {
  if (block_ == nullptr || header_.biClrUsed == 0 || i < 0 || uint32_t(i) >= header_.biClrUsed)
    return RGBQUAD{};
  return Palette()[i];
}

void Image::SetPaletteEntry(int i, RGBQUAD colour) {
  if (block_ == nullptr || header_.biClrUsed == 0 || i < 0 || uint32_t(i) >= header_.biClrUsed)
    return;
  Palette()[i] = colour;
  settings_.memoValid = false;
}

void Image::SetPaletteEntry(int i, uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth) {
  SetPaletteEntry(i, MakeRgbQuad(red, green, blue, fourth));
}

void Image::LoadPalette(const RGBQUAD* colours, int n) {
  RGBQUAD* pal = Palette();
  if (pal == nullptr || colours == nullptr || n <= 0) return;
  int count = std::min(n, PaletteSize());
  std::memmove(pal, colours, size_t(count) * 4);
  settings_.memoValid = false;
}

void Image::LoadPaletteRgb(const uint8_t* rgb, int n) {
  RGBQUAD* pal = Palette();
  if (pal == nullptr || rgb == nullptr || n <= 0) return;
  int count = std::min(n, PaletteSize());
  for (int i = 0; i < count; ++i) {
    pal[i].rgbRed = rgb[3 * i];
    pal[i].rgbGreen = rgb[3 * i + 1];
    pal[i].rgbBlue = rgb[3 * i + 2];
  }
  settings_.memoValid = false;
}

void Image::LoadPaletteChannels(int n, const uint8_t* reds, const uint8_t* greens,
                                const uint8_t* blues) {
  RGBQUAD* pal = Palette();
  if (pal == nullptr || reds == nullptr || n <= 0) return;
  if (greens == nullptr) greens = reds;
  if (blues == nullptr) blues = greens;
  int count = std::min(n, PaletteSize());
  for (int i = 0; i < count; ++i) {
    pal[i].rgbRed = reds[i];
    pal[i].rgbGreen = greens[i];
    pal[i].rgbBlue = blues[i];
  }
  settings_.memoValid = false;
}

bool Image::ReadPaletteRgb(int i, uint8_t& red, uint8_t& green, uint8_t& blue) const {
  if (Palette() == nullptr) return false;
  RGBQUAD c = PaletteEntry(i);
  red = c.rgbRed;
  green = c.rgbGreen;
  blue = c.rgbBlue;
  return true;
}

uint8_t Image::NearestIndex(RGBQUAD colour) {
  const RGBQUAD* pal = Palette();
  if (pal == nullptr) return 0;
  if (settings_.memoValid && settings_.memoColor == colour) return settings_.memoIndex;
  settings_.memoColor = colour;
  settings_.memoValid = true;
  uint32_t n = header_.biClrImportant != 0 ? header_.biClrImportant : header_.biClrUsed;
  n = std::min(n, header_.biClrUsed);
  int best = 200000;
  uint8_t bestIndex = 0;
  for (uint32_t j = 0; j < n; ++j) {
    int db = int(pal[j].rgbBlue) - colour.rgbBlue;
    int dg = int(pal[j].rgbGreen) - colour.rgbGreen;
    int dr = int(pal[j].rgbRed) - colour.rgbRed;
    int d = db * db + dg * dg + dr * dr;
    if (d == 0) {
      bestIndex = uint8_t(j);
      break;
    }
    if (d < best) {
      best = d;
      bestIndex = uint8_t(j);
    }
  }
  settings_.memoIndex = bestIndex;
  return bestIndex;
}

void Image::LoadGrayRamp() {
  RGBQUAD* pal = Palette();
  if (pal == nullptr) return;
  int n = PaletteSize();
  int step = n > 1 ? 255 / (n - 1) : 0;
  for (int i = 0; i < n; ++i) {
    uint8_t g = uint8_t(i * step);
    pal[i].rgbBlue = pal[i].rgbGreen = pal[i].rgbRed = g;
  }
  settings_.memoValid = false;
}

bool Image::IsIdentityGray() const {
  const RGBQUAD* pal = Palette();
  if (pal == nullptr) return false;
  for (int i = 0; i < PaletteSize(); ++i) {
    if (pal[i].rgbBlue != i || pal[i].rgbGreen != i || pal[i].rgbRed != i) return false;
  }
  return true;
}

void Image::LoadSystemPalette() {
  RGBQUAD* pal = Palette();
  if (pal == nullptr) return;
  if (Bpp() == 4) {
    for (int i = 0; i < 16; ++i)
      pal[i] = MakeRgbQuad(kSystem16[i][0], kSystem16[i][1], kSystem16[i][2], 0);
  } else if (Bpp() == 8) {
    for (int i = 0; i < 8; ++i)
      pal[i] = MakeRgbQuad(kSystem16[i][0], kSystem16[i][1], kSystem16[i][2], 0);
    pal[8] = MakeRgbQuad(192, 220, 192, 0);
    pal[9] = MakeRgbQuad(166, 202, 240, 0);
    // Entries 10 to 245: a 6 × 6 × 6 colour cube followed by a grey ramp.
    int k = 10;
    for (int r = 0; r < 6 && k < 246; ++r)
      for (int g = 0; g < 6 && k < 246; ++g)
        for (int b = 0; b < 6 && k < 246; ++b)
          pal[k++] = MakeRgbQuad(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0);
    for (int i = 0; k < 246; ++i, ++k) {
      uint8_t v = uint8_t(8 + i * 12);
      pal[k] = MakeRgbQuad(v, v, v, 0);
    }
    pal[246] = MakeRgbQuad(255, 251, 240, 0);
    pal[247] = MakeRgbQuad(160, 160, 164, 0);
    pal[248] = MakeRgbQuad(128, 128, 128, 0);
    for (int i = 9; i < 16; ++i)
      pal[240 + i] = MakeRgbQuad(kSystem16[i][0], kSystem16[i][1], kSystem16[i][2], 0);
  } else {
    return;
  }
  settings_.memoValid = false;
}

void Image::SwapPaletteEntries(int a, int b) {
  RGBQUAD* pal = Palette();
  int n = PaletteSize();
  if (pal == nullptr || a < 0 || b < 0 || a >= n || b >= n) return;
  std::swap(pal[a], pal[b]);
  settings_.memoValid = false;
  if (a == b) return;
  int w = Width(), h = Height();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = RowPointer(y);
    if (Bpp() == 8) {
      for (int x = 0; x < w; ++x) {
        if (row[x] == a) row[x] = uint8_t(b);
        else if (row[x] == b) row[x] = uint8_t(a);
      }
    } else {
      for (int x = 0; x < w; ++x) {
        uint8_t i = ReadIndex(x, y);
        if (i == a) WriteIndex(x, y, uint8_t(b));
        else if (i == b) WriteIndex(x, y, uint8_t(a));
      }
    }
  }
}

void Image::SetImportantColors(int n) {
  if (n == 0 || n > 256 || n < 0) {
    header_.biClrImportant = 0;
    return;
  }
  switch (Bpp()) {
    case 1: header_.biClrImportant = uint32_t(std::min(n, 2)); break;
    case 4: header_.biClrImportant = uint32_t(std::min(n, 16)); break;
    case 8: header_.biClrImportant = uint32_t(n); break;
    default: break;
  }
  settings_.memoValid = false;
}

void Image::SwapRedBlue(uint8_t* buffer, size_t length) const {
  if (buffer == nullptr || header_.biClrUsed != 0) return;
  length = std::min<size_t>(length, settings_.rowBytes);
  for (size_t i = 0; i + 2 < length; i += 3) std::swap(buffer[i], buffer[i + 2]);
}

void Image::SetTransparentColor(RGBQUAD colour) {
  colour.rgbReserved = 0;
  settings_.transparentColor = colour;
}

RGBQUAD Image::EffectiveTransparentColor() const {
  if (Bpp() < 24 && settings_.transparentIndex != -1 && HasPalette())
    return PaletteEntry(settings_.transparentIndex);
  return settings_.transparentColor;
}

uint32_t Image::GetFormatOption(int format) const {
  if (format < 0 || format >= FormatCount) return 0;
  if (format == 0) format = settings_.format;
  if (format < 0 || format >= FormatCount) return 0;
  return settings_.formatOptions[format];
}

bool Image::SetFormatOption(uint32_t value, int format) {
  if (format < 0 || format >= FormatCount) return false;
  if (format == 0) format = settings_.format;
  if (format < 0 || format >= FormatCount) return false;
  settings_.formatOptions[format] = value;
  return true;
}

const Image& Image::FrameAt(int i) const {
  const FrameSequence* seq = settings_.frames.get();
  if (seq == nullptr || i <= 0 || size_t(i) > seq->more.size() || !seq->more[size_t(i - 1)])
    return *this;
  return *seq->more[size_t(i - 1)];
}

FrameTiming Image::FrameTimingAt(int i) const {
  const FrameSequence* seq = settings_.frames.get();
  if (seq != nullptr && i >= 0 && i < seq->Count()) return seq->timing[size_t(i)];
  // A picture read as one frame keeps its delay in hundredths of a second (GIF's unit).
  FrameTiming t;
  t.delayMs = settings_.delayTime * 10;
  return t;
}

void Image::SetHorizontalDpi(int dpi) {
  if (dpi <= 0) dpi = 96;
  settings_.xDpi = dpi;
  // A file may declare any resolution; keep the metre value within its 32-bit field.
  header_.biXPelsPerMeter =
      int32_t(std::min(std::floor(double(dpi) * 10000.0 / 254.0 + 0.5), 2147483647.0));
}

void Image::SetVerticalDpi(int dpi) {
  if (dpi <= 0) dpi = 96;
  settings_.yDpi = dpi;
  // A file may declare any resolution; keep the metre value within its 32-bit field.
  header_.biYPelsPerMeter =
      int32_t(std::min(std::floor(double(dpi) * 10000.0 / 254.0 + 0.5), 2147483647.0));
}

void Image::CreateAlpha() {
  if (alpha_ != nullptr || block_ == nullptr) return;
  size_t n = size_t(Width()) * size_t(Height());
  alpha_ = static_cast<uint8_t*>(std::malloc(n));
  if (alpha_ != nullptr) std::memset(alpha_, 255, n);
}

void Image::DropAlpha() {
  if (!sharedAlpha_) std::free(alpha_);
  alpha_ = nullptr;
  sharedAlpha_ = false;
}

uint8_t Image::AlphaAt(int x, int y) const {
  if (alpha_ == nullptr || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  return alpha_[size_t(x) + size_t(y) * size_t(Width())];
}

void Image::SetAlphaAt(int x, int y, uint8_t value) {
  if (alpha_ == nullptr || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  alpha_[size_t(x) + size_t(y) * size_t(Width())] = value;
}

bool Image::CopyAlphaFrom(const Image& source) {
  if (source.alpha_ == nullptr || source.Width() != Width() || source.Height() != Height())
    return false;
  if (&source == this) return true;
  CreateAlpha();
  if (alpha_ == nullptr) return false;
  std::memcpy(alpha_, source.alpha_, size_t(Width()) * size_t(Height()));
  settings_.alphaMax = source.settings_.alphaMax;
  return true;
}

bool Image::FlipAlpha() {
  if (alpha_ == nullptr) return false;
  size_t w = size_t(Width());
  for (int top = 0, bottom = Height() - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(alpha_ + top * w, alpha_ + top * w + w, alpha_ + bottom * w);
  return true;
}

void Image::FlipRows() {
  if (block_ != nullptr) {
    const size_t rowBytes = settings_.rowBytes;
    for (int top = 0, bottom = Height() - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(RowPointer(top), RowPointer(top) + rowBytes, RowPointer(bottom));
  }
  FlipAlpha();
}

bool Image::MirrorAlpha() {
  if (alpha_ == nullptr) return false;
  size_t w = size_t(Width());
  for (int y = 0; y < Height(); ++y) std::reverse(alpha_ + y * w, alpha_ + y * w + w);
  return true;
}

bool Image::AlphaToGrayImage(Image& destination) const {
  if (alpha_ == nullptr) return false;
  Image result(ImageFormat::AutoDetect);
  if (result.Create(Width(), Height(), 8, 0) == nullptr) return false;
  result.LoadGrayRamp();
  size_t w = size_t(Width());
  for (int y = 0; y < Height(); ++y) std::memcpy(result.RowPointer(y), alpha_ + y * w, w);
  destination.TakeOver(result);
  return true;
}

bool Image::PaletteHasAlpha() const {
  const RGBQUAD* pal = Palette();
  if (pal == nullptr) return false;
  for (int i = 0; i < PaletteSize(); ++i)
    if (pal[i].rgbReserved != 0) return true;
  return false;
}

std::vector<uint32_t> Image::ToDisplayBuffer() const {
  std::vector<uint32_t> out;
  if (block_ == nullptr) return out;
  out.resize(size_t(Width()) * size_t(Height()));
  ToDisplayLines(out.data(), size_t(Width()), 0, Height());
  return out;
}

void Image::ToDisplayLines(uint32_t* out, size_t stride, int first, int count) const {
  if (block_ == nullptr || first < 0 || count <= 0 || first > Height() - count) return;
  const int w = Width(), h = Height(), bpp = Bpp();
  // The colour table as display pixels, so that a palette row is one lookup per pixel.
  uint32_t table[256];
  if (header_.biClrUsed != 0) {
    const RGBQUAD* pal = Palette();
    const int n = std::min(PaletteSize(), 256);
    for (int i = 0; i < 256; ++i) {
      RGBQUAD c = i < n ? pal[i] : pal[0];
      table[i] = 0xFF000000u | (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
    }
  }
  for (int line = first; line < first + count; ++line) {
    const int y = h - 1 - line;  // rows are stored bottom-up
    const uint8_t* row = settings_.pixels + size_t(y) * settings_.rowBytes;
    uint32_t* dst = out + size_t(line - first) * stride;
    if (header_.biClrUsed == 0) {
      for (int x = 0; x < w; ++x, row += 3)
        dst[x] = 0xFF000000u | (uint32_t(row[2]) << 16) | (uint32_t(row[1]) << 8) | row[0];
    } else if (bpp == 8) {
      for (int x = 0; x < w; ++x) dst[x] = table[row[x]];
    } else if (bpp == 4) {
      for (int x = 0; x < w; ++x) dst[x] = table[(x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)];
    } else {
      for (int x = 0; x < w; ++x) dst[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
    }
    if (alpha_ != nullptr) {
      const uint8_t* a = alpha_ + size_t(y) * size_t(w);
      for (int x = 0; x < w; ++x) dst[x] = (dst[x] & 0x00FFFFFFu) | (uint32_t(a[x]) << 24);
    }
  }
}

bool Image::FromTopDownBgr24(const uint8_t* data, int width, int height, size_t stride) {
  FreeBuffers();
  if (data == nullptr) return false;
  if (Create(width, height, 24, 0) == nullptr) return false;
  size_t bytes = size_t(width) * 3;
  for (int y = 0; y < height; ++y)
    std::memcpy(RowPointer(height - 1 - y), data + size_t(y) * stride, bytes);
  return true;
}
