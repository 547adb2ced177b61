#include "convert/output_target.h"

#include "platform/file_system.h"

OutputTarget PrepareOutputTarget(const std::string& path, JoinKind join) {
  OutputTarget target;
  if (join != JoinKind::None) {
    if (IsFolder(path)) {
      target.problem = OutputTarget::Problem::NotAFile;
      target.error = "the output of a join is a file, not a folder";
      return target;
    }
    target.directory = path;
    return target;
  }
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (PathExists(folder) && !IsFolder(folder)) {
    target.problem = OutputTarget::Problem::NotAFolder;
    target.error = "not a folder";
    return target;
  }
  if (!ForceDirectories(folder)) {
    target.problem = OutputTarget::Problem::CannotCreate;
    target.error = "cannot create the folder";
    return target;
  }
  target.directory = folder == "/" ? "" : folder;
  return target;
}
