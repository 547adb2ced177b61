#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/codecs/apng.h"
#include "image/codecs/image_png.h"
#include "image/codecs/rgba_rows.h"
#include "image/image_codec.h"
#include "image/image_metadata.h"

namespace apng {
namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Compressed image data goes out in chunks of at most this many bytes.
constexpr size_t kDataChunk = 1 << 20;

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

void WriteChunk(ByteStream* file, const char* type, const uint8_t* data, size_t size,
                const uint8_t* prefix = nullptr, size_t prefixSize = 0) {
  uint8_t head[8];
  PutBE32(head, uint32_t(size + prefixSize));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, head + 4, 4);
  if (prefixSize != 0) crc = crc32(crc, prefix, uInt(prefixSize));
  if (size != 0) crc = crc32(crc, data, uInt(size));
  uint8_t tail[4];
  PutBE32(tail, uint32_t(crc));
  WriteExact(file, head, 8);
  WriteExact(file, prefix, prefixSize);
  WriteExact(file, data, size);
  WriteExact(file, tail, 4);
}

// Deflates the rows of a rectangle, each row of true colour filtered with the filter whose
// result has the smallest sum of magnitudes (libpng's choice); palette indices are not filtered,
// as differences of indices mean nothing.
class Compressor {
 public:
  Compressor(int level, int channels, bool adaptive) : channels_(channels), adaptive_(adaptive) {
    if (deflateInit2(&zs_, level, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
      RaiseCodecError("zlib: cannot initialise");
  }
  ~Compressor() { deflateEnd(&zs_); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // `row` is width × channels bytes; rows come top first.
  void Row(const uint8_t* row, size_t width) {
    const size_t n = width * size_t(channels_);
    const size_t bpp = size_t(channels_);
    if (!adaptive_) {
      trial_[0].resize(n + 1);
      trial_[0][0] = 0;
      std::memcpy(trial_[0].data() + 1, row, n);
      Deflate(trial_[0].data(), n + 1, Z_NO_FLUSH);
      return;
    }
    if (prev_.size() != n) prev_.assign(n, 0);
    for (int f = 0; f < 5; ++f) trial_[f].resize(n + 1);
    uint64_t best = UINT64_MAX;
    int chosen = 0;
    for (int f = 0; f < 5; ++f) {
      uint8_t* out = trial_[f].data();
      out[0] = uint8_t(f);
      uint64_t sum = 0;
      for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = prev_[i], c = i >= bpp ? prev_[i - bpp] : 0;
        int predicted = 0;
        switch (f) {
          case 1: predicted = a; break;
          case 2: predicted = b; break;
          case 3: predicted = (a + b) >> 1; break;
          case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predicted = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            break;
          }
          default: break;
        }
        const uint8_t v = uint8_t(row[i] - predicted);
        out[i + 1] = v;
        sum += v < 128 ? v : 256 - v;
      }
      if (sum < best) {
        best = sum;
        chosen = f;
      }
    }
    Deflate(trial_[chosen].data(), n + 1, Z_NO_FLUSH);
    prev_.assign(row, row + n);
  }
  std::vector<uint8_t> Finish() {
    Deflate(nullptr, 0, Z_FINISH);
    return std::move(out_);
  }

 private:
  void Deflate(const uint8_t* data, size_t size, int flush) {
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = uInt(size);
    uint8_t piece[16384];
    for (;;) {
      zs_.next_out = piece;
      zs_.avail_out = sizeof piece;
      const int ret = deflate(&zs_, flush);
      if (ret == Z_STREAM_ERROR) RaiseCodecError("zlib: compression failed");
      out_.insert(out_.end(), piece, piece + (sizeof piece - zs_.avail_out));
      if (flush == Z_FINISH ? ret == Z_STREAM_END : zs_.avail_in == 0 && zs_.avail_out != 0) break;
    }
  }

  z_stream zs_{};
  int channels_;
  bool adaptive_;
  std::vector<uint8_t> prev_, trial_[5], out_;
};

struct Rect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The rectangle around the pixels that differ; empty when none does.
Rect ChangedRect(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t w,
                 uint32_t h) {
  uint32_t left = w, right = 0, top = h, bottom = 0;
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* pa = reinterpret_cast<const uint32_t*>(a.data()) + size_t(y) * w;
    const uint32_t* pb = reinterpret_cast<const uint32_t*>(b.data()) + size_t(y) * w;
    uint32_t x = 0;
    while (x < w && pa[x] == pb[x]) ++x;
    if (x == w) continue;
    uint32_t e = w - 1;
    while (pa[e] == pb[e]) --e;
    left = std::min(left, x);
    right = std::max(right, e);
    top = std::min(top, y);
    bottom = y;
  }
  if (top == h) return Rect{};
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

void WriteFrameControl(ByteStream* file, uint32_t& sequence, const Rect& r, int delayMs,
                       uint8_t blend) {
  uint8_t d[26];
  PutBE32(d, sequence++);
  PutBE32(d + 4, r.width);
  PutBE32(d + 8, r.height);
  PutBE32(d + 12, r.x);
  PutBE32(d + 16, r.y);
  uint16_t num = 0, den = 100;
  DelayFraction(delayMs, num, den);
  PutBE16(d + 20, num);
  PutBE16(d + 22, den);
  d[24] = DisposeNone;
  d[25] = blend;
  WriteChunk(file, "fcTL", d, 26);
}

// IDAT (the first frame) or fdAT chunks of compressed data.
void WriteData(ByteStream* file, uint32_t& sequence, const std::vector<uint8_t>& data, bool first) {
  for (size_t at = 0; at < data.size() || at == 0; at += kDataChunk) {
    const size_t n = std::min(kDataChunk, data.size() - at);
    if (first) {
      WriteChunk(file, "IDAT", data.data() + at, n);
    } else {
      uint8_t seq[4];
      PutBE32(seq, sequence++);
      WriteChunk(file, "fdAT", data.data() + at, n, seq, 4);
    }
    if (data.empty()) break;
  }
}

void WriteMetadata(ByteStream* file, const WriteOptions& o, uint32_t w, uint32_t h) {
  if (o.xPerMetre > 0 && o.yPerMetre > 0) {
    uint8_t d[9];
    PutBE32(d, o.xPerMetre);
    PutBE32(d + 4, o.yPerMetre);
    d[8] = 1;
    WriteChunk(file, "pHYs", d, 9);
  }
  const ImageMetadata* m = o.metadata;
  if (m == nullptr) return;
  if (IccProfileFits(m->icc, false)) {
    uLongf size = compressBound(uLong(m->icc.size()));
    std::vector<uint8_t> d(13 + size);
    std::memcpy(d.data(), "ICC profile\0", 13);
    if (compress2(d.data() + 13, &size, m->icc.data(), uLong(m->icc.size()), 9) == Z_OK) {
      d.resize(13 + size);
      WriteChunk(file, "iCCP", d.data(), d.size());
    }
  }
  const std::vector<uint8_t> exif = ExifForOutput(m->exif, int(w), int(h));
  if (!exif.empty()) WriteChunk(file, "eXIf", exif.data(), exif.size());
  if (!m->xmp.empty() && std::memchr(m->xmp.data(), 0, m->xmp.size()) == nullptr) {
    static const char kHead[] = "XML:com.adobe.xmp\0\0\0\0";  // key, no compression, no tags
    WriteChunk(file, "iTXt", m->xmp.data(), m->xmp.size(), reinterpret_cast<const uint8_t*>(kHead),
               sizeof kHead - 1);
  }
}

// The colours of all frames as one palette, when they are 256 or fewer (a fully transparent
// entry added where there is room and none is there, for the unchanged pixels of a frame
// blended over): entries with alpha first, so that tRNS stays short. Empty otherwise.
struct Palette {
  std::vector<uint32_t> entries;  // R, G, B, A from the high byte down
  std::unordered_map<uint32_t, uint8_t> index;
  int transparent = -1;  // an entry of alpha 0
  int alphaEntries = 0;  // entries before the first opaque one
};

uint32_t Key(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

Palette CommonPalette(const std::vector<OutFrame>& frames, uint32_t w, uint32_t h,
                      std::vector<uint8_t>& line, const std::function<bool()>& stop) {
  Palette p;
  std::vector<uint32_t> seen;
  std::unordered_map<uint32_t, uint8_t> known;
  uint32_t last = 0;
  bool haveLast = false;
  for (const OutFrame& f : frames) {
    const RgbaRows rows(*f.image);
    for (uint32_t y = 0; y < h; ++y) {
      if (stop && stop()) RaiseCodecError("Cancelled");
      rows.Read(int(y), line.data());
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t k = Key(line.data() + size_t(x) * 4);
        if (haveLast && k == last) continue;
        last = k;
        haveLast = true;
        if (known.emplace(k, 0).second) {
          seen.push_back(k);
          if (seen.size() > 256) return Palette{};
        }
      }
    }
  }
  const bool anyClear = std::any_of(seen.begin(), seen.end(), [](uint32_t k) { return (k & 0xFF) == 0; });
  if (!anyClear && seen.size() < 256 && frames.size() > 1) seen.push_back(0);
  std::stable_partition(seen.begin(), seen.end(), [](uint32_t k) { return (k & 0xFF) != 0xFF; });
  p.entries = seen;
  for (size_t i = 0; i < seen.size(); ++i) {
    p.index[seen[i]] = uint8_t(i);
    if ((seen[i] & 0xFF) != 0xFF) p.alphaEntries = int(i) + 1;
    if ((seen[i] & 0xFF) == 0 && p.transparent < 0) p.transparent = int(i);
  }
  return p;
}

}  // namespace

