#include "convert/memory_budget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>

#include "convert/conversion_settings.h"
#include "convert/effect_apply.h"
#include "convert/shrink_on_load.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "image/ops/resample.h"

MemoryReservation& MemoryReservation::operator=(MemoryReservation&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = other.budget_;
    bytes_ = other.bytes_;
    kept_ = other.kept_;
    other.budget_ = nullptr;
    other.bytes_ = 0;
  }
  return *this;
}

void MemoryReservation::Release() {
  if (budget_ != nullptr) budget_->GiveBack(bytes_, kept_);
  budget_ = nullptr;
  bytes_ = 0;
}

void MemoryReservation::GrowTo(uint64_t bytes) {
  if (budget_ == nullptr || bytes <= bytes_) return;
  budget_->Grow(bytes - bytes_);
  bytes_ = bytes;
}

uint64_t MemoryBudget::InUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inUse_;
}

bool MemoryBudget::FitsLocked(uint64_t bytes) const {
  return shares_ == 0 || (inUse_ <= limit_ && bytes <= limit_ - inUse_);
}

bool MemoryBudget::TryReserve(uint64_t bytes, MemoryReservation& out) {
  out.Release();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!FitsLocked(bytes)) return false;
  inUse_ += bytes;
  ++shares_;
  out.budget_ = this;
  out.bytes_ = bytes;
  return true;
}

MemoryReservation MemoryBudget::Keep(uint64_t bytes) {
  MemoryReservation kept;
  std::lock_guard<std::mutex> lock(mutex_);
  inUse_ += bytes;
  kept.budget_ = this;
  kept.bytes_ = bytes;
  kept.kept_ = true;
  return kept;
}

bool MemoryBudget::Reserve(uint64_t bytes, MemoryReservation& out,
                           std::chrono::milliseconds interval,
                           const std::function<bool()>& keepWaiting) {
  out.Release();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!FitsLocked(bytes)) {
    changed_.wait_for(lock, interval);
    if (FitsLocked(bytes)) break;
    // The caller's check (pumping a window, reading a cancel) runs without the lock, so that
    // shares can be given back meanwhile.
    lock.unlock();
    const bool goOn = keepWaiting();
    lock.lock();
    if (!goOn) return false;
  }
  inUse_ += bytes;
  ++shares_;
  out.budget_ = this;
  out.bytes_ = bytes;
  return true;
}

void MemoryBudget::GiveBack(uint64_t bytes, bool kept) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inUse_ -= std::min(bytes, inUse_);
    if (!kept) --shares_;
  }
  changed_.notify_all();
}

void MemoryBudget::Grow(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  inUse_ += bytes;
}

namespace {

// Saturating product of small factors and a pixel count.
uint64_t Times(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
    return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// Rasters held at once while one picture is worked on: the decoded one and the result an
// effect or a pre-save step builds beside it, with room for the encoder's buffers.
constexpr uint64_t kRastersInFlight = 3;

// A number from a one-line file of the control group; false for "max" or anything else.
bool ReadLimitFile(const std::string& path, uint64_t& value) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text.empty()) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  try {
    value = std::stoull(text);
  } catch (...) {
    return false;
  }
  return value > 0;
}

}  // namespace

uint64_t PictureNeed(int64_t width, int64_t height, bool alpha) {
  if (width <= 0 || height <= 0) return 0;
  return Times(kRastersInFlight * (alpha ? 4 : 3), Times(uint64_t(width), uint64_t(height)));
}

uint64_t LaterFramesNeed(const Image& image) {
  const uint64_t later = uint64_t(image.FrameTotal() - 1);
  if (later == 0) return 0;
  return Times(later, Times(uint64_t(image.Width()) * uint64_t(image.Height()),
                            image.HasAlpha() ? 4 : 3));
}

