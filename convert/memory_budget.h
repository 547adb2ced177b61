// The memory a run lets its decoded pictures take at once. Before a picture is decoded, what it
// is expected to need is reserved (ExpectedNeed: read from the file's header where its decoder
// can tell the size without decoding); the share is given back when the picture is done with.
// A reservation that does not fit beside those held waits until enough is given back; one
// larger than the whole budget waits until nothing else is held and then runs alone, so the
// run always goes on and never holds more than the budget (or that one picture).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class Image;
class MemoryBudget;

// One picture's share of a budget, given back when it goes (or by Release). Movable.
class MemoryReservation {
 public:
  MemoryReservation() = default;
  MemoryReservation(MemoryReservation&& other) noexcept { *this = std::move(other); }
  MemoryReservation& operator=(MemoryReservation&& other) noexcept;
  ~MemoryReservation() { Release(); }

  void Release();
  // Raises the share to `bytes` when it is less, without waiting: the picture has the memory
  // already (its real size is known only once decoded), and later reservations wait for it.
  void GrowTo(uint64_t bytes);
  bool Held() const { return budget_ != nullptr; }
  uint64_t Bytes() const { return bytes_; }

 private:
  friend class MemoryBudget;
  MemoryBudget* budget_ = nullptr;
  uint64_t bytes_ = 0;
  bool kept_ = false;  // taken by Keep
};

class MemoryBudget {
 public:
  // `limit` in bytes (at least 1).
  explicit MemoryBudget(uint64_t limit) : limit_(limit < 1 ? 1 : limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  uint64_t Limit() const { return limit_; }
  uint64_t InUse() const;

  // Takes `bytes` when they fit beside the shares held, or when none is held.
  bool TryReserve(uint64_t bytes, MemoryReservation& out);
  // Takes `bytes` at once for memory the run keeps while later pictures are worked on (a
  // join's canvas, an animation's finished frames): later shares must fit beside it, but a
  // share that fits nowhere still goes once no other share is held, so keeping never stops
  // the run.
  MemoryReservation Keep(uint64_t bytes);
  // Waits until TryReserve succeeds. Every `interval` of waiting (and at once when a share is
  // given back) `keepWaiting` is called; when it returns false the wait ends without a share.
  bool Reserve(uint64_t bytes, MemoryReservation& out, std::chrono::milliseconds interval,
               const std::function<bool()>& keepWaiting);

 private:
  friend class MemoryReservation;
  bool FitsLocked(uint64_t bytes) const;
  void GiveBack(uint64_t bytes, bool kept);
  void Grow(uint64_t bytes);

  const uint64_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t inUse_ = 0;
  int shares_ = 0;  // reservations held, those taken by Keep not counted
};

// What one picture of `width` × `height` is expected to need while it is worked on when
// nothing is known of the work: its decoded raster (three bytes a pixel, four with alpha)
// three times over, for a step that builds its result beside it and the encoder's buffers.
uint64_t PictureNeed(int64_t width, int64_t height, bool alpha);
// The rasters of the frames a decoded picture holds after its first (image/frames.h), which
// stay beside it while it is worked on.
uint64_t LaterFramesNeed(const Image& image);
// What a file of `width` × `height` (with alpha or not) needs at the largest moment of its
// work under `settings`: its raster as decoded (at 1/`decodeScale` when it is shrunk on load),
// then, step by step, each effect's result beside its input, the copy the output type's depth
// needs, and the encoder's own buffers for that type. The factors were measured on the
// program's peak resident memory (bench/README.md, "Memory").
struct ConversionSettings;
uint64_t ChainNeed(const ConversionSettings& settings, int64_t width, int64_t height, bool alpha,
                   int decodeScale);
// The same for a file not yet decoded, from its header (`header`, as ReadImageHeader read it;
// null where its format has no header read or it did not read); without one the file's own
// size stands in as a lower bound, and the share is raised once the picture is decoded.
// With `settings`, the header's size goes through ChainNeed (at the file's shrink-on-load scale).
struct ImageHeader;
uint64_t ExpectedNeed(const ImageHeader* header, const std::string& path,
                      const ConversionSettings* settings = nullptr);

// The budget a run gets when nobody sets one: half of the machine's physical memory, or half
// of the control group's memory limit when that is lower.
uint64_t DefaultMemoryBudget();
// Reads a size as the command line gives it: a whole number of bytes, or with the suffix K, M
// or G (any case, binary: 1024, 1024², 1024³). False for anything else, zero or an overflow.
bool ParseMemorySize(const std::string& text, uint64_t& bytes);
