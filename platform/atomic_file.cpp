#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Follows symbolic links (up to a sane depth) so that the rename replaces the link's
// destination rather than the link itself. A dangling link resolves to its destination path.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buffer[PATH_MAX];
    ssize_t n = readlink(current.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return current;
    buffer[n] = 0;
    std::string link(buffer, size_t(n));
    if (link[0] == '/') {
      current = link;
    } else {
      size_t slash = current.rfind('/');
      current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
    }
  }
  return current;
}

// The test hook: after how many bytes of a temporary file which signal is raised. Bytes -1
// when it is not set or not understood.
struct KillHook {
  long long bytes = -1;
  int signal = SIGKILL;
};

const KillHook& KillAfterBytes() {
  static const KillHook hook = [] {
    KillHook h;
    const char* text = std::getenv("TESSALY_TEST_KILL_SAVE_AFTER_BYTES");
    if (text == nullptr || *text == 0) return h;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || n < 0 || end == text) return h;
    const std::string rest = end;
    static const std::pair<const char*, int> kNames[] = {
        {":TERM", SIGTERM}, {":INT", SIGINT},   {":HUP", SIGHUP},   {":PIPE", SIGPIPE},
        {":USR1", SIGUSR1}, {":USR2", SIGUSR2}, {":ALRM", SIGALRM}, {":XCPU", SIGXCPU},
        {":XFSZ", SIGXFSZ}};
    bool named = rest.empty();
    for (const auto& [name, signal] : kNames)
      if (rest == name) {
        h.signal = signal;
        named = true;
      }
    if (!named) return h;
    h.bytes = n;
    return h;
  }();
  return hook;
}

// A temporary file written through the test hook: the bytes up to the limit reach the file,
// then the signal is raised (SIGKILL: the process dies as a killed save would); a signal the
// program survives is raised once, and the rest of the bytes are written as usual.
struct KillingSink {
  int fd;
  long long left;
  int signal;
};

bool WriteAll(int fd, const char* buffer, size_t n) {
  for (size_t done = 0; done < n;) {
    const ssize_t w = write(fd, buffer + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    done += size_t(w);
  }
  return true;
}

ssize_t KillingWrite(void* cookie, const char* buffer, size_t size) {
  auto* sink = static_cast<KillingSink*>(cookie);
  if ((long long)(size) < sink->left) {
    sink->left -= (long long)(size);
    return WriteAll(sink->fd, buffer, size) ? ssize_t(size) : -1;
  }
  const size_t n = size_t(sink->left);
  if (!WriteAll(sink->fd, buffer, n)) return -1;
  sink->left = std::numeric_limits<long long>::max();
  raise(sink->signal);
  return WriteAll(sink->fd, buffer + n, size - n) ? ssize_t(size) : -1;
}

int KillingSeek(void* cookie, off64_t* position, int whence) {
  const off_t at = lseek(static_cast<KillingSink*>(cookie)->fd, off_t(*position), whence);
  if (at < 0) return -1;
  *position = at;
  return 0;
}

int KillingClose(void* cookie) {
  auto* sink = static_cast<KillingSink*>(cookie);
  const int result = close(sink->fd);
  delete sink;
  return result;
}

FILE* OpenKillingStream(int fd, const KillHook& hook) {
  cookie_io_functions_t io = {nullptr, KillingWrite, KillingSeek, KillingClose};
  auto* sink = new KillingSink{fd, hook.bytes, hook.signal};
  FILE* stream = fopencookie(sink, "wb", io);
  if (stream == nullptr) delete sink;
  return stream;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The DeferredSync scopes open, and one folder on each file system that got a new file
// unsynced while one was open.
std::mutex gDeferredMutex;
int gDeferredScopes = 0;
std::map<dev_t, std::string> gUnsynced;

// Notes the file system of a new file for the open scopes; false (the caller syncs the file
// itself) when no scope is open.
bool DeferSync(int fd, const std::string& folder) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  std::lock_guard<std::mutex> lock(gDeferredMutex);
  if (gDeferredScopes == 0) return false;
  gUnsynced.emplace(st.st_dev, folder.empty() ? std::string(".") : folder);
  return true;
}

}  // namespace

DeferredSync::DeferredSync() {
  std::lock_guard<std::mutex> lock(gDeferredMutex);
  ++gDeferredScopes;
}

DeferredSync::~DeferredSync() {
  if (open_) Finish();
}

