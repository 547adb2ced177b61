#include "convert/output_target.h"

#include <cerrno>
#include <cstring>

#include "convert/conversion_settings.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "platform/file_system.h"

namespace {

// Why the extension of a join's or an animation's output file gives no format it can be written
// in (an animation only GIF); empty when it gives one.
std::string OutputFileFormatError(const std::string& path, JoinKind join) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (join == JoinKind::GifAnimation) {
    if (FormatFromExtension(path) != ImageFormat::Gif)
      return "the output of an animation is a GIF file: its name must end in .gif";
    return "";
  }
  std::string list;
  for (const std::string& n : OutputTypeNames()) list += (list.empty() ? "" : " ") + n;
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
    return "the output file needs an extension that gives its format (one of " + list + ")";
  const FormatRow* row = FindFormat(OutputFormatFromExtension(path));
  if (row == nullptr || !row->writable)
    return "'" + name.substr(dot) + "' is not an output format (one of " + list + ")";
  return "";
}

}  // namespace

OutputTarget PrepareOutputTarget(const std::string& path, JoinKind join, bool create) {
  OutputTarget target;
  if (join != JoinKind::None) {
    if (IsFolder(path)) {
      target.problem = OutputTarget::Problem::NotAFile;
      target.error = "the output of a join is a file, not a folder";
      return target;
    }
    target.error = OutputFileFormatError(path, join);
    if (!target.error.empty()) {
      target.problem = OutputTarget::Problem::UnknownFormat;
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
  if (create && !ForceDirectories(folder)) {
    target.problem = OutputTarget::Problem::CannotCreate;
    target.error = std::string("cannot create the folder: ") + std::strerror(errno);
    return target;
  }
  target.directory = folder == "/" ? "" : folder;
  return target;
}

void MakeOutputFileFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) ForceDirectories(path.substr(0, slash));
}