namespace {

// The picture as the chain holds it between two steps: its size and the bytes a pixel takes
// (three of colour or one of index or grey, and one of alpha).
struct Held {
  double width = 0, height = 0;
  double bytesPerPixel = 3;
  bool alpha = false;
  double Pixels() const { return width * height; }
  double Bytes() const { return Pixels() * (bytesPerPixel + (alpha ? 1 : 0)); }
};

// The encoder's own buffers for a picture of `pixels` pixels, in bytes a pixel, as measured
// for each output type (peak resident memory less the decoded raster and the program).
double EncoderBytesPerPixel(const ConversionSettings& s, int format) {
  switch (format) {
    case ImageFormat::Jpg: {
      // Progressive coding and optimised tables keep every coefficient of the picture (two
      // bytes a sample): 1.5 samples a pixel at 4:2:0, 2 at 4:2:2, 3 at 4:4:4.
      if (!s.JpegProgressive && !s.JpegOptimize) return 0;
      const double samples = s.JpegSubsampling == 2 ? 3 : s.JpegSubsampling == 1 ? 2 : 1.5;
      return 2 * samples;
    }
    case ImageFormat::Webp: return s.WebpLossless ? 32 : 16;
    case ImageFormat::Jp2:
    case ImageFormat::Jpc: return 21;
    case ImageFormat::Heif:
    case ImageFormat::Avif: return 26;
    case ImageFormat::Jxl: return 50;
    case ImageFormat::Pcx: return 2.5;
    case ImageFormat::Gif: return 0.3;
    default: return 0;  // rows or strips at a time
  }
}

// The effect at place `row` of the chain, or -1.
int EffectAt(const ConversionSettings& s, int row) {
  for (int k = 0; k < EffectKindCount; ++k)
    if (s.Do[k] && s.Place[k] == row) return k;
  return -1;
}

int SideOf(double v) { return v >= double(INT32_MAX) ? INT32_MAX : v < 1 ? 1 : int(v); }

}  // namespace

uint64_t ChainNeed(const ConversionSettings& s, int64_t width, int64_t height, bool alpha,
                   int decodeScale) {
  if (width <= 0 || height <= 0) return 0;
  const double d = decodeScale > 1 ? decodeScale : 1;
  // Sizes are computed on the file's own size, as the effects do after a scaled decode; the
  // raster held is the decoded one.
  Held held{std::ceil(double(width) / d), std::ceil(double(height) / d), 3, alpha};
  double fileW = double(width), fileH = double(height);
  double peak = held.Bytes();
  // A step that builds `next` beside the picture it works on.
  auto beside = [&](const Held& next) {
    peak = std::max(peak, held.Bytes() + next.Bytes());
    held = next;
    fileW = next.width;
    fileH = next.height;
  };
  for (int row = 0; row < s.EffectCount; ++row) {
    const int kind = EffectAt(s, row);
    if (kind < 0) continue;
    Held next = held;
    switch (EffectKind(kind)) {
      case EffectKind::Resize: {
        int tw = 0, th = 0;
        if (!ResizeTarget(s.ResizeMode, s.ResizeWidth, s.ResizeHeight, SideOf(fileW),
                          SideOf(fileH), tw, th))
          break;
        next.width = tw;
        next.height = th;
        beside(next);
        break;
      }
      case EffectKind::Thumbnail: {
        int pw = 0, ph = 0;
        if (!ThumbnailPictureSize(SideOf(fileW), SideOf(fileH), s.ThumbWidth, s.ThumbHeight, pw,
                                  ph))
          break;
        next.width = pw;
        next.height = ph;
        beside(next);  // resized in place: the picture beside the decoded one
        next.width = std::max(1, s.ThumbWidth);
        next.height = std::max(1, s.ThumbHeight);
        beside(next);  // then centred on its canvas
        break;
      }
      case EffectKind::Rotate: {
        const int turn = ((s.RotateDegrees % 360) + 360) % 360;
        if (turn % 90 == 0) {
          if (turn % 180 != 0) std::swap(next.width, next.height);
        } else if (!s.RotateKeepOriginalSize) {
          const double a = double(turn) * M_PI / 180.0;
          const double c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
          next.width = std::ceil(held.width * c + held.height * sn) + 2;
          next.height = std::ceil(held.width * sn + held.height * c) + 2;
        }
        beside(next);
        break;
      }
      case EffectKind::Canvas: {
        int64_t cw = 0, ch = 0, left = 0, top = 0;
        if (!CanvasTarget(s, SideOf(fileW), SideOf(fileH), cw, ch, left, top)) break;
        next.width = double(cw);
        next.height = double(ch);
        beside(next);
        break;
      }
      case EffectKind::Median:
      case EffectKind::Dilate:
      case EffectKind::Erode:
        beside(next);  // the result beside the picture
        break;
      case EffectKind::Repair:
        peak = std::max(peak, 3 * held.Bytes());
        break;
      case EffectKind::Grayscale:
      case EffectKind::Threshold:
      case EffectKind::Dither:
      case EffectKind::Bpp:
        next.bytesPerPixel = 1;  // an index or grey raster beside the colour one
        beside(next);
        break;
      default:
        // Crop and Trim keep a part in place; the others change the pixels where they are.
        break;
    }
  }
  const int format = FormatFromOutputType(s.OutputType);
  if (const FormatRow* row = FindFormat(format)) {
    Held saved = held;
    if (row->maxSide > 0 && (saved.width > row->maxSide || saved.height > row->maxSide)) {
      const double f = double(row->maxSide) / std::max(saved.width, saved.height);
      saved.width = std::ceil(saved.width * f);
      saved.height = std::ceil(saved.height * f);
      beside(saved);
    }
    // A save that needs another depth encodes a converted copy, the picture kept beside it.
    double kept = 0;
    if ((row->depth == SaveDepth::Palette256 || row->depth == SaveDepth::OneBit) &&
        held.bytesPerPixel > 1) {
      saved.bytesPerPixel = 1;
      kept = held.Bytes();
    } else if (row->depth == SaveDepth::Raise24 && held.bytesPerPixel < 3) {
      saved.bytesPerPixel = 3;
      kept = held.Bytes();
    }
    peak = std::max(peak, kept + saved.Bytes() + saved.Pixels() * EncoderBytesPerPixel(s, format));
  }
  return peak >= 1.8e19 ? std::numeric_limits<uint64_t>::max() : uint64_t(std::ceil(peak));
}

