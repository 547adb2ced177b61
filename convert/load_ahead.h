// Files of a run prepared ahead, at most a window of them at a time, and handed over in list
// order: every loop of the run takes its files from here. With worker threads the files are
// prepared on them while the run's own thread goes on; without, each file is prepared on the
// run's thread when it is taken, so one loop serves any number of jobs. With workers, a file
// is started only once its share of the run's memory budget is reserved: the look-ahead stops
// at a file that does not fit yet, and the file taken next waits for its share.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "convert/effect_chain.h"
#include "convert/memory_budget.h"
#include "convert/work_pool.h"
#include "image/image.h"

// One file as its preparation left it.
struct PreparedFile {
  // The file's share of the run's memory budget, raised to the picture's real need once it is
  // decoded; whoever ends up with the image lets it go with (or just after) the image.
  // Declared first, so that it goes back after the image is gone.
  MemoryReservation held;
  std::unique_ptr<Image> image;  // null when the file did not load
  std::string reason;            // then the codec's text (may be empty)
  // The effects that failed on it, when the loop runs the chain as it prepares the file.
  std::vector<EffectFailure> effectFailures;
  // Loaded from a damaged file: the reader's words on the damage it recovered from (empty for
  // a file read whole).
  std::string warning;
  // An animation or a document of several pages that a join or an animation takes the first
  // frame of: the words that say so (empty otherwise).
  std::string framesNote;
};

// How a loop's files are held to a memory budget: what a file is expected to need, and the
// wait for a share that does not fit yet, which keeps the host alive and ends (false) on
// cancel.
struct LoadGate {
  MemoryBudget* budget = nullptr;  // null: no budget
  std::function<uint64_t(int file)> need;
  // What a file needs once its picture is decoded and its real size known (null: the
  // picture's raster three times over, PictureNeed).
  std::function<uint64_t(const Image& picture)> decodedNeed;
  std::function<bool(uint64_t bytes, MemoryReservation& share)> wait;
};

class LoadAhead {
 public:
  // Prepares one file (by its index in the file list). `here`: on the run's own thread, where
  // it may show status texts and pump the host; false on a worker thread.
  using Work = std::function<PreparedFile(int file, bool here)>;

  // `order`: the file indices in the order they will be taken; `threads` workers (0: none);
  // `window`: files prepared ahead of the one taken next.
  // `gate`: the memory budget the files are held to; without workers there is one file at a
  // time and no budget is kept.
  LoadAhead(int threads, std::vector<int> order, int window, Work work, LoadGate gate = {})
      : order_(std::move(order)), window_(window < 1 ? 1 : window), work_(std::move(work)),
        gate_(threads > 0 ? std::move(gate) : LoadGate()), slots_(order_.size()),
        needs_(order_.size(), kNotRead), pool_(threads) {}

  // The n-th file of the order (n counts up from 0 across calls), to be waited for with
  // RunContext::Wait; the files of the window after it are started too.
  std::future<PreparedFile> Next(size_t n) {
    StartBefore(n + size_t(window_));
    return Take(n);
  }
  // Starts the files of the order before `end` that are not started yet, as far as their
  // shares of the budget fit now.
  void StartBefore(size_t end) {
    while (next_ < order_.size() && next_ < end) {
      MemoryReservation share;
      if (gate_.budget != nullptr && !gate_.budget->TryReserve(Need(next_), share)) return;
      Start(next_++, std::move(share));
    }
  }
  // The n-th file of the order, started now when it was not started yet (after waiting for
  // its share; a wait that cancel ended gives a file that did not load).
  std::future<PreparedFile> Take(size_t n) {
    StartBefore(n + 1);
    while (next_ <= n && next_ < order_.size()) {
      MemoryReservation share;
      if (gate_.budget == nullptr || gate_.wait(Need(next_), share)) {
        Start(next_++, std::move(share));
      } else {
        std::promise<PreparedFile> none;
        slots_[next_++] = none.get_future();
        none.set_value(PreparedFile());
      }
    }
    return std::move(slots_[n]);
  }
  // Other work for the same workers, taken before the files waiting to be prepared (it frees
  // memory); without workers it is done at once.
  void SubmitFirst(std::function<void()> job) { pool_.Submit(std::move(job), true); }
  bool Inline() const { return pool_.Inline(); }

 private:
  static constexpr uint64_t kNotRead = ~uint64_t(0);

  // What the n-th file is expected to need, read once.
  uint64_t Need(size_t n) {
    if (needs_[n] == kNotRead) needs_[n] = gate_.need ? gate_.need(order_[n]) : 0;
    return needs_[n];
  }

  void Start(size_t n, MemoryReservation share) {
    auto promise = std::make_shared<std::promise<PreparedFile>>();
    auto held = std::make_shared<MemoryReservation>(std::move(share));
    slots_[n] = promise->get_future();
    const int file = order_[n];
    const bool here = pool_.Inline();
    pool_.Submit([this, promise, held, file, here] {
      PreparedFile prepared;
      try {
        prepared = work_(file, here);
        // The header may have told less than the picture needs (or nothing at all).
        if (prepared.image) {
          const uint64_t need = gate_.decodedNeed
                                    ? gate_.decodedNeed(*prepared.image)
                                    : PictureNeed(prepared.image->Width(),
                                                  prepared.image->Height(),
                                                  prepared.image->HasAlpha());
          // Every frame held after the first takes its raster besides.
          const uint64_t frames = LaterFramesNeed(*prepared.image);
          held->GrowTo(need > UINT64_MAX - frames ? UINT64_MAX : need + frames);
        }
        prepared.held = std::move(*held);
      } catch (...) {
        prepared = PreparedFile();  // out of memory on the way: the file counts as not loaded
      }
      held->Release();
      promise->set_value(std::move(prepared));
    });
  }

  std::vector<int> order_;
  int window_;
  Work work_;
  LoadGate gate_;
  std::vector<std::future<PreparedFile>> slots_;
  std::vector<uint64_t> needs_;
  size_t next_ = 0;
  // Last, so that it goes first: running jobs finish (and queued ones are dropped) while the
  // work function and the slots still exist.
  WorkPool pool_;
};
