// One loop for any number of jobs. With worker threads they load files ahead and, once the
// run's own thread has named a file, apply its effects, prepare it and save it; without, the
// same steps are done on the run's thread at the same points, with their status texts.
// Everything the user sees or answers stays on the run's thread in list order: the status and
// progress, the log, both questions and the cancel polls. Before a log entry or a question of a
// file, every earlier file is settled (saved and logged); before the name of a file is tested
// for existence, an earlier file being saved to that name is settled. So each decision is taken
// on the same files on disk whatever the number of jobs, and names, outputs, log and outcome
// are the same.
#include "convert/plain_run.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "convert/effect_chain.h"
#include "convert/file_dates.h"
#include "convert/frame_steps.h"
#include "convert/load_ahead.h"
#include "convert/output_naming.h"
#include "convert/pre_save.h"
#include "image/format_table.h"

namespace {

enum class SaveResult { Saved, Failed, NotSaved, Skipped };

struct PlainItem {
  MemoryReservation held;        // the image's share of the memory budget, which goes with it
  std::unique_ptr<Image> image;  // loaded, handed to the job that finishes it
  std::future<SaveResult> saved;
  std::string output;  // the name given; the name written once the save has told its result
  std::string key;     // OutputFileKey of the name given
  SaveNaming naming;   // how the save meets a file at its name
  bool skipOnClash = false;  // the skip policy: a file that appears meanwhile is left alone
  std::string reason;  // the codec's text after a failed save
  std::vector<uint8_t> encoded;  // a dry run's output encoded in memory (encodeInMemory)
  std::vector<EffectFailure> effectFailures;  // set by the job before it tells its result
  std::vector<std::string> preSaveWarnings;   // a resize for the format's limit, ...
  int width = 0, height = 0;                  // the size saved
  int sourceFrames = 1;  // frames or pages the input file holds
  std::vector<std::string> splitOutputs;  // with --split-frames: the frames after the first
};

// The name of frame `number` (from 1) of a split output: "-N" before the extension.
std::string FrameFileName(const std::string& path, int number) {
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

}  // namespace

bool PlainRun::ReportLoadError(const std::string& path, const std::string& reason) {
  RunContext& run = context_;
  ++run.Outcome().loadErrors;
  run.Log(LogIcon::Error, "Load Error", path, reason);
  if (run.skipLoadErrorPrompts) return true;
  Answer a = run.Host().Ask({QuestionKind::LoadError, path});
  if (a == Answer::YesToAll || a == Answer::SkipAll) run.skipLoadErrorPrompts = true;
  if (a == Answer::Cancel) {
    run.Outcome().stopped = true;
    return false;
  }
  return true;
}

void PlainRun::Run() {
  RunContext& run = context_;
  const ConversionSettings& settings = run.Settings();
  RunOutcome& outcome = run.Outcome();
  const int count = int(settings.Files.size());
  // The inputs' times before reading them moves their access times.
  const InputDates dates(settings);
  run.SetProgressMaximum(count);
  run.StartClock();
  run.Log(LogIcon::Information, "Converting...", "");
  // A folder typed into the window that does not exist yet is made, as tessaly-batch makes
  // its -o folder.
  run.PrepareFolder(settings.OutputDirectory);
  PlanOutputNames(run);

  std::vector<PlainItem> items(static_cast<size_t>(count));
  std::deque<int> inFlight;  // files handed over for finishing, not yet settled, in order
  std::unordered_map<std::string, int> writers;  // output key -> latest file saving to it
  // Files held at once (loaded ahead or being finished): bounds the memory in use.
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  if (run.onlyFile >= 0) order.assign(run.onlyFile < count ? 1 : 0, run.onlyFile);
  const std::vector<int> files = order;
  const int window = run.Window(files.size());
  // Declared after the items: its threads are joined before the items go.
  LoadAhead ahead(run.WorkerThreads(files.size()), std::move(order), window,
                  [&run](int file, bool) { return run.LoadFile(file); }, run.MemoryGate());

  auto settleOne = [&] {
    const int k = inFlight.front();
    inFlight.pop_front();
    PlainItem& item = items[size_t(k)];
    const SaveResult result = run.Wait(item.saved);
    auto w = writers.find(item.key);
    if (w != writers.end() && w->second == k) writers.erase(w);
    // A file that cancel kept from its save is not told about.
    if (result != SaveResult::NotSaved) {
      run.LogEffectFailures(settings.Files[size_t(k)], item.effectFailures);
      for (const std::string& warning : item.preSaveWarnings)
        run.Log(LogIcon::Warning, warning, settings.Files[size_t(k)]);
    }
    if (result == SaveResult::Saved) {
      // A name that shows the size was given before the picture was decoded: never silently
      // a size other than the one written.
      if (size_t(k) < run.plannedSizes.size() && run.plannedSizes[size_t(k)].first > 0 &&
          run.plannedSizes[size_t(k)] != std::make_pair(item.width, item.height))
        run.Log(LogIcon::Warning, "Name Shows Another Size", item.output,
                "written as " + std::to_string(item.width) + " x " + std::to_string(item.height));
      ++outcome.saved;
      run.ReportOutput(settings.Files[size_t(k)], item.output, item.encoded);
      std::vector<uint8_t>().swap(item.encoded);
      std::string datesWhy;
      if (!run.dryRun && !dates.Apply({k}, item.output, datesWhy))
        run.Log(LogIcon::Warning, "Dates Not Kept", item.output, datesWhy);
      for (const std::string& output : item.splitOutputs) {
        run.ReportOutput(settings.Files[size_t(k)], output, {});
        if (!run.dryRun && !dates.Apply({k}, output, datesWhy))
          run.Log(LogIcon::Warning, "Dates Not Kept", output, datesWhy);
      }
    } else if (result == SaveResult::Failed) {
      ++outcome.saveErrors;
      run.Log(LogIcon::Error, "Save Error", item.output, item.reason);
    } else if (result == SaveResult::Skipped) {
      ++outcome.skipped;
      run.Log(LogIcon::Information, "Skipped", item.output);
    }
  };
  auto settleThrough = [&](int last) {
    while (!inFlight.empty() && inFlight.front() <= last) settleOne();
  };
  auto settleAll = [&] {
    while (!inFlight.empty()) settleOne();
  };
  auto settleReady = [&] {
    while (!inFlight.empty() &&
           items[size_t(inFlight.front())].saved.wait_for(std::chrono::seconds(0)) ==
               std::future_status::ready)
      settleOne();
  };
  const BeforeNameTest settle = [&](const std::string* path) {
    if (path == nullptr) {
      settleAll();
      return;
    }
    auto w = writers.find(OutputFileKey(*path));
    if (w != writers.end()) settleThrough(w->second);
  };

  // Effects, pre-save steps and the save of file k, on a worker or (without workers) at once.
  auto startFinish = [&](int k, int format) {
    auto promise = std::make_shared<std::promise<SaveResult>>();
    items[size_t(k)].saved = promise->get_future();
    const bool here = ahead.Inline();
    ahead.SubmitFirst([&run, &settings, &items, k, format, promise, here] {
      PlainItem& item = items[size_t(k)];
      SaveResult result = SaveResult::NotSaved;
      try {
        // The share goes back once the image (declared after it) is gone.
        MemoryReservation held = std::move(item.held);
        std::unique_ptr<Image> image = std::move(item.image);
        item.effectFailures =
            ApplyEffects(settings, *image, here ? run.EffectStatusShown() : EffectStatus(),
                         {settings.Files[size_t(k)], k + 1});
        // Split, each frame is a picture of its own, prepared and saved as one.
        FrameSequencePtr split = settings.SplitFrames ? image->TakeFrames() : nullptr;
        if (!split && item.sourceFrames > 1 && settings.FrameToRead == 0 &&
            settings.KeepFrames != 1 && !FormatWritesFrames(format))
          item.preSaveWarnings.push_back(
              OneFrameWarning(settings.Files[size_t(k)], item.sourceFrames, settings.OutputType));
        PrepareForSave(settings, *image, format,
                       here ? run.PreSaveStatusShown() : PreSaveStatus(), &item.preSaveWarnings);
        ApplyCodecOptions(settings, *image, format);
        item.width = image->Width();
        item.height = image->Height();
        // The poll before the save: the run's thread asks the host, a worker reads the token.
        // Once cancel is seen, files not yet saved are not saved (an effect it stopped left
        // the image half done).
        const bool cancelled = here ? run.Cancelled() : run.Token().Requested();
        if (!cancelled) {
          const std::string given = item.output;
          const SaveNaming naming = item.naming;
          const std::string first = split ? FrameFileName(given, 1) : given;
          if (run.SaveOutput(*image, first, format, item.reason, &item.naming,
                             &item.encoded)) {
            item.output = item.naming.savedAs;
            result = SaveResult::Saved;
            for (size_t f = 0; split && f < split->more.size(); ++f) {
              Image& frame = *split->more[f];
              ShareRunSettings(*image, frame);
              frame.Settings().metadata = image->Settings().metadata;
              PrepareForSave(settings, frame, format);
              ApplyCodecOptions(settings, frame, format);
              SaveNaming frameNaming = naming;
              if (run.Token().Requested() ||
                  !run.SaveOutput(frame, FrameFileName(given, int(f) + 2), format, item.reason,
                                  &frameNaming, nullptr)) {
                result = run.Token().Requested() ? SaveResult::NotSaved : SaveResult::Failed;
                if (result == SaveResult::Failed) item.output = FrameFileName(given, int(f) + 2);
                break;
              }
              item.splitOutputs.push_back(frameNaming.savedAs);
            }
          } else if (!run.Token().Requested()) {
            result = item.naming.clashed && item.skipOnClash ? SaveResult::Skipped
                                                             : SaveResult::Failed;
          }
        }
      } catch (...) {
        result = SaveResult::Failed;
      }
      promise->set_value(result);
    });
  };

  for (size_t n = 0; n < files.size(); ++n) {
    const int i = files[n];
    const std::string& path = settings.Files[size_t(i)];
    run.SetStatus("Converting..." + path);
    run.UpdateProgressTimes();
    // The estimate above counts the files before this one; the position is this file's before
    // the pump, so a progress drawn then numbers the file its status names.
    run.SetProgressPosition(i);
    run.Pump();

    settleReady();
    if (int(inFlight.size()) >= window) settleOne();
    ahead.StartBefore(size_t(std::max(int(n) + 1, int(n) + window - int(inFlight.size()))));
    std::future<PreparedFile> next = ahead.Take(n);
    PreparedFile loaded = run.Wait(next);
    PlainItem& item = items[size_t(i)];
    if (!loaded.image) {
      if (run.CancelSeen()) break;  // stopped by cancel, not unreadable
      settleAll();
      if (!ReportLoadError(path, loaded.reason)) break;
      continue;
    }
    if (!loaded.warning.empty()) {
      settleAll();  // like a load error's entry, the warning follows every earlier file's
      run.ReportLoadWarning(path, loaded);
    }
    item.image = std::move(loaded.image);
    item.held = std::move(loaded.held);
    // Frames of an animation or pages of a document (not the entries of an icon).
    if (const FormatRow* row = FindFormat(item.image->Format()); row && row->readsAllFrames)
      item.sourceFrames = std::max(1, item.image->Settings().frameCount);
    if (run.Cancelled()) break;

    OutputName out = NameOutput(run, i, settle);
    if (!out.goOn) {
      outcome.stopped = true;
      break;
    }
    if (out.skip) {
      settleAll();
      item.image.reset();
      item.held.Release();
      ++outcome.skipped;
      run.Log(LogIcon::Information, "Skipped", out.path);
      continue;
    }
    // A file saved to the same name as an earlier one still being saved waits for it, so the
    // later file's bytes end up there as they do one file after another.
    std::string key = OutputFileKey(out.path);
    auto w = writers.find(key);
    if (w != writers.end()) settleThrough(w->second);
    item.output = out.path;
    item.key = key;
    item.naming = SaveNamingFor(run, out);
    item.skipOnClash = settings.SkipExisting;
    writers[key] = i;
    startFinish(i, out.format);
    inFlight.push_back(i);
    settleReady();

    // The poll after the save (after the hand-over with workers).
    if (run.CancelSeen() || run.Cancelled()) break;
  }

  settleAll();
  run.CancelSeen();  // a cancel seen while waiting for the last files ends the run as cancelled
  run.SetProgressPosition(0);
  run.skipLoadErrorPrompts = false;
  run.overwriteAll = false;
  run.skipAllExisting = false;
  run.Log(LogIcon::Information, "Finished", "");
}
