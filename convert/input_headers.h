// The header of each input file of a run, read at most once before the file is decoded: the
// command line's --memory-limit check, the memory budget's expected need and the shrink-on-load
// scale all take it from here instead of opening the file each.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "image/format_table.h"

class InputHeaders {
 public:
  // For `files` (a run's list, whose indices Get takes) and the frame the run reads.
  InputHeaders(std::vector<std::string> files, int frame);
  InputHeaders(const InputHeaders&) = delete;
  InputHeaders& operator=(const InputHeaders&) = delete;

  // The header of file `index` of the list, read on the first ask (ReadImageHeader); null
  // where the file's format has no header read, the header did not read, or `path` is not the
  // file at that index (then nothing is kept). Thread-safe; the result lives as long as this.
  const ImageHeader* Get(size_t index, const std::string& path);

 private:
  struct Entry {
    std::once_flag once;
    bool read = false;
    ImageHeader header;
  };
  const std::vector<std::string> files_;
  const int frame_;
  std::unique_ptr<Entry[]> entries_;
};
