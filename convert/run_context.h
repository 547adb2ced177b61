// What every kind of run shares: the settings as the run reads them, the host with the run's
// log, status, progress and times, the outcome, the Yes to All flags, the clock, the cancel
// token handed to every image, and the waits for worker threads that keep the host alive.
#pragma once

#include <chrono>
#include <unordered_set>
#include <functional>
#include <map>
#include <set>
#include <future>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "convert/conversion_settings.h"
#include "convert/effect_chain.h"
#include "convert/input_headers.h"
#include "convert/load_ahead.h"
#include "convert/memory_budget.h"
#include "convert/pre_save.h"
#include "convert/run_host.h"
#include "image/cancel_token.h"
#include "image/image.h"
#include "image/image_file.h"

// What happened in a run, for the caller's summary and exit status.
struct RunOutcome {
  int loadErrors = 0;
  int loadWarnings = 0;  // files loaded from damage the reader recovered from
  int saveErrors = 0;
  int saved = 0;    // output files written
  int skipped = 0;  // existing outputs left alone by the skip policy
  bool stopped = false;  // cancel, a declined overwrite or a declined load question ended it
  bool cancelled = false;  // cancel in particular
};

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

class RunContext {
 public:
  using Clock = std::chrono::steady_clock;

  // The settings are read as they are now, with the user's profile text colour folded in
  // (see WithProfileTextColor): later changes to the caller's record do not reach this run.
  RunContext(const ConversionSettings& settings, RunHost& host);
  ~RunContext() { EndRun(); }
  // Takes the cancel token back from the host (it is handed over while the context lives).
  void EndRun() { host_.SetCancelToken(nullptr); }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  const ConversionSettings& Settings() const { return settings_; }
  RunHost& Host() { return host_; }
  RunOutcome& Outcome() { return outcome_; }

  // Files worked on at once; see ConversionRun::SetJobs.
  void SetJobs(int jobs) { jobs_ = jobs < 1 ? 1 : jobs; }
  int Jobs() const { return jobs_; }
  // Worker threads for a loop over `files` files: none (the work is done on the run's own
  // thread, with its status texts) for one job or a single file.
  int WorkerThreads(size_t files) const;
  // Files a loop holds at once (loaded ahead or being finished): one without workers.
  int Window(size_t files) const { return WorkerThreads(files) > 0 ? 2 * jobs_ : 1; }
  // The memory the run's decoded pictures may take at once, in bytes (see MemoryBudget); 0
  // keeps none.
  void SetMemoryLimit(uint64_t bytes);
  // What a loop passes to its LoadAhead to hold its files to that budget: a file's expected
  // need from its header, and a wait for a share that pumps the host every kPumpInterval and
  // ends on cancel.
  LoadGate MemoryGate();
  // The headers of the run's files, read once for the budget and the decode scale; a caller
  // that has read some already (the command line's --memory-limit check) hands them over.
  void SetInputHeaders(std::shared_ptr<InputHeaders> headers) { headers_ = std::move(headers); }
  // The header of file `file` of the list (null when it did not read), read once.
  const ImageHeader* InputHeader(size_t file) const {
    return file < settings_.Files.size() ? headers_->Get(file, settings_.Files[file]) : nullptr;
  }
  // Counts memory the run keeps while later files are worked on (MemoryBudget::Keep); an empty
  // reservation when the run keeps no budget.
  MemoryReservation KeepMemory(uint64_t bytes);

