// The counts a run ends with, worded once for the command line's last line and the window's log:
// "3 written, 1 failed, 0 skipped, 2 warned".
#pragma once

#include <string>

#include "convert/run_context.h"

struct RunCounts {
  int written = 0;
  int failed = 0;   // files that did not load and outputs that were not saved
  int skipped = 0;  // existing outputs left alone
  int warned = 0;   // warnings the run logged (and any the caller adds)
};

// The counts of `outcome`, with `warned` warnings and `failedInputs` inputs that failed before
// the run (a folder that could not be listed).
RunCounts CountsOf(const RunOutcome& outcome, int warned, int failedInputs = 0);

// "3 written, 1 failed, 0 skipped, 2 warned"; a dry run says "to write" for what it would write.
// `translated` words it in the command line's catalogue for the user's language (the window
// words it through its own).
std::string CountsText(const RunCounts& counts, bool dryRun = false, bool translated = false);
