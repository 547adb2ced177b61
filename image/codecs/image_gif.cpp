#include "image/codecs/image_gif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/codecs/gif_coding.h"
#include "image/image_codec.h"
#include "image/pixel_access.h"

GifCoding GifCodingFromOption(uint32_t option) {
  if (option == 1) return GifCoding::Uncompressed;
  if (option == 2) return GifCoding::Rle;
  return GifCoding::Lzw;
}

ImageGIF::ImageGIF() : Image(ImageFormat::Gif) {}

namespace {

constexpr int kMaxGifSide = 65535;

// ---------------------------------------------------------------------------------------------
// Decoding

// Places decoded frame pixels onto the picture: clipped to the screen, in interlaced row order
// when asked, either as indices (skipping the transparent index) or as colours of a 24-bit
// picture (no transparency test).
class FrameWriter : public gif::PixelSink {
 public:
  FrameWriter(Image& picture, int left, int top, int width, int height, bool interlaced,
              int transparent, const RGBQUAD* palette)
      : picture_(picture),
        left_(left),
        top_(top),
        width_(width),
        height_(height),
        interlaced_(interlaced),
        transparent_(transparent),
        palette_(palette) {}

  void Put(const uint8_t* pixels, size_t count) override {
    while (count > 0 && !done_) {
      const size_t n = std::min(count, size_t(width_ - x_));
      Place(pixels, x_, int(n));
      pixels += n;
      count -= n;
      x_ += int(n);
      if (x_ == width_) {
        x_ = 0;
        NextRow();
      }
    }
  }

 private:
  void NextRow() {
    if (!interlaced_) {
      if (++row_ >= height_) done_ = true;
      return;
    }
    // Four passes: rows 0, 8, 16... then 4, 12... then 2, 6... then 1, 3...; a pass whose first
    // row lies below the frame (frames under 8 rows) is skipped.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    row_ += kStep[pass_];
    while (row_ >= height_) {
      if (++pass_ >= 4) {
        done_ = true;
        return;
      }
      row_ = kStart[pass_];
    }
  }

  void Place(const uint8_t* pixels, int x0, int n) {
    const int sy = top_ + row_;
    if (sy < 0 || sy >= picture_.Height()) return;
    int begin = std::max(0, -(left_ + x0));
    int end = std::min(n, picture_.Width() - (left_ + x0));
    if (begin >= end) return;
    uint8_t* dst = picture_.RowPointer(picture_.Height() - 1 - sy);
    int sx = left_ + x0;
    switch (picture_.Bpp()) {
      case 24:
        for (int i = begin; i < end; ++i) {
          const RGBQUAD c = palette_[pixels[i]];
          uint8_t* p = dst + size_t(sx + i) * 3;
          p[0] = c.rgbBlue;
          p[1] = c.rgbGreen;
          p[2] = c.rgbRed;
        }
        break;
      case 8:
        for (int i = begin; i < end; ++i) {
          if (pixels[i] != transparent_) dst[sx + i] = pixels[i];
        }
        break;
      case 4:
        for (int i = begin; i < end; ++i) {
          if (pixels[i] != transparent_) SetIndexAt<4>(dst, size_t(sx + i), pixels[i]);
        }
        break;
      default:
        for (int i = begin; i < end; ++i) {
          if (pixels[i] != transparent_) SetIndexAt<1>(dst, size_t(sx + i), pixels[i]);
        }
        break;
    }
  }

  Image& picture_;
  int left_, top_, width_, height_;
  bool interlaced_;
  int transparent_;
  const RGBQUAD* palette_;
  int x_ = 0, row_ = 0, pass_ = 0;
  bool done_ = false;
};

void WriteIndexUnchecked(Image& image, int x, int y, uint8_t v) {
  PutIndex(image.RowPointer(y), size_t(x), image.Bpp(), v);
}

int DepthForTable(int entries) { return entries <= 2 ? 1 : entries <= 16 ? 4 : 8; }

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// One reading of the blocks after the global colour table.
class GifDecoder {
 public:
  enum class Mode { Count, Compose, TrueColour };

