// One conversion run over the settings record: the plain per-file conversion, joining into one
// picture, or one animated GIF; with the log, progress, times, questions and cancel polling
// going through the RunHost.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "convert/conversion_settings.h"
#include "convert/pre_save.h"
#include "convert/run_context.h"
#include "convert/run_host.h"
#include "image/image.h"

// The result of MakeOutputName.
struct OutputName {
  bool goOn = false;  // false: the user declined to overwrite (or the policy is unknown)
  bool skip = false;  // the command-line skip policy left an existing file alone
  int format = 0;
  std::string path;
};

// What happened in a run, for the caller's summary and exit status.
struct RunOutcome {
  int loadErrors = 0;
  int saveErrors = 0;
  int saved = 0;    // output files written
  int skipped = 0;  // existing outputs left alone by the skip policy
  bool stopped = false;  // cancel, a declined overwrite or a declined load question ended it
  bool cancelled = false;  // cancel in particular
};

class ConversionRun {
 public:
  using Clock = std::chrono::steady_clock;

  ConversionRun(const ConversionSettings& settings, RunHost& host);

  // The clock behind the time displays (tests pass a scripted one).
  void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }
  // Files worked on at once (1, the default, is the single-threaded run). With more, worker
  // threads load, apply the effects, prepare and save while naming, questions, the log and
  // cancel stay on the calling thread in list order, so the outputs, names, log and outcome
  // are the same as with one.
  void SetJobs(int jobs) { jobs_ = jobs < 1 ? 1 : jobs; }
  int Jobs() const { return jobs_; }

  // One whole run: the window's activation. Returns what happened.
  RunOutcome Run();

  // The three kinds of run; Run picks one by JoinType.
  void ConvertFiles();
  bool JoinImages();
  bool AnimateImages();

  // Output path, format and the same-filename policy for one input (may ask, may create the
  // copied folder structure).
  OutputName MakeOutputName(const std::string& inputPath);
  // The enabled effects in chain order.
  void ApplyEffects(Image& image);
  // The pre-save steps' status texts, shown on the host with its events handled.
  PreSaveStatus StatusShown();

  void StartClock();
  void UpdateProgressTimes();
  void AddLogItem(LogIcon icon, const std::string& item, const std::string& details,
                  const std::string& reason = "");

  const RunOutcome& Outcome() const { return outcome_; }
  int AnimationFrame() const { return animationFrame_; }
  // The animation frame persists across runs of one window.
  void SetAnimationFrame(int frame) { animationFrame_ = frame; }

 private:
  // Polls the host for cancel; once it is seen, the cancel token stops the image work too.
  bool Cancelled();
  // Whether cancel has been seen (the token is set), without polling the host: a load or an
  // effect that failed after it was stopped, not broken.
  bool CancelSeen();
  // Logs a file that failed to load and asks whether to go on (unless Yes to All was given);
  // false when the run is to stop.
  bool ReportLoadError(const std::string& path, const std::string& reason);
  // Waits for a worker's result, pumping the host's events every few tens of milliseconds so
  // that the surroundings stay responsive; a cancel seen meanwhile reaches the workers through
  // the cancel token at once.
  template <class T>
  T WaitFor(std::future<T>& result);
  void SetProgressMaximum(int maximum);
  void SetProgressPosition(int position);
  void Pump() { host_.PumpEvents(); }
  bool LoadInput(Image& image, const std::string& path) const;
  // The effect chain; with report off (on a worker thread) it shows no status and pumps
  // nothing, and touches nothing but the image.
  void RunEffects(Image& image, bool report);
  // Saves to the output path; false with the codec's text in `reason` when the save failed.
  bool SaveOutput(Image& image, const std::string& path, int format, std::string& reason) const;
  // Existence test of MakeOutputName: a file that an earlier file of the run is still being
  // saved to is settled first, so the answer is the one the single-threaded run gets.
  bool OutputExists(const std::string& path);
  // The plain conversion with more than one job.
  void ConvertFilesParallel();

  const ConversionSettings& settings_;
  RunHost& host_;
  std::function<Clock::time_point()> now_;
  Clock::time_point startTime_{};
  int progressMaximum_ = 0;
  int progressPosition_ = 0;
  int animationFrame_ = 1;
  bool skipLoadErrorPrompts_ = false;
  bool overwriteAll_ = false;
  RunOutcome outcome_;
  int jobs_ = 1;
  // Handed to every image the run works on; set once cancel is seen.
  CancelToken cancel_;
  // Set by the multi-threaded run: called with a path before its existence is tested, and
  // with null before a question is asked (every earlier file is settled and logged first).
  std::function<void(const std::string*)> settle_;
};

template <class T>
T ConversionRun::WaitFor(std::future<T>& result) {
  return WaitPumping(result, host_, cancel_);
}
