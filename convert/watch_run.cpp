#include "convert/watch_run.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "convert/conversion_run.h"
#include "convert/input_scan.h"
#include "platform/folder_watch.h"

namespace {

using Clock = std::chrono::steady_clock;

// A file as it is now: the same file with the same contents keeps it across a rename.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime = 0;  // nanoseconds
  bool operator<(const FileId& o) const {
    return std::tie(dev, ino, size, mtime) < std::tie(o.dev, o.ino, o.size, o.mtime);
  }
};

// False for anything but a regular file that can be looked at.
bool IdOf(const std::string& path, FileId& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = {st.st_dev, st.st_ino, st.st_size,
        int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name the watch looks at: a picture's extension and not hidden (hidden names are where
// writers, ours among them, keep a file until it is whole).
bool Watched(const std::string& path) {
  const std::string name = BaseName(path);
  return !name.empty() && name[0] != '.' && HasImageExtension(name);
}

// The image files a folder holds now, for when arrivals may have been missed.
std::vector<std::string> FolderPictures(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string path = folder + "/" + e->d_name;
      if (Watched(path)) files.push_back(path);
    }
    closedir(dir);
  }
  return files;
}

// Passes everything to the front end's host and keeps the outputs each input was written to.
class RecordingHost : public RunHost {
 public:
  explicit RecordingHost(RunHost& inner) : inner_(inner) {}
  std::vector<std::pair<std::string, std::string>> written;

  void AddLogItem(const LogEntry& entry) override { inner_.AddLogItem(entry); }
  void SetStatus(const std::string& text) override { inner_.SetStatus(text); }
  void SetProgressVisible(bool visible) override { inner_.SetProgressVisible(visible); }
  void SetProgressMaximum(int maximum) override { inner_.SetProgressMaximum(maximum); }
  void SetProgressPosition(int position) override { inner_.SetProgressPosition(position); }
  void SetElapsedTime(double seconds) override { inner_.SetElapsedTime(seconds); }
  void SetEstimatedTime(double seconds) override { inner_.SetEstimatedTime(seconds); }
  void SetRemainingTime(double seconds) override { inner_.SetRemainingTime(seconds); }
  void ShowAnimationFrame(int frame) override { inner_.ShowAnimationFrame(frame); }
  void SetButtonCaption(const std::string& caption) override { inner_.SetButtonCaption(caption); }
  void ClearLog() override { inner_.ClearLog(); }
  Answer Ask(const Question& question) override { return inner_.Ask(question); }
  void PumpEvents() override { inner_.PumpEvents(); }
  bool CancelRequested() override { return inner_.CancelRequested(); }
  void ClearCancel() override { inner_.ClearCancel(); }
  void SetCancelToken(CancelToken* token) override { inner_.SetCancelToken(token); }
  void FileWritten(const std::string& input, const std::string& output) override {
    written.emplace_back(input, output);
    inner_.FileWritten(input, output);
  }
  void FileEncoded(const std::string& input, const std::string& output,
                   const std::vector<uint8_t>& encoded) override {
    written.emplace_back(input, output);
    inner_.FileEncoded(input, output, encoded);
  }

 private:
  RunHost& inner_;
};

void Add(RunOutcome& total, const RunOutcome& one) {
  total.loadErrors += one.loadErrors;
  total.loadWarnings += one.loadWarnings;
  total.saveErrors += one.saveErrors;
  total.saved += one.saved;
  total.skipped += one.skipped;
  total.stopped = total.stopped || one.stopped;
  total.cancelled = total.cancelled || one.cancelled;
}

}  // namespace

WatchRun::WatchRun(const ConversionSettings& settings, RunHost& host)
    : settings_(settings), host_(host) {}