  GifDecoder(ImageGIF& gif, gif::Reader& in, int screenW, int screenH, int background,
             const uint8_t* globalTable, int globalSize)
      : gif_(gif),
        in_(in),
        screenW_(screenW),
        screenH_(screenH),
        background_(background),
        globalTable_(globalTable),
        globalSize_(globalSize) {}

  // Carried from one reading to the next, as the blocks left them.
  int transparent = -1;
  uint8_t gce[4] = {0, 0, 0, 0};
  bool gceSeen = false;
  // Of the counting reading.
  int frames = 0;
  Rect firstFrame;

  // Reads the blocks from `start`. Compose stops after frame `target`; the picture ends up in
  // the codec object. False when the escape word or the cancel token asks to stop.
  bool Run(int64_t start, Mode mode, int target) {
    in_.Seek(start);
    tableSize_ = globalSize_;
    std::memcpy(table_, globalTable_, size_t(globalSize_) * 3);
    int frame = 0;
    for (;;) {
      if (gif_.Settings().escape > 0 || CancelTokenSet(gif_.Settings())) return false;
      const int b = in_.Get();
      if (b < 0 || b == ';') break;
      if (b == '!') {
        ReadExtension();
        continue;
      }
      if (b != ',') {
        // Stray bytes: ignored up to and including a 0x00 (a 0x00 ends at once).
        if (b != 0) {
          int c;
          do c = in_.Get();
          while (c > 0);
          if (c < 0) break;
        }
        continue;
      }
      uint8_t d[9];
      if (in_.Read(d, 9) != 9) break;
      Rect r{GetLE16(d), GetLE16(d + 2), GetLE16(d + 4), GetLE16(d + 6)};
      const uint8_t packed = d[8];
      const bool interlaced = (packed & 0x40) != 0;
      uint8_t localTable[768];
      int localSize = 0;
      if (packed & 0x80) {
        localSize = 2 << (packed & 7);
        if (in_.Read(localTable, size_t(localSize) * 3) != size_t(localSize) * 3) break;
      }
      const int codeSize = in_.Get();
      if (codeSize < 0) break;
      // A frame with no pixels on the screen is not decoded and does not count.
      const bool onScreen = r.width > 0 && r.height > 0 && r.left < screenW_ && r.top < screenH_;
      if (!onScreen) {
        gif::SkipSubBlocks(in_);
        continue;
      }
      if (localSize > 0) {
        tableSize_ = localSize;
        std::memcpy(table_, localTable, size_t(localSize) * 3);
      }
      if (frame == 0) firstFrame = r;
      const int64_t dataStart = in_.Tell();
      gif::DecodeResult result;
      const uint64_t pixels = uint64_t(r.width) * uint64_t(r.height);
      const bool validCodeSize = codeSize >= 2 && codeSize <= 9;
      if (mode == Mode::Count) {
        if (validCodeSize) {
          result = gif::DecodeLzw(in_, codeSize, pixels, nullptr);
        } else {
          gif::SkipSubBlocks(in_);
        }
      } else {
        ComposeFrame(frame, r, interlaced, mode, validCodeSize ? codeSize : 0, &result);
      }
      ++frame;
      if (result.errors > 0 && !ResyncAfter(dataStart)) break;
      if (mode == Mode::Compose && frame > target) break;
    }
    frames = frame;
    return true;
  }

  // The picture's transparency after a true-colour reading.
  void FinishTrueColour() {
    if (gceSeen && (gce[0] & 1) && transparent >= 0) {
      gif_.SetTransparentColor(palette_[transparent & 255]);
      gif_.SetTransparentIndex(0);
    } else {
      gif_.SetTransparentIndex(-1);
    }
  }

