// Writing a file so that it appears whole or not at all: the bytes go to a temporary file in
// the target's folder, which replaces the target only on Commit. An existing target keeps its
// permissions; a target that is a symbolic link is written through (its destination replaced).
//
// Test hook: with TESSALY_TEST_KILL_SAVE_AFTER_BYTES=N in the environment (read once per
// process), a process kills itself with SIGKILL as soon as N bytes of a temporary file have been
// written, so that a test stops a save at a fixed point instead of racing the encoder; with
// N:TERM, N:INT, N:HUP, N:PIPE, N:USR1, N:USR2, N:ALRM, N:XCPU or N:XFSZ it sends itself that
// signal there instead, once per temporary file, and the save goes on as the program's handler
// lets it. Unset, the temporary file is a plain stream and the hook costs nothing.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();  // abandons the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Opens the temporary file for binary writing; null on failure (errno tells why).
  FILE* Open();
  FILE* Stream() const { return stream_; }
  // Flushes, syncs and closes the temporary file and renames it over the target. False (and
  // nothing changed at the target) when any of these fails.
  bool Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Abort();
  // The path actually replaced (the destination of a symbolic link).
  const std::string& ResolvedTarget() const { return resolved_; }

 private:
  std::string target_;
  std::string resolved_;
  std::string temp_;
  FILE* stream_ = nullptr;
  int fd_ = -1;  // the temporary file's descriptor while stream_ is open
};

// Writes a whole byte string through AtomicFile.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
