// What the desktop's file list tells about a picture beyond its size and type: its depth, when
// and with which camera it was taken, and the name of its colour profile. Read by decoding the
// file as cheaply as its reader allows (JPEG and WebP at an eighth of their size), since the
// depth and the metadata are only known to the decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PictureDetails {
  int64_t width = 0;   // the file's size, also where the picture was shrunk on load
  int64_t height = 0;
  int bitsPerPixel = 0;  // as decoded: 1, 4 or 8 (palette or grey), 24, or 32 with alpha
  bool gray = false;
  std::string exifDate;      // "YYYY:MM:DD HH:MM:SS" as EXIF writes it; empty for none
  std::string cameraMake;    // EXIF Make and Model; empty for none
  std::string cameraModel;
  std::string profileName;   // the ICC profile's description; empty without a profile
  bool hasProfile = false;
};

// Reads the details of the file at `path`; false with the reader's text in `error`.
bool ReadPictureDetails(const std::string& path, PictureDetails& details, std::string& error);

// The date the picture was taken (DateTimeOriginal in the EXIF directory), else the first
// directory's DateTime; empty when the block has neither. The block starts at its byte-order
// mark, as the readers keep it; every offset in it is checked before use.
std::string ExifDateOf(const std::vector<uint8_t>& exif);
// The description of an ICC profile: its 'desc' tag as a version 2 text description (ASCII)
// or a version 4 multi-localised text (the first record, UTF-16 turned into UTF-8); empty when
// the profile has none or it does not hold together.
std::string IccProfileNameOf(const std::vector<uint8_t>& icc);
