// tessaly-batch: the command-line front end of the conversion run.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/batch_options.h"
#include "cli/terminal_host.h"
#include "convert/conversion_run.h"
#include "convert/run_counts.h"
#include "convert/input_headers.h"
#include "convert/input_scan.h"
#include "convert/output_target.h"
#include "convert/presets.h"
#include "convert/settings_file.h"
#include "convert/watch_run.h"
#include "image/image.h"
#include "platform/text_renderer.h"
#include "platform/translate.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 3;

// Writes `text` to standard output; false, having said why, when the system refused it.
bool PrintOut(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
  std::fprintf(stderr, "tessaly-batch: standard output: %s\n", std::strerror(errno ? errno : EIO));
  return false;
}

// A usage error and where to read about the options.
void SayUsageError(const std::string& error) {
  std::fprintf(stderr, "tessaly-batch: %s\n%s\n", error.c_str(), _("Try 'tessaly-batch --help'."));
}

// The end of a run as the user sees it: the counts, and the signal that stopped it.
void SayCounts(const BatchOptions& options, const RunCounts& counts) {
  const int stopSignal = TerminalHost::StopSignal();
  const bool saySignal = stopSignal != 0 && stopSignal != SIGPIPE;
  if (options.quiet && !saySignal) return;
  // A dry run wrote nothing: its count is of the files a real run would write.
  const std::string line = CountsText(counts, options.dryRun, true);
  if (saySignal)
    std::fprintf(stderr, "tessaly-batch: %s\n",
                 FormatText(_("Stopped by signal %s: %s"), SignalName(stopSignal).c_str(),
                            line.c_str())
                     .c_str());
  else
    std::fprintf(stderr, "tessaly-batch: %s\n", line.c_str());
}

