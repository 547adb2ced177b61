#include "convert/file_dates.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace {

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

InputDates::InputDates(const ConversionSettings& settings) : wanted_(settings.KeepDates) {
  if (!wanted_) return;
  times_.resize(settings.Files.size());
  for (size_t i = 0; i < settings.Files.size(); ++i) {
    struct stat st;
    if (stat(settings.Files[i].c_str(), &st) != 0) continue;
    times_[i] = {true, st.st_atim, st.st_mtim};
  }
}

bool InputDates::Apply(const std::vector<int>& inputs, const std::string& output,
                       std::string& why) const {
  if (!wanted_) return true;
  const Times* newest = nullptr;
  for (int i : inputs) {
    if (i < 0 || size_t(i) >= times_.size() || !times_[size_t(i)].known) continue;
    const Times& t = times_[size_t(i)];
    if (newest == nullptr || Later(t.modified, newest->modified)) newest = &t;
  }
  if (newest == nullptr) return true;
  const timespec both[2] = {newest->access, newest->modified};
  if (utimensat(AT_FDCWD, output.c_str(), both, 0) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}
