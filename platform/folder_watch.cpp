#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_MOVED_FROM | IN_DELETE |
                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

}  // namespace

FolderWatch::FolderWatch() { fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FolderWatch::Add(const std::string& folder, std::string& error) {
  if (fd_ < 0) {
    error = std::string("cannot watch folders: ") + std::strerror(errno);
    return false;
  }
  const int wd = inotify_add_watch(fd_, folder.c_str(), kMask);
  if (wd < 0) {
    error = errno == ENOSPC ? "cannot watch it: the system's limit of watched folders is reached "
                              "(fs.inotify.max_user_watches)"
                            : std::strerror(errno);
    return false;
  }
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  folders_[wd] = path;
  return true;
}

bool FolderWatch::Wait(int timeoutMs, const sigset_t* waitMask, std::vector<Event>& events,
                       std::string& error) {
  pollfd p{fd_, POLLIN, 0};
  timespec limit{timeoutMs / 1000, long(timeoutMs % 1000) * 1000000L};
  const int ready = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, waitMask);
  if (ready < 0) {
    if (errno == EINTR) return true;
    error = std::strerror(errno);
    return false;
  }
  if (ready == 0) return true;
  // Everything waiting, in the kernel's order.
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) return true;
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        events.push_back({Change::Overflow, ""});
        continue;
      }
      const auto folder = folders_.find(e->wd);
      if (folder == folders_.end()) continue;
      if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        events.push_back({Change::FolderGone, folder->second});
        folders_.erase(folder);
        continue;
      }
      if (e->len == 0 || (e->mask & IN_ISDIR)) continue;
      const std::string path = folder->second + "/" + e->name;
      if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) events.push_back({Change::Arrived, path});
      else if (e->mask & IN_MODIFY) events.push_back({Change::Written, path});
      else if (e->mask & (IN_MOVED_FROM | IN_DELETE)) events.push_back({Change::Left, path});
    }
  }
}