bool DeferredSync::Finish(std::string* failedFolder) {
  std::map<dev_t, std::string> folders;
  {
    std::lock_guard<std::mutex> lock(gDeferredMutex);
    if (open_) --gDeferredScopes;
    open_ = false;
    folders.swap(gUnsynced);
  }
  bool ok = true;
  int firstError = 0;
  for (const auto& entry : folders) {
    const int fd = open(entry.second.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && syncfs(fd) == 0;
    if (!synced && ok) {
      firstError = errno;
      if (failedFolder != nullptr) *failedFolder = entry.second;
      ok = false;
    }
    if (fd >= 0) close(fd);
  }
  if (!ok) errno = firstError;
  return ok;
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  resolved_ = ResolveLinks(target_);
}

AtomicFile::~AtomicFile() { Abort(); }

FILE* AtomicFile::Open() {
  Abort();
  size_t slash = resolved_.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : resolved_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? resolved_ : resolved_.substr(slash + 1);
  // "." + name + ".tmp-XXXXXX" must itself be a valid file name: a long name is shortened (at
  // a character boundary) so that a target whose own name is valid can always be written.
  constexpr size_t kDecoration = 1 + 11;
  if (name.size() > NAME_MAX - kDecoration) {
    size_t keep = NAME_MAX - kDecoration;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  std::string pattern = folder + "." + name + ".tmp-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  temp_ = pattern;
  const KillHook& hook = KillAfterBytes();
  stream_ = hook.bytes < 0 ? fdopen(fd, "wb") : OpenKillingStream(fd, hook);
  fd_ = stream_ != nullptr ? fd : -1;
  if (stream_ == nullptr) {
    int saved = errno;
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
  }
  return stream_;
}

bool AtomicFile::Finish(bool replace) {
  if (stream_ == nullptr) return false;
  bool ok = fflush(stream_) == 0 && ferror(stream_) == 0;
  const int fd = fd_;
  bool replacing = false;
  if (ok) {
    struct stat st;
    replacing = replace && stat(resolved_.c_str(), &st) == 0;
    mode_t mode = replacing ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    ok = fchmod(fd, mode) == 0 || errno == EPERM;
  }
  // A file that replaces another is durable before the rename, so that a crash leaves one of
  // the two whole; a new one may wait for its scope's sync.
  if (ok && (replacing || !DeferSync(fd, temp_.substr(0, temp_.rfind('/') + 1))))
    ok = fsync(fd) == 0 || errno == EINVAL;
  if (fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  fd_ = -1;
  if (!ok) {
    const int saved = errno;
    unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
  }
  return ok;
}

bool AtomicFile::Commit() {
  if (!Finish(true)) return false;
  const bool ok = rename(temp_.c_str(), resolved_.c_str()) == 0;
  const int saved = errno;
  if (!ok) unlink(temp_.c_str());
  temp_.clear();
  if (ok) committedAs_ = target_;
  errno = saved;
  return ok;
}

namespace {

// Moves `from` to `to` unless `to` exists (errno EEXIST then; EISDIR for a folder, which is
// no file to number past or skip but a place a file cannot go, as a plain rename says).
bool MoveNoReplace(const std::string& from, const std::string& to) {
  bool moved = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  if (!moved && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
    // A file system without the flag: a hard link is made only where no name is, and the
    // temporary name then goes.
    moved = link(from.c_str(), to.c_str()) == 0;
    if (moved) unlink(from.c_str());
  }
  if (moved) return true;
  struct stat st;
  if (errno == EEXIST && lstat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) errno = EISDIR;
  return false;
}

}  // namespace

bool AtomicFile::CommitExclusive(const std::function<std::string(const std::string&)>& nextName) {
  if (!Finish(false)) return false;
  std::string name = target_;
  bool ok = false;
  while (!name.empty()) {
    ok = MoveNoReplace(temp_, name);
    if (ok || errno != EEXIST) break;
    name = nextName ? nextName(name) : std::string();
    errno = EEXIST;
  }
  const int saved = errno;
  if (!ok) unlink(temp_.c_str());
  temp_.clear();
  if (ok) committedAs_ = name;
  errno = saved;
  return ok;
}

void AtomicFile::Abort() {
  if (stream_ != nullptr) {
    fclose(stream_);
    stream_ = nullptr;
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  AtomicFile file(path);
  FILE* f = file.Open();
  if (f == nullptr) return false;
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
  return file.Commit();
}
