// The EXIF scanner of the JPEG codec: walks the marker segments in front of the first scan,
// parses the first APP1 "Exif" block and keeps the resolution, resolution unit and
// orientation tags of its first directory.
//
// The block comes from the file and is treated as hostile: every directory offset, entry count
// and value offset is checked against the segment before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/codecs/image_jpg.h"

class ImageJPG::ExifReader {
 public:
  // Segments looked at before the scan gives up.
  static constexpr int kMaxSegments = 20;
  // Fill bytes (0xFF) allowed in front of a marker.
  static constexpr int kMaxFillBytes = 6;

  // Scans the JPEG starting at the stream's current position (the caller restores it). True
  // when an EXIF block was found and parsed; otherwise the reason is in LastError().
  bool Scan(ByteStream* file);
  // Parses the payload of an APP1 segment (starting with "Exif\0\0").
  bool ParseApp1(const uint8_t* data, size_t size);
  // Parses an EXIF block without the prefix (starting at its byte-order mark).
  bool ParseTiff(const uint8_t* tiff, size_t size);

  const std::string& LastError() const { return lastError_; }

  bool HasXResolution() const { return hasXResolution_; }
  bool HasYResolution() const { return hasYResolution_; }
  // Resolution as the file gives it (per resolution unit); 0 when the denominator is 0.
  double XResolution() const { return xResolution_; }
  double YResolution() const { return yResolution_; }
  // The raw unit tag (2 inch when absent) and its factor to inches: 1 and 2 give 1.0,
  // 3 (centimetre) 0.3937008, 4 (millimetre) 0.03937008, 5 (micrometre) 0.00003937008, any
  // other value 0 (unusable).
  int ResolutionUnit() const { return resolutionUnit_; }
  double UnitFactor() const;
  // 1 to 8, or 0 when absent or out of range.
  int Orientation() const { return orientation_; }

 private:
  bool Fail(const char* text);

  std::string lastError_;
  bool hasXResolution_ = false;
  bool hasYResolution_ = false;
  double xResolution_ = 0;
  double yResolution_ = 0;
  int resolutionUnit_ = 2;
  int orientation_ = 0;
};
