// tessaly-batch: the command-line front end of the conversion run.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "cli/batch_options.h"
#include "cli/terminal_host.h"
#include "convert/conversion_run.h"
#include "convert/work_pool.h"
#include "convert/input_scan.h"
#include "convert/output_naming.h"
#include "platform/text_renderer.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 3;
constexpr int kMaxJobs = 256;

}  // namespace

int main(int argc, char** argv) {
  BatchOptions options;
  std::string error;
  if (!ParseBatchOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tessaly-batch: %s\nTry 'tessaly-batch --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("%s\n", VersionText().c_str());
    return kExitOk;
  }
  for (const std::string& w : options.warnings) std::fprintf(stderr, "tessaly-batch: %s\n", w.c_str());

  ConversionSettings& settings = options.settings;
  settings.Files = CollectInputFiles(options.inputs, options.recursive);

  // The output folder (or, for a join, the output file's folder) is created when missing.
  std::string output = options.outputPath;
  if (settings.JoinType == JoinKind::None) {
    while (output.size() > 1 && output.back() == '/') output.pop_back();
    struct stat st;
    if (stat(output.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "tessaly-batch: -o %s: not a folder\n", output.c_str());
      return kExitUsage;
    }
    if (!ForceDirectories(output)) {
      std::fprintf(stderr, "tessaly-batch: -o %s: cannot create the folder\n", output.c_str());
      return kExitFileFailed;
    }
    // The output name is the folder followed by "/" and the input's name.
    settings.OutputDirectory = output == "/" ? "" : output;
  } else {
    struct stat st;
    if (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "tessaly-batch: -o %s: with --join the output is a file, not a folder\n",
                   output.c_str());
      return kExitUsage;
    }
    settings.OutputDirectory = output;
  }

  TerminalHost::InstallInterruptHandler();
  TerminalHost host(options.yesToAll, options.quiet);
  ConversionRun run(settings, host);
  // Default: one job per core. More threads than that only cost memory, so a very large -j
  // is held to a sane bound.
  run.SetJobs(std::min(options.jobs > 0 ? options.jobs : DefaultJobCount(), kMaxJobs));
  RunOutcome outcome = run.Run();
  // Fonts and fontconfig's state go back before exit, so leak checkers see a clean end.
  ReleaseTextRendererResources();

  if (outcome.stopped) return kExitStopped;
  if (outcome.loadErrors > 0 || outcome.saveErrors > 0) return kExitFileFailed;
  return kExitOk;
}
