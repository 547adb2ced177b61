// Output names: the type table, the folder structure below the output folder, file tests.
#pragma once

#include <string>

// Format id for an output type name, any case; Bmp for a name not in the table.
int FormatFromTypeName(const std::string& type);
// The input's folder below the file system root, with its trailing separator: "home/ann/pics/"
// for "/home/ann/pics/a.jpg", "" for "/a.jpg". A relative path is made absolute first and the
// result is normalised, so it never climbs out with "..".
std::string RelativeInputFolder(const std::string& inputPath);
// True when a file (not a folder) exists at the path.
bool FileExists(const std::string& path);
// Creates a folder with all its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& folder);
// Inserts the decimal number n directly before the last dot of the last path element (at the
// end when there is none).
std::string NumberedName(const std::string& path, long long n);
// A key that is the same for two output paths that may name the same file: the folder by its
// device and inode, the name in lower case (for file systems that ignore case), a symbolic
// link by its destination. Two paths with different keys never name the same file.
std::string OutputFileKey(const std::string& path);
