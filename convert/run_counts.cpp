#include "convert/run_counts.h"

#include "platform/translate.h"

RunCounts CountsOf(const RunOutcome& outcome, int warned, int failedInputs) {
  RunCounts counts;
  counts.written = outcome.saved;
  counts.failed = outcome.loadErrors + outcome.saveErrors + failedInputs;
  counts.skipped = outcome.skipped;
  counts.warned = warned;
  return counts;
}

std::string CountsText(const RunCounts& counts, bool dryRun, bool translated) {
  const char* format = dryRun ? N_("%d to write, %d failed, %d skipped, %d warned")
                              : N_("%d written, %d failed, %d skipped, %d warned");
  if (translated) format = _(format);
  return FormatText(format, counts.written, counts.failed, counts.skipped, counts.warned);
}
