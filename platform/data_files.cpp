#include "platform/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "";
    if (size_t(n) < buffer.size()) {
      std::string path(buffer.data(), size_t(n));
      size_t slash = path.rfind('/');
      return slash == std::string::npos ? "" : path.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// The first of the places a data file or folder may be (beside the program, then in
// ../share/tessaly/) that `holds` accepts; "" when none.
template <class Holds>
std::string FindBesideProgram(const std::string& programFolder, const std::string& name,
                              Holds holds) {
  if (programFolder.empty() || name.empty()) return "";
  std::string folder = programFolder;
  if (folder.back() != '/') folder += '/';
  for (const std::string& candidate : {folder + name, folder + "../share/tessaly/" + name})
    if (holds(candidate)) return candidate;
  return "";
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string DataFilePathIn(const std::string& programFolder, const std::string& name) {
  return FindBesideProgram(programFolder, name, IsRegularFile);
}

std::string DataFilePath(const std::string& name) { return DataFilePathIn(ProgramFolder(), name); }

std::string DataFolderPath(const std::string& name) {
  return FindBesideProgram(ProgramFolder(), name, IsFolder);
}

std::string LocaleFolderIn(const std::string& programFolder) {
  if (programFolder.empty()) return "";
  std::string folder = programFolder;
  if (folder.back() != '/') folder += '/';
  for (const std::string& candidate : {folder + "locale", folder + "../share/locale"})
    if (IsFolder(candidate)) return candidate;
  return "";
}
