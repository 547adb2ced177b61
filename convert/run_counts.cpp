#include "convert/run_counts.h"

RunCounts CountsOf(const RunOutcome& outcome, int warned, int failedInputs) {
  RunCounts counts;
  counts.written = outcome.saved;
  counts.failed = outcome.loadErrors + outcome.saveErrors + failedInputs;
  counts.skipped = outcome.skipped;
  counts.warned = warned;
  return counts;
}

std::string CountsText(const RunCounts& counts, bool dryRun) {
  return std::to_string(counts.written) + (dryRun ? " to write, " : " written, ") +
         std::to_string(counts.failed) + " failed, " + std::to_string(counts.skipped) +
         " skipped, " + std::to_string(counts.warned) + " warned";
}
