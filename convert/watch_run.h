// Watched folders: every picture that arrives in one of them is converted with the run's
// settings, until a stop is asked for.
//
// A picture counts once it has arrived whole (closed after writing, or moved in) and has then
// been left alone for the settle time; the pictures of a burst that settle together go into one
// conversion run. Left alone: the run's own outputs (also when they are written into a watched
// folder), hidden files (among them the temporary files outputs are written through), files
// without a picture's extension, and pictures already converted that come back under another
// name (a rename inside the folder). Existing outputs follow the settings' policy; the caller
// makes that "skip" unless the user chose another.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/run_context.h"
#include "convert/run_host.h"

class WatchRun {
 public:
  // The settings (output folder, type, effects) are those of every conversion; their file list
  // is not used. The record and the host outlive the run.
  WatchRun(const ConversionSettings& settings, RunHost& host);

  void SetJobs(int jobs) { jobs_ = jobs; }
  void SetMemoryLimit(uint64_t bytes) { memoryLimit_ = bytes; }
  // How long a picture must be left alone after it arrived, or after its last write, before it
  // is read: a burst of files (a camera's card copied in) settles as one run.
  void SetSettleTime(std::chrono::milliseconds time) { settle_ = time; }

  // Watches the folders and converts what arrives until `stopRequested` says true, or a
  // conversion is stopped by the host's cancel. `stopSignals` are blocked while the stop is
  // checked and unblocked while the run waits, so that a stop signal arriving between the check
  // and the wait still ends the wait at once. False with `error` when a folder cannot be
  // watched (nothing has been converted then) or watching failed later.
  bool Run(const std::vector<std::string>& folders, const sigset_t& stopSignals,
           const std::function<bool()>& stopRequested, std::string& error);

  // The sums over every conversion of the run; `stopped` when a stop ended it.
  const RunOutcome& Outcome() const { return outcome_; }

 private:
  const ConversionSettings& settings_;
  RunHost& host_;
  int jobs_ = 1;
  uint64_t memoryLimit_ = 0;
  std::chrono::milliseconds settle_{400};
  RunOutcome outcome_;
};
