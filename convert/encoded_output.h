// What a run would write for one input, found without writing: the run's own planning names
// the output, and the real encoder encodes it in memory at the current settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"

struct EncodedOutput {
  bool ok = false;
  std::string output;          // the path the run would give the file
  std::vector<uint8_t> bytes;  // the file's bytes as the run would write them
  std::string reason;          // with ok false: the log's words (a load or save error, skipped)
};

// Runs `settings` as a dry run that encodes in memory (one job, questions answered Yes, as a
// user who lets the run go on) up to file `file` of settings.Files, and returns that file's
// output. A join or an animation returns its one output, for which the whole list is worked.
EncodedOutput EncodeOutputInMemory(const ConversionSettings& settings, int file);
