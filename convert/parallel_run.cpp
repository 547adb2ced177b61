// The plain conversion with several files at once. Worker threads load files ahead and, once
// the main thread has named a file, apply its effects, prepare it and save it. Everything the
// user sees or answers stays on the main thread in list order: the status and progress, the
// log, both questions and the cancel polls. Before a log entry or a question of a file, every
// earlier file is settled (saved and logged); before the name of a file is tested for
// existence, an earlier file being saved to that name is settled. So each decision is taken
// on the same files on disk as in the single-threaded run, and names, outputs, log and outcome
// are the same whatever the number of jobs.
#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/output_naming.h"
#include "convert/work_pool.h"
#include "image/image_file.h"

namespace {

enum class SaveResult { Saved, Failed, NotSaved };

struct PlainItem {
  std::unique_ptr<Image> image;  // loaded by a worker, handed to the one that saves it
  std::future<bool> loaded;
  std::future<SaveResult> saved;
  std::string output;
  std::string key;     // OutputFileKey of output
  std::string reason;  // the codec's text after a failed load or save
};

}  // namespace

void ConversionRun::ConvertFilesParallel() {
  const int count = int(settings_.Files.size());
  SetProgressMaximum(count);
  StartClock();
  AddLogItem(LogIcon::Information, "Converting...", "");

  std::vector<PlainItem> items(static_cast<size_t>(count));
  std::deque<int> inFlight;       // files handed over for saving, not yet settled, in order
  std::unordered_map<std::string, int> writers;  // output key -> latest file saving to it
  // Files held at once (loaded ahead or being finished): bounds the memory in use.
  const int window = 2 * jobs_;
  int nextLoad = 0;
  // Declared after the items: its threads are joined before the items go.
  WorkPool pool(std::min(jobs_, count));

  auto settleOne = [&] {
    const int k = inFlight.front();
    inFlight.pop_front();
    PlainItem& item = items[size_t(k)];
    const SaveResult result = WaitFor(item.saved);
    auto w = writers.find(item.key);
    if (w != writers.end() && w->second == k) writers.erase(w);
    if (result == SaveResult::Saved) {
      ++outcome_.saved;
    } else if (result == SaveResult::Failed) {
      ++outcome_.saveErrors;
      AddLogItem(LogIcon::Error, "Save Error", item.output, item.reason);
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
  settle_ = [&](const std::string* path) {
    if (path == nullptr) {
      settleAll();
      return;
    }
    auto w = writers.find(OutputFileKey(*path));
    if (w != writers.end()) settleThrough(w->second);
  };

  auto startLoad = [&](int k) {
    auto promise = std::make_shared<std::promise<bool>>();
    items[size_t(k)].loaded = promise->get_future();
    pool.Submit([this, &items, k, promise] {
      bool ok = false;
      try {
        auto image = std::make_unique<Image>();
        ok = LoadInput(*image, settings_.Files[size_t(k)]);
        if (ok) items[size_t(k)].image = std::move(image);
        else items[size_t(k)].reason = image->LastError();
      } catch (...) {
        ok = false;  // out of memory: the file did not load
      }
      promise->set_value(ok);
    });
  };
  auto startSave = [&](int k, int format) {
    auto promise = std::make_shared<std::promise<SaveResult>>();
    items[size_t(k)].saved = promise->get_future();
    pool.Submit(
        [this, &items, k, format, promise] {
          PlainItem& item = items[size_t(k)];
          SaveResult result = SaveResult::NotSaved;
          try {
            std::unique_ptr<Image> image = std::move(item.image);
            RunEffects(*image, false);
            PrepareForSave(settings_, *image, format);
            ApplyCodecOptions(settings_, *image, format);
            // Once cancel is seen, files not yet saved are not saved (an effect it stopped
            // left the image half done).
            if (!cancel_.Requested()) {
              if (SaveOutput(*image, item.output, format, item.reason))
                result = SaveResult::Saved;
              else if (!cancel_.Requested())
                result = SaveResult::Failed;
            }
          } catch (...) {
            result = SaveResult::Failed;
          }
          promise->set_value(result);
        },
        true);
  };

  for (int i = 0; i < count; ++i) {
    const std::string& path = settings_.Files[size_t(i)];
    host_.SetStatus("Converting..." + path);
    UpdateProgressTimes();
    Pump();
    SetProgressPosition(i);

    settleReady();
    if (int(inFlight.size()) >= window) settleOne();
    if (nextLoad <= i) startLoad(nextLoad++);
    while (nextLoad < count && (nextLoad - i) + int(inFlight.size()) < window)
      startLoad(nextLoad++);

    PlainItem& item = items[size_t(i)];
    if (!WaitFor(item.loaded)) {
      if (CancelSeen()) break;  // stopped by cancel, not unreadable
      settleAll();
      if (!ReportLoadError(path, item.reason)) break;
      continue;
    }
    if (Cancelled()) break;

    OutputName out = MakeOutputName(path);
    if (!out.goOn) {
      outcome_.stopped = true;
      break;
    }
    if (out.skip) {
      settleAll();
      item.image.reset();
      ++outcome_.skipped;
      AddLogItem(LogIcon::Information, "Skipped", out.path);
      continue;
    }
    // A file saved to the same name as an earlier one still being saved waits for it, so the
    // later file's bytes end up there as they do one file after another.
    std::string key = OutputFileKey(out.path);
    auto w = writers.find(key);
    if (w != writers.end()) settleThrough(w->second);
    item.output = out.path;
    item.key = key;
    writers[key] = i;
    startSave(i, out.format);
    inFlight.push_back(i);

    if (Cancelled()) break;
  }

  settleAll();
  settle_ = nullptr;
  CancelSeen();  // a cancel seen while waiting for the last files ends the run as cancelled

  SetProgressPosition(0);
  skipLoadErrorPrompts_ = false;
  overwriteAll_ = false;
  AddLogItem(LogIcon::Information, "Finished", "");
}
