// Files of a join or an animation prepared on worker threads ahead of the run, at most a
// window of them at a time, and handed over in list order.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "convert/work_pool.h"
#include "image/image.h"

class LoadAhead {
 public:
  // Prepares one file (by its index in the file list); null when it did not load.
  using Work = std::function<std::unique_ptr<Image>(int file)>;

  // `order`: the file indices in the order they will be taken; `threads` workers.
  LoadAhead(int threads, std::vector<int> order, int window, Work work)
      : order_(std::move(order)), window_(window < 1 ? 1 : window), work_(std::move(work)),
        slots_(order_.size()), pool_(threads) {}

  // The n-th file of the order (n counts up from 0 across calls); waits for it.
  std::unique_ptr<Image> Take(size_t n) {
    while (next_ < order_.size() && next_ < n + size_t(window_)) Start(next_++);
    if (n >= next_) Start(n), next_ = n + 1;
    return slots_[n].get();
  }

 private:
  void Start(size_t n) {
    auto promise = std::make_shared<std::promise<std::unique_ptr<Image>>>();
    slots_[n] = promise->get_future();
    const int file = order_[n];
    pool_.Submit([this, promise, file] {
      std::unique_ptr<Image> image;
      try {
        image = work_(file);
      } catch (...) {
        image.reset();  // out of memory on the way: the file counts as not loaded
      }
      promise->set_value(std::move(image));
    });
  }

  std::vector<int> order_;
  int window_;
  Work work_;
  std::vector<std::future<std::unique_ptr<Image>>> slots_;
  size_t next_ = 0;
  // Last, so that it goes first: running jobs finish (and queued ones are dropped) while the
  // work function and the slots still exist.
  WorkPool pool_;
};
