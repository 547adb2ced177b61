// A request to stop work in progress, shared between the thread that learns of it (a Cancel
// click, a signal) and the threads doing the work, which read it at their polls. Setting and
// reading it are lock-free, so a signal handler may set it.
#pragma once

#include <atomic>

class CancelToken {
 public:
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  void Reset() noexcept { requested_.store(false, std::memory_order_relaxed); }
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};
static_assert(std::atomic<bool>::is_always_lock_free);
