#include "image/ops/colour_convert.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/format_table.h"
#include "image/image_metadata.h"

namespace {

constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;

struct ProfileCloser {
  void operator()(void* p) const {
    if (p != nullptr) cmsCloseProfile(p);
  }
};
struct TransformDeleter {
  void operator()(void* t) const {
    if (t != nullptr) cmsDeleteTransform(t);
  }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

Profile OpenProfile(const std::vector<uint8_t>& icc) {
  if (icc.empty()) return Profile();
  return Profile(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
}

// Little CMS reports damaged profiles through a global handler that prints by default: a
// damaged profile is told to the caller instead, so the library keeps quiet.
void QuietErrors() {
  static const bool set = [] {
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    return true;
  }();
  (void)set;
}

// sRGB's tone curve as an ICC parametric curve (type 4).
cmsToneCurve* SrgbCurve() {
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  return cmsBuildParametricToneCurve(nullptr, 4, params);
}

// Grey with sRGB's tone curve: what the grey pictures are converted to.
Profile SrgbGrayProfile() {
  cmsToneCurve* curve = SrgbCurve();
  Profile p(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return p;
}

bool NearlyIdentity(const uint8_t* in, const uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::abs(int(in[i]) - int(out[i])) > 1) return false;
  return true;
}

// True when the transform of 8-bit colours (`channels` of them a pixel) moves none of a grid
// of sample colours by more than one level: the profile is sRGB for every practical purpose,
// and re-rounding the pixels through it would only blur them.
bool MovesNothing(void* transform, int channels) {
  std::vector<uint8_t> in, out;
  const int steps = channels == 1 ? 256 : 16;
  const int count = channels == 1 ? 256 : steps * steps * steps;
  in.reserve(size_t(count) * size_t(channels));
  for (int i = 0; i < count; ++i) {
    if (channels == 1) {
      in.push_back(uint8_t(i));
    } else {
      in.push_back(uint8_t((i % steps) * 17));
      in.push_back(uint8_t((i / steps % steps) * 17));
      in.push_back(uint8_t((i / steps / steps) * 17));
    }
  }
  out.resize(in.size());
  cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(count));
  return NearlyIdentity(in.data(), out.data(), in.size());
}

bool IsGrayPicture(const Image& image) {
  return image.Bpp() == 8 && image.PaletteSize() == 256 && image.IsIdentityGray();
}

}  // namespace

const std::vector<uint8_t>& SrgbProfile() {
  static const std::vector<uint8_t> bytes = [] {
    QuietErrors();
    std::vector<uint8_t> out;
    Profile p(cmsCreate_sRGBProfile());
    if (!p) return out;
    cmsSetProfileVersion(p.get(), 2.1);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "sRGB IEC61966-2.1");
    cmsWriteTag(p.get(), cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    cmsWriteTag(p.get(), cmsSigCopyrightTag, copyright);
    cmsMLUfree(copyright);
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(p.get(), nullptr, &size) || size < 128) return out;
    out.resize(size);
    if (!cmsSaveProfileToMem(p.get(), out.data(), &size)) return std::vector<uint8_t>();
    // The header's creation date (bytes 24 to 35) is the hour it was made: a fixed one instead.
    const uint8_t date[12] = {0x07, 0xE8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};  // 2024-01-01 00:00:00
    std::memcpy(out.data() + 24, date, sizeof date);
    return out;
  }();
  return bytes;
}

