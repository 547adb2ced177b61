#include "image/codecs/image_gif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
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

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// Places decoded frame pixels onto a screen-size picture: clipped to the screen, in
// interlaced row order when asked, either as colour numbers of the composing screen (skipping
// the frame's transparent index) or as colours of a 24-bit picture (no transparency test).
class FrameWriter : public gif::PixelSink {
 public:
  // Onto the composing screen: `ids` holds one colour number per pixel, top row first;
  // `frameIds` gives the number of each of the frame's palette indices.
  FrameWriter(uint32_t* ids, int screenW, int screenH, const Rect& r, bool interlaced,
              int transparent, const uint32_t* frameIds)
      : ids_(ids), screenW_(screenW), screenH_(screenH), r_(r), interlaced_(interlaced),
        transparent_(transparent), frameIds_(frameIds) {}
  // Onto a 24-bit picture.
  FrameWriter(Image& picture, const Rect& r, bool interlaced, const RGBQUAD* palette)
      : picture_(&picture), screenW_(picture.Width()), screenH_(picture.Height()), r_(r),
        interlaced_(interlaced), palette_(palette) {}

  void Put(const uint8_t* pixels, size_t count) override {
    while (count > 0 && !done_) {
      const size_t n = std::min(count, size_t(r_.width - x_));
      Place(pixels, x_, int(n));
      pixels += n;
      count -= n;
      x_ += int(n);
      if (x_ == r_.width) {
        x_ = 0;
        NextRow();
      }
    }
  }

 private:
  void NextRow() {
    if (!interlaced_) {
      if (++row_ >= r_.height) done_ = true;
      return;
    }
    // Four passes: rows 0, 8, 16... then 4, 12... then 2, 6... then 1, 3...; a pass whose first
    // row lies below the frame (frames under 8 rows) is skipped.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    row_ += kStep[pass_];
    while (row_ >= r_.height) {
      if (++pass_ >= 4) {
        done_ = true;
        return;
      }
      row_ = kStart[pass_];
    }
  }

  void Place(const uint8_t* pixels, int x0, int n) {
    const int sy = r_.top + row_;
    if (sy < 0 || sy >= screenH_) return;
    const int sx = r_.left + x0;
    const int begin = std::max(0, -sx);
    const int end = std::min(n, screenW_ - sx);
    if (begin >= end) return;
    if (ids_ != nullptr) {
      uint32_t* dst = ids_ + size_t(sy) * size_t(screenW_) + size_t(sx);
      for (int i = begin; i < end; ++i)
        if (pixels[i] != transparent_) dst[i] = frameIds_[pixels[i]];
      return;
    }
    uint8_t* dst = picture_->RowPointer(screenH_ - 1 - sy) + size_t(sx) * 3;
    for (int i = begin; i < end; ++i) {
      const RGBQUAD c = palette_[pixels[i]];
      dst[3 * i] = c.rgbBlue;
      dst[3 * i + 1] = c.rgbGreen;
      dst[3 * i + 2] = c.rgbRed;
    }
  }

  uint32_t* ids_ = nullptr;
  Image* picture_ = nullptr;
  int screenW_, screenH_;
  Rect r_;
  bool interlaced_;
  int transparent_ = -1;
  const uint32_t* frameIds_ = nullptr;
  const RGBQUAD* palette_ = nullptr;
  int x_ = 0, row_ = 0, pass_ = 0;
  bool done_ = false;
};

int DepthForTable(int entries) { return entries <= 2 ? 1 : entries <= 16 ? 4 : 8; }

uint32_t ColourKey(const RGBQUAD& c) {
  return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
}

// One reading of the blocks after the global colour table.
class GifDecoder {
 public:
  // Count: frames and extensions only. Compose: frames up to `target`, the last one becomes the
  // picture. TrueColour: tiles combined into one 24-bit picture. All: every frame composed and
  // kept, frame 0 as the picture and the others in `sequence`.
  enum class Mode { Count, Compose, TrueColour, All };

  GifDecoder(ImageGIF& gif, gif::Reader& in, int screenW, int screenH, int background,
             const uint8_t* globalTable, int globalSize)
      : gif_(gif),
        in_(in),
        screenW_(screenW),
        screenH_(screenH),
        background_(background),
        globalTable_(globalTable),
        globalSize_(globalSize) {}