  // The clock behind the time displays (tests pass a scripted one).
  void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }
  void StartClock();
  // Steps the progress animation and shows the elapsed, estimated and remaining times; the
  // estimate comes from the progress position (the previous file) and is left alone at 0.
  void UpdateProgressTimes();
  void SetProgressMaximum(int maximum);
  void SetProgressPosition(int position);
  // The animation frame persists across the runs of one window.
  int AnimationFrame() const { return animationFrame_; }
  void SetAnimationFrame(int frame) { animationFrame_ = frame; }

  void SetStatus(const std::string& text) { host_.SetStatus(text); }
  void Pump() { host_.PumpEvents(); }
  void Log(LogIcon icon, const std::string& item, const std::string& details,
           const std::string& reason = "");
  // A file that loaded from damage the reader recovered from (its warning not empty): logged
  // as a warning with the path and the reader's words, and counted. It is converted all the
  // same.
  void ReportLoadWarning(const std::string& path, const PreparedFile& prepared);
  // A warning for each effect that failed on the file: the file is still saved, as the failed
  // effect left it.
  void LogEffectFailures(const std::string& path, const std::vector<EffectFailure>& failures);
  // Status texts of the effects and the pre-save steps on the run's own thread: shown, with
  // the host's events handled.
  EffectStatus EffectStatusShown();
  PreSaveStatus PreSaveStatusShown();

  // Yes to All given to either question in this run.
  bool skipLoadErrorPrompts = false;
  bool overwriteAll = false;
  // Skip All given to the overwrite question: every later existing output is skipped.
  bool skipAllExisting = false;
  // Whether a path's OutputFileKey is that of one of the run's input files.
  bool IsRunInput(const std::string& key);
  // Whether an existing file at `path` is one of the run's input files itself (the same file
  // on its device, also through another spelling on a file system that ignores case).
  bool IsRunInputFile(const std::string& path);
  // With a name template that shows the output's size: the size each file's name was given
  // for ({0, 0} where none), which the run compares with the size it writes.
  std::vector<std::pair<int, int>> plannedSizes;
  // The output name of each file of the list, told apart before any work (PlanOutputNames).
  std::vector<std::string> plannedNames;
  // Takes an output name for this run: false when the run has already given it (to another
  // file, or as a number). Thread-safe.
  bool ReserveName(const std::string& path);

  // A dry run names every output and asks every question as a real run would (its host says
  // what the real run would be answered), but creates no folder and writes no file.
  bool dryRun = false;
  // With dryRun: every output is also encoded in memory through its real encoder, and the
  // host is given the bytes (RunHost::FileEncoded) in place of FileWritten.
  bool encodeInMemory = false;
  // Added to the message of a picture beyond the image layer's memory limit: where the limit
  // is set (the command line names its option; empty where nothing sets it).
  std::string memoryLimitHint;
  // With dryRun: the one file of the list a plain run works on (-1: all). Every file is still
  // named, so its output name is the one the whole run gives it.
  int onlyFile = -1;
  // Tells the host of an output written, or with encodeInMemory of its bytes.
  void ReportOutput(const std::string& input, const std::string& output,
                    const std::vector<uint8_t>& encoded);

  // Creates an output folder with its parents, once per run (a dry run creates none). Not
  // checked: a folder that cannot be made shows up as a failed save with its reason.
  void PrepareFolder(const std::string& folder);

  // Polls the host for cancel; once it is seen, the cancel token stops the image work too.
  bool Cancelled();
  // Whether cancel has been seen (the token is set), without polling the host: a load or an
  // effect that failed after it was stopped, not broken.
  bool CancelSeen();
  const CancelToken& Token() const { return cancel_; }

  // Waits for a worker's result, pumping the host meanwhile.
  template <class T>
  T Wait(std::future<T>& result) {
    return WaitPumping(result, host_, cancel_);
  }

  // Loads one input as the settings ask (frame, EXIF orientation) with the run's cancel token;
  // false with the codec's text in the image's LastError. The reader's damage warning stays in
  // the image's Warning.
  bool LoadInput(Image& image, const std::string& path, const ImageHeader* header) const;
  // The same for file `file` of the list, as a prepared file (thread-safe).
  PreparedFile LoadFile(int file) const;
  // The Colour setting on a loaded picture: converted to sRGB (and tagged so) when it asks for
  // that, converted alone for a join; a profile that cannot be used is a load warning.
  void ApplyColourSetting(Image& image) const;
  // Whether loaded pictures are brought to sRGB (asked for, or joined).
  bool ConvertsColours() const;
  // Saves to `path`, meeting a file at its name as `naming` says (null: replacing it); false
  // with the codec's text in `reason` when the save failed. A dry run writes nothing; with
  // encodeInMemory it encodes into `encoded` instead, and fails as the encoder would.
  bool SaveOutput(Image& image, const std::string& path, int format, std::string& reason,
                  SaveNaming* naming = nullptr, std::vector<uint8_t>* encoded = nullptr) const;

 private:
  const ConversionSettings settings_;
  RunHost& host_;
  RunOutcome outcome_;
  int jobs_ = 1;
  std::function<Clock::time_point()> now_;
  Clock::time_point startTime_{};
  int progressMaximum_ = 0;
  int progressPosition_ = 0;
  int animationFrame_ = 1;
  CancelToken cancel_;
  std::unique_ptr<MemoryBudget> budget_;
  std::shared_ptr<InputHeaders> headers_;
  std::set<std::string> inputKeys_;  // made at the first IsRunInput
  bool inputKeysMade_ = false;
  std::set<std::pair<uint64_t, uint64_t>> inputFiles_;  // device and inode, made at the first use
  bool inputFilesMade_ = false;
  std::unordered_set<std::string> foldersMade_;
  std::mutex namesLock_;
  std::unordered_set<std::string> reservedNames_;  // by OutputFileKey
};
