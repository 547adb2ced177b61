// "Keep file dates": each output takes the modification and access time of its input; a joined
// picture or an animation those of its newest input. The inputs' times are read when the run
// starts, before reading the pictures moves their access times.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "convert/conversion_settings.h"

class InputDates {
 public:
  // Reads the times of every input when the settings ask to keep dates; nothing otherwise.
  explicit InputDates(const ConversionSettings& settings);

  bool Wanted() const { return wanted_; }
  // Gives the output the times of the newest of these inputs (by modification time). False
  // with the system's reason when the output's times cannot be set; true when nothing is
  // wanted or no input's times are known.
  bool Apply(const std::vector<int>& inputs, const std::string& output, std::string& why) const;

 private:
  struct Times {
    bool known = false;
    timespec access{};
    timespec modified{};
  };
  bool wanted_ = false;
  std::vector<Times> times_;
};