std::string ProfileDescription(const std::vector<uint8_t>& icc) {
  QuietErrors();
  Profile p = OpenProfile(icc);
  if (!p) return "";
  const cmsUInt32Number n = cmsGetProfileInfoASCII(p.get(), cmsInfoDescription, "en", "US",
                                                   nullptr, 0);
  if (n <= 1) return "";
  std::string text(n, '\0');
  cmsGetProfileInfoASCII(p.get(), cmsInfoDescription, "en", "US", text.data(), n);
  text.resize(std::strlen(text.c_str()));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

SrgbConversion ConvertToSrgb(Image& image) {
  SrgbConversion result;
  const ImageMetadataPtr& metadata = image.Settings().metadata;
  if (!image.HasBlock() || !metadata || metadata->icc.empty()) return result;
  QuietErrors();
  Profile source = OpenProfile(metadata->icc);
  if (!source) {
    result.problem = "the embedded colour profile cannot be read; colours kept as they are";
    return result;
  }
  const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
  if (space != cmsSigRgbData && space != cmsSigGrayData) return result;
  const bool grayPicture = IsGrayPicture(image);
  if (space == cmsSigGrayData && !grayPicture && image.Bpp() > 8) return result;

  if (grayPicture) {
    // Grey stays grey: each of the 256 levels through the profile, then the pixels remapped.
    Transform t;
    if (space == cmsSigGrayData) {
      Profile target = SrgbGrayProfile();
      t.reset(cmsCreateTransform(source.get(), TYPE_GRAY_8, target.get(), TYPE_GRAY_8, kIntent,
                                 kFlags));
    } else {
      Profile target(cmsCreate_sRGBProfile());
      t.reset(cmsCreateTransform(source.get(), TYPE_RGB_8, target.get(), TYPE_RGB_8, kIntent,
                                 kFlags));
    }
    if (!t) {
      result.problem = "the embedded colour profile cannot convert these colours";
      return result;
    }
    uint8_t table[256];
    if (space == cmsSigGrayData) {
      uint8_t levels[256];
      for (int i = 0; i < 256; ++i) levels[i] = uint8_t(i);
      cmsDoTransform(t.get(), levels, table, 256);
    } else {
      uint8_t in[256 * 3], out[256 * 3];
      for (int i = 0; i < 256; ++i) in[3 * i] = in[3 * i + 1] = in[3 * i + 2] = uint8_t(i);
      cmsDoTransform(t.get(), in, out, 256);
      for (int i = 0; i < 256; ++i) table[i] = uint8_t((out[3 * i] + out[3 * i + 1] + out[3 * i + 2] + 1) / 3);
    }
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i);
    if (NearlyIdentity(identity, table, 256)) return result;
    for (int y = 0; y < image.Height(); ++y) {
      uint8_t* row = image.RowPointer(y);
      for (int x = 0; x < image.Width(); ++x) row[x] = table[row[x]];
    }
    result.changed = true;
    return result;
  }
  if (space != cmsSigRgbData) return result;

  Profile target(cmsCreate_sRGBProfile());
  Transform t(cmsCreateTransform(source.get(), TYPE_BGR_8, target.get(), TYPE_BGR_8, kIntent,
                                 kFlags));
  if (!t) {
    result.problem = "the embedded colour profile cannot convert these colours";
    return result;
  }
  if (MovesNothing(t.get(), 3)) return result;
  if (image.HasPalette()) {
    // The colour table's entries are blue, green, red and a fourth byte.
    RGBQUAD* palette = image.Palette();
    const int n = image.PaletteSize();
    std::vector<uint8_t> in(size_t(n) * 3), out(size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
      in[3 * size_t(i)] = palette[i].rgbBlue;
      in[3 * size_t(i) + 1] = palette[i].rgbGreen;
      in[3 * size_t(i) + 2] = palette[i].rgbRed;
    }
    cmsDoTransform(t.get(), in.data(), out.data(), cmsUInt32Number(n));
    for (int i = 0; i < n; ++i) {
      palette[i].rgbBlue = out[3 * size_t(i)];
      palette[i].rgbGreen = out[3 * size_t(i) + 1];
      palette[i].rgbRed = out[3 * size_t(i) + 2];
    }
    image.InvalidateMemo();
    result.changed = true;
    return result;
  }
  if (image.Bpp() != 24) return result;
  for (int y = 0; y < image.Height(); ++y) {
    if (StopRequested(image.Settings())) break;
    uint8_t* row = image.RowPointer(y);
    cmsDoTransform(t.get(), row, row, cmsUInt32Number(image.Width()));
  }
  result.changed = true;
  return result;
}

