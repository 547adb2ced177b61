#include "convert/input_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "image/format_table.h"
#include "platform/text_compare.h"

namespace {

// Deep enough for any real tree; a bound all the same, for trees made to be deep.
constexpr int kMaxDepth = 256;

std::string ExtensionOf(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

// One folder's entries in the file system's order: regular files that may be images (a link to
// a file counts as the file) and real sub-folders (a link to a folder is never followed).
void ListFolder(const std::string& folder, std::vector<std::string>& files,
                std::vector<std::string>& folders, std::vector<ScanError>* errors = nullptr) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {  // a folder that cannot be listed adds nothing
    if (errors != nullptr) errors->push_back({folder, std::strerror(errno)});
    return;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = JoinPath(folder, name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      folders.push_back(path);
    } else if (HasImageExtension(name)) {
      // Regular files only: a FIFO, device or socket with an image's name is not an image.
      struct stat target;
      if (S_ISLNK(st.st_mode) && stat(path.c_str(), &target) == 0) st = target;
      if (S_ISREG(st.st_mode)) files.push_back(path);
    }
  }
  closedir(dir);
}

struct Scan {
  bool recursive;
  std::vector<ScanError>* errors;
  const NameOrder& order;
  const std::function<void(const std::vector<std::string>&)>& folderDone;
  std::vector<std::string>& out;
};

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void Sort(std::vector<std::string>& paths, const NameOrder& order) {
  if (!order) {
    std::sort(paths.begin(), paths.end());
    return;
  }
  // One folder's entries share the folder part, so their names decide; equal names under the
  // order (a collator may call two names equal) keep byte order, so the result never depends
  // on the file system's listing.
  std::sort(paths.begin(), paths.end(), [&](const std::string& a, const std::string& b) {
    const std::string na = NameOf(a), nb = NameOf(b);
    if (order(na, nb)) return true;
    if (order(nb, na)) return false;
    return a < b;
  });
}

void AddSorted(const std::string& folder, const Scan& scan, int depth) {
  std::vector<std::string> files, folders;
  ListFolder(folder, files, folders, scan.errors);
  Sort(files, scan.order);
  Sort(folders, scan.order);
  scan.out.insert(scan.out.end(), files.begin(), files.end());
  if (scan.folderDone) scan.folderDone(scan.out);
  if (scan.recursive && depth < kMaxDepth)
    for (const std::string& sub : folders) AddSorted(sub, scan, depth + 1);
}

}  // namespace

bool HasImageExtension(const std::string& name) {
  std::string ext = ExtensionOf(name);
  if (ext.empty()) return false;
  const std::vector<std::string>& known = FolderExtensions();
  return std::find(known.begin(), known.end(), ext) != known.end();
}

std::vector<std::string> CollectInputFiles(
    const std::vector<std::string>& inputs, bool recursive, std::vector<ScanError>* errors,
    std::vector<std::string>* roots, const NameOrder& order,
    const std::function<void(const std::vector<std::string>&)>& folderDone) {
  std::vector<std::string> files;
  const Scan scan{recursive, errors, order, folderDone, files};
  for (const std::string& input : inputs) {
    struct stat st;
    const bool folder = stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folder) {
      AddSorted(input, scan, 0);
    } else {
      files.push_back(input);  // a missing or unreadable file fails at its load
    }
    if (roots != nullptr) roots->resize(files.size(), folder ? input : "");
  }
  return files;
}
