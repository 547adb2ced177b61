// The input list: which files a front end adds for the files and folders a user names. A
// folder's files come in one order of names (tessaly-batch: byte order; the window: natural,
// locale-aware order), then its sub-folders in the same order. A symbolic link to a folder is
// never followed, so a link loop cannot recurse without end.
#pragma once

#include <functional>
#include <string>
#include <vector>

// True for a name whose extension is one of the Add Folder list, any letter case.
bool HasImageExtension(const std::string& name);

// A folder that could not be listed, with the system's reason.
struct ScanError {
  std::string folder;
  std::string reason;
};

// True when the name `a` goes before `b` in a folder's listing (plain file or folder names,
// no path). Empty: byte order.
using NameOrder = std::function<bool(const std::string& a, const std::string& b)>;

// The files for the inputs: files as given, folders' image files in `order`, with `recursive`
// their sub-folders depth first, also in `order`. Folders that cannot be listed add nothing and,
// when `errors` is given, are added to it. `roots`, when given, gets for each file the input
// folder it was found under, "" for a file given by itself. `folderDone` (may be empty) is
// called after each folder listed with the files found so far, so that a window can show
// its count while a large tree is scanned.
std::vector<std::string> CollectInputFiles(
    const std::vector<std::string>& inputs, bool recursive,
    std::vector<ScanError>* errors = nullptr, std::vector<std::string>* roots = nullptr,
    const NameOrder& order = {},
    const std::function<void(const std::vector<std::string>&)>& folderDone = {});
