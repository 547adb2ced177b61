// Colour management over Little CMS 2: a picture's pixels from the profile its file embeds to
// sRGB, the sRGB profile Tessaly writes, a profile's name, and CMYK samples to sRGB through a
// CMYK profile. Every conversion uses relative colorimetric intent with black-point
// compensation: colours inside sRGB keep their values, colours outside it are clipped to its
// edge, and the darkest black of the source lands on sRGB's black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

// The sRGB profile written with converted pictures (ICC version 2, "sRGB IEC61966-2.1"); the
// same bytes every time (its date is fixed), so that outputs do not depend on the hour.
const std::vector<uint8_t>& SrgbProfile();

// The profile's description tag in English ("Display P3"); empty when `icc` is no profile
// Little CMS reads or it has no description.
std::string ProfileDescription(const std::vector<uint8_t>& icc);

// What ConvertToSrgb did.
struct SrgbConversion {
  // The pixels were changed (false for a picture without a profile, or with one that maps
  // every colour onto itself, as an sRGB profile does).
  bool changed = false;
  // Why the profile could not be used ("the embedded colour profile cannot be read"); empty
  // when it could. The pixels are then as they were.
  std::string problem;
};

// Converts the pixels of a 24-bit picture (alpha untouched) or the colours of a palette picture
// from the image's embedded profile to sRGB: an RGB profile for colour pictures, a grey one
// (or an RGB one) for grey pictures, which stay grey. Profiles of other colour spaces (a CMYK
// profile of a CMYK JPEG, whose reader has converted it already) describe no pixels here and
// are left alone. The metadata is not changed; see TagAsSrgb.
SrgbConversion ConvertToSrgb(Image& image);

// The image's metadata with SrgbProfile() as its profile (a new block; the EXIF and XMP kept).
void TagAsSrgb(Image& image);

// True for the types browsers and viewers take as sRGB when no profile is stored: a converted
// picture is written into them without one (JPEG, PNG, WebP, GIF, AVIF, JPEG XL).
bool AssumesSrgbWithoutProfile(int format);

// Rows of 16-bit RGB samples to 8-bit sRGB through the file's RGB profile, for readers of
// pictures deeper than 8 bits: they convert before reducing, so the conversion rounds once from
// the full samples. Not Usable() when the profile is none Little CMS reads, is no RGB one, or
// moves no colour by more than a level (the reader then reduces as it does without a profile).
class WideRgbToSrgb {
 public:
  // `channels` samples a pixel, the first three red, green and blue (3 or 4; a fourth is not
  // converted); `swapped`: each sample's bytes are in the other order than the machine's.
  WideRgbToSrgb(const std::vector<uint8_t>& icc, int channels, bool swapped);
  ~WideRgbToSrgb();
  WideRgbToSrgb(const WideRgbToSrgb&) = delete;
  WideRgbToSrgb& operator=(const WideRgbToSrgb&) = delete;

  bool Usable() const { return transform_ != nullptr; }
  // `width` pixels to blue, green, red bytes.
  void Row(const void* samples, uint8_t* bgr, size_t width) const;

 private:
  void* transform_ = nullptr;
};

// The standard CMYK profile used for CMYK pictures without one of their own: Ghostscript's
// SWOP profile, which Debian's libgs-common installs; empty when it is not there.
const std::vector<uint8_t>& StandardCmykProfile();

// CMYK samples to sRGB, row by row, through the file's own CMYK profile or, where it has none
// that Little CMS reads, the standard one; without either, through the fixed formula
// R = (255 − C)(255 − K)/255 (and so on) that ignores ink behaviour. `inverted`: the samples
// are stored as 255 − ink, as Adobe's programs write CMYK JPEGs.
class CmykToSrgb {
 public:
  CmykToSrgb(const std::vector<uint8_t>& icc, bool inverted);
  ~CmykToSrgb();
  CmykToSrgb(const CmykToSrgb&) = delete;
  CmykToSrgb& operator=(const CmykToSrgb&) = delete;

  // `width` pixels of four samples each to blue, green, red triples.
  void Row(const uint8_t* cmyk, uint8_t* bgr, size_t width) const;
  // False when neither profile could be used and the formula runs.
  bool ThroughProfile() const { return transform_ != nullptr; }

 private:
  void* transform_ = nullptr;
  bool inverted_ = false;
};
