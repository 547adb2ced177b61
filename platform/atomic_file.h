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
#include <functional>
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
  // nothing changed at the target) when any of these fails. A new file (no target yet) inside a
  // DeferredSync scope is renamed unsynced; its file system is synced when the scope finishes.
  bool Commit();
  // The same, but the file never replaces one: it is moved to the target's name only while
  // nothing holds that name (renameat2 with RENAME_NOREPLACE, or link and unlink where the
  // file system lacks it), in one step, so that other writers in the folder cannot slip in
  // between. On a clash `nextName` (given the name taken) says which name to try next; an
  // empty one, or no function, gives up with errno EEXIST. The target's links are not followed.
  bool CommitExclusive(const std::function<std::string(const std::string&)>& nextName = {});
  // The name the file was committed under (the target, or a name nextName gave).
  const std::string& CommittedAs() const { return committedAs_; }
  // Closes and removes the temporary file; the target is untouched.
  void Abort();
  // The path actually replaced (the destination of a symbolic link).
  const std::string& ResolvedTarget() const { return resolved_; }

 private:
  // Flushes, syncs (or defers the sync of a new file) and closes the temporary file, with the
  // mode of the target it replaces (`replace`) or of a new file. False, with the temporary file
  // removed and errno kept, when any of these fails.
  bool Finish(bool replace);

  std::string target_;
  std::string resolved_;
  std::string temp_;
  std::string committedAs_;
  FILE* stream_ = nullptr;
  int fd_ = -1;  // the temporary file's descriptor while stream_ is open
};

// Durability at the cost of one sync per file system instead of one per file. While a scope is
// open, AtomicFile::Commit still makes a file that replaces an existing one durable before its
// rename (a crash leaves the old file or the new one, whole), but renames a new file into place
// unsynced and notes its file system; Finish syncs each noted file system once (syncfs). A
// crash before Finish may lose new files of the scope, or leave them empty or cut short; it
// never touches a file that was there before. Scopes may overlap (the syncs of one cover the
// files of all); thread-safe.
class DeferredSync {
 public:
  DeferredSync();
  ~DeferredSync();  // finishes the scope if Finish was not called
  DeferredSync(const DeferredSync&) = delete;
  DeferredSync& operator=(const DeferredSync&) = delete;

  // Syncs the file systems of the new files committed so far. False when a sync failed: errno
  // tells why and `failedFolder` (if given) names a folder on that file system.
  bool Finish(std::string* failedFolder = nullptr);

 private:
  bool open_ = true;
};

// Writes a whole byte string through AtomicFile.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