void DelayFraction(int ms, uint16_t& num, uint16_t& den) {
  if (ms <= 0) {
    num = 0;
    den = 100;
    return;
  }
  const int g = std::gcd(ms, 1000);
  if (ms / g <= 65535) {
    num = uint16_t(ms / g);
    den = uint16_t(1000 / g);
    return;
  }
  // Longer than 65.5 s: tenths, then whole seconds.
  for (int d : {10, 1}) {
    const int64_t n = (int64_t(ms) * d + 500) / 1000;
    if (n <= 65535) {
      num = uint16_t(n);
      den = uint16_t(d);
      return;
    }
  }
  num = 65535;
  den = 1;
}

void Write(ByteStream* file, const std::vector<OutFrame>& frames, const WriteOptions& o,
           const std::function<bool()>& stop) {
  if (file == nullptr) RaiseCodecError("null file handler");
  if (frames.empty() || frames[0].image == nullptr || !frames[0].image->HasBlock())
    RaiseCodecError("null image!!!");
  const uint32_t w = uint32_t(frames[0].image->Width()), h = uint32_t(frames[0].image->Height());
  bool alpha = false;
  for (const OutFrame& f : frames) {
    if (f.image == nullptr || !f.image->HasBlock()) RaiseCodecError("null image!!!");
    if (uint32_t(f.image->Width()) != w || uint32_t(f.image->Height()) != h)
      RaiseCodecError("APNG: the frames differ in size");
    alpha = alpha || RgbaRows(*f.image).HasAlpha();
  }
  const uint64_t canvas = uint64_t(w) * h * 4;
  if (!BufferSizeAllowed(canvas * 2)) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
  const int level = o.zlibLevel >= 0 && o.zlibLevel <= 9 ? o.zlibLevel : Z_DEFAULT_COMPRESSION;
  std::vector<uint8_t> line(size_t(w) * 4);
  // Frames of at most 256 colours together (a GIF's, a drawing's) go out as palette indices.
  const Palette palette = CommonPalette(frames, w, h, line, stop);
  const bool indexed = !palette.entries.empty();
  const int channels = indexed ? 1 : alpha ? 4 : 3;

  WriteExact(file, kSignature, 8);
  uint8_t ihdr[13] = {};
  PutBE32(ihdr, w);
  PutBE32(ihdr + 4, h);
  ihdr[8] = 8;
  ihdr[9] = indexed ? 3 : alpha ? 6 : 2;
  WriteChunk(file, "IHDR", ihdr, 13);
  if (indexed) {
    std::vector<uint8_t> plte, trns;
    for (uint32_t k : palette.entries) {
      plte.insert(plte.end(), {uint8_t(k >> 24), uint8_t(k >> 16), uint8_t(k >> 8)});
      if (int(trns.size()) < palette.alphaEntries) trns.push_back(uint8_t(k));
    }
    WriteChunk(file, "PLTE", plte.data(), plte.size());
    if (!trns.empty()) WriteChunk(file, "tRNS", trns.data(), trns.size());
  }
  uint8_t actl[8];
  PutBE32(actl, uint32_t(frames.size()));
  PutBE32(actl + 4, o.plays);
  WriteChunk(file, "acTL", actl, 8);
  WriteMetadata(file, o, w, h);

  // Each frame's picture, and the one before it: the written file shows `previous` where the
  // frame is not redrawn (every frame is disposed of by leaving it).
  std::vector<uint8_t> current(static_cast<size_t>(canvas)), previous(static_cast<size_t>(canvas));
  uint32_t sequence = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const RgbaRows rows(*frames[i].image);
    for (uint32_t y = 0; y < h; ++y) rows.Read(int(y), current.data() + size_t(y) * w * 4);

    Rect r{0, 0, w, h};
    if (i > 0) {
      r = ChangedRect(previous, current, w, h);
      if (r.width == 0) r = Rect{0, 0, 1, 1};  // unchanged: one pixel redrawn as it was
    }
    // The rectangle as it is, and, where every changed pixel is opaque, with the unchanged
    // ones transparent and blended over the frame before: runs of transparent pixels
    // compress better than a copy of what is already there.
    bool overPossible = i > 0 && (indexed ? palette.transparent >= 0 : alpha);
    auto encode = [&](bool over) {
      Compressor z(level, channels, !indexed);
      for (uint32_t y = r.y; y < r.y + r.height; ++y) {
        if (stop && stop()) RaiseCodecError("Cancelled");
        const uint8_t* cur = current.data() + (size_t(y) * w + r.x) * 4;
        const uint8_t* old = previous.data() + (size_t(y) * w + r.x) * 4;
        uint8_t* out = line.data();
        for (uint32_t x = 0; x < r.width; ++x, cur += 4, old += 4) {
          const bool same = std::memcmp(cur, old, 4) == 0;
          if (over && !same && cur[3] != 255) overPossible = false;
          if (indexed) {
            *out = over && same ? uint8_t(palette.transparent) : palette.index.find(Key(cur))->second;
          } else if (over && same) {
            std::memset(out, 0, size_t(channels));
          } else {
            std::memcpy(out, cur, size_t(channels));
          }
          out += channels;
        }
        z.Row(line.data(), r.width);
      }
      return z.Finish();
    };
    std::vector<uint8_t> data = encode(false);
    uint8_t blend = BlendSource;
    if (overPossible) {
      std::vector<uint8_t> over = encode(true);
      if (overPossible && over.size() < data.size()) {
        data = std::move(over);
        blend = BlendOver;
      }
    }
    WriteFrameControl(file, sequence, r, frames[i].delayMs, blend);
    WriteData(file, sequence, data, i == 0);
    std::swap(previous, current);
  }
  WriteChunk(file, "IEND", nullptr, 0);
}

void EncodeFrom(const Image& image, ByteStream* file) {
  std::vector<OutFrame> frames;
  for (int i = 0; i < image.FrameTotal(); ++i)
    frames.push_back({&image.FrameAt(i), image.FrameTimingAt(i).delayMs});
  WriteOptions o;
  const FrameSequence* sequence = image.Frames();
  o.plays = sequence != nullptr && sequence->loopCount > 0 ? uint32_t(sequence->loopCount) : 0;
  const uint32_t level =
      (image.GetFormatOption(ImageFormat::Png) & PngOption::LevelMask) >> PngOption::LevelShift;
  if (level >= 1 && level <= 10) o.zlibLevel = int(level) - 1;
  const BITMAPINFOHEADER& header = image.Header();
  o.xPerMetre = header.biXPelsPerMeter > 0 ? uint32_t(header.biXPelsPerMeter) : 0;
  o.yPerMetre = header.biYPelsPerMeter > 0 ? uint32_t(header.biYPelsPerMeter) : 0;
  o.metadata = image.Settings().metadata.get();
  Write(file, frames, o, [&image] { return CancelTokenSet(image.Settings()); });
  if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError("Error saving PNG file");
}

}  // namespace apng
