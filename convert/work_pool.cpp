#include "convert/work_pool.h"

#include <algorithm>

WorkPool::WorkPool(int threads) {
  if (threads < 1) return;
  threads_.reserve(size_t(threads));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    first_.clear();
    rest_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkPool::Submit(std::function<void()> job, bool first) {
  if (Inline()) {
    job();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    (first ? first_ : rest_).push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !first_.empty() || !rest_.empty(); });
      if (closing_) return;
      std::deque<std::function<void()>>& queue = first_.empty() ? rest_ : first_;
      job = std::move(queue.front());
      queue.pop_front();
    }
    job();
  }
}

int DefaultJobCount() {
  return std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxJobs);
}
