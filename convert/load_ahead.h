// Files of a run prepared ahead, at most a window of them at a time, and handed over in list
// order: every loop of the run takes its files from here. With worker threads the files are
// prepared on them while the run's own thread goes on; without, each file is prepared on the
// run's thread when it is taken, so one loop serves any number of jobs.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "convert/work_pool.h"
#include "image/image.h"

// One file as its preparation left it.
struct PreparedFile {
  std::unique_ptr<Image> image;  // null when the file did not load
  std::string reason;            // then the codec's text (may be empty)
};

class LoadAhead {
 public:
  // Prepares one file (by its index in the file list). `here`: on the run's own thread, where
  // it may show status texts and pump the host; false on a worker thread.
  using Work = std::function<PreparedFile(int file, bool here)>;

  // `order`: the file indices in the order they will be taken; `threads` workers (0: none);
  // `window`: files prepared ahead of the one taken next.
  LoadAhead(int threads, std::vector<int> order, int window, Work work)
      : order_(std::move(order)), window_(window < 1 ? 1 : window), work_(std::move(work)),
        slots_(order_.size()), pool_(threads) {}

  // The n-th file of the order (n counts up from 0 across calls), to be waited for with
  // RunContext::Wait; the files of the window after it are started too.
  std::future<PreparedFile> Next(size_t n) {
    StartBefore(n + size_t(window_));
    return Take(n);
  }
  // Starts the files of the order before `end` that are not started yet.
  void StartBefore(size_t end) {
    while (next_ < order_.size() && next_ < end) Start(next_++);
  }
  // The n-th file of the order, started now when it was not started yet.
  std::future<PreparedFile> Take(size_t n) {
    if (n >= next_) StartBefore(n + 1);
    return std::move(slots_[n]);
  }
  // Other work for the same workers, taken before the files waiting to be prepared (it frees
  // memory); without workers it is done at once.
  void SubmitFirst(std::function<void()> job) { pool_.Submit(std::move(job), true); }
  bool Inline() const { return pool_.Inline(); }

 private:
  void Start(size_t n) {
    auto promise = std::make_shared<std::promise<PreparedFile>>();
    slots_[n] = promise->get_future();
    const int file = order_[n];
    const bool here = pool_.Inline();
    pool_.Submit([this, promise, file, here] {
      PreparedFile prepared;
      try {
        prepared = work_(file, here);
      } catch (...) {
        prepared = PreparedFile();  // out of memory on the way: the file counts as not loaded
      }
      promise->set_value(std::move(prepared));
    });
  }

  std::vector<int> order_;
  int window_;
  Work work_;
  std::vector<std::future<PreparedFile>> slots_;
  size_t next_ = 0;
  // Last, so that it goes first: running jobs finish (and queued ones are dropped) while the
  // work function and the slots still exist.
  WorkPool pool_;
};
