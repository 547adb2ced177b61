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
  bool strict = false;   // a warning makes the exit status 1
  bool help = false;
  std::string helpTopic;  // --help EFFECT: an effect's name or caption, or "effects"
  bool version = false;
  int jobs = 0;  // 0: one per core
  uint64_t memoryLimit = 0;  // bytes; 0: half of the machine's memory
  std::vector<std::string> warnings;
  std::vector<std::string> notes;  // said unless -q, not counted as warnings
  // --save-settings: the file to write, and the record as the window would store it (the
  // transparency check as chosen, also where this run cannot use it; -o as an absolute path).
  std::string saveSettingsPath;
  ConversionSettings savedSettings;
  // --save-settings with no INPUT: the settings are saved and nothing is converted.
  bool saveOnly = false;
  // No -o was given: the output place is the stored settings' OutputDirectory.
  bool outputFromSettings = false;
};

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