 private:
  void ReadExtension() {
    const int label = in_.Get();
    if (label < 0) return;
    uint8_t block[256];
    int n = in_.Get();
    if (n <= 0) return;
    const size_t got = in_.Read(block, size_t(n));
    if (got != size_t(n)) return;
    if (label == 0xF9 && n >= 4) {
      std::memcpy(gce, block, 4);
      gceSeen = true;
      gif_.SetDelayTime(GetLE16(block + 1));
      gif_.SetDisposal((block[0] >> 2) & 7);
      if (block[0] & 1) transparent = block[3];
    } else if (label == 0xFE) {
      gif_.SetComment(std::string(reinterpret_cast<const char*>(block), size_t(n)));
    } else if (label == 0xFF && n == 11 &&
               (std::memcmp(block, "NETSCAPE2.0", 11) == 0 ||
                std::memcmp(block, "ANIMEXTS1.0", 11) == 0)) {
      n = in_.Get();
      if (n <= 0) return;
      if (in_.Read(block, size_t(n)) != size_t(n)) return;
      if (n > 2) gif_.SetLoopCount(GetLE16(block + 1));
    }
    gif::SkipSubBlocks(in_);
  }

  // After a frame with bad codes: the next "," that follows a 0x00, searched from the start of
  // that frame's data. False when there is none.
  bool ResyncAfter(int64_t dataStart) {
    in_.Seek(dataStart);
    int previous = -1;
    for (;;) {
      const int c = in_.Get();
      if (c < 0) return false;
      if (c == ',' && previous == 0) {
        in_.Seek(in_.Tell() - 1);
        return true;
      }
      previous = c;
    }
  }

  void BuildPalette() {
    // Entries past the table's end are white when a transparent index is set, else black.
    const uint8_t fill = transparent >= 0 ? 255 : 0;
    for (int i = 0; i < 256; ++i) {
      if (i < tableSize_) {
        palette_[i] = MakeRgbQuad(table_[i * 3], table_[i * 3 + 1], table_[i * 3 + 2]);
      } else {
        palette_[i] = MakeRgbQuad(fill, fill, fill);
      }
    }
  }

  void CreatePicture(int bpp) {
    if (!gif_.Create(screenW_, screenH_, bpp, ImageFormat::Gif)) {
      RaiseCodecError(gif_.LastError());
    }
  }

  // Raises the depth of the composed picture, keeping its indices and settings.
  void WidenPicture(int bpp) {
    Image old(gif_, true, false);
    CreatePicture(bpp);
    for (int y = 0; y < screenH_; ++y) {
      for (int x = 0; x < screenW_; ++x) WriteIndexUnchecked(gif_, x, y, old.ReadIndex(x, y));
    }
  }

  void FillRect(const Rect& r, uint8_t value) {
    const int x0 = std::max(0, r.left), x1 = std::min(screenW_, r.left + r.width);
    const int y0 = std::max(0, r.top), y1 = std::min(screenH_, r.top + r.height);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) WriteIndexUnchecked(gif_, x, screenH_ - 1 - y, value);
    }
  }

  void ComposeFrame(int frame, const Rect& r, bool interlaced, Mode mode, int codeSize,
                    gif::DecodeResult* result) {
    BuildPalette();
    if (mode == Mode::TrueColour) {
      if (frame == 0) {
        CreatePicture(24);
        std::memset(gif_.Pixels(), 0, size_t(gif_.ImageBytes()));
      }
    } else {
      const int bpp = DepthForTable(tableSize_);
      if (frame == 0) {
        CreatePicture(bpp);
        // The screen outside the frame is transparent when a transparent index is set, else
        // the screen's background colour.
        const uint8_t fill = uint8_t(transparent >= 0 ? transparent : background_);
        if (bpp == 8) {
          std::memset(gif_.Pixels(), fill, size_t(gif_.ImageBytes()));
        } else {
          gif_.FillBytes(bpp == 4 ? uint8_t(fill & 15) : uint8_t(fill & 1));
        }
        firstTransparent_ = transparent;
      } else {
        if (bpp > gif_.Bpp()) WidenPicture(bpp);
        if (previousDisposal_ == 2) {
          FillRect(previousRect_, uint8_t(firstTransparent_ >= 0 ? firstTransparent_ : background_));
        }
      }
      RGBQUAD* pal = gif_.Palette();
      for (int i = 0; i < gif_.PaletteSize(); ++i) pal[i] = palette_[i];
      gif_.InvalidateMemo();
    }
    if (codeSize != 0) {
      FrameWriter writer(gif_, r.left, r.top, r.width, r.height, interlaced,
                         mode == Mode::TrueColour ? -1 : transparent, palette_);
      *result = gif::DecodeLzw(in_, codeSize, uint64_t(r.width) * uint64_t(r.height), &writer);
    } else {
      gif::SkipSubBlocks(in_);
    }
    if (mode != Mode::TrueColour) gif_.SetTransparentIndex(firstTransparent_);
    previousDisposal_ = gif_.Disposal();
    previousRect_ = r;
    lastRect = r;
  }

 public:
  Rect lastRect;  // the last frame composed

 private:

  ImageGIF& gif_;
  gif::Reader& in_;
  int screenW_, screenH_, background_;
  const uint8_t* globalTable_;
  int globalSize_;
  uint8_t table_[768] = {};
  int tableSize_ = 0;
  RGBQUAD palette_[256];
  int firstTransparent_ = -1;
  int previousDisposal_ = 0;
  Rect previousRect_;
};

}  // namespace