bool WatchRun::Run(const std::vector<std::string>& folders, const sigset_t& stopSignals,
                   const std::function<bool()>& stopRequested, std::string& error) {
  outcome_ = RunOutcome();
  FolderWatch watch;
  for (const std::string& folder : folders) {
    std::string why;
    if (!watch.Add(folder, why)) {
      error = folder + ": " + why;
      return false;
    }
  }
  for (const std::string& folder : folders)
    host_.AddLogItem({LogIcon::Information, "watching for pictures", folder, ""});

  std::map<std::string, Clock::time_point> due;  // arrived pictures waiting to settle
  std::set<FileId> outputs;    // what this run wrote
  std::map<FileId, std::string> converted;  // inputs converted, with the name they had
  auto arrived = [&](const std::string& path) {
    FileId id;
    if (!Watched(path) || !IdOf(path, id) || outputs.count(id) != 0) return;
    due[path] = Clock::now() + settle_;
  };

  for (;;) {
    // The stop signals wait while the stop is checked; ppoll lets them in atomically.
    sigset_t waitMask;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &waitMask);
    if (stopRequested()) {
      pthread_sigmask(SIG_SETMASK, &waitMask, nullptr);
      outcome_.stopped = true;
      return true;
    }
    // A signal taken by another thread does not end the wait: it is seen within a second.
    int timeout = 1000;
    if (!due.empty()) {
      Clock::time_point first = Clock::time_point::max();
      for (const auto& [path, when] : due) first = std::min(first, when);
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
      timeout = int(std::clamp<decltype(left)>(left, 0, 1000));
    }
    std::vector<FolderWatch::Event> events;
    const bool ok = watch.Wait(timeout, &waitMask, events, error);
    pthread_sigmask(SIG_SETMASK, &waitMask, nullptr);
    if (!ok) return false;

    for (const FolderWatch::Event& e : events) {
      switch (e.change) {
        case FolderWatch::Change::Arrived:
          arrived(e.path);
          break;
        case FolderWatch::Change::Written: {
          // Still being written: it settles from its last write.
          const auto it = due.find(e.path);
          if (it != due.end()) it->second = Clock::now() + settle_;
          break;
        }
        case FolderWatch::Change::Left:
          due.erase(e.path);
          break;
        case FolderWatch::Change::FolderGone:
          host_.AddLogItem({LogIcon::Warning, "", e.path,
                            "the watched folder was moved or deleted; it is no longer watched"});
          if (watch.Count() == 0) {
            error = "no watched folder is left";
            return false;
          }
          break;
        case FolderWatch::Change::Overflow:
          host_.AddLogItem({LogIcon::Warning, "", "",
                            "too many changes at once: looking through the watched folders"});
          for (const std::string& folder : folders)
            for (const std::string& path : FolderPictures(folder)) arrived(path);
          break;
      }
    }

    // The pictures that have settled, in name order.
    const Clock::time_point now = Clock::now();
    std::vector<std::string> burst;
    std::map<std::string, FileId> ids;
    for (auto it = due.begin(); it != due.end();) {
      if (it->second > now) {
        ++it;
        continue;
      }
      FileId id;
      const std::string path = it->first;
      it = due.erase(it);
      if (!IdOf(path, id) || outputs.count(id) != 0) continue;
      const auto before = converted.find(id);
      if (before != converted.end()) {
        if (before->second != path)
          host_.AddLogItem({LogIcon::Information, "", path,
                            "already converted (as " + before->second + ")"});
        continue;
      }
      burst.push_back(path);
      ids[path] = id;
    }
    if (burst.empty() || stopRequested()) continue;

    ConversionSettings settings = settings_;
    settings.Files = burst;
    settings.FileRoots.clear();
    RecordingHost recording(host_);
    ConversionRun run(settings, recording);
    run.SetJobs(jobs_);
    run.SetMemoryLimit(memoryLimit_);
    Add(outcome_, run.Run());
    for (const auto& [input, output] : recording.written) {
      FileId id;
      if (IdOf(output, id)) outputs.insert(id);
      const auto it = ids.find(input);
      if (it != ids.end()) converted[it->second] = input;
    }
    if (outcome_.stopped) return true;
  }
}
