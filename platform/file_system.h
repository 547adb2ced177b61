// File-system helpers of the run and the windows: existence tests, folder creation, and a key
// that tells whether two paths may name the same file.
#pragma once

#include <string>

// Something (a file, a folder, ...) exists at the path; symbolic links are followed.
bool PathExists(const std::string& path);
// A folder exists at the path.
bool IsFolder(const std::string& path);
// A file (not a folder) exists at the path.
bool FileExists(const std::string& path);
// Why the file at the path cannot be opened for reading, as the system says it
// ("No such file or directory", "Permission denied"); "" when it opens.
std::string OpenFailureReason(const std::string& path);
// Creates a folder with all its missing parents; true when it exists afterwards, otherwise
// false with errno telling why.
bool ForceDirectories(const std::string& folder);
// A key that is the same for two output paths that may name the same file: the folder by its
// device and inode, the name in lower case (for file systems that ignore case), a symbolic
// link by its destination. Two paths with different keys never name the same file.
std::string OutputFileKey(const std::string& path);
