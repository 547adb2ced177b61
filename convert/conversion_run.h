// One conversion run over the settings record: the plain per-file conversion, joining into one
// picture, or one animated GIF; with the log, progress, times, questions and cancel polling
// going through the RunHost.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "convert/conversion_settings.h"
#include "convert/pre_save.h"
#include "convert/run_host.h"
#include "image/image.h"

// "hh:nn:ss" of a duration in seconds, whole seconds, hours wrapping at 24.
std::string FormatRunTime(double seconds);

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
  void AddLogItem(LogIcon icon, const std::string& item, const std::string& details);

  const RunOutcome& Outcome() const { return outcome_; }
  int AnimationFrame() const { return animationFrame_; }
  // The animation frame persists across runs of one window.
  void SetAnimationFrame(int frame) { animationFrame_ = frame; }

 private:
  bool Cancelled();
  // Logs a file that failed to load and asks whether to go on (unless Yes to All was given);
  // false when the run is to stop.
  bool ReportLoadError(const std::string& path);
  void SetProgressMaximum(int maximum);
  void SetProgressPosition(int position);
  void Pump() { host_.PumpEvents(); }
  bool LoadInput(Image& image, const std::string& path) const;
  // The effect chain; with report off (on a worker thread) it shows no status and pumps
  // nothing, and touches nothing but the image.
  void RunEffects(Image& image, bool report);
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
  // Set by the multi-threaded run: called with a path before its existence is tested, and
  // with null before a question is asked (every earlier file is settled and logged first).
  std::function<void(const std::string*)> settle_;
};
