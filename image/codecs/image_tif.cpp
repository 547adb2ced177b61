#include "image/codecs/image_tif.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <memory>
#include <vector>

#include "image/image_codec.h"
#include "image/image_metadata.h"
#include "image/pixel_access.h"
#include "image/ops/colour_convert.h"
#include "image/ops/resample.h"
#include "image/ops/tone.h"
#include "image/codecs/tiff_orient.h"
#include "image/resolution.h"

// The library handle with the stream it reads or writes and the first error text the library
// reported, which is added to the codec's own failure text.
struct TiffSession {
  ByteStream* file = nullptr;
  TIFF* tif = nullptr;
  std::string message;
  // While the picture's data is decoded, the library's first warning: damage a decoder
  // recovered from (corrupt JPEG data, a fax line of the wrong length). Warnings about the
  // directory (unknown tags and the like) say nothing about the pixels and are not kept.
  bool keepWarnings = false;
  std::string warning;
  // The page's 16-bit RGB converted to sRGB from its profile as it is read
  // (ImageSettings::wideToSrgb); null otherwise.
  std::unique_ptr<WideRgbToSrgb> wide;
};

namespace {

// The page's ICC profile; empty for none.
std::vector<uint8_t> PageIcc(TIFF* tif) {
  uint32_t size = 0;
  void* data = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) || data == nullptr) return {};
  return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// ---- Client procedures over ByteStream -------------------------------------------------------

ByteStream* StreamOf(thandle_t h) { return static_cast<TiffSession*>(h)->file; }

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t size) {
  if (size <= 0) return 0;
  return tmsize_t(StreamOf(h)->ReadItems(buf, 1, size_t(size)));
}

tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t size) {
  if (size <= 0) return 0;
  return tmsize_t(StreamOf(h)->WriteItems(buf, 1, size_t(size)));
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  if (offset == toff_t(-1)) return toff_t(-1);
  ByteStream* file = StreamOf(h);
  // Offsets arrive unsigned; relative seeks carry negative values in two's complement.
  const int64_t off = int64_t(offset);
  if (whence == SEEK_SET && off < 0) return toff_t(-1);
  if (!file->SeekTo(off, whence)) return toff_t(-1);
  if (whence == SEEK_SET) return offset;
  const int64_t pos = file->Position();
  return pos < 0 ? toff_t(-1) : toff_t(pos);
}

int TiffClose(thandle_t) { return 0; }

toff_t TiffSize(thandle_t h) {
  const int64_t len = StreamOf(h)->Length();
  return len < 0 ? 0 : toff_t(len);
}

int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

std::string LibraryText(const char* module, const char* fmt, va_list ap) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, ap);
  return (module != nullptr && *module) ? std::string(module) + ": " + text : text;
}

int TiffErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* session = static_cast<TiffSession*>(user);
  if (session != nullptr && session->message.empty()) session->message = LibraryText(module, fmt, ap);
  return 1;  // handled: nothing goes to standard error
}

int TiffWarningHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* session = static_cast<TiffSession*>(user);
  // The old-style JPEG decoder's setup warns of its coding itself, for every such file.
  if (module != nullptr && std::strcmp(module, "OJPEGSetupDecode") == 0) return 1;
  if (session != nullptr && session->keepWarnings && session->warning.empty())
    session->warning = LibraryText(module, fmt, ap);
  return 1;
}

// The library's process-wide handlers print to standard error; messages that reach them (from
// code paths without a handle) are dropped, the per-handle handlers above capture the rest.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

TIFF* OpenTiff(TiffSession& session, const char* mode) {
  SilenceGlobalHandlers();
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (opts == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, &session);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, &session);
  // Bound every single allocation the library makes by the image layer's budget.
  const uint64_t cap = std::min<uint64_t>(ImageMemoryLimit() * 32, uint64_t(1) << 32);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(std::max<uint64_t>(cap, 1 << 20)));
  TIFF* tif = TIFFClientOpenExt("TIFF IMAGE", mode, &session, TiffRead, TiffWrite, TiffSeek,
                                TiffClose, TiffSize, TiffMap, TiffUnmap, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

// The codec's failure text with the library's own explanation, when it gave one.
[[noreturn]] void Fail(const TiffSession* session, const char* text) {
  std::string full = text;
  if (session != nullptr && !session->message.empty()) full += " (" + session->message + ")";
  RaiseCodecError(full);
}

// A strip or tile that cannot be read once `rowsRead` rows were: the picture keeps those rows
// (the rest stays black) and the library's words become its warning. A picture of which no
// row was read stays an error.
void EndAtDamage(TiffSession* session, Image& image, uint32_t rowsRead, const char* text) {
  if (rowsRead == 0) Fail(session, text);
  image.AddWarning(session->message.empty() ? text : session->message.c_str());
}

inline uint8_t* RowAt(const Image& image, int64_t y) {
  return image.Pixels() + uint64_t(image.RowBytes()) * uint64_t(y);
}


// True when every colour table entry i is the grey the reader's ramp gives index i, so the
// picture can be stored as min-is-black samples without changing any colour.
bool IsReaderGrayRamp(const Image& image) {
  const int n = image.PaletteSize();
  if (n < 2) return false;
  if (n == 256) return image.IsIdentityGray();
  const RGBQUAD* pal = image.Palette();
  const int step = 255 / (n - 1);
  for (int i = 0; i < n; ++i) {
    const int v = step * i;
    if (pal[i].rgbRed != v || pal[i].rgbGreen != v || pal[i].rgbBlue != v) return false;
  }
  return true;
}

double ClampResolution(double v) {
  if (!std::isfinite(v) || v < 0) return 0;
  return std::min(v, 1.0e7);
}

int32_t ClampPosition(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(v, -2.0e9, 2.0e9));
}

