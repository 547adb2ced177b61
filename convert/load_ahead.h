// Files prepared on worker threads ahead of the run, at most a window of them at a time, and
// handed over in list order.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "convert/work_pool.h"
#include "image/image.h"

// One file as a worker left it.
struct PreparedFile {
  std::unique_ptr<Image> image;  // null when the file did not load
  std::string reason;            // then the codec's text (may be empty)
};

class LoadAhead {
 public:
  // Prepares one file (by its index in the file list).
  using Work = std::function<PreparedFile(int file)>;

  // `order`: the file indices in the order they will be taken; `threads` workers.
  LoadAhead(int threads, std::vector<int> order, int window, Work work)
      : order_(std::move(order)), window_(window < 1 ? 1 : window), work_(std::move(work)),
        slots_(order_.size()), pool_(threads) {}

  // The n-th file of the order (n counts up from 0 across calls), to be waited for; starts it
  // and the files of the window after it when they are not started yet.
  std::future<PreparedFile> Next(size_t n) {
    while (next_ < order_.size() && next_ < n + size_t(window_)) Start(next_++);
    if (n >= next_) Start(n), next_ = n + 1;
    return std::move(slots_[n]);
  }

 private:
  void Start(size_t n) {
    auto promise = std::make_shared<std::promise<PreparedFile>>();
    slots_[n] = promise->get_future();
    const int file = order_[n];
    pool_.Submit([this, promise, file] {
      PreparedFile prepared;
      try {
        prepared = work_(file);
      } catch (...) {
        prepared.image.reset();  // out of memory on the way: the file counts as not loaded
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
