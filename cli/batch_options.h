// The command line of tessaly-batch: options into a settings record, inputs into a file list.
#pragma once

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
  bool help = false;
  bool version = false;
  int jobs = 0;  // 0: one per core
  std::vector<std::string> warnings;
};

// Parses argv. False with `error` naming the bad option or value (the caller exits 2 and writes
// nothing). The record starts from the factory values with LZW for TIFF, then every --settings
// file, then the other options in the order given.
bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error);
std::string UsageText();
std::string VersionText();