// Reduces one stored sample to at most 8 bits: samples of 8 bits or fewer keep their value,
// wider ones keep their most significant byte, floating-point samples map low..high to 0..255.
// Signed integers (two's complement) first have their sign bit flipped, which moves their
// range -2^(bits-1) .. 2^(bits-1) - 1 onto 0 .. 2^bits - 1, so the most negative value is
// black. Multi-byte samples of 16, 24, 32 and 64 bits come from the library in the host's byte
// order; other widths are packed most significant bit first.
class SampleReader {
 public:
  SampleReader(int bps, const ImageTIF::SampleFormat& format)
      : bps_(bps),
        floating_(format.floating),
        low_(format.low),
        scale_(format.high > format.low ? 1.0 / (format.high - format.low) : 0),
        sign_(format.signedInt ? uint8_t(bps >= 8 ? 0x80 : 1u << (bps - 1)) : 0) {}
  uint8_t operator()(const uint8_t* row, uint64_t index) const {
    if (floating_) {
      double v;
      if (bps_ == 64) {
        std::memcpy(&v, row + index * 8, 8);
      } else {
        float f;
        std::memcpy(&f, row + index * 4, 4);
        v = f;
      }
      v = (v - low_) * scale_;
      if (!(v > 0)) return 0;
      if (v >= 1) return 255;
      return uint8_t(std::lround(v * 255));
    }
    return uint8_t(Unsigned(row, index) ^ sign_);
  }
  // The whole value of a 16-bit sample (palette indices), sign bit flipped as above.
  uint16_t Wide16(const uint8_t* row, uint64_t index) const {
    uint16_t v;
    std::memcpy(&v, row + index * 2, 2);
    return sign_ != 0 ? uint16_t(v ^ 0x8000) : v;
  }

 private:
  uint8_t Unsigned(const uint8_t* row, uint64_t index) const {
    switch (bps_) {
      case 8: return row[index];
      case 16: return HighByte(row + index * 2, 2);
      case 24: return HighByte(row + index * 3, 3);
      case 32: return HighByte(row + index * 4, 4);
      case 64: return HighByte(row + index * 8, 8);
      case 1: return IndexAt<1>(row, size_t(index));
      case 2: return IndexAt<2>(row, size_t(index));
      case 4: return IndexAt<4>(row, size_t(index));
      default: {
        // Other sizes: the sample's first (most significant) bits, at most 8 of them, so that
        // samples wider than 32 bits shift nothing out of range.
        uint64_t bit = index * uint64_t(bps_);
        const int take = bps_ > 8 ? 8 : bps_;
        uint32_t v = 0;
        for (int i = 0; i < take; ++i, ++bit) v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
        return uint8_t(v);
      }
    }
  }
  static uint8_t HighByte(const uint8_t* p, int size) {
    if constexpr (std::endian::native == std::endian::little) return p[size - 1];
    return p[0];
  }
  int bps_;
  bool floating_;
  double low_, scale_;
  uint8_t sign_;
};

// The colour map's first `count` entries as 8-bit colours: scaled by 255 / 65535 when any of
// them passes 255, else taken from the low bytes (maps written with 8-bit values).
bool ReadColourMap(TIFF* tif, int count, RGBQUAD* out) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
  bool wide = false;
  for (int i = 0; i < count; ++i)
    if (red[i] > 255 || green[i] > 255 || blue[i] > 255) wide = true;
  for (int i = 0; i < count; ++i) {
    if (wide) {
      out[i] = MakeRgbQuad(uint8_t(red[i] * 255 / 65535), uint8_t(green[i] * 255 / 65535),
                           uint8_t(blue[i] * 255 / 65535));
    } else {
      out[i] = MakeRgbQuad(uint8_t(red[i]), uint8_t(green[i]), uint8_t(blue[i]));
    }
  }
  return true;
}

// Premultiplied colour back to plain colour.
inline void Unpremultiply(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t a) {
  if (a == 0 || a == 255) return;
  r = uint8_t(std::min(255, r * 255 / a));
  g = uint8_t(std::min(255, g * 255 / a));
  b = uint8_t(std::min(255, b * 255 / a));
}

// The number of colour samples of a photometric interpretation (extra samples follow them).
int ColourSamples(TIFF* tif, uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_MASK:
      return 1;
    case PHOTOMETRIC_SEPARATED: {
      uint16_t inkset = INKSET_CMYK;
      TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
      if (inkset == INKSET_CMYK) return 4;
      uint16_t inks = 4;
      TIFFGetFieldDefaulted(tif, TIFFTAG_NUMBEROFINKS, &inks);
      return inks;
    }
    default:
      return 3;
  }
}

// Writes the EXIF and GPS directories of the picture's EXIF block at the end of the file, before
// the page's strips (the library puts strips and directories at the end it finds), and points
// the page's directory to them.
bool WriteTiffExif(TIFF* tif, ByteStream* file, const std::vector<uint8_t>& exif, int width,
                   int height) {
  if (exif.empty() || TIFFIsBigTIFF(tif)) return true;
  if (!file->SeekTo(0, SEEK_END)) return false;
  int64_t end = file->Position();
  if (end < 0) return false;
  if (end % 2 != 0) {
    const uint8_t pad = 0;
    if (file->WriteItems(&pad, 1, 1) != 1) return false;
    ++end;
  }
  const TiffExifDirectories d =
      ExifDirectoriesForTiff(exif, width, height, uint64_t(end), TIFFIsBigEndian(tif) != 0);
  if (d.bytes.empty()) return true;
  if (d.exifOffset + d.bytes.size() > UINT32_MAX) return true;  // beyond classic TIFF's reach
  if (file->WriteItems(d.bytes.data(), 1, d.bytes.size()) != d.bytes.size()) return false;
  if (d.exifOffset != 0 && !TIFFSetField(tif, TIFFTAG_EXIFIFD, uint64_t(d.exifOffset)))
    return false;
  return d.gpsOffset == 0 || TIFFSetField(tif, TIFFTAG_GPSIFD, uint64_t(d.gpsOffset));
}

}  // namespace

// ---- L*a*b* -------------------------------------------------------------------------------------

void TiffLabToRgb(uint8_t l, int8_t a, int8_t b, uint8_t& red, uint8_t& green, uint8_t& blue) {
  const double fy = (l * 100.0 / 255.0 + 16.0) / 116.0;
  const double fx = fy + a * 0.002;
  const double fz = fy - b * 0.005;
  const double X = fx * fx * fx * 0.95047;
  const double Y = fy * fy * fy;
  const double Z = fz * fz * fz * 1.0883;
  const double lin[3] = {3.240479 * X - 1.53715 * Y - 0.498535 * Z,
                         -0.969256 * X + 1.875992 * Y + 0.041556 * Z,
                         0.055648 * X - 0.204043 * Y + 1.057311 * Z};
  uint8_t out[3];
  for (int i = 0; i < 3; ++i) {
    double v = lin[i];
    v = v > 0.00304 ? 1.055 * std::pow(v, 0.41667) - 0.055 : 12.92 * v;
    v *= 255.0;
    // Truncate toward zero, then clamp (NaN cannot occur: all inputs are finite).
    const double t = std::trunc(v);
    out[i] = uint8_t(std::clamp(t, 0.0, 255.0));
  }
  red = out[0];
  green = out[1];
  blue = out[2];
}

