// Work on the metadata an image carries from its file (ImageMetadata in image/image.h): reading
// and setting the EXIF orientation, fitting an EXIF block to the picture a writer stores, and
// checking that an ICC profile suits the written colour type.
//
// Every block comes from a file and is treated as hostile: offsets and counts are checked
// before use, and a block that does not hold together is not written at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"

// The TIFF structure of an EXIF payload as files carry it: with or without the "Exif\0\0"
// prefix of JPEG, starting at the byte-order mark. Empty when the payload has no valid TIFF
// header.
std::vector<uint8_t> ExifFromPayload(const uint8_t* data, size_t size);

// The orientation tag of the EXIF block's first directory: 1 to 8, or 0 when the block has no
// valid one.
int ExifOrientationOf(const std::vector<uint8_t>& exif);

// Rewrites the orientation tag in place (in the block's byte order). False when the block has
// no orientation tag of a usable type; the block is then unchanged.
bool SetExifOrientation(std::vector<uint8_t>& exif, int orientation);

// The EXIF block as a writer stores it with a picture of width × height: the thumbnail
// directory and the thumbnail it points to are dropped (the picture has been converted since
// the thumbnail was made), the pixel dimension tags give the written size. Empty when the
// block does not hold together.
std::vector<uint8_t> ExifForOutput(const std::vector<uint8_t>& exif, int width, int height);

// The EXIF block without where the picture was taken or what took it: the GPS directory and
// the pointer to it, the body, lens and camera serial numbers and the maker's note (which keeps
// serials in layouts of its own). Nothing that stays moves; the freed bytes are zeroed. Empty
// when the block does not hold together.
std::vector<uint8_t> ExifWithoutLocation(const std::vector<uint8_t>& exif);

// True when `icc` is a profile whose header size matches its length and whose data colour
// space is grey (`gray`) or RGB (otherwise): a profile of another colour space is invalid in
// the written file and is not written.
bool IccProfileFits(const std::vector<uint8_t>& icc, bool gray);

// The text tags of a picture's first directory that TIFF files carry beside their pixels
// (description, camera make and model, software, date, artist, copyright), in tag order.
struct ExifText {
  uint16_t tag;
  std::string text;
};
const std::vector<uint16_t>& ExifTextTags();
// Those tags of an EXIF block's first directory (texts up to their first zero byte).
std::vector<ExifText> ExifTextsOf(const std::vector<uint8_t>& exif);
// A little-endian EXIF block of one directory holding those texts; empty for none.
std::vector<uint8_t> ExifFromTexts(const std::vector<ExifText>& texts);

// Reads `size` bytes at `offset` of a file; false when they are not all there.
using TiffReadAt = std::function<bool(uint64_t offset, void* out, size_t size)>;
// An EXIF block for a page of a classic TIFF file in the file's byte order: the texts in its
// first directory, and copies of the page's EXIF and GPS directories (at those file offsets;
// 0 for none) with their values. The maker's note and the directories below them are left
// out. Empty when there is nothing to keep.
std::vector<uint8_t> ExifFromTiffFile(bool bigEndian, const std::vector<ExifText>& texts,
                                      uint64_t exifIfd, uint64_t gpsIfd, const TiffReadAt& read);

// The EXIF and GPS directories of an EXIF block (fitted as ExifForOutput fits it, the maker's
// note left out) laid out for a TIFF file in its byte order, to be written at the even file
// offset `position`; the page's directory then points to them. Offsets are 0 for a directory
// the block does not have.
struct TiffExifDirectories {
  std::vector<uint8_t> bytes;
  uint64_t exifOffset = 0;
  uint64_t gpsOffset = 0;
};
TiffExifDirectories ExifDirectoriesForTiff(const std::vector<uint8_t>& exif, int width,
                                           int height, uint64_t position, bool bigEndian);

// Rewrites the orientation an XMP packet gives (tiff:Orientation, as an attribute or an
// element, 1 to 8) in place. False when the packet names none.
bool SetXmpOrientation(std::vector<uint8_t>& xmp, int orientation);

// The metadata with the EXIF and XMP orientation set to 1, for a picture that has been turned
// upright; the same pointer when there is no orientation to change.
ImageMetadataPtr WithUprightOrientation(const ImageMetadataPtr& metadata);

// Metadata from its three parts, or null when all are empty.
ImageMetadataPtr MakeMetadata(std::vector<uint8_t> exif, std::vector<uint8_t> icc,
                              std::vector<uint8_t> xmp);

// The EXIF sub-directory's DateTimeOriginal ("YYYY:MM:DD HH:MM:SS", the camera's local time)
// read into `date`; false when the block has none that reads as a date.
bool ExifDateTimeOriginal(const std::vector<uint8_t>& exif, std::tm& date);
