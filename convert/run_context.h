// What every kind of run shares: waiting for worker threads without freezing the host.
#pragma once

#include <chrono>
#include <future>

#include "convert/run_host.h"
#include "image/cancel_token.h"

// How long a wait for a worker goes without pumping the host's events.
constexpr std::chrono::milliseconds kPumpInterval{30};

// Waits for a worker's result, pumping the host's events every kPumpInterval so that a window
// stays responsive; a cancel the host reports meanwhile sets `cancel`, so that the workers'
// image operations stop at their next poll.
template <class T>
T WaitPumping(std::future<T>& result, RunHost& host, CancelToken& cancel) {
  while (result.wait_for(kPumpInterval) != std::future_status::ready) {
    host.PumpEvents();
    if (host.CancelRequested()) cancel.Request();
  }
  return result.get();
}