int TiffCompressionFor(uint32_t optionWord, int bpp) {
  if (optionWord != 0) return int(optionWord);
  switch (bpp) {
    case 1: return COMPRESSION_CCITTFAX4;
    case 4:
    case 8: return COMPRESSION_LZW;
    case 24: return COMPRESSION_JPEG;
    default: return COMPRESSION_NONE;
  }
}

// ---- The codec ----------------------------------------------------------------------------------

ImageTIF::ImageTIF() : Image(ImageFormat::Tif) {}

ImageTIF::~ImageTIF() { CloseHandle(); }

void ImageTIF::CloseHandle() {
  if (session_ && session_->tif != nullptr) TIFFClose(session_->tif);
  session_.reset();
  multiPage_ = false;
  pageCounter_ = 0;
}

void ImageTIF::ReadLaterPages() {
  auto sequence = std::make_shared<FrameSequence>();
  sequence->timing.resize(1);
  auto bitsOf = [](const Image& page) {
    return uint64_t(page.ImageBytes()) * 8 +
           (page.HasAlpha() ? uint64_t(page.Width()) * uint64_t(page.Height()) * 8 : 0);
  };
  uint64_t bits = bitsOf(*this);
  const int count = Settings().frameCount;
  for (int k = 1; k < count; ++k) {
    if (StopRequested(Settings())) RaiseCodecError("Cancelled");
    ImageTIF page;
    page.Settings().cancel = Settings().cancel;
    page.Settings().frameToRead = k;
    page.session_ = std::move(session_);
    std::string failure;
    try {
      page.ReadPage();
    } catch (const CodecError& e) {
      failure = e.text;
    }
    session_ = std::move(page.session_);
    // A page that cannot be read after the first ends the document there, said in the warning.
    if (!failure.empty()) {
      AddWarning(("TIFF page " + std::to_string(k + 1) + " cannot be read (" + failure + "): " +
                  std::to_string(k) + " pages kept").c_str());
      break;
    }
    if (page.Width() != Width() || page.Height() != Height()) {
      AddWarning(("TIFF page " + std::to_string(k + 1) + " of " + std::to_string(page.Width()) +
                  " × " + std::to_string(page.Height()) + " resized to the first page's " +
                  std::to_string(Width()) + " × " + std::to_string(Height())).c_str());
      if (!ResampleImage(page, Width(), Height(), 0)) RaiseCodecError(page.LastError());
    }
    bits += bitsOf(page);
    if (bits / 256 > ImageMemoryLimit()) RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
    if (page.Warning()[0] != '\0') AddWarning(page.Warning());
    auto frame = std::make_unique<Image>(ImageFormat::Tif);
    frame->TakeOver(page);
    frame->Settings().metadata.reset();
    frame->Settings().frames.reset();
    sequence->timing.emplace_back();
    sequence->more.push_back(std::move(frame));
  }
  if (sequence->Count() > 1) SetFrames(std::move(sequence));
}

bool ImageTIF::EncodePages(ByteStream* file) {
  // The frames stay alive through this copy of their holder while this codec takes each
  // page's pixels in turn.
  const FrameSequencePtr frames = Settings().frames;
  // libtiff reads back what it wrote to link each page to the next: the pages are made in
  // memory, then written out.
  MemoryStream memory;
  if (!memory.OpenEmpty()) {
    SetLastError("can't allocate memory");
    return false;
  }
  std::vector<const Image*> pages;
  for (int i = 0; i < FrameTotal(); ++i) pages.push_back(&FrameAt(i));
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      const CancelToken* cancel = Settings().cancel;
      MakeGhostOf(*pages[i]);
      Settings().frames.reset();
      if (Settings().cancel == nullptr) Settings().cancel = cancel;
    }
    if (CancelTokenSet(Settings())) {
      CloseHandle();
      SetLastError("Cancelled");
      return false;
    }
    if (!EncodeTo(&memory, i + 1 < pages.size())) return false;
  }
  return RunCodec(*this, [&] {
    WriteExact(file, memory.TakeBuffer(false), memory.Size());
    if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError("write error");
    return true;
  });
}

bool ImageTIF::EncodeTo(ByteStream* file, bool append) {
  if (!append && !session_ && FrameTotal() > 1) return EncodePages(file);
  return RunCodec(*this, [&] {
    try {
      CheckEncoderInputs(*this, file);
      if (!session_) {
        session_ = std::make_unique<TiffSession>();
        session_->file = file;
        // An empty stream gets a new file ("w": nothing is read, so a write-only stream keeps a
        // clean error state); a stream holding a TIFF gets its pages appended ("a").
        const int64_t length = file->Length();
        session_->tif = OpenTiff(*session_, length > 0 ? "a" : "w");
        if (session_->tif == nullptr) Fail(session_.get(), "initialization fail");
      }
      if (append || pageCounter_ > 0) multiPage_ = true;
      ++pageCounter_;
      session_->message.clear();
      WritePage();
      if (append) {
        if (!TIFFWriteDirectory(session_->tif)) Fail(session_.get(), "Error saving TIFF directory");
      } else {
        // Write the directory now so that a failure is reported, then close.
        if (!TIFFFlush(session_->tif)) Fail(session_.get(), "Error saving TIFF directory");
        CloseHandle();
        file->FlushOut();
      }
      return true;
    } catch (...) {
      CloseHandle();
      throw;
    }
  });
}

