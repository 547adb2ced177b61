// A fixed set of worker threads taking jobs from two queues: jobs marked first (work that
// frees memory, such as finishing a loaded file) are taken before the others (loading ahead).
// A pool of no threads does each job at once on the thread that submits it, so that a loop
// written for workers runs unchanged on the run's own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// More threads than cores only cost memory: a run takes at most this many jobs.
constexpr int kMaxJobs = 256;
// Files converted at once when nobody says otherwise: one per core of the machine (at least 1,
// at most kMaxJobs).
int DefaultJobCount();

class WorkPool {
 public:
  explicit WorkPool(int threads);
  // Jobs not yet started are dropped; running ones are waited for.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  void Submit(std::function<void()> job, bool first = false);
  int Threads() const { return int(threads_.size()); }
  // Jobs are done by Submit itself, on the submitting thread.
  bool Inline() const { return threads_.empty(); }

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> first_, rest_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};