  // The last graphic control block read.
  uint8_t gce[4] = {0, 0, 0, 0};
  bool gceSeen = false;
  // Of the counting reading.
  int frames = 0;
  Rect firstFrame;
  bool trailerMissing = false;  // the file ended without its ";"
  // The first damage met in a frame that was decoded into the picture (empty: none).
  std::string frameDamage;
  // Whether the file has a loop extension (without one the animation plays once).
  bool loopSeen = false;
  // Of an All reading: frames 1 to N-1 and every frame's timing.
  FrameSequencePtr sequence;

  // Reads the blocks from `start`. Compose stops after frame `target`; TrueColour combines
  // every frame. False when the escape word asks to stop.
  bool Run(int64_t start, Mode mode, int target) {
    in_.Seek(start);
    tableSize_ = globalSize_;
    std::memcpy(table_, globalTable_, size_t(globalSize_) * 3);
    pending_ = Control();
    int frame = 0;
    // Every way out of the loop but the trailer (and the frame asked for) is the file's end.
    bool ended = true;
    for (;;) {
      if (gif_.Settings().escape > 0) return false;
      const int b = in_.Get();
      if (b == ';') ended = false;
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
      // A graphic control extension belongs to the one image that follows it.
      const Control control = pending_;
      pending_ = Control();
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
      gif_.SetDelayTime(control.delay);
      gif_.SetDisposal(control.disposal);
      const int64_t dataStart = in_.Tell();
      gif::DecodeResult result;
      const uint64_t pixels = uint64_t(r.width) * uint64_t(r.height);
      // Codes stay within 12 bits: a minimum code size of 2 to 11 leaves room for the table.
      const bool validCodeSize = codeSize >= 2 && codeSize <= 11;
      if (mode == Mode::Count) {
        if (validCodeSize) {
          result = gif::DecodeLzw(in_, codeSize, pixels, nullptr);
        } else {
          gif::SkipSubBlocks(in_);
        }
      } else {
        ComposeFrame(frame, r, interlaced, mode, validCodeSize ? codeSize : 0, control, &result);
        // A frame of which nothing could be decoded would leave its rectangle as a flat
        // background: the picture is not what the file holds. Reading all frames, the frames
        // before it are kept and the animation ends there, said in the warning.
        if (!validCodeSize || result.pixels == 0) {
          if (mode != Mode::All || frame == 0) RaiseCodecError("GIF image data cannot be decoded");
          if (frameDamage.empty())
            frameDamage = "GIF image data cannot be decoded: " + std::to_string(frame) +
                          " frames kept";
          break;
        }
        // A frame decoded in part keeps the pixels before the damage; the rest of its
        // rectangle shows what lay beneath.
        if (frameDamage.empty() && result.errors > 0)
          frameDamage = "Corrupt GIF image data: bad LZW code";
        else if (frameDamage.empty() && result.pixels < pixels)
          frameDamage = "GIF image data ends before the last pixel";
      }
      if (mode == Mode::All) KeepFrame(frame, control);
      ++frame;
      if (result.errors > 0 && !ResyncAfter(dataStart)) break;
      if (mode == Mode::Compose && frame > target) {
        ended = false;
        break;
      }
    }
    frames = frame;
    if (mode == Mode::Count) trailerMissing = ended;
    return true;
  }

  // The picture's transparency after a true-colour reading.
  void FinishTrueColour() {
    if (gceSeen && (gce[0] & 1)) {
      gif_.SetTransparentColor(palette_[gce[3]]);
      gif_.SetTransparentIndex(0);
    } else {
      gif_.SetTransparentIndex(-1);
    }
  }

