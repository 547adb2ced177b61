// Two rules about the output that every front end applies the same way: which runs write a
// transparent colour, and which type a plain conversion without a chosen type writes.
#pragma once

#include <string>

#include "convert/conversion_settings.h"

// Whether files of the output type carry a transparent colour, by the format table ("GIF",
// "ICO", "PNG"); false for a name that is no output type.
bool OutputTypeCarriesTransparency(const std::string& type);
// Whether "Use Transparency" applies to a run with these settings: to every join and animation,
// and to a plain conversion whose output type carries it.
bool TransparencyApplies(const ConversionSettings& settings);
// The output type a run writes: none while joining (the output file's extension gives the
// format), and for a plain conversion the chosen type, or BMP when none is chosen.
std::string RunOutputType(JoinKind join, const std::string& chosen);
// Whether a run's outputs carry their inputs' EXIF orientation tag: a plain conversion to a type
// whose writer stores EXIF (JPEG, PNG, TIFF, WebP, HEIC, AVIF, JPEG XL). Joins, animations and
// the other types lose it, so their photographs are turned upright before they are written.
bool OutputKeepsOrientation(const ConversionSettings& settings);
