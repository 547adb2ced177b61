// The program's folder and the files the programs look for beside themselves: the help
// manual, the progress clip, "aff.ini". A build tree keeps them next to the executable; an
// installed program finds them in ../share/tessaly/ relative to its folder.
#pragma once

#include <string>

// The folder of the running executable with a trailing '/', from /proc/self/exe; "" when it
// cannot be read.
std::string ProgramFolder();
// Where a file named `name` beside the program is: the program's folder first, then
// ../share/tessaly/ relative to it. "" when it is in neither.
std::string DataFilePath(const std::string& name);
// The same lookup below a given program folder (with or without its trailing '/').
std::string DataFilePathIn(const std::string& programFolder, const std::string& name);
// The same lookup for a folder of data files ("presets"); "" when there is none.
std::string DataFolderPath(const std::string& name);
// The folder of the compiled message catalogues (LANG/LC_MESSAGES/DOMAIN.mo) for a program in
// `programFolder`: locale/ beside it in a build tree, else ../share/locale/ from it where the
// program is installed; "" when neither exists.
std::string LocaleFolderIn(const std::string& programFolder);