bool ImageGIF::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    if (file == nullptr) RaiseCodecError("Not a GIF file");
    uint8_t header[13];
    if (file->ReadItems(header, 1, 13) != 13 || std::memcmp(header, "GIF8", 4) != 0) {
      RaiseCodecError("Not a GIF file");
    }
    SetFormat(ImageFormat::Gif);
    const int screenW = GetLE16(header + 6);
    const int screenH = GetLE16(header + 8);
    const uint8_t packed = header[10];
    if (Settings().escape == -1) {
      FreeBuffers();
      Header().biWidth = screenW;
      Header().biHeight = screenH;
      return true;
    }
    // A 12-bit LZW code stands for at most 4,096 pixels, so the frames of a file can paint
    // fewer than 4,096 pixels per byte. A screen far larger than that (beyond a harmless 16M
    // pixels) would be a canvas of background the file cannot describe: refuse it before the
    // canvas is made.
    const int64_t fileLength = file->Length();
    if (fileLength >= 0 && int64_t(screenW) * int64_t(screenH) >
                               std::max<int64_t>(int64_t(1) << 24, fileLength * 4096)) {
      RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
    }
    uint8_t globalTable[768];
    int globalSize = 0;
    if (packed & 0x80) {
      globalSize = 2 << (packed & 7);
      if (file->ReadItems(globalTable, 1, size_t(globalSize) * 3) != size_t(globalSize) * 3) {
        RaiseCodecError("GIF file truncated");
      }
    }
    Settings().transparentIndex = -1;
    Settings().frameCount = 0;
    SetFrameOffset(0, 0);

    gif::Reader in(file);
    const int64_t start = in.Tell();
    GifDecoder decoder(*this, in, screenW, screenH, header[11], globalTable, globalSize);
    // The first reading counts the frames and applies every extension of the file.
    if (!decoder.Run(start, GifDecoder::Mode::Count, 0)) RaiseCodecError("Cancelled");
    const int count = decoder.frames;
    Settings().frameCount = count;
    if (count == 0) RaiseCodecError("No image in GIF file");
    const int target = Settings().frameToRead;
    if (target < 0 || target >= count) RaiseCodecError("GIF frame not found");

    // A file without a global table whose frames are smaller than the screen in both
    // directions is taken as a picture cut into tiles, combined into one true-colour picture.
    int trueColour = globalSize == 0 ? 1 : 0;
    if (decoder.firstFrame.width != screenW && decoder.firstFrame.height != screenH) ++trueColour;
    if (count == 1) trueColour = 0;
    const auto mode = trueColour >= 2 ? GifDecoder::Mode::TrueColour : GifDecoder::Mode::Compose;
    if (!decoder.Run(start, mode, target)) RaiseCodecError("Cancelled");
    if (!HasBlock()) RaiseCodecError("GIF frame not found");
    if (mode == GifDecoder::Mode::TrueColour) decoder.FinishTrueColour();
    const Rect r = decoder.lastRect;
    lastFrame_ = FrameRect{r.left, r.top, r.width, r.height};
    return true;
  });
}

