// What a run would write for one input, found without writing: the run's own planning names
// the output, and the real encoder encodes it in memory at the current settings.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "image/cancel_token.h"

class Image;

struct EncodedOutput {
  bool ok = false;
  std::string output;          // the path the run would give the file
  std::vector<uint8_t> bytes;  // the file's bytes as the run would write them
  std::string reason;          // with ok false: the log's words (a load or save error, skipped)
  // The name the run's plan gives the output before the same-name policy meets a file there,
  // and whether a file held that name when it was looked at. With the numbering policy
  // `output` is then the numbered name; with the skip policy nothing is encoded (`skipped`).
  std::string planned;
  bool existed = false;
  bool skipped = false;
  bool cancelled = false;  // stopped by EncodeCancel::Cancel before it was done
};

// Stops an EncodeOutputInMemory in progress from another thread: the run's next poll ends it,
// and an effect, decode or encode at work stops at its own next poll.
class EncodeCancel {
 public:
  void Cancel();
  bool Requested() const { return requested_.load(); }
  // The run's own token while it lasts (null after it); called by the run's host.
  void Attach(CancelToken* token);

 private:
  std::mutex mutex_;
  CancelToken* run_ = nullptr;
  std::atomic<bool> requested_{false};
};

// Runs `settings` as a dry run that encodes in memory (one job, questions answered Yes, as a
// user who lets the run go on) for file `file` of settings.Files only, named under the whole
// list's plan, and returns that file's output. A join or an animation returns its one output,
// for which the whole list is worked. `cancel` (may be null) stops it early.
EncodedOutput EncodeOutputInMemory(const ConversionSettings& settings, int file,
                                   EncodeCancel* cancel = nullptr);

// Decodes an output's bytes back into `image`, by the reader its name's extension names (the
// content decides where that fails): what a viewer opening the written file shows. False with
// the codec's text in image.LastError().
bool DecodeEncodedOutput(const EncodedOutput& output, Image& image);