void TagAsSrgb(Image& image) {
  const ImageMetadataPtr& m = image.Settings().metadata;
  image.Settings().metadata = MakeMetadata(m ? m->exif : std::vector<uint8_t>(), SrgbProfile(),
                                           m ? m->xmp : std::vector<uint8_t>());
}

bool AssumesSrgbWithoutProfile(int format) {
  switch (format) {
    case ImageFormat::Jpg:
    case ImageFormat::Png:
    case ImageFormat::Webp:
    case ImageFormat::Gif:
    case ImageFormat::Avif:
    case ImageFormat::Jxl:
      return true;
    default:
      return false;
  }
}

WideRgbToSrgb::WideRgbToSrgb(const std::vector<uint8_t>& icc, int channels, bool swapped) {
  QuietErrors();
  Profile source = OpenProfile(icc);
  if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return;
  Profile target(cmsCreate_sRGBProfile());
  {
    Transform probe(cmsCreateTransform(source.get(), TYPE_BGR_8, target.get(), TYPE_BGR_8,
                                       kIntent, kFlags));
    if (!probe || MovesNothing(probe.get(), 3)) return;
  }
  cmsUInt32Number input = COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | BYTES_SH(2) |
                          EXTRA_SH(channels > 3 ? channels - 3 : 0) | ENDIAN16_SH(swapped ? 1 : 0);
  transform_ = cmsCreateTransform(source.get(), input, target.get(), TYPE_BGR_8, kIntent, kFlags);
}

WideRgbToSrgb::~WideRgbToSrgb() {
  if (transform_ != nullptr) cmsDeleteTransform(transform_);
}

void WideRgbToSrgb::Row(const void* samples, uint8_t* bgr, size_t width) const {
  if (transform_ != nullptr) cmsDoTransform(transform_, samples, bgr, cmsUInt32Number(width));
}

const std::vector<uint8_t>& StandardCmykProfile() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    FILE* f = std::fopen("/usr/share/color/icc/ghostscript/default_cmyk.icc", "rb");
    if (f == nullptr) return out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && out.size() < (64u << 20))
      out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
  }();
  return bytes;
}

CmykToSrgb::CmykToSrgb(const std::vector<uint8_t>& icc, bool inverted) : inverted_(inverted) {
  QuietErrors();
  Profile source = OpenProfile(icc);
  if (source && cmsGetColorSpace(source.get()) != cmsSigCmykData) source.reset();
  if (!source) source = OpenProfile(StandardCmykProfile());
  if (!source) return;
  Profile target(cmsCreate_sRGBProfile());
  // Inverted samples are read through Little CMS's reversed flavour (255 − value).
  const cmsUInt32Number input = inverted ? (TYPE_CMYK_8 | FLAVOR_SH(1)) : TYPE_CMYK_8;
  transform_ = cmsCreateTransform(source.get(), input, target.get(), TYPE_BGR_8, kIntent, kFlags);
}

CmykToSrgb::~CmykToSrgb() {
  if (transform_ != nullptr) cmsDeleteTransform(transform_);
}

void CmykToSrgb::Row(const uint8_t* cmyk, uint8_t* bgr, size_t width) const {
  if (transform_ != nullptr) {
    cmsDoTransform(transform_, cmyk, bgr, cmsUInt32Number(width));
    return;
  }
  for (size_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned c = inverted_ ? cmyk[0] : 255u - cmyk[0];
    const unsigned m = inverted_ ? cmyk[1] : 255u - cmyk[1];
    const unsigned y = inverted_ ? cmyk[2] : 255u - cmyk[2];
    const unsigned k = inverted_ ? cmyk[3] : 255u - cmyk[3];
    bgr[0] = uint8_t(y * k / 255);
    bgr[1] = uint8_t(m * k / 255);
    bgr[2] = uint8_t(c * k / 255);
  }
}