// ---------------------------------------------------------------------------------------------
// Encoding

namespace {

struct Placement {
  int left = 0, top = 0;
};

Placement PlaceFrame(const Image& frame) {
  Placement p{std::max(0, frame.Settings().frameOffsetX), std::max(0, frame.Settings().frameOffsetY)};
  if (int64_t(p.left) + frame.Width() > kMaxGifSide || int64_t(p.top) + frame.Height() > kMaxGifSide) {
    RaiseCodecError("image too large for GIF");
  }
  return p;
}

void PutRgbTable(gif::Output& out, const Image& image) {
  const RGBQUAD* pal = image.Palette();
  for (int i = 0; i < image.PaletteSize(); ++i) {
    const uint8_t rgb[3] = {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
    out.Put(rgb, 3);
  }
}

void PutScreen(gif::Output& out, int width, int height, uint8_t packed) {
  out.Put("GIF89a", 6);
  out.PutLE16(uint16_t(width));
  out.PutLE16(uint16_t(height));
  out.Put(packed);
  out.Put(0);  // background colour index
  out.Put(0);  // pixel aspect ratio
}

void PutGraphicControl(gif::Output& out, int transparent, int disposal, int delay) {
  const uint8_t block[8] = {0x21,
                            0xF9,
                            0x04,
                            uint8_t((transparent >= 0 ? 1 : 0) | ((disposal & 7) << 2)),
                            uint8_t(std::clamp(delay, 0, 65535)),
                            uint8_t(std::clamp(delay, 0, 65535) >> 8),
                            uint8_t(transparent),
                            0x00};
  out.Put(block, sizeof block);
}

void PutComment(gif::Output& out, const std::string& comment) {
  if (comment.empty()) return;
  const size_t n = std::min<size_t>(comment.size(), 255);
  out.Put(0x21);
  out.Put(0xFE);
  out.Put(uint8_t(n));
  out.Put(comment.data(), n);
  out.Put(0);
}

void PutDescriptor(gif::Output& out, int left, int top, int width, int height, uint8_t packed) {
  out.Put(0x2C);
  out.PutLE16(uint16_t(left));
  out.PutLE16(uint16_t(top));
  out.PutLE16(uint16_t(width));
  out.PutLE16(uint16_t(height));
  out.Put(packed);
}

GifCoding CodingOf(const Image& frame) {
  return GifCodingFromOption(frame.GetFormatOption(ImageFormat::Gif));
}

// Palette images as frames: the first one's palette is the global table.
void WriteFrames(gif::Output& out, const Image* const* frames, int count, bool localTables,
                 bool loopExtension, int loopCount, int disposal, const std::string& comment) {
  std::vector<Placement> places(static_cast<size_t>(count));
  int screenW = 0, screenH = 0;
  for (int i = 0; i < count; ++i) {
    const Image& f = *frames[i];
    places[size_t(i)] = PlaceFrame(f);
    // The screen holds every frame at its position.
    screenW = std::max(screenW, places[size_t(i)].left + f.Width());
    screenH = std::max(screenH, places[size_t(i)].top + f.Height());
  }
  const Image& first = *frames[0];
  const int b = first.Bpp();
  PutScreen(out, screenW, screenH, uint8_t(0x80 | ((b - 1) << 5) | (b - 1)));
  PutRgbTable(out, first);
  if (loopExtension && loopCount != 1) {
    const int repeat = loopCount == 0 ? 0 : std::clamp(loopCount - 1, 0, 65535);
    const uint8_t ext[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                             'E',  '2',  '.',  '0', 0x03, 0x01, uint8_t(repeat),
                             uint8_t(repeat >> 8), 0x00};
    out.Put(ext, sizeof ext);
  }
  for (int i = 0; i < count; ++i) {
    const Image& f = *frames[i];
    PutGraphicControl(out, f.TransparentIndex(), disposal, f.Settings().delayTime);
    if (i == 0) PutComment(out, comment);
    const bool local = i > 0 && localTables;
    PutDescriptor(out, places[size_t(i)].left, places[size_t(i)].top, f.Width(), f.Height(),
                  local ? uint8_t(0x80 | (f.Bpp() - 1)) : uint8_t(0));
    if (local) PutRgbTable(out, f);
    gif::WriteImageData(out, f, CodingOf(f));
  }
  out.Put(0x3B);
  out.FlushAndCheck();
}

// A true-colour picture as tiles of 17 x 15 pixels, each with its own 256-entry table holding
// the tile's colours exactly (entry 0 is the transparent colour when there is one).
void WriteTiles(gif::Output& out, const Image& image, const std::string& comment) {
  constexpr int kTileW = 17, kTileH = 15;
  const Placement at = PlaceFrame(image);
  const int width = image.Width(), height = image.Height();
  PutScreen(out, at.left + width, at.top + height, 0x11);
  PutComment(out, comment);
  const bool transparent = image.IsTransparent();
  const RGBQUAD key = image.EffectiveTransparentColor();
  const uint32_t keyColour = RgbQuadToU32(MakeRgbQuad(key.rgbRed, key.rgbGreen, key.rgbBlue));
  Image work(ImageFormat::Gif);
  uint32_t colours[256] = {};
  for (int ty = 0; ty < height; ty += kTileH) {
    for (int tx = 0; tx < width; tx += kTileW) {
      const int tw = std::min(kTileW, width - tx), th = std::min(kTileH, height - ty);
      if (!work.HasBlock() || work.Width() != tw || work.Height() != th) {
        if (!work.Create(tw, th, 8, ImageFormat::Gif)) RaiseCodecError(work.LastError());
        std::fill(std::begin(colours), std::end(colours), 0u);
      }
      if (transparent) colours[0] = keyColour;
      for (int r = 0; r < th; ++r) {
        // Row r of the tile counts from its bottom row.
        const uint8_t* src = image.RowPointer(height - ty - th + r) + size_t(tx) * 3;
        uint8_t* dst = work.RowPointer(r);
        for (int c = 0; c < tw; ++c) {
          const uint32_t colour =
              uint32_t(src[c * 3]) | (uint32_t(src[c * 3 + 1]) << 8) | (uint32_t(src[c * 3 + 2]) << 16);
          const int entry = 1 + c + kTileW * r;
          colours[entry] = colour;
          int j = 0;
          while (colours[j] != colour) ++j;  // stops at `entry` at the latest
          dst[c] = uint8_t(j);
        }
      }
      PutGraphicControl(out, transparent ? 0 : -1, 0, 0);
      PutDescriptor(out, at.left + tx, at.top + ty, tw, th, 0x87);
      for (int i = 0; i < 256; ++i) {
        const uint8_t rgb[3] = {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])};
        out.Put(rgb, 3);
      }
      gif::WriteImageData(out, work, GifCoding::Lzw);
    }
  }
  out.Put(0x3B);
  out.FlushAndCheck();
}

}  // namespace

bool ImageGIF::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    CheckEncoderInputs(*this, file);
    gif::Output out(file);
    if (Bpp() > 8) {
      WriteTiles(out, *this, comment_);
    } else {
      const Image* frames[1] = {this};
      WriteFrames(out, frames, 1, false, false, 0, disposal_, comment_);
    }
    return true;
  });
}

bool ImageGIF::EncodeAnimation(ByteStream* file, const Image* const* frames, int count,
                               bool localColorTables) {
  return RunCodec(*this, [&]() -> bool {
    if (file == nullptr) RaiseCodecError("invalid file pointer");
    if (frames == nullptr || count <= 0 || frames[0] == nullptr) {
      RaiseCodecError("multipage GIF, no images!");
    }
    // Every frame is checked before the first byte is written.
    for (int i = 0; i < count; ++i) {
      const Image* f = frames[i];
      if (f == nullptr || !f->HasBlock()) RaiseCodecError("Bad image pointer");
      if (!f->HasPalette()) RaiseCodecError("GIF animation frames must have a palette");
    }
    gif::Output out(file);
    WriteFrames(out, frames, count, localColorTables, true, loopCount_, disposal_, comment_);
    return true;
  });
}