uint64_t ExpectedNeed(const ImageHeader* header, const std::string& path,
                      const ConversionSettings* settings) {
  // A size the image layer refuses fails its decode before any pixel memory is taken.
  if (header != nullptr && ImageSizeAllowed(header->width, header->height, 24))
    return settings != nullptr
               ? ChainNeed(*settings, header->width, header->height, header->alpha,
                           ShrinkOnLoadScaleForFile(*settings, path, header))
               : PictureNeed(header->width, header->height, header->alpha);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
  return Times(kRastersInFlight, uint64_t(st.st_size));
}

uint64_t DefaultMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  uint64_t memory = pages > 0 && pageSize > 0 ? Times(uint64_t(pages), uint64_t(pageSize))
                                              : uint64_t(1) << 32;
  // The control group's limit, where one is set: of the whole namespace and of this process's
  // own group.
  uint64_t limit = 0;
  if (ReadLimitFile("/sys/fs/cgroup/memory.max", limit)) memory = std::min(memory, limit);
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    if (line.compare(0, 3, "0::") != 0 || line.size() <= 4) continue;
    if (ReadLimitFile("/sys/fs/cgroup" + line.substr(3) + "/memory.max", limit))
      memory = std::min(memory, limit);
  }
  return std::max<uint64_t>(memory / 2, 1);
}

bool ParseMemorySize(const std::string& text, uint64_t& bytes) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 19) return false;
  uint64_t unit = 1;
  const std::string rest = text.substr(digits);
  if (rest.size() == 1) {
    switch (std::toupper(static_cast<unsigned char>(rest[0]))) {
      case 'K': unit = uint64_t(1) << 10; break;
      case 'M': unit = uint64_t(1) << 20; break;
      case 'G': unit = uint64_t(1) << 30; break;
      default: return false;
    }
  } else if (!rest.empty()) {
    return false;
  }
  const uint64_t number = std::stoull(text.substr(0, digits));
  if (number == 0 || number > std::numeric_limits<uint64_t>::max() / unit) return false;
  bytes = number * unit;
  return true;
}
