// One conversion run over the settings record, as a front end starts it: the plain per-file
// conversion, joining into one picture, or one animated GIF, chosen by the join type; with the
// log, progress, times, questions and cancel going through the RunHost.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "convert/conversion_settings.h"
#include "convert/input_headers.h"
#include "convert/run_context.h"
#include "convert/run_host.h"
#include "convert/work_pool.h"

class ConversionRun {
 public:
  using Clock = RunContext::Clock;

  // The settings are read when Run starts; the record and the host outlive the run.
  ConversionRun(const ConversionSettings& settings, RunHost& host);

  // The clock behind the time displays (tests pass a scripted one).
  void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }
  // Files worked on at once (1, the default, works on the calling thread). With more, worker
  // threads load, apply the effects, prepare and save while naming, questions, the log and
  // cancel stay on the calling thread in list order, so the outputs, names, log and outcome
  // are the same as with one. Every wait for a worker pumps the host's events.
  void SetJobs(int jobs) { jobs_ = jobs < 1 ? 1 : jobs > kMaxJobs ? kMaxJobs : jobs; }
  int Jobs() const { return jobs_; }
  // The memory the run's decoded pictures may take at once, in bytes: a picture is decoded
  // only once its expected need fits beside the others', and one larger than the whole budget
  // is worked on alone. Outputs are the same for any budget. 0 (the default) is half of the
  // machine's memory (DefaultMemoryBudget).
  void SetMemoryLimit(uint64_t bytes) { memoryLimit_ = bytes; }
  // Names the outputs and reports them as written without creating or writing anything.
  void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
  // With a dry run: encodes each output in memory through its real encoder and gives the host
  // its bytes (RunHost::FileEncoded); still nothing is created or written.
  void SetEncodeInMemory(bool encode) { encodeInMemory_ = encode; }
  // Where the user sets the limit a picture too large to decode is measured against, named
  // in its message ("see --memory-limit").
  void SetMemoryLimitHint(std::string hint) { memoryLimitHint_ = std::move(hint); }
  // Headers of the settings' files read already (the command line's --memory-limit check),
  // so that the run reads none of them again; without, the run reads each once itself.
  void SetInputHeaders(std::shared_ptr<InputHeaders> headers) { headers_ = std::move(headers); }
  // With a dry run: a plain run loads, works on and reports only file `file` of the list
  // (named under the whole list's plan); joins and animations still take every file.
  void SetOnlyFile(int file) { onlyFile_ = file; }

  // One whole run: the window's activation. Returns what happened.
  RunOutcome Run();

  const RunOutcome& Outcome() const { return outcome_; }
  // The progress animation's next frame; it persists across the runs of one window.
  int AnimationFrame() const { return animationFrame_; }
  void SetAnimationFrame(int frame) { animationFrame_ = frame; }

 private:
  const ConversionSettings& settings_;
  RunHost& host_;
  std::function<Clock::time_point()> now_;
  int jobs_ = 1;
  uint64_t memoryLimit_ = 0;
  bool dryRun_ = false;
  bool encodeInMemory_ = false;
  std::string memoryLimitHint_;
  std::shared_ptr<InputHeaders> headers_;
  int onlyFile_ = -1;
  int animationFrame_ = 1;
  RunOutcome outcome_;
};