void ImageTIF::WritePage() {
  TIFF* tif = session_->tif;
  const int bpp = Bpp();
  const int width = Width();
  const int height = Height();
  const bool alpha = HasAlpha() && (bpp == 24 || bpp == 8);
  uint16_t samples = bpp == 24 ? 3 : 1;
  if (alpha) ++samples;
  const uint16_t bitsPerSample = bpp == 24 ? 8 : uint16_t(bpp);

  // Photometric interpretation; a 1-bit picture is stored min-is-white, so when its entry 0 is
  // the darker one the entries are exchanged and the written bits inverted (the caller's image
  // itself is left as it is).
  uint16_t photometric = PHOTOMETRIC_RGB;
  bool invertBits = false;
  const RGBQUAD* pal = Palette();
  if (bpp == 1) {
    photometric = PHOTOMETRIC_MINISWHITE;
    invertBits = GrayLevel(pal[0]) < GrayLevel(pal[1]);
  } else if (bpp == 4 || bpp == 8) {
    photometric = IsReaderGrayRamp(*this) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
  }

  // The picture's metadata: its EXIF orientation becomes the page's (so that a viewer shows it
  // as the camera did), its EXIF texts the page's text tags; a profile only when its colour
  // space is that of the written samples.
  const ImageMetadata* metadata = Settings().metadata.get();
  uint16_t orientation = ORIENTATION_TOPLEFT;
  std::vector<ExifText> texts;
  if (metadata != nullptr) {
    const int exifOrientation = ExifOrientationOf(metadata->exif);
    if (exifOrientation >= 1 && exifOrientation <= 8) orientation = uint16_t(exifOrientation);
    texts = ExifTextsOf(metadata->exif);
  }

  const int compression = TiffCompressionFor(GetFormatOption(ImageFormat::Tif), bpp);
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height)) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  // A resolution that is not above 0 (a BMP may store a negative one) is no resolution: the
  // tags are left out rather than the save refused.
  if (ok && Settings().xDpi > 0 && Settings().yDpi > 0)
    ok = TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
         TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(Settings().xDpi)) &&
         TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(Settings().yDpi));
  if (ok && alpha) {
    // Mark the last sample as alpha so that other readers keep it.
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  }
  if (ok) {
    if (multiPage_) {
      char name[32];
      std::snprintf(name, sizeof name, "Page %d", pageCounter_);
      ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE)) &&
           TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(pageCounter_), uint16_t(pageCounter_)) &&
           TIFFSetField(tif, TIFFTAG_PAGENAME, name);
    } else {
      ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
    }
  }
  if (ok && photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
    for (int i = 0; i < PaletteSize() && i < 256; ++i) {
      red[i] = uint16_t(pal[i].rgbRed * 65535 / 255);
      green[i] = uint16_t(pal[i].rgbGreen * 65535 / 255);
      blue[i] = uint16_t(pal[i].rgbBlue * 65535 / 255);
    }
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  if (ok && metadata != nullptr) {
    const bool gray =
        photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    if (IccProfileFits(metadata->icc, gray))
      ok = TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(metadata->icc.size()),
                        metadata->icc.data());
    if (ok && !metadata->xmp.empty())
      ok = TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(metadata->xmp.size()),
                        metadata->xmp.data());
    for (const ExifText& text : texts)
      if (ok) ok = TIFFSetField(tif, text.tag, text.text.c_str());
    if (ok) ok = WriteTiffExif(tif, session_->file, metadata->exif, width, height);
  }
  if (ok) ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
  if (ok && compression == COMPRESSION_LZW && bpp >= 8)
    ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, 0);
  if (ok && compression == COMPRESSION_JPEG) {
    ok = TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(Quality()));
    rowsPerStrip = (rowsPerStrip + 7) / 8 * 8;
  }
  if (ok) ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  if (!ok) Fail(session_.get(), "Error saving TIFF file");

  // Scanlines, top row first. The library may change the buffer it is given (predictor), so
  // every row goes through a scratch copy.
  const uint64_t lineBytes = bpp == 24 ? uint64_t(width) * samples
                             : alpha   ? uint64_t(width) * 2
                                       : (uint64_t(width) * uint64_t(bpp) + 7) / 8;
  std::vector<uint8_t> line(size_t(lineBytes) + 8);
  const uint8_t* alphaPlane = AlphaPlane();
  for (int r = 0; r < height; ++r) {
    // A stop asked for while a large picture is written is seen within a row.
    if (CancelTokenSet(Settings())) Fail(session_.get(), "Cancelled");
    const int y = height - 1 - r;
    const uint8_t* src = RowAt(*this, y);
    const uint8_t* a = alpha ? alphaPlane + size_t(y) * size_t(width) : nullptr;
    uint8_t* out = line.data();
    if (bpp == 24) {
      for (int x = 0; x < width; ++x, src += 3) {
        *out++ = src[2];
        *out++ = src[1];
        *out++ = src[0];
        if (a) *out++ = a[x];
      }
    } else if (a) {
      for (int x = 0; x < width; ++x) {
        *out++ = src[x];
        *out++ = a[x];
      }
    } else {
      std::memcpy(out, src, size_t(lineBytes));
      if (invertBits)
        for (uint64_t i = 0; i < lineBytes; ++i) out[i] = uint8_t(~out[i]);
    }
    if (TIFFWriteScanline(tif, line.data(), uint32_t(r), 0) < 0)
      Fail(session_.get(), "Error saving TIFF file");
  }
}

bool ImageTIF::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("null file handler");
    session_ = std::make_unique<TiffSession>();
    session_->file = file;
    SetWarning("");
    try {
      session_->tif = OpenTiff(*session_, "r");
      if (session_->tif == nullptr) Fail(session_.get(), "Error encountered while opening TIFF file");
      if (Settings().readAllFrames) Settings().frameToRead = 0;
      ReadPage();
      if (Settings().readAllFrames && Settings().frameCount > 1) ReadLaterPages();
    } catch (const CodecError& e) {
      if (e.text == "output dimensions returned") {
        CloseHandle();
        SetLastError(e.text.c_str());
        return true;
      }
      CloseHandle();
      throw;
    } catch (...) {
      CloseHandle();
      throw;
    }
    CloseHandle();
    return true;
  });
}

