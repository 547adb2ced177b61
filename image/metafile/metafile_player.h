// The system's own metafile player: recognises placeable and plain Windows metafiles and
// enhanced metafiles, sizes their pictures for a 96 dpi screen, and plays their drawing
// records through cairo.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <map>

// Screen resolution the pictures are sized for.
constexpr int kMetafileScreenDpi = 96;
// Largest width or height of a rendered picture.
constexpr int64_t kMetafileMaxSide = 4000;

enum class MetafileKind { PlaceableWmf, Wmf, Emf };

struct MetafileHeader {
  MetafileKind kind = MetafileKind::Emf;
  // The metafile proper inside the buffer: a WMF from its 18-byte header, an EMF whole.
  size_t recordsOffset = 0;
  size_t recordsSize = 0;
  // The picture's size in screen pixels, before the size cap.
  int64_t width = 0;
  int64_t height = 0;
  // WMF: the logical window that fills the picture unless the records set their own, and the
  // logical units per inch.
  double boxLeft = 0, boxTop = 0, boxWidth = 0, boxHeight = 0;
  int unitsPerInch = kMetafileScreenDpi;
  // Size of the object table (WMF objects, EMF handles).
  int objectCount = 0;
  // EMF: the picture frame in reference-device pixels, and that device's pixels per mm.
  double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
  double pxPerMmX = kMetafileScreenDpi / 25.4, pxPerMmY = kMetafileScreenDpi / 25.4;
};

// True when the first bytes (at least 22 are looked at when present) start a metafile of a
// kind the player reads; cheap, for format detection before the whole file is read.
bool LooksLikeMetafile(const uint8_t* data, size_t size);

// Reads the header of a whole metafile held in memory and sizes its picture. False when the
// bytes are no metafile the player reads. Tried in order: placeable WMF (key, checksum, units
// per inch 1 to 2540, type 1 or 2, size within the file), EMF, WMF without placeable header.
bool ReadMetafileHeader(const uint8_t* data, size_t size, MetafileHeader& header);

// The extents of the intermediate picture a WMF is converted through: its size in screen
// pixels, both multiplied by 10 while both are below 6554 (the precision of 16-bit extents).
void MetafilePictureExtent(int64_t width, int64_t height, int64_t& extentX, int64_t& extentY);

// Sizes above 4000 are reduced keeping the proportion: first the width, then the height. The
// result is at least 1 × 1.
void CapMetafileSize(int64_t& width, int64_t& height);

struct MetafilePlayStats {
  std::map<uint32_t, uint32_t> played;   // record type → count
  std::map<uint32_t, uint32_t> skipped;  // record type → count
  uint32_t drawn = 0;                    // primitives that painted
};

// Plays the records into `cr`, whose user space is the picture of `width` × `height` pixels
// (nothing is filled first). The picture's frame (EMF) or window (WMF) fills that rectangle.
void PlayMetafile(const uint8_t* data, size_t size, const MetafileHeader& header, cairo_t* cr,
                  int width, int height, MetafilePlayStats* stats = nullptr);