// --watch: converts the pictures arriving in the input folders until a stop signal, which
// ends it as it ends a run.
int Watch(BatchOptions& options) {
  ConversionSettings& settings = options.settings;
  const OutputTarget target = PrepareOutputTarget(options.outputPath, settings.JoinType, true);
  if (target.problem != OutputTarget::Problem::None) {
    std::fprintf(stderr, "tessaly-batch: -o %s: %s\n", options.outputPath.c_str(),
                 target.error.c_str());
    return target.problem == OutputTarget::Problem::CannotCreate ? kExitFileFailed : kExitUsage;
  }
  settings.OutputDirectory = target.directory;
  TerminalHost::InstallInterruptHandler();
  // Each file written is listed, as with --verbose: the list is the watcher's log.
  TerminalHost host(options.yesToAll, options.quiet, true, options.dryRun);
  host.SetNulRecords(options.print0);
  WatchRun watch(settings, host);
  watch.SetJobs(options.jobs > 0 ? options.jobs : DefaultJobCount());
  watch.SetMemoryLimit(options.memoryLimit);
  std::string error;
  const bool ok = watch.Run(options.inputs, TerminalHost::StopSignals(),
                            [] { return TerminalHost::StopSignal() != 0; }, error);
  ReleaseTextRendererResources();
  if (!ok) std::fprintf(stderr, "tessaly-batch: --watch: %s\n", error.c_str());
  const RunOutcome& outcome = watch.Outcome();
  SayCounts(options, CountsOf(outcome, int(options.warnings.size()) + host.Warnings(), 0));
  if (!ok) return kExitFileFailed;
  if (outcome.stopped || TerminalHost::StopSignal() != 0) return kExitStopped;
  return outcome.loadErrors > 0 || outcome.saveErrors > 0 ? kExitFileFailed : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  StartTranslations();
  BatchOptions options;
  std::string error;
  if (!ParseBatchOptions(argc, argv, options, error)) {
    SayUsageError(error);
    return kExitUsage;
  }
  if (options.help) {
    const std::string text =
        options.helpTopic.empty() ? UsageText() : EffectHelpText(options.helpTopic);
    return PrintOut(text) ? kExitOk : kExitFileFailed;
  }
  if (options.version) return PrintOut(VersionText() + "\n") ? kExitOk : kExitFileFailed;
  if (options.listPresets) {
    // One line a preset: its name, whether it came with the program, and its file.
    std::string list;
    for (const PresetInfo& preset : ListPresets())
      list += preset.name + "\t" + (preset.shipped ? "shipped" : "user") + "\t" + preset.path +
              "\n";
    return PrintOut(list) ? kExitOk : kExitFileFailed;
  }
  for (const std::string& w : options.warnings)
    std::fprintf(stderr, "tessaly-batch: warning: %s\n", w.c_str());
  if (!options.quiet)
    for (const std::string& n : options.notes) std::fprintf(stderr, "tessaly-batch: %s\n", n.c_str());
  if (!options.quiet && options.outputFromSettings)
    std::fprintf(stderr, "tessaly-batch: %s\n",
                 FormatText(_("no -o given: writing to %s (from the stored settings)"),
                            ShownName(options.outputPath).c_str())
                     .c_str());

  ConversionSettings& settings = options.settings;
  auto targetProblem = [&options](const OutputTarget& target) {
    std::fprintf(stderr, "tessaly-batch: -o %s: %s\n", options.outputPath.c_str(),
                 target.error.c_str());
    return target.problem == OutputTarget::Problem::CannotCreate ? kExitFileFailed : kExitUsage;
  };
  // The output place is checked before anything is written, the settings file included.
  if (!options.saveOnly && (!settings.NextToInput || settings.JoinType != JoinKind::None)) {
    const OutputTarget checked = PrepareOutputTarget(options.outputPath, settings.JoinType, false);
    if (checked.problem != OutputTarget::Problem::None) return targetProblem(checked);
  }

  // The settings are saved before the run, so that a job set up here can be taken elsewhere
  // also when some of its files fail.
  if (!options.saveSettingsPath.empty()) {
    if (options.dryRun) {
      if (!options.quiet)
        std::fprintf(stderr, "tessaly-batch: --save-settings: %s is not written (--dry-run)\n",
                     ShownName(options.saveSettingsPath).c_str());
    } else if (!SaveSettingsFile(options.saveSettingsPath, options.savedSettings, error)) {
      std::fprintf(stderr, "tessaly-batch: --save-settings: %s\n", error.c_str());
      return kExitUsage;
    }
  }
  if (!options.savePresetName.empty()) {
    if (options.dryRun) {
      if (!options.quiet)
        std::fprintf(stderr, "tessaly-batch: --save-preset: %s is not written (--dry-run)\n",
                     options.savePresetName.c_str());
    } else if (!SavePreset(options.savePresetName, options.savedSettings, error)) {
      std::fprintf(stderr, "tessaly-batch: --save-preset: %s\n", error.c_str());
      return kExitUsage;
    }
  }
  if (options.saveOnly) return kExitOk;

  if (options.watch) return Watch(options);

  std::vector<ScanError> unreadable;
  settings.Files =
      CollectInputFiles(options.inputs, options.recursive, &unreadable, &settings.FileRoots);
  for (const ScanError& e : unreadable)
    std::fprintf(stderr, "tessaly-batch: %s: %s\n", ShownName(e.folder).c_str(),
                 e.reason.c_str());
  // Inputs named that hold no image file at all: nothing to do is then a failure, not success.
  // (An empty --files-from list names nothing and stays a batch with nothing to do.)
  if (settings.Files.empty() && !options.inputs.empty()) {
    std::fprintf(stderr, "tessaly-batch: %s\n", _("no image files found in the inputs given"));
    return kExitFileFailed;
  }
  auto headers = std::make_shared<InputHeaders>(settings.Files, settings.FrameToRead);
  if (!CheckMemoryLimit(options.memoryLimit, settings.Files, *headers, error)) {
    SayUsageError(error);
    return kExitUsage;
  }
  std::vector<std::string> inputWarnings = ApplyBaseDir(options.baseDir, settings);
  for (const std::string& w : FrameWarnings(settings)) inputWarnings.push_back(w);
  for (const std::string& w : inputWarnings) {
    std::fprintf(stderr, "tessaly-batch: warning: %s\n", w.c_str());
    options.warnings.push_back(w);
  }

  // The output folder is created when missing (a join's output file gets its folder when it
  // is saved).
  // Next to each input, every output goes into a folder that exists already.
  if (!settings.NextToInput || settings.JoinType != JoinKind::None) {
    const OutputTarget target =
        PrepareOutputTarget(options.outputPath, settings.JoinType, !options.dryRun);
    if (target.problem != OutputTarget::Problem::None) return targetProblem(target);
    settings.OutputDirectory = target.directory;
  }

  TerminalHost::InstallInterruptHandler();
  TerminalHost host(options.yesToAll, options.quiet,
                    options.verbose || options.dryRun || options.print0, options.dryRun);
  host.SetNulRecords(options.print0);
  ConversionRun run(settings, host);
  run.SetJobs(options.jobs > 0 ? options.jobs : DefaultJobCount());
  run.SetMemoryLimit(options.memoryLimit);
  run.SetInputHeaders(headers);
  run.SetMemoryLimitHint("see --memory-limit");
  // A limit above the image layer's own lets a larger picture be decoded; a lower one only
  // paces the run (a picture beyond it is worked on alone).
  if (options.memoryLimit / 32 > ImageMemoryLimit()) SetImageMemoryLimit(options.memoryLimit / 32);
  run.SetDryRun(options.dryRun);
  run.SetEncodeInMemory(options.estimateSize);
  RunOutcome outcome = run.Run();
  // Fonts and fontconfig's state go back before exit, so leak checkers see a clean end.
  ReleaseTextRendererResources();

  const int warned = int(options.warnings.size()) + host.Warnings();
  // A closed standard output stops the run quietly, as a reader that has seen enough expects;
  // any other stop signal is said, also with --quiet.
  const int stopSignal = TerminalHost::StopSignal();
  // A listing that could not be written is an error, said also with --quiet (a closed pipe
  // is the quiet stop above).
  const bool outputFailed = host.OutputError() != 0 && host.OutputError() != EPIPE;
  if (outputFailed)
    std::fprintf(stderr, "tessaly-batch: standard output: %s\n",
                 std::strerror(host.OutputError()));
  // An input folder that could not be listed is a failed input like a file that could not be
  // read.
  SayCounts(options, CountsOf(outcome, warned, int(unreadable.size())));

  if (outcome.stopped || stopSignal != 0) return kExitStopped;
  if (outcome.loadErrors > 0 || outcome.saveErrors > 0 || !unreadable.empty())
    return kExitFileFailed;
  if (outputFailed || (options.strict && warned > 0)) return kExitFileFailed;
  return kExitOk;
}