namespace {

// Whether the stored strips or tiles can decode to the picture's raw size, for the codings
// whose expansion is bounded: none 1:1, PackBits 64:1 (two bytes for a run of 128), LZW under 4096:1 (a code of
// at least 9 bits for at most 4096 bytes), deflate under 1100:1. A header declaring far more
// than its data could hold is refused before anything is allocated for it; the slack keeps
// small pictures with short last strips readable as before.
bool StoredDataCanHold(TIFF* tif, uint16_t compression, uint32_t width, uint32_t height,
                       uint64_t bitsPerPixel, int64_t fileLength) {
  uint64_t ratio = 0;
  switch (compression) {
    case COMPRESSION_NONE: ratio = 1; break;
    case COMPRESSION_PACKBITS: ratio = 64; break;
    case COMPRESSION_LZW: ratio = 4096; break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: ratio = 1100; break;
    default: return true;  // fax and JPEG codings can describe a large plain page in little
  }
  const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  // A byte count is never more than the file holds.
  uint64_t stored = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t bytes = TIFFGetStrileByteCount(tif, i);
    if (fileLength >= 0) bytes = std::min<uint64_t>(bytes, uint64_t(fileLength));
    stored += bytes;
  }
  // In floating point: the product of the declared sizes may pass 64 bits.
  const double raw = double(width) * double(height) * double(bitsPerPixel) / 8.0;
  constexpr double kSlack = 1 << 20;
  return raw <= double(stored) * double(ratio) + kSlack;
}

}  // namespace

namespace {

// A byte field of the current directory (ICC profile, XMP packet).
std::vector<uint8_t> TiffBytes(TIFF* tif, uint32_t tag) {
  uint32_t count = 0;
  void* data = nullptr;
  if (!TIFFGetField(tif, tag, &count, &data) || data == nullptr) return {};
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + count);
}

// The page's metadata: its ICC profile and XMP packet, and an EXIF block of its text tags and
// copies of its EXIF and GPS directories (read from the file's own bytes, classic TIFF only).
// The orientation stays out: the reader turns the picture upright itself.
ImageMetadataPtr ReadTiffMetadata(TIFF* tif, ByteStream* file) {
  std::vector<ExifText> texts;
  for (uint16_t tag : ExifTextTags()) {
    const char* text = nullptr;
    if (TIFFGetField(tif, tag, &text) && text != nullptr && *text != '\0')
      texts.push_back({tag, text});
  }
  toff_t exifIfd = 0, gpsIfd = 0;
  if (TIFFIsBigTIFF(tif) || !TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifIfd)) exifIfd = 0;
  if (TIFFIsBigTIFF(tif) || !TIFFGetField(tif, TIFFTAG_GPSIFD, &gpsIfd)) gpsIfd = 0;
  const int64_t position = file->Position();
  const TiffReadAt read = [file](uint64_t offset, void* out, size_t size) {
    return offset <= uint64_t(INT64_MAX) && file->SeekTo(int64_t(offset), SEEK_SET) &&
           file->ReadItems(out, 1, size) == size;
  };
  std::vector<uint8_t> exif =
      ExifFromTiffFile(TIFFIsBigEndian(tif) != 0, texts, exifIfd, gpsIfd, read);
  file->SeekTo(position, SEEK_SET);
  return MakeMetadata(std::move(exif), TiffBytes(tif, TIFFTAG_ICCPROFILE),
                      TiffBytes(tif, TIFFTAG_XMLPACKET));
}

}  // namespace

