// The command line of tessaly-batch: options into a settings record, inputs into a file list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"

struct BatchOptions {
  ConversionSettings settings;
  std::vector<std::string> inputs;
  std::string outputPath;  // -o as given
  bool recursive = false;
  bool yesToAll = false;
  bool quiet = false;
  bool verbose = false;  // INPUT -> OUTPUT on standard output for each file written
  bool dryRun = false;   // the same lines, with nothing created or written
  bool print0 = false;   // those lines as NUL-ended records INPUT<TAB>OUTPUT
  bool estimateSize = false;  // a dry run whose lines give each output's encoded size
  // --base-dir: the root below which --copy-folder-structure=relative recreates the folders of
  // inputs that no input folder holds.
  std::string baseDir;
  bool strict = false;   // a warning makes the exit status 1
  bool help = false;
  std::string helpTopic;  // --help EFFECT: an effect's name or caption, or "effects"
  bool version = false;
  bool listPresets = false;  // --list-presets: print them and stop
  // --watch: the inputs are folders whose arriving pictures are converted until a stop signal.
  bool watch = false;
  int jobs = 0;  // 0: one per core
  uint64_t memoryLimit = 0;  // bytes; 0: half of the machine's memory
  std::vector<std::string> warnings;
  std::vector<std::string> notes;  // said unless -q, not counted as warnings
  // --save-settings: the file to write, and the record as the window would store it (the
  // transparency check as chosen, also where this run cannot use it; -o as an absolute path).
  std::string saveSettingsPath;
  // --save-preset: the name of the user's preset to write in the same way.
  std::string savePresetName;
  ConversionSettings savedSettings;
  // --save-settings with no INPUT: the settings are saved and nothing is converted.
  bool saveOnly = false;
  // No -o was given: the output place is the stored settings' OutputDirectory.
  bool outputFromSettings = false;
};

// How an option takes its value.
enum class OptionValue {
  None,      // a switch: --strip
  Required,  // the next word, =VALUE, or for a short name the rest of the word: -tPNG
  Optional,  // the next word unless it is an option: --help [EFFECT]
  Fixed,     // only as NAME=WORD with the row's word: --copy-folder-structure=relative
};

// What the shell completion offers for a value besides the choices of an "a|b|c" value.
enum class ValueCompletion { Free, Files, OutputTypes, Effect, StoredNames, EffectTopics };

// When an option is applied: the starting points first, whatever their place on the line.
enum class OptionPass { WindowDefaults, Preset, SettingsFiles, InOrder };

struct OptionParse;  // a parse in progress (batch_options.cpp)

// One option of tessaly-batch. ParseBatchOptions applies the rows; --help, the manual page and
// the completion are written from them.
struct BatchOption {
  const char* group = "";           // the heading it stands under in --help: "Output"
  const char* shortName = nullptr;  // "-t"
  const char* name = "";            // "--type"
  OptionValue value = OptionValue::None;
  // As --help shows the value: "TYPE", "FILE", or the choices "prompt|overwrite|number|skip";
  // for OptionValue::Fixed the one word it takes.
  std::string valueName = "";
  ValueCompletion words = ValueCompletion::Free;
  std::string help = "";
  // The Settings page key the option sets ("imagequality"), so that a value the run does not
  // use is warned about under the option's name; nullptr for none.
  const char* settingKey = nullptr;
  OptionPass pass = OptionPass::InOrder;
  // Applies the option with its value; false with `error` for a bad value.
  bool (*apply)(OptionParse& parse, const std::string& value, std::string& error) = nullptr;
};

// Every option, in the order --help lists them.
const std::vector<BatchOption>& BatchOptionTable();
// The option as --help heads it: "-t, --type TYPE", "--copy-folder-structure=relative".
std::string OptionHead(const BatchOption& option);
// The words of an "a|b|c" value; empty for any other.
std::vector<std::string> OptionChoices(const BatchOption& option);

// Parses argv. False with `error` naming the bad option or value (the caller exits 2 and writes
// nothing). The record starts from the factory values with LZW for TIFF, then with
// --use-defaults the window's stored defaults, then every --settings file, then the other
// options in the order given.
bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error);
// --help: the usage line, the options in groups, the effect names and the stored-defaults
// names, every line at most 80 columns.
std::string UsageText();
// The options part of it alone: group headings ("Output:") and the option lines below them.
std::string OptionsHelpText();
// --help EFFECT: one effect with each key's meaning, range, unit and default; "effects": all of
// them. Empty for a topic that names no effect.
std::string EffectHelpText(const std::string& topic);
std::string VersionText();

// --base-dir: each input that no input folder holds (given by itself or listed) gets the base
// folder as its root, so that --copy-folder-structure=relative recreates its folders below it.
// Returns a warning for each such input that is not below the base folder (it goes straight
// into the output folder).
std::vector<std::string> ApplyBaseDir(const std::string& baseDir, ConversionSettings& settings);
// --frame: a warning when inputs of types without frames or pages are given, by extension.
std::vector<std::string> FrameWarnings(const ConversionSettings& settings);
// --memory-limit: false with `error` when the limit cannot hold one decoded row of the widest
// input whose header gives its size. `headers` are those of `files` (the run reads them from
// there again).
class InputHeaders;
bool CheckMemoryLimit(uint64_t limit, const std::vector<std::string>& files,
                      InputHeaders& headers, std::string& error);
