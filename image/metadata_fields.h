// What of a picture's metadata goes into its output, field by field: all of it, none of it, all
// but where the picture was taken and the serial numbers of what took it, or only what the
// picture needs (its colour profile, artist and copyright).
//
// The blocks come from files and are treated as hostile: a block that cannot be edited safely
// is left out rather than written with the fields it should have lost.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image/image.h"

// Stored as a number in the settings: the values keep their meaning.
enum class MetadataKeep { All = 0, None = 1, NoLocation = 2, Essentials = 3 };

// True for the choices whose outputs carry no orientation tag: such a picture is turned
// upright before it is written, or viewers would show a portrait photograph on its side.
bool DropsOrientation(MetadataKeep keep);

// The metadata an output carries under `keep`; null when nothing is left.
ImageMetadataPtr MetadataKept(const ImageMetadataPtr& metadata, MetadataKeep keep);

// Names an XMP property by its namespace URI and local name.
using XmpPropertyTest = std::function<bool(const std::string& uri, const std::string& name)>;

// The XMP packet without the properties `drop` names: property elements (the children of an
// rdf:Description, with everything inside them) and property attributes of an
// rdf:Description. The rest of the text stays as it was, so the packet stays well-formed.
// Empty when the packet is not well-formed XML or when no property is left.
std::vector<uint8_t> XmpWithout(const std::vector<uint8_t>& xmp, const XmpPropertyTest& drop);

// The properties --strip=location drops: GPS, place names and serial numbers.
bool XmpLocationProperty(const std::string& uri, const std::string& name);
// The properties --strip=private keeps: creator, rights and the usage terms.
bool XmpEssentialProperty(const std::string& uri, const std::string& name);
