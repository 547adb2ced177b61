// The place a run writes to, checked and made ready before the run starts: the output folder of
// a plain conversion (created with its parents when missing), the output file of a join or an
// animation (which must not be a folder, and whose extension gives a format that can be written).
#pragma once

#include <string>

#include "convert/conversion_settings.h"

struct OutputTarget {
  enum class Problem {
    None,
    NotAFolder,     // a plain conversion's output names an existing file
    NotAFile,       // a join's or an animation's output names an existing folder
    UnknownFormat,  // its extension names no format that can be written (an animation: not .gif)
    CannotCreate,   // the output folder could not be created
  };
  Problem problem = Problem::None;
  std::string error;      // what is wrong, for "PATH: error"; empty when nothing is
  std::string directory;  // what the settings' OutputDirectory takes when nothing is wrong
};

// Checks `path` as the output of a run of the given join kind and creates a plain conversion's
// folder. A folder path loses its trailing separators; the file system root becomes "" (output
// names are the folder followed by "/" and the input's name).
// With `create` false a missing folder is left missing (a dry run).
OutputTarget PrepareOutputTarget(const std::string& path, JoinKind join, bool create = true);

// Creates the folder that holds a join's or an animation's output file, with its parents (a
// bare name or a file at the root needs none). Not checked: a folder that cannot be made shows
// up as a failed save.
void MakeOutputFileFolder(const std::string& path);