void ImageTIF::ReadPage() {
  TiffSession* s = session_.get();
  TIFF* tif = s->tif;
  ImageSettings& settings = Settings();

  settings.frameCount = int32_t(std::min<uint64_t>(TIFFNumberOfDirectories(tif), INT32_MAX));
  const int frame = settings.frameToRead;
  if (frame < 0 || frame >= settings.frameCount || !TIFFSetDirectory(tif, tdir_t(frame)))
    Fail(s, "page not present in TIFF file");

  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t samples = 1, bps = 1, photometric = 0, orientation = 1, planar = PLANARCONFIG_CONTIG;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);

  if (settings.escape == -1) {
    Header().biWidth = int32_t(std::min<uint32_t>(width, INT32_MAX));
    Header().biHeight = int32_t(std::min<uint32_t>(height, INT32_MAX));
    RaiseCodecError("output dimensions returned");
  }
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || samples == 0)
    Fail(s, "ImageTIF can't create image");

  // Resolution and position.
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  float xres = 0, yres = 0;
  const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) != 0;
  const bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) != 0;
  auto dpi = [unit](float v) {
    const double r = ClampResolution(v);
    return NearestDpi(unit == RESUNIT_CENTIMETER ? r * 2.54 : r);
  };
  if (hasX) SetHorizontalDpi(dpi(xres));
  if (hasY) SetVerticalDpi(dpi(yres));
  float xpos = 0, ypos = 0;
  if (TIFFGetField(tif, TIFFTAG_XPOSITION, &xpos)) settings.frameOffsetX = ClampPosition(xpos);
  if (TIFFGetField(tif, TIFFTAG_YPOSITION, &ypos)) settings.frameOffsetY = ClampPosition(ypos);

  settings.transparentIndex = -1;
  if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;

  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes)) extraCount = 0;
  const uint16_t firstExtra = extraCount > 0 ? extraTypes[0] : EXTRASAMPLE_UNSPECIFIED;
  const int colourSamples = ColourSamples(tif, photometric);
  const bool floatSamples = sampleFormat == SAMPLEFORMAT_IEEEFP;
  const bool signedSamples = sampleFormat == SAMPLEFORMAT_INT;
  const bool otherFormat =
      sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP || sampleFormat == SAMPLEFORMAT_COMPLEXINT ||
      (floatSamples && bps != 32 && bps != 64);
  // Floating-point colour samples run from 0 to 1; floating-point grey has no such convention
  // (it may hold any measure) and is read only when the file declares its range.
  SampleFormat format;
  // Signed samples wider than a byte have their range moved onto black..white. Palette indices
  // are never signed; 8-bit signed grey is read as stored, as other readers do (such files
  // hold ordinary unsigned pictures).
  format.signedInt = signedSamples && bps > 8 && photometric != PHOTOMETRIC_PALETTE;
  format.floating = floatSamples;
  double declaredLow = 0, declaredHigh = 0;
  const bool declaredRange = TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &declaredLow) &&
                             TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &declaredHigh) &&
                             std::isfinite(declaredLow) && std::isfinite(declaredHigh) &&
                             declaredHigh > declaredLow;

  // How the samples are read: grey and palette data with one or two samples and CIE L*a*b*
  // go strip by strip; other layouts through the library's RGBA reading, and the RGB and CMYK
  // layouts that reading does not know (unusual sample widths, floating point) strip by strip
  // as well.
  enum class Mode { Rgba, Grey, Lab, Rgb, Cmyk };
  Mode mode = Mode::Rgba;
  Mode fallback = Mode::Rgba;  // own reading of RGB and CMYK data the library's RGBA reading refuses
  const bool grayOrPalette = photometric == PHOTOMETRIC_MINISWHITE ||
                             photometric == PHOTOMETRIC_MINISBLACK ||
                             photometric == PHOTOMETRIC_PALETTE;
  if (grayOrPalette && samples <= 2) {
    mode = Mode::Grey;
  } else if (photometric == PHOTOMETRIC_CIELAB && samples >= 3) {
    mode = Mode::Lab;
  } else {
    char message[1024] = {};
    const bool rgbaOk = !floatSamples && !otherFormat && TIFFRGBAImageOK(tif, message);
    if (photometric == PHOTOMETRIC_RGB && samples >= 3) fallback = Mode::Rgb;
    else if (photometric == PHOTOMETRIC_SEPARATED && colourSamples == 4 && samples >= 4)
      fallback = Mode::Cmyk;
    // The library's RGBA reading takes signed samples as unsigned ones. CMYK is read here in
    // any case, so that its inks go to sRGB through a CMYK profile rather than the library's
    // fixed formula.
    // Asked for sRGB, 16-bit RGB with a profile converts at 16 bits, strip by strip.
    s->wide.reset();
    if (settings.wideToSrgb && fallback == Mode::Rgb && bps == 16 && !floatSamples &&
        !format.signedInt && (samples == 3 || firstExtra != EXTRASAMPLE_ASSOCALPHA)) {
      auto wide = std::make_unique<WideRgbToSrgb>(PageIcc(tif), std::min<int>(samples, 4), false);
      if (wide->Usable()) s->wide = std::move(wide);
    }
    if ((!rgbaOk || format.signedInt || fallback == Mode::Cmyk || s->wide) &&
        fallback != Mode::Rgba)
      mode = fallback;
  }
  const bool floatGrey = floatSamples && mode == Mode::Grey && photometric != PHOTOMETRIC_PALETTE;
  if (floatGrey && declaredRange) {
    format.low = declaredLow;
    format.high = declaredHigh;
  }
  if (otherFormat || (floatSamples && mode != Mode::Rgb && mode != Mode::Cmyk &&
                      !(floatGrey && declaredRange)))
    Fail(s, "Unsupported TIFF sample format");
  if (mode != Mode::Rgba && (bps == 0 || bps > 64)) Fail(s, "Corrupted TIFF file!");
  // Palette indices of up to 8 bits, or of 16 bits, whose pictures are read as true colour.
  const bool widePalette = photometric == PHOTOMETRIC_PALETTE && bps == 16 && mode == Mode::Grey;
  if (photometric == PHOTOMETRIC_PALETTE && bps > 8 && !widePalette)
    Fail(s, "Unsupported TIFF palette depth");

  int bpp = 24;
  if (mode == Mode::Grey && !widePalette) {
    if (photometric == PHOTOMETRIC_PALETTE) bpp = bps == 4 ? 4 : 8;
    else bpp = bps == 1 ? 1 : bps == 4 ? 4 : 8;
  }
  if (StopRequested(settings)) RaiseCodecError("Cancelled");
  if (!StoredDataCanHold(tif, compression, width, height, uint64_t(bps) * samples,
                         s->file->Length()))
    Fail(s, "Corrupted TIFF file!");
  if (!ImageSizeAllowed(width, height, bpp) || Create(width, height, bpp, ImageFormat::Tif) == nullptr)
    Fail(s, "ImageTIF can't create image");
  std::memset(Pixels(), 0, size_t(ImageBytes()));

  const bool alpha = mode == Mode::Grey ? samples == 2 : samples > colourSamples;
  if (alpha) {
    CreateAlpha();
    if (!HasAlpha()) Fail(s, "ImageTIF can't allocate memory");
  }
  // Associated (premultiplied) alpha is turned back into plain colours.
  const bool premultiplied = alpha && firstExtra == EXTRASAMPLE_ASSOCALPHA;
  SetFormatOption(compression, ImageFormat::Tif);

  s->keepWarnings = true;
  if (mode == Mode::Rgba && !ReadRgba(photometric, firstExtra, extraCount, extraTypes, premultiplied)) {
    if (fallback == Mode::Rgba || bps == 0 || bps > 64) Fail(s, "Corrupted TIFF file!");
    mode = fallback;
    s->message.clear();
    s->warning.clear();
  }
  if (mode != Mode::Rgba) {
    if (mode == Mode::Grey && !widePalette) LoadStripPalette(photometric, bps);
    ReadStrips(int(mode == Mode::Grey ? 0 : mode == Mode::Lab ? 1 : mode == Mode::Rgb ? 2 : 3),
               samples, bps, planar, format, rowsPerStrip, photometric, premultiplied);
  }

  s->keepWarnings = false;
  if (!s->warning.empty()) AddWarning(s->warning.c_str());
  if (!ApplyTiffOrientation(*this, orientation)) RaiseCodecError(LastError());
  Settings().metadata = ReadTiffMetadata(tif, s->file);
  if (s->wide) TagAsSrgb(*this);
}

