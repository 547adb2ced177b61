#include "convert/memory_budget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>

#include "image/format_table.h"
#include "image/image_file.h"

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

uint64_t ExpectedNeed(const std::string& path, int frame) {
  ImageHeader header;
  // A size the image layer refuses fails its decode before any pixel memory is taken.
  if (ReadImageHeader(path, frame, header) && ImageSizeAllowed(header.width, header.height, 24))
    return PictureNeed(header.width, header.height, header.alpha);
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
