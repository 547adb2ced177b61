// Tag and field-type numbers of the EXIF / TIFF directories that the image layer reads and
// rewrites (the JPEG codec's EXIF scanner and the metadata kept from input to output).
#pragma once

#include <cstdint>

namespace exif {

constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr uint16_t kTagThumbnailOffset = 513;
constexpr uint16_t kTagThumbnailLength = 514;
constexpr uint16_t kTagExifIfd = 34665;
constexpr uint16_t kTagGpsIfd = 34853;
constexpr uint16_t kTagMakerNote = 37500;
constexpr uint16_t kTagPixelXDimension = 40962;
constexpr uint16_t kTagPixelYDimension = 40963;
constexpr uint16_t kTagInteropIfd = 40965;
constexpr uint16_t kTagBodySerialNumber = 42033;
constexpr uint16_t kTagLensSerialNumber = 42037;
constexpr uint16_t kTagCameraSerialNumber = 50735;
constexpr uint16_t kTagArtist = 315;
constexpr uint16_t kTagCopyright = 33432;

constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;

}  // namespace exif
