// The order in which the window lists names: natural ("img_2" before "img_10") and by the
// user's locale for the letters between the numbers, letter case aside.
#pragma once

#include <QString>

#include "convert/input_scan.h"

// <0, 0 or >0 as `a` goes before, with or after `b`.
int NaturalCompare(const QString& a, const QString& b);
inline bool NaturalLess(const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; }
// The same order for the engine's folder scan (names in the file system's encoding).
NameOrder NaturalNameOrder();
