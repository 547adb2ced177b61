// The input list: which files a front end adds for the files and folders a user names. The
// command line takes folders sorted by name; the window's Add Folder takes them grouped by
// extension in the extension list's order, as the file system lists them. Both never follow a
// symbolic link to a folder, so a link loop cannot recurse without end.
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

// tessaly-batch's inputs: files as given, folders' image files sorted by name, with `recursive`
// their sub-folders depth first, also sorted. Folders that cannot be listed add nothing and,
// when `errors` is given, are added to it. `roots`, when given, gets for each file the input
// folder it was found under, "" for a file given by itself.
std::vector<std::string> CollectInputFiles(const std::vector<std::string>& inputs,
                                           bool recursive, std::vector<ScanError>* errors = nullptr,
                                           std::vector<std::string>* roots = nullptr);

// Add Folder: for each extension of the Add Folder list in its order, the folder's files whose
// name ends in "." and that extension (any case), in the file system's order; with
// `subfolders` then every sub-folder the same way, depth first, a folder before its contents.
// `folderDone` (may be empty) is called after each folder visited with the files found so far,
// so that a window can refresh its count. A folder that cannot be listed adds nothing.
std::vector<std::string> AddFolderFiles(
    const std::string& folder, bool subfolders,
    const std::function<void(const std::vector<std::string>&)>& folderDone = {});
