// What the desktop program finds beside itself, and the texts that name it.
#pragma once

#include <QIcon>
#include <QString>

// The one version number (the project's): the About box, --version, the update check and the
// package all show it.
inline constexpr char kVersionText[] = TESSALY_VERSION;

// The folder of the running program, ending in "/".
QString ProgramFolderPath();
// A file beside the program (its folder, then ../share/tessaly/); where it would be in the
// program's own folder when neither holds it.
QString BesideProgram(const QString& programFolder, const QString& name);
// The affiliate number: "ID" of the section "Affiliate" of "aff.ini" beside the program, 0 when
// the file, the section or the value is missing or not a number.
int ReadAffiliateId(const QString& programFolder);

// The program's icon.
QIcon ProgramIcon();
// A toolbar picture: the desktop theme's icon `themeName` where the theme has it, otherwise the
// picture shipped with the program (data/icons/<file>.png).
QIcon ToolbarIcon(const char* themeName, const char* file);
