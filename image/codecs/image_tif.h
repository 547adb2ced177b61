// TIFF codec over libtiff. A page's ICC profile, XMP packet, text tags and EXIF and GPS
// directories are kept as the image's metadata and written back with a written page, whose
// orientation tag then gives the EXIF orientation.
#pragma once

#include <cstdint>
#include <memory>

#include "image/byte_stream.h"
#include "image/image.h"

struct TiffSession;

class ImageTIF : public Image {
 public:
  ImageTIF();
  ~ImageTIF() override;
  // Reads page frameToRead; with readAllFrames every page, the first as this picture and the
  // others as its frames (image/frames.h), each brought to the first page's size.
  bool DecodeFrom(ByteStream* file);
  // A picture that holds frames is written as one page per frame. With `append` on, the page is written as one page of a multi-page file and the library
  // handle stays open for the next page; the next call without append writes the last page
  // and closes the file.
  bool EncodeTo(ByteStream* file, bool append);

  // How the strip path takes one stored sample: signed integers have their range moved onto
  // 0..2^bits - 1, floating-point values map low..high onto 0..255.
  struct SampleFormat {
    bool signedInt = false;
    bool floating = false;
    double low = 0, high = 1;
  };

 private:
  void CloseHandle();
  void WritePage();
  void ReadPage();
  void ReadLaterPages();
  bool EncodePages(ByteStream* file);
  bool ReadRgba(uint16_t photometric, uint16_t firstExtra, uint16_t extraCount,
                const uint16_t* extraTypes, bool premultiplied);
  void LoadStripPalette(uint16_t photometric, uint16_t bps);
  void ReadStrips(int modeCode, uint16_t samples, uint16_t bps, uint16_t planar,
                  const SampleFormat& format, uint32_t rowsPerStrip, uint16_t photometric,
                  bool premultiplied);

  // The open library handle (kept between calls only while appending pages) with its stream
  // and captured library messages.
  std::unique_ptr<TiffSession> session_;
  bool multiPage_ = false;
  int pageCounter_ = 0;
};

// Converts one CIE L*a*b* sample (L 0..255, a and b signed) to 8-bit red, green, blue.
void TiffLabToRgb(uint8_t l, int8_t a, int8_t b, uint8_t& red, uint8_t& green, uint8_t& blue);
// The compression tag value written for an option word (0 chooses by depth) and bit count.
int TiffCompressionFor(uint32_t optionWord, int bpp);