bool ImageTIF::ReadRgba(uint16_t photometric, uint16_t firstExtra, uint16_t extraCount,
                        const uint16_t* extraTypes, bool premultiplied) {
  // Whole-image RGBA reading. The picture is read in its stored orientation and turned upright
  // afterwards like the strip path, and unassociated alpha is asked for as it is stored so that
  // its colours are not premultiplied on the way.
  TiffSession* s = session_.get();
  TIFF* tif = s->tif;
  const uint32_t width = uint32_t(Width()), height = uint32_t(Height());
  const uint64_t rasterBytes = uint64_t(width) * uint64_t(height) * 4;
  if (!BufferSizeAllowed(rasterBytes)) Fail(s, "No space for raster buffer");
  std::vector<uint32_t> raster;
  try {
    raster.resize(size_t(uint64_t(width) * height));
  } catch (const std::bad_alloc&) {
    Fail(s, "No space for raster buffer");
  }
  if (extraCount > 0 && firstExtra == EXTRASAMPLE_UNASSALPHA) {
    std::vector<uint16_t> types(extraTypes, extraTypes + extraCount);
    types[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extraCount, types.data());
  }
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  bool ok = TIFFReadRGBAImage(tif, width, height, raster.data(), 1) != 0;
  if (!ok && photometric == PHOTOMETRIC_YCBCR) {
    // Damaged YCbCr coefficients: read with the standard ones instead.
    float coefficients[3] = {0.299f, 0.587f, 0.114f};
    s->message.clear();
    if (TIFFSetField(tif, TIFFTAG_YCBCRCOEFFICIENTS, coefficients))
      ok = TIFFReadRGBAImage(tif, width, height, raster.data(), 1) != 0;
  }
  if (!ok) return false;
  uint8_t* alphaPlane = AlphaPlane();
  const int w = int(width), h = int(height);
  for (int y = 0; y < h; ++y) {
    if (StopRequested(Settings())) RaiseCodecError("Cancelled");
    const uint32_t* src = raster.data() + size_t(y) * size_t(w);
    uint8_t* dst = RowAt(*this, y);
    uint8_t* a = alphaPlane ? alphaPlane + size_t(y) * size_t(w) : nullptr;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = src[x];
      uint8_t r = uint8_t(TIFFGetR(v)), g = uint8_t(TIFFGetG(v)), b = uint8_t(TIFFGetB(v));
      if (a) {
        const uint8_t av = uint8_t(TIFFGetA(v));
        a[x] = av;
        if (premultiplied) Unpremultiply(r, g, b, av);
      }
      dst[3 * x] = b;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = r;
    }
  }
  return true;
}

void ImageTIF::LoadStripPalette(uint16_t photometric, uint16_t bps) {
  TiffSession* s = session_.get();
  const int n = PaletteSize();
  RGBQUAD* pal = Palette();
  if (pal == nullptr || n < 2) Fail(s, "Unable to allocate TIFF palette");
  if (photometric == PHOTOMETRIC_PALETTE) {
    // The library holds 2^bits entries per channel; at most the table's 256 are read.
    if (!ReadColourMap(s->tif, std::min(n, 1 << std::min<int>(bps, 8)), pal))
      Fail(s, "Corrupted TIFF file!");
  } else if (bps == 1) {
    const int white = photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0;
    pal[white] = MakeRgbQuad(255, 255, 255);
  } else {
    const int step = 255 / (n - 1);
    for (int i = 0; i < n; ++i) {
      const int v = photometric == PHOTOMETRIC_MINISWHITE ? 255 - step * i : step * i;
      pal[i] = MakeRgbQuad(uint8_t(v), uint8_t(v), uint8_t(v));
    }
  }
  InvalidateMemo();
}