  // The composed screen as `out`: with the last frame's palette when that holds every colour
  // shown, else with a palette of exactly the colours shown, else in 24 bits. Pixels no frame
  // painted (where the screen starts transparent, or was cleared to it) get the transparent
  // index, or alpha 0 in 24 bits.
  void FinishCompose() { FinishCompose(gif_); }
  void FinishCompose(Image& out) {
    std::vector<uint8_t> shown(colours_.size(), 0);
    bool clear = false;
    for (uint32_t id : canvas_) {
      if (id == kClear) clear = true;
      else shown[id] = 1;
    }
    const int depth = DepthForTable(tableSize_);
    const int entries = 1 << depth;
    const int lastT = lastTransparent_ < entries ? lastTransparent_ : -1;
    std::unordered_map<uint32_t, int> indexOf;
    for (int i = entries - 1; i >= 0; --i)
      if (i != lastT) indexOf[ColourKey(palette_[i])] = i;  // the lowest index wins
    std::vector<int> index(colours_.size(), -1);
    std::vector<uint8_t> taken(size_t(entries), 0);
    bool fits = true;
    size_t distinct = 0;
    for (size_t id = 0; id < colours_.size(); ++id) {
      if (!shown[id]) continue;
      ++distinct;
      auto it = indexOf.find(colours_[id]);
      if (it == indexOf.end()) {
        fits = false;
      } else {
        index[id] = it->second;
        taken[size_t(it->second)] = 1;
      }
    }
    int transparent = lastT;
    if (fits && clear && transparent < 0) {
      for (int i = 0; i < entries && transparent < 0; ++i)
        if (!taken[size_t(i)]) transparent = i;
      fits = transparent >= 0;
    }
    if (fits) {
      WritePalettePicture(out, depth, palette_, index, transparent);
      return;
    }
    if (distinct + (clear ? 1 : 0) <= 256) {
      // A palette of the colours shown, in the order they were met, the transparent entry last.
      RGBQUAD table[256] = {};
      int n = 0;
      for (size_t id = 0; id < colours_.size(); ++id) {
        if (!shown[id]) continue;
        const uint32_t c = colours_[id];
        table[n] = MakeRgbQuad(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
        index[id] = n++;
      }
      WritePalettePicture(out, DepthForTable(n + (clear ? 1 : 0)), table, index, clear ? n : -1);
      return;
    }
    CreatePicture(out, 24);
    if (clear) {
      out.CreateAlpha();
      if (!out.HasAlpha()) RaiseCodecError("can't allocate memory");
    }
    uint8_t* alpha = out.AlphaPlane();
    for (int y = 0; y < screenH_; ++y) {
      const uint32_t* src = canvas_.data() + size_t(y) * size_t(screenW_);
      const int row = screenH_ - 1 - y;
      uint8_t* dst = out.RowPointer(row);
      uint8_t* a = alpha ? alpha + size_t(row) * size_t(screenW_) : nullptr;
      for (int x = 0; x < screenW_; ++x) {
        const uint32_t c = src[x] == kClear ? 0 : colours_[src[x]];
        dst[3 * x] = uint8_t(c);
        dst[3 * x + 1] = uint8_t(c >> 8);
        dst[3 * x + 2] = uint8_t(c >> 16);
        if (a) a[x] = src[x] == kClear ? 0 : 255;
      }
    }
    out.SetTransparentIndex(-1);
  }

 private:
  static constexpr uint32_t kClear = 0xFFFFFFFF;

  struct Control {
    int transparent = -1;
    int disposal = 0;
    int delay = 0;
  };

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
      pending_.delay = GetLE16(block + 1);
      pending_.disposal = (block[0] >> 2) & 7;
      pending_.transparent = (block[0] & 1) ? block[3] : -1;
    } else if (label == 0xFE) {
      gif_.SetComment(std::string(reinterpret_cast<const char*>(block), size_t(n)));
    } else if (label == 0xFF && n == 11 &&
               (std::memcmp(block, "NETSCAPE2.0", 11) == 0 ||
                std::memcmp(block, "ANIMEXTS1.0", 11) == 0)) {
      n = in_.Get();
      if (n <= 0) return;
      if (in_.Read(block, size_t(n)) != size_t(n)) return;
      if (n > 2) {
        gif_.SetLoopCount(GetLE16(block + 1));
        loopSeen = true;
      }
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

  void BuildPalette(int transparent) {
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

  void CreatePicture(int bpp) { CreatePicture(gif_, bpp); }
  void CreatePicture(Image& out, int bpp) {
    if (!out.Create(screenW_, screenH_, bpp, ImageFormat::Gif)) RaiseCodecError(out.LastError());
  }

  // Keeps the screen as composed after frame `frame` (All reading): frame 0 as the picture
  // itself, later ones as frames of the sequence. All frames together stay within the memory
  // limit.
  void KeepFrame(int frame, const Control& control) {
    if (!sequence) sequence = std::make_shared<FrameSequence>();
    FrameTiming timing;
    timing.delayMs = control.delay * 10;
    timing.disposal = control.disposal == 2   ? FrameDisposal::Background
                      : control.disposal == 3 ? FrameDisposal::Previous
                                              : FrameDisposal::Keep;
    timing.blend = FrameBlend::Over;
    Image* out = &gif_;
    std::unique_ptr<Image> later;
    if (frame > 0) {
      later = std::make_unique<Image>(ImageFormat::Gif);
      out = later.get();
    }
    FinishCompose(*out);
    keptBits_ += uint64_t(out->ImageBytes()) * 8 + (out->HasAlpha() ? uint64_t(screenW_) * uint64_t(screenH_) * 8 : 0);
    if (keptBits_ / 256 > ImageMemoryLimit()) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
    sequence->timing.push_back(timing);
    if (later) sequence->more.push_back(std::move(later));
  }

  uint32_t IdOf(uint32_t colour) {
    auto [it, added] = colourIds_.try_emplace(colour, uint32_t(colours_.size()));
    if (added) colours_.push_back(colour);
    return it->second;
  }

  void FillRect(const Rect& r, uint32_t id) {
    const int x0 = std::max(0, r.left), x1 = std::min(screenW_, r.left + r.width);
    const int y0 = std::max(0, r.top), y1 = std::min(screenH_, r.top + r.height);
    for (int y = y0; y < y1; ++y)
      std::fill(canvas_.begin() + long(size_t(y) * size_t(screenW_) + size_t(x0)),
                canvas_.begin() + long(size_t(y) * size_t(screenW_) + size_t(x1)), id);
  }

  void WritePalettePicture(Image& out, int depth, const RGBQUAD* table,
                           const std::vector<int>& index, int transparent) {
    CreatePicture(out, depth);
    RGBQUAD* pal = out.Palette();
    for (int i = 0; i < out.PaletteSize(); ++i) pal[i] = table[i];
    out.InvalidateMemo();
    const uint8_t t = uint8_t(std::max(transparent, 0));
    std::vector<uint8_t> line(static_cast<size_t>(screenW_));
    for (int y = 0; y < screenH_; ++y) {
      const uint32_t* src = canvas_.data() + size_t(y) * size_t(screenW_);
      for (int x = 0; x < screenW_; ++x)
        line[size_t(x)] = src[x] == kClear ? t : uint8_t(index[src[x]]);
      PackRowIndices(line.data(), screenW_, depth, out.RowPointer(screenH_ - 1 - y));
    }
    out.SetTransparentIndex(transparent);
  }

  void ComposeFrame(int frame, const Rect& r, bool interlaced, Mode mode, int codeSize,
                    const Control& control, gif::DecodeResult* result) {
    BuildPalette(control.transparent);
    if (codeSize == 0) {
      gif::SkipSubBlocks(in_);
      return;
    }
    const uint64_t pixels = uint64_t(r.width) * uint64_t(r.height);
    lastRect = r;
    if (mode == Mode::TrueColour) {
      if (frame == 0) {
        CreatePicture(24);
        std::memset(gif_.Pixels(), 0, size_t(gif_.ImageBytes()));
      }
      FrameWriter writer(gif_, r, interlaced, palette_);
      *result = gif::DecodeLzw(in_, codeSize, pixels, &writer);
      return;
    }
    // Frames are composed in colour on a screen of their own, each through its own palette.
    uint32_t frameIds[256];
    for (int i = 0; i < 256; ++i) frameIds[i] = IdOf(ColourKey(palette_[i]));
    if (frame == 0) {
      // The screen outside the first frame is transparent when that frame has a transparent
      // index, else the background colour (of the global table when there is one).
      RGBQUAD back = palette_[background_ & 255];
      if (globalSize_ > 0 && background_ < globalSize_) {
        const uint8_t* g = globalTable_ + background_ * 3;
        back = MakeRgbQuad(g[0], g[1], g[2]);
      }
      fill_ = control.transparent >= 0 ? kClear : IdOf(ColourKey(back));
      canvas_.assign(size_t(screenW_) * size_t(screenH_), fill_);
    } else if (previous_.disposal == 2) {
      FillRect(previousRect_, fill_);
    } else if (previous_.disposal == 3 && !saved_.empty()) {
      canvas_ = saved_;
    }
    if (control.disposal == 3) saved_ = canvas_;
    FrameWriter writer(canvas_.data(), screenW_, screenH_, r, interlaced, control.transparent,
                       frameIds);
    *result = gif::DecodeLzw(in_, codeSize, pixels, &writer);
    lastTransparent_ = control.transparent;
    previous_ = control;
    previousRect_ = r;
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
  Control pending_;
  // The composing screen: one colour number per pixel (kClear where nothing shows), the
  // colours behind the numbers, and the screen kept for a frame that restores what it covered.
  std::vector<uint32_t> canvas_, saved_;
  std::vector<uint32_t> colours_;
  std::unordered_map<uint32_t, uint32_t> colourIds_;
  uint32_t fill_ = kClear;
  int lastTransparent_ = -1;
  Control previous_;
  Rect previousRect_;
  uint64_t keptBits_ = 0;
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
    SetWarning("");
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
    const bool all = Settings().readAllFrames;
    const int target = all ? 0 : Settings().frameToRead;
    if (target < 0 || target >= count) RaiseCodecError("GIF frame not found");

    // A file without a global table whose frames are smaller than the screen in both
    // directions is taken as a picture cut into tiles, combined into one true-colour picture.
    int trueColour = globalSize == 0 ? 1 : 0;
    if (decoder.firstFrame.width != screenW && decoder.firstFrame.height != screenH) ++trueColour;
    if (count == 1) trueColour = 0;
    const auto mode = trueColour >= 2 ? GifDecoder::Mode::TrueColour
                      : all           ? GifDecoder::Mode::All
                                      : GifDecoder::Mode::Compose;
    if (!decoder.Run(start, mode, target)) RaiseCodecError("Cancelled");
    if (mode == GifDecoder::Mode::TrueColour) {
      if (!HasBlock()) RaiseCodecError("GIF frame not found");
      decoder.FinishTrueColour();
    } else if (mode == GifDecoder::Mode::All) {
      if (!decoder.sequence || !HasBlock()) RaiseCodecError("GIF frame not found");
      FrameSequencePtr sequence = std::move(decoder.sequence);
      // Plays once without a loop extension; the extension's value counts the repeats.
      sequence->loopCount = !decoder.loopSeen ? 1 : LoopCount() == 0 ? 0 : LoopCount() + 1;
      SetDelayTime(sequence->timing[0].delayMs / 10);
      if (sequence->Count() > 1) SetFrames(std::move(sequence));
    } else {
      if (decoder.frames <= target) RaiseCodecError("GIF frame not found");
      decoder.FinishCompose();
    }
    const Rect r = decoder.lastRect;
    lastFrame_ = FrameRect{r.left, r.top, r.width, r.height};
    if (!decoder.frameDamage.empty()) SetWarning(decoder.frameDamage.c_str());
    else if (decoder.trailerMissing) SetWarning("GIF file truncated: no trailer");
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
    // A stop asked for while an animation is written is seen at its next frame.
    if (CancelTokenSet(f.Settings()) || CancelTokenSet(first.Settings()))
      RaiseCodecError("Cancelled");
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

// The frames of a picture that holds several (image/frames.h), each whole and of one size, as
// an animation that a decoder composes back into the same frames. Frame 0's palette is the
// global table; a later frame carries its own table when its palette differs. Opaque
// animations keep what earlier frames drew: each later frame is cut to the rectangle where it
// differs from the one before, and inside it the unchanged pixels become transparent when that
// codes smaller. Animations with see-through pixels clear each frame before the next and write
// every frame whole.
class FrameAnimationWriter {
 public:
  FrameAnimationWriter(gif::Output& out, const Image& picture, int loopCount,
                       const std::string& comment)
      : out_(out), picture_(picture), loopCount_(loopCount), comment_(comment),
        width_(picture.Width()), height_(picture.Height()) {}

  void Write() {
    const int count = picture_.FrameTotal();
    if (width_ > kMaxGifSide || height_ > kMaxGifSide) RaiseCodecError("image too large for GIF");
    bool clear = false;
    for (int i = 0; i < count; ++i) {
      const Image& f = picture_.FrameAt(i);
      if (!f.HasBlock() || !f.HasPalette()) RaiseCodecError("GIF animation frames must have a palette");
      if (f.Width() != width_ || f.Height() != height_) RaiseCodecError("GIF animation frames differ in size");
      clear = clear || ShowsClear(f);
    }
    const Image& first = picture_.FrameAt(0);
    const int b = first.Bpp();
    PutScreen(out_, width_, height_, uint8_t(0x80 | ((b - 1) << 5) | (b - 1)));
    PutRgbTable(out_, first);
    if (loopCount_ != 1) {
      const int repeat = loopCount_ <= 0 ? 0 : std::clamp(loopCount_ - 1, 0, 65535);
      const uint8_t ext[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                               'E',  '2',  '.',  '0', 0x03, 0x01, uint8_t(repeat),
                               uint8_t(repeat >> 8), 0x00};
      out_.Put(ext, sizeof ext);
    }
    std::vector<uint32_t> previous, current;
    for (int i = 0; i < count; ++i) {
      const Image& f = picture_.FrameAt(i);
      if (CancelTokenSet(picture_.Settings())) RaiseCodecError("Cancelled");
      // Hundredths of a second, rounded.
      const int delay = (std::max(0, picture_.FrameTimingAt(i).delayMs) + 5) / 10;
      Colours(f, current);
      if (i == 0 || clear) {
        PutGraphicControl(out_, f.TransparentIndex(), clear ? 2 : 1, delay);
        if (i == 0) PutComment(out_, comment_);
        PutFrame(f, 0, 0, i > 0);
      } else {
        WriteChange(f, previous, current, delay);
      }
      previous.swap(current);
    }
    out_.Put(0x3B);
    out_.FlushAndCheck();
  }

 private:
  static bool ShowsClear(const Image& f) {
    if (!f.IsTransparent()) return false;
    std::vector<uint8_t> line(static_cast<size_t>(f.Width()));
    for (int y = 0; y < f.Height(); ++y) {
      UnpackRowIndices(f.RowPointer(y), f.Width(), f.Bpp(), line.data());
      for (uint8_t v : line)
        if (v == f.TransparentIndex()) return true;
    }
    return false;
  }

  // What each pixel shows, top row first: 0 where it is see-through, else 0xFF and the colour.
  void Colours(const Image& f, std::vector<uint32_t>& out) const {
    out.resize(size_t(width_) * size_t(height_));
    uint32_t table[256] = {};
    const RGBQUAD* pal = f.Palette();
    for (int i = 0; i < f.PaletteSize() && i < 256; ++i)
      table[i] = 0xFF000000u | (uint32_t(pal[i].rgbRed) << 16) | (uint32_t(pal[i].rgbGreen) << 8) | pal[i].rgbBlue;
    if (f.TransparentIndex() >= 0 && f.TransparentIndex() < 256) table[f.TransparentIndex()] = 0;
    std::vector<uint8_t> line(static_cast<size_t>(width_));
    for (int y = 0; y < height_; ++y) {
      UnpackRowIndices(f.RowPointer(height_ - 1 - y), width_, f.Bpp(), line.data());
      uint32_t* dst = out.data() + size_t(y) * size_t(width_);
      for (int x = 0; x < width_; ++x) dst[x] = table[line[size_t(x)]];
    }
  }

  bool SameTableAsGlobal(const Image& f) const {
    const Image& first = picture_.FrameAt(0);
    return f.PaletteSize() == first.PaletteSize() &&
           std::memcmp(f.Palette(), first.Palette(), size_t(f.PaletteSize()) * 4) == 0;
  }

  // A frame (or a part cut from one) at its place, with a local table unless it is the
  // global one.
  void PutFrame(const Image& f, int left, int top, bool later) {
    const bool local = later && !SameTableAsGlobal(f);
    PutDescriptor(out_, left, top, f.Width(), f.Height(), local ? uint8_t(0x80 | (f.Bpp() - 1)) : uint8_t(0));
    if (local) PutRgbTable(out_, f);
    gif::WriteImageData(out_, f, CodingOf(f));
  }

  // The bytes of a frame's image data alone, to weigh two ways of writing it.
  static size_t DataSize(const Image& f) {
    MemoryStream ms;
    if (!ms.OpenEmpty()) RaiseCodecError("can't allocate memory");
    gif::Output out(&ms);
    gif::WriteImageData(out, f, CodingOf(f));
    return ms.Size();
  }

  void WriteChange(const Image& f, const std::vector<uint32_t>& previous,
                   const std::vector<uint32_t>& current, int delay) {
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    for (int y = 0; y < height_; ++y) {
      const size_t row = size_t(y) * size_t(width_);
      for (int x = 0; x < width_; ++x) {
        if (previous[row + size_t(x)] == current[row + size_t(x)]) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    // A frame that changes nothing still counts, for its delay: one pixel as it is.
    if (x1 < 0) x0 = x1 = y0 = y1 = 0;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    Image part(w, h, f.Bpp(), ImageFormat::Gif);
    if (!part.HasBlock()) RaiseCodecError(part.LastError());
    part.LoadPalette(f.Palette(), f.PaletteSize());
    part.SetFormatOption(f.GetFormatOption(ImageFormat::Gif), ImageFormat::Gif);
    std::vector<uint8_t> line(static_cast<size_t>(width_)), used(256, 0);
    std::vector<uint8_t> cut(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      UnpackRowIndices(f.RowPointer(height_ - 1 - (y0 + y)), width_, f.Bpp(), line.data());
      for (int x = 0; x < w; ++x) {
        const uint8_t v = line[size_t(x0 + x)];
        cut[size_t(y) * size_t(w) + size_t(x)] = v;
        used[v] = 1;
      }
      PackRowIndices(cut.data() + size_t(y) * size_t(w), w, f.Bpp(), part.RowPointer(h - 1 - y));
    }
    // Unchanged pixels see through to the frame before, through an entry the part does not use.
    int free = -1;
    for (int i = 0; i < f.PaletteSize() && free < 0; ++i)
      if (!used[size_t(i)]) free = i;
    std::unique_ptr<Image> holed;
    if (free >= 0) {
      holed = std::make_unique<Image>(w, h, f.Bpp(), ImageFormat::Gif);
      if (!holed->HasBlock()) RaiseCodecError(holed->LastError());
      holed->LoadPalette(f.Palette(), f.PaletteSize());
      holed->SetFormatOption(f.GetFormatOption(ImageFormat::Gif), ImageFormat::Gif);
      std::vector<uint8_t> row(static_cast<size_t>(w));
      for (int y = 0; y < h; ++y) {
        const size_t at = size_t(y0 + y) * size_t(width_) + size_t(x0);
        for (int x = 0; x < w; ++x)
          row[size_t(x)] = previous[at + size_t(x)] == current[at + size_t(x)]
                               ? uint8_t(free)
                               : cut[size_t(y) * size_t(w) + size_t(x)];
        PackRowIndices(row.data(), w, f.Bpp(), holed->RowPointer(h - 1 - y));
      }
      if (DataSize(*holed) >= DataSize(part)) holed.reset();
    }
    PutGraphicControl(out_, holed ? free : -1, 1, delay);
    PutFrame(holed ? *holed : part, x0, y0, true);
  }

  gif::Output& out_;
  const Image& picture_;
  int loopCount_;
  const std::string& comment_;
  int width_, height_;
};

}  // namespace

bool ImageGIF::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&]() -> bool {
    CheckEncoderInputs(*this, file);
    gif::Output out(file);
    if (FrameTotal() > 1) {
      FrameAnimationWriter(out, *this, Frames()->loopCount, comment_).Write();
    } else if (Bpp() > 8) {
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
