// The plain conversion: every input is loaded, named, run through the effect chain, prepared
// for its format and saved to a file of its own in the output folder.
#pragma once

#include <string>

#include "convert/run_context.h"

class PlainRun {
 public:
  explicit PlainRun(RunContext& context) : context_(context) {}

  void Run();

 private:
  // Logs a file that failed to load and asks whether to go on (unless Yes to All was given);
  // false when the run is to stop.
  bool ReportLoadError(const std::string& path, const std::string& reason);

  RunContext& context_;
};
