// Folders watched for files that arrive in them (Linux inotify). A file counts as arrived once
// it is whole: closed after being written, or moved into the folder (the way downloads and
// atomic writers finish). Writes to a file and files leaving are reported too, so that the
// caller can let a burst of writes settle before it reads anything.
#pragma once

#include <signal.h>

#include <map>
#include <string>
#include <vector>

class FolderWatch {
 public:
  enum class Change {
    Arrived,     // closed after writing, or moved in
    Written,     // written to (it may still be open)
    Left,        // deleted or moved away
    FolderGone,  // a watched folder was deleted or moved: nothing more comes from it
    Overflow,    // the kernel's queue overflowed: arrivals may have been missed
  };
  struct Event {
    Change change;
    std::string path;  // the file, or for FolderGone the folder; empty for Overflow
  };

  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Starts watching a folder (not its sub-folders). False with the system's reason.
  bool Add(const std::string& folder, std::string& error);
  // The folders still watched (a folder added twice counts once).
  size_t Count() const { return folders_.size(); }

  // Waits up to `timeoutMs` milliseconds (-1: without limit) for changes and appends them to
  // `events`. While it waits the thread's signal mask is `waitMask` (when given), so that a
  // caller that blocks its stop signals while it checks for them is woken by one without a
  // race (ppoll). True also when the wait ended by a signal or the timeout with no events;
  // false with the system's reason when watching failed.
  bool Wait(int timeoutMs, const sigset_t* waitMask, std::vector<Event>& events,
            std::string& error);

 private:
  int fd_ = -1;
  std::map<int, std::string> folders_;  // by watch descriptor
};
