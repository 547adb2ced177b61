#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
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

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  resolved_ = ResolveLinks(target_);
}

AtomicFile::~AtomicFile() { Abort(); }

FILE* AtomicFile::Open() {
  Abort();
  size_t slash = resolved_.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : resolved_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? resolved_ : resolved_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".tmp-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  temp_ = pattern;
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    int saved = errno;
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
  }
  return stream_;
}

bool AtomicFile::Commit() {
  if (stream_ == nullptr) return false;
  bool ok = fflush(stream_) == 0 && ferror(stream_) == 0;
  int fd = fileno(stream_);
  if (ok) {
    struct stat st;
    mode_t mode = stat(resolved_.c_str(), &st) == 0 ? (st.st_mode & 07777)
                                                     : (0666 & ~CurrentUmask());
    ok = fchmod(fd, mode) == 0 || errno == EPERM;
  }
  if (ok) ok = fsync(fd) == 0 || errno == EINVAL;
  if (fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  if (ok) ok = rename(temp_.c_str(), resolved_.c_str()) == 0;
  if (!ok) unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void AtomicFile::Abort() {
  if (stream_ != nullptr) {
    fclose(stream_);
    stream_ = nullptr;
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
