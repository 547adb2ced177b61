// The open-file dialog's filter list of Add Files.
#pragma once

#include <QString>

// The list in the form "Name|pattern;pattern|Name|pattern..." as the program describes it.
extern const char kAddFilesFilterList[];
// The same list in Qt's form ("BMP Files (*.bmp);;JPG Files (*.jpg *.jpeg);;...").
QString AddFilesFilters();
// The entry chosen when the dialog opens ("All Supported Formats", in Qt's form).
QString AddFilesInitialFilter();
// Turns "Name (shown patterns)|*.a;*.b|..." into Qt's filters: each name keeps its text before
// the parenthesis and gets the patterns in Qt's spelling; "*.*" (every file) becomes "*".
QStringList ToQtFilters(const QString& pairs);