void ImageTIF::ReadStrips(int modeCode, uint16_t samples, uint16_t bps, uint16_t planar,
                          const SampleFormat& format, uint32_t rowsPerStrip, uint16_t photometric,
                          bool premultiplied) {
  enum { kGrey = 0, kLab = 1, kRgb = 2, kCmyk = 3 };
  TiffSession* s = session_.get();
  TIFF* tif = s->tif;
  const uint32_t width = uint32_t(Width()), height = uint32_t(Height());
  const int bpp = Bpp();

  const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
  const int colourSamples = modeCode == kGrey ? 1 : modeCode == kCmyk ? 4 : 3;
  const int used = std::min<int>(samples, colourSamples + 1);
  const int planes = separate ? used : 1;
  const bool tiled = TIFFIsTiled(tif) != 0;
  uint32_t tileW = width, tileL = rowsPerStrip;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileW);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileL);
    if (tileW == 0 || tileL == 0) Fail(s, "Corrupted tiled TIFF file!");
  }
  const uint64_t blockBytes = tiled ? uint64_t(TIFFTileSize64(tif)) : uint64_t(TIFFStripSize64(tif));
  const uint64_t blockStride = tiled ? uint64_t(TIFFTileRowSize64(tif)) : uint64_t(TIFFScanlineSize64(tif));
  if (blockBytes == 0 || blockStride == 0)
    Fail(s, tiled ? "Corrupted tiled TIFF file!" : "Corrupted TIFF file!");
  const uint32_t bandRows = std::min(tiled ? tileL : rowsPerStrip, height);
  const uint64_t bandBytes = uint64_t(width) * bandRows * uint64_t(used);
  if (!BufferSizeAllowed(blockBytes * planes) || !BufferSizeAllowed(bandBytes))
    Fail(s, "ImageTIF can't allocate memory");
  std::vector<std::vector<uint8_t>> blocks(planes);
  std::vector<uint8_t> band;
  try {
    for (auto& b : blocks) b.resize(size_t(blockBytes));
    band.resize(size_t(bandBytes));
  } catch (const std::bad_alloc&) {
    Fail(s, "ImageTIF can't allocate memory");
  }

  const SampleReader sample(bps, format);
  // 16-bit palette indices pick their colours from the whole colour map; the band keeps them
  // (and a second sample's high byte) beside the 8-bit samples.
  const bool widePalette = modeCode == kGrey && photometric == PHOTOMETRIC_PALETTE && bps == 16;
  std::vector<RGBQUAD> wideMap;
  std::vector<uint16_t> wideBand;
  if (widePalette) {
    try {
      wideMap.resize(65536);
      wideBand.resize(size_t(uint64_t(width) * bandRows));
    } catch (const std::bad_alloc&) {
      Fail(s, "ImageTIF can't allocate memory");
    }
    if (!ReadColourMap(tif, 65536, wideMap.data())) Fail(s, "Corrupted TIFF file!");
  }
  const int samplesInRow = separate ? 1 : samples;
  // Colour samples narrower than a byte are spread over 0..255 when gathered; grey and palette
  // values stay as they are until the row is written.
  const bool spread = (modeCode == kRgb || modeCode == kCmyk) && bps < 8;
  const int maxValue = bps < 8 ? (1 << bps) - 1 : 255;
  // Fast path: the stored rows are the image rows.
  const bool direct = modeCode == kGrey && !tiled && samples == 1 && bps == uint16_t(bpp) &&
                     !format.signedInt;

  // CMYK inks go to sRGB through the page's own CMYK profile, or the standard one where it
  // carries none; a row of inks at a time.
  // 16-bit RGB that converts to sRGB keeps its whole samples beside the band.
  std::unique_ptr<CmykToSrgb> cmyk;
  const bool wide = s->wide && modeCode == kRgb && bps == 16;
  std::vector<uint8_t> inks, converted;
  std::vector<uint16_t> wideBandRgb;
  if (modeCode == kCmyk || wide) {
    try {
      if (modeCode == kCmyk) {
        cmyk = std::make_unique<CmykToSrgb>(PageIcc(tif), false);
        inks.resize(size_t(width) * 4);
      }
      if (wide) wideBandRgb.resize(size_t(uint64_t(width) * bandRows * used));
      converted.resize(size_t(width) * 3);
    } catch (const std::bad_alloc&) {
      Fail(s, "ImageTIF can't allocate memory");
    }
  }

  uint8_t* alphaPlane = AlphaPlane();
  for (uint32_t top = 0; top < height; top += bandRows) {
    if (StopRequested(Settings())) RaiseCodecError("Cancelled");
    const uint32_t rows = std::min(bandRows, height - top);
    if (direct) {
      const uint32_t strip = TIFFComputeStrip(tif, top, 0);
      if (TIFFReadEncodedStrip(tif, strip, blocks[0].data(), tmsize_t(blockBytes)) < 0) {
        EndAtDamage(s, *this, top, "Corrupted TIFF file!");
        return;
      }
      const size_t copy = size_t(std::min<uint64_t>(blockStride, RowBytes()));
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(RowAt(*this, int64_t(height) - 1 - (top + r)), blocks[0].data() + r * blockStride, copy);
      continue;
    }
    // Gather the band's samples, reduced to 8 bits, from its strips or tiles (clipped to the
    // picture at the right and bottom edges).
    for (uint32_t left = 0; left < width; left += tileW) {
      const uint32_t cols = std::min(tileW, width - left);
      for (int p = 0; p < planes; ++p) {
        if (tiled) {
          const uint32_t tile = TIFFComputeTile(tif, left, top, 0, uint16_t(p));
          if (TIFFReadEncodedTile(tif, tile, blocks[p].data(), tmsize_t(blockBytes)) < 0) {
            EndAtDamage(s, *this, top, "Corrupted tiled TIFF file!");
            return;
          }
        } else {
          const uint32_t strip = TIFFComputeStrip(tif, top, uint16_t(p));
          if (TIFFReadEncodedStrip(tif, strip, blocks[p].data(), tmsize_t(blockBytes)) < 0) {
            EndAtDamage(s, *this, top, "Corrupted TIFF file!");
            return;
          }
        }
      }
      for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* out = band.data() + (uint64_t(r) * width + left) * used;
        for (int k = 0; k < used; ++k) {
          const uint8_t* row = blocks[separate ? k : 0].data() + r * blockStride;
          const int sIndex = separate ? 0 : k;
          for (uint32_t c = 0; c < cols; ++c) {
            uint8_t v = sample(row, uint64_t(c) * samplesInRow + sIndex);
            if (spread) v = uint8_t(v * 255 / maxValue);
            out[size_t(c) * used + k] = v;
          }
          if (wide)
            for (uint32_t c = 0; c < cols; ++c)
              wideBandRgb[(uint64_t(r) * width + left + c) * used + k] =
                  sample.Wide16(row, uint64_t(c) * samplesInRow + sIndex);
          if (widePalette && k == 0)
            for (uint32_t c = 0; c < cols; ++c)
              wideBand[size_t(r) * width + left + c] = sample.Wide16(row, uint64_t(c) * samplesInRow);
        }
      }
    }
    // Turn the band's samples into image rows.
    for (uint32_t r = 0; r < rows; ++r) {
      const int64_t y = int64_t(height) - 1 - (top + r);
      uint8_t* dst = RowAt(*this, y);
      const uint8_t* in = band.data() + uint64_t(r) * width * used;
      uint8_t* a = alphaPlane ? alphaPlane + uint64_t(y) * width : nullptr;
      if (widePalette) {
        const uint16_t* index = wideBand.data() + size_t(r) * width;
        for (uint32_t x = 0; x < width; ++x) {
          const RGBQUAD c = wideMap[index[x]];
          dst[3 * x] = c.rgbBlue;
          dst[3 * x + 1] = c.rgbGreen;
          dst[3 * x + 2] = c.rgbRed;
          if (a) a[x] = in[size_t(x) * used + 1];
        }
        continue;
      }
      if (modeCode != kGrey) {
        if (cmyk) {
          for (uint32_t x = 0; x < width; ++x)
            std::memcpy(&inks[size_t(x) * 4], in + size_t(x) * used, 4);
          cmyk->Row(inks.data(), converted.data(), width);
        }
        if (wide) s->wide->Row(&wideBandRgb[uint64_t(r) * width * used], converted.data(), width);
        for (uint32_t x = 0; x < width; ++x, in += used) {
          uint8_t red, green, blue;
          if (modeCode == kLab) {
            TiffLabToRgb(in[0], int8_t(in[1]), int8_t(in[2]), red, green, blue);
          } else if (modeCode == kCmyk || wide) {
            blue = converted[size_t(x) * 3];
            green = converted[size_t(x) * 3 + 1];
            red = converted[size_t(x) * 3 + 2];
          } else {
            red = in[0];
            green = in[1];
            blue = in[2];
          }
          if (a) {
            a[x] = in[colourSamples];
            if (premultiplied) Unpremultiply(red, green, blue, a[x]);
          }
          dst[3 * x] = blue;
          dst[3 * x + 1] = green;
          dst[3 * x + 2] = red;
        }
        continue;
      }
      const bool scale = bpp == 8 && bps < 8 && photometric != PHOTOMETRIC_PALETTE;
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t v = in[size_t(x) * used];
        if (scale) v = uint8_t(v * 255 / maxValue);
        if (bpp == 8) {
          dst[x] = v;
        } else if (bpp == 4) {
          SetIndexAt<4>(dst, x, v);
        } else {
          SetIndexAt<1>(dst, x, v);
        }
        if (a) {
          const uint8_t av = in[size_t(x) * used + 1];
          a[x] = bps < 8 ? uint8_t(av * 255 / maxValue) : av;
        }
      }
    }
  }
}
