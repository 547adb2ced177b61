#include "image/codecs/image_jxl.h"

#include <jxl/decode.h>
#include <jxl/encode.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image/codecs/rgba_rows.h"
#include "image/image_codec.h"
#include "image/codecs/lazy_library.h"
#include "image/image_metadata.h"

// The library's functions this codec calls, resolved when the first file of the format is read
// or written (image/codecs/lazy_library.h). A call to a function not in this list fails to
// link, since the library itself is not linked: add it here.
#define TESSALY_JXL_CALLS(X) \
  X(JxlColorEncodingSetToSRGB) \
  X(JxlDecoderCloseInput) \
  X(JxlDecoderCreate) \
  X(JxlDecoderDestroy) \
  X(JxlDecoderGetBasicInfo) \
  X(JxlDecoderGetBoxType) \
  X(JxlDecoderGetColorAsEncodedProfile) \
  X(JxlDecoderGetColorAsICCProfile) \
  X(JxlDecoderGetICCProfileSize) \
  X(JxlDecoderImageOutBufferSize) \
  X(JxlDecoderProcessInput) \
  X(JxlDecoderReleaseBoxBuffer) \
  X(JxlDecoderSetBoxBuffer) \
  X(JxlDecoderSetDecompressBoxes) \
  X(JxlDecoderSetImageOutBuffer) \
  X(JxlDecoderSetInput) \
  X(JxlDecoderSubscribeEvents) \
  X(JxlEncoderAddBox) \
  X(JxlEncoderAddImageFrame) \
  X(JxlEncoderAddJPEGFrame) \
  X(JxlEncoderCloseBoxes) \
  X(JxlEncoderCloseInput) \
  X(JxlEncoderCreate) \
  X(JxlEncoderDestroy) \
  X(JxlEncoderFrameSettingsCreate) \
  X(JxlEncoderFrameSettingsSetOption) \
  X(JxlEncoderInitBasicInfo) \
  X(JxlEncoderProcessOutput) \
  X(JxlEncoderSetBasicInfo) \
  X(JxlEncoderSetColorEncoding) \
  X(JxlEncoderSetFrameDistance) \
  X(JxlEncoderSetFrameLossless) \
  X(JxlEncoderSetICCProfile) \
  X(JxlEncoderStoreJPEGMetadata) \
  X(JxlEncoderUseBoxes) \
  X(JxlEncoderUseContainer) \
  X(JxlSignatureCheck)

namespace {

struct JxlCalls {
  TESSALY_JXL_CALLS(LAZY_LIBRARY_FIELD)
};

// The table, the library opened on the first call; a library that cannot be loaded fails the
// read or write with its reason.
const JxlCalls& Jxl() {
  static JxlCalls calls;
  static LazyLibrary library(JXL_SONAME);
  const std::string& error = library.Open([](LazyLibrary& l) {
    TESSALY_JXL_CALLS(LAZY_LIBRARY_FIND)
    return true;
  });
  if (!error.empty()) RaiseCodecError(error);
  return calls;
}

}  // namespace

#define JxlColorEncodingSetToSRGB Jxl().JxlColorEncodingSetToSRGB
#define JxlDecoderCloseInput Jxl().JxlDecoderCloseInput
#define JxlDecoderCreate Jxl().JxlDecoderCreate
#define JxlDecoderDestroy Jxl().JxlDecoderDestroy
#define JxlDecoderGetBasicInfo Jxl().JxlDecoderGetBasicInfo
#define JxlDecoderGetBoxType Jxl().JxlDecoderGetBoxType
#define JxlDecoderGetColorAsEncodedProfile Jxl().JxlDecoderGetColorAsEncodedProfile
#define JxlDecoderGetColorAsICCProfile Jxl().JxlDecoderGetColorAsICCProfile
#define JxlDecoderGetICCProfileSize Jxl().JxlDecoderGetICCProfileSize
#define JxlDecoderImageOutBufferSize Jxl().JxlDecoderImageOutBufferSize
#define JxlDecoderProcessInput Jxl().JxlDecoderProcessInput
#define JxlDecoderReleaseBoxBuffer Jxl().JxlDecoderReleaseBoxBuffer
#define JxlDecoderSetBoxBuffer Jxl().JxlDecoderSetBoxBuffer
#define JxlDecoderSetDecompressBoxes Jxl().JxlDecoderSetDecompressBoxes
#define JxlDecoderSetImageOutBuffer Jxl().JxlDecoderSetImageOutBuffer
#define JxlDecoderSetInput Jxl().JxlDecoderSetInput
#define JxlDecoderSubscribeEvents Jxl().JxlDecoderSubscribeEvents
#define JxlEncoderAddBox Jxl().JxlEncoderAddBox
#define JxlEncoderAddImageFrame Jxl().JxlEncoderAddImageFrame
#define JxlEncoderAddJPEGFrame Jxl().JxlEncoderAddJPEGFrame
#define JxlEncoderCloseBoxes Jxl().JxlEncoderCloseBoxes
#define JxlEncoderCloseInput Jxl().JxlEncoderCloseInput
#define JxlEncoderCreate Jxl().JxlEncoderCreate
#define JxlEncoderDestroy Jxl().JxlEncoderDestroy
#define JxlEncoderFrameSettingsCreate Jxl().JxlEncoderFrameSettingsCreate
#define JxlEncoderFrameSettingsSetOption Jxl().JxlEncoderFrameSettingsSetOption
#define JxlEncoderInitBasicInfo Jxl().JxlEncoderInitBasicInfo
#define JxlEncoderProcessOutput Jxl().JxlEncoderProcessOutput
#define JxlEncoderSetBasicInfo Jxl().JxlEncoderSetBasicInfo
#define JxlEncoderSetColorEncoding Jxl().JxlEncoderSetColorEncoding
#define JxlEncoderSetFrameDistance Jxl().JxlEncoderSetFrameDistance
#define JxlEncoderSetFrameLossless Jxl().JxlEncoderSetFrameLossless
#define JxlEncoderSetICCProfile Jxl().JxlEncoderSetICCProfile
#define JxlEncoderStoreJPEGMetadata Jxl().JxlEncoderStoreJPEGMetadata
#define JxlEncoderUseBoxes Jxl().JxlEncoderUseBoxes
#define JxlEncoderUseContainer Jxl().JxlEncoderUseContainer
#define JxlSignatureCheck Jxl().JxlSignatureCheck

namespace {

constexpr const char* kNotJxl = "Not a JPEG XL file";

struct DecoderHolder {
  JxlDecoder* dec = JxlDecoderCreate(nullptr);
  ~DecoderHolder() {
    if (dec != nullptr) JxlDecoderDestroy(dec);
  }
};

struct EncoderHolder {
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  ~EncoderHolder() {
    if (enc != nullptr) JxlEncoderDestroy(enc);
  }
};

bool IsPlainSrgb(const JxlColorEncoding& c) {
  return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65 &&
         c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// Turns one decoded top-down RGBA (or RGB) buffer into the image's bottom-up rows and alpha.
void StorePixels(Image& image, const std::vector<uint8_t>& pixels, int channels) {
  const int w = image.Width(), h = image.Height();
  uint8_t* alpha = channels == 4 ? image.AlphaPlane() : nullptr;
  for (int r = 0; r < h; ++r) {
    const int y = h - 1 - r;
    const uint8_t* in = pixels.data() + size_t(r) * size_t(w) * size_t(channels);
    uint8_t* out = image.RowPointer(y);
    uint8_t* a = alpha != nullptr ? alpha + size_t(y) * size_t(w) : nullptr;
    for (int x = 0; x < w; ++x, in += channels, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (a != nullptr) a[x] = in[3];
    }
  }
}

}  // namespace

float JxlDistanceOfQuality(int quality) {
  const double q = quality < 0 ? 0 : quality > 100 ? 100 : quality;
  return float(q >= 30 ? 0.1 + (100 - q) * 0.09 : 6.4 + std::pow(2.5, (30 - q) / 5.0) / 6.25);
}

ImageJXL::ImageJXL() : Image(ImageFormat::Jxl) {}

bool ImageJXL::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("null file handler");
    ResetTransparency(*this);
    // A look at the signature first: detection passes other formats through here.
    uint8_t head[12];
    const int64_t start = file->Position();
    const size_t got = file->ReadItems(head, 1, sizeof(head));
    // The two signatures, looked at before the library is loaded for them: a bare codestream
    // (FF 0A) or the container's first box.
    static const uint8_t kContainer[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (!(got >= 2 && head[0] == 0xFF && head[1] == 0x0A) &&
        !(got >= sizeof(kContainer) && std::memcmp(head, kContainer, sizeof(kContainer)) == 0))
      RaiseCodecError(kNotJxl);
    const JxlSignature signature = JxlSignatureCheck(head, got);
    if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER) RaiseCodecError(kNotJxl);
    if (!file->SeekTo(start, 0)) RaiseCodecError(kNotJxl);
    const std::vector<uint8_t> data = ReadRest(file);

    DecoderHolder holder;
    JxlDecoder* dec = holder.dec;
    if (dec == nullptr) RaiseCodecError("can't allocate memory");
    const bool headerOnly = Settings().escape == -1;
    int events = JXL_DEC_BASIC_INFO;
    if (!headerOnly) events |= JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX;
    if (JxlDecoderSubscribeEvents(dec, events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec, data.data(), data.size()) != JXL_DEC_SUCCESS)
      RaiseCodecError("JPEG XL decoder: setup failed");
    JxlDecoderCloseInput(dec);

    JxlBasicInfo info{};
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<uint8_t> pixels, icc, exif, xmp;
    std::vector<uint8_t> box;
    std::vector<uint8_t>* boxTarget = nullptr;
    bool haveImage = false;
    // A box's contents are gathered in `box`, growing as the decoder asks for room.
    auto finishBox = [&] {
      if (boxTarget == nullptr) return;
      const size_t left = JxlDecoderReleaseBoxBuffer(dec);
      box.resize(box.size() - left);
      if (boxTarget->empty()) *boxTarget = std::move(box);
      box.clear();
      boxTarget = nullptr;
    };
    for (;;) {
      if (StopRequested(Settings()) && !headerOnly) RaiseCodecError(kCodecCancelled);
      const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
      if (status == JXL_DEC_ERROR) RaiseCodecError("JPEG XL decoder: corrupt or unsupported file");
      if (status == JXL_DEC_NEED_MORE_INPUT) RaiseCodecError("JPEG XL decoder: file is truncated");
      if (status == JXL_DEC_SUCCESS) break;
      if (status == JXL_DEC_BASIC_INFO) {
        if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS)
          RaiseCodecError("JPEG XL decoder: corrupt or unsupported file");
        const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
        const uint32_t w = turned ? info.ysize : info.xsize, h = turned ? info.xsize : info.ysize;
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || !ImageSizeAllowed(w, h, 32))
          RaiseCodecError(kCodecTooLarge);
        if (headerOnly) {
          Header().biWidth = int(w);
          Header().biHeight = int(h);
          Header().biBitCount = 24;
          SetLastError("output dimensions returned");
          return true;
        }
        if (info.alpha_bits > 0) format.num_channels = 4;
        if (Create(w, h, 24, ImageFormat::Jxl) == nullptr) RaiseCodecError("can't allocate memory");
        if (info.alpha_bits > 0) {
          CreateAlpha();
          if (!HasAlpha()) RaiseCodecError("can't allocate memory");
        }
      } else if (status == JXL_DEC_COLOR_ENCODING) {
        JxlColorEncoding encoding;
        const bool named = JxlDecoderGetColorAsEncodedProfile(
                               dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
                           JXL_DEC_SUCCESS;
        size_t size = 0;
        if (!(named && IsPlainSrgb(encoding)) &&
            JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                JXL_DEC_SUCCESS &&
            size > 0 && BufferSizeAllowed(size)) {
          icc.resize(size);
          if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                             icc.data(), size) != JXL_DEC_SUCCESS)
            icc.clear();
        }
        if (info.num_color_channels == 1) icc.clear();  // written as colour: a grey profile misfits
      } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
        size_t size = 0;
        if (JxlDecoderImageOutBufferSize(dec, &format, &size) != JXL_DEC_SUCCESS ||
            size != size_t(Width()) * size_t(Height()) * format.num_channels)
          RaiseCodecError("JPEG XL decoder: unsupported layout");
        pixels.resize(size);
        if (JxlDecoderSetImageOutBuffer(dec, &format, pixels.data(), size) != JXL_DEC_SUCCESS)
          RaiseCodecError("JPEG XL decoder: unsupported layout");
      } else if (status == JXL_DEC_FULL_IMAGE) {
        haveImage = true;
        // Only the first frame is wanted; boxes after it still come.
      } else if (status == JXL_DEC_BOX) {
        finishBox();
        JxlBoxType type;
        if (JxlDecoderGetBoxType(dec, type, JXL_TRUE) != JXL_DEC_SUCCESS) continue;
        if (std::memcmp(type, "Exif", 4) == 0) boxTarget = &exif;
        else if (std::memcmp(type, "xml ", 4) == 0) boxTarget = &xmp;
        if (boxTarget != nullptr) {
          box.resize(65536);
          if (JxlDecoderSetBoxBuffer(dec, box.data(), box.size()) != JXL_DEC_SUCCESS)
            boxTarget = nullptr;
        }
      } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
        if (boxTarget == nullptr) continue;
        const size_t left = JxlDecoderReleaseBoxBuffer(dec);
        const size_t used = box.size() - left;
        if (!BufferSizeAllowed(uint64_t(box.size()) * 2)) RaiseCodecError(kCodecTooLarge);
        box.resize(box.size() * 2);
        if (JxlDecoderSetBoxBuffer(dec, box.data() + used, box.size() - used) != JXL_DEC_SUCCESS)
          RaiseCodecError("JPEG XL decoder: corrupt or unsupported file");
      } else if (status == JXL_DEC_FRAME) {
        continue;
      }
    }
    finishBox();
    if (!haveImage) RaiseCodecError("JPEG XL decoder: file is truncated");
    StorePixels(*this, pixels, int(format.num_channels));
    Settings().frameCount = 1;

    // An EXIF box starts with the offset of its TIFF header. The decoder has turned the picture
    // already, so the kept orientation says 1.
    std::vector<uint8_t> tiff;
    if (exif.size() > 4) {
      const uint64_t skip = 4 + uint64_t(GetBE32(exif.data()));
      if (skip < exif.size())
        tiff = ExifFromPayload(exif.data() + skip, size_t(exif.size() - skip));
      if (ExifOrientationOf(tiff) > 1) SetExifOrientation(tiff, 1);
    }
    SetXmpOrientation(xmp, 1);
    Settings().metadata = MakeMetadata(std::move(tiff), std::move(icc), std::move(xmp));
    return true;
  });
}

namespace {

void CheckEncoder(JxlEncoderStatus status, const char* what) {
  if (status != JXL_ENC_SUCCESS) RaiseCodecError(std::string("JPEG XL encoder: ") + what);
}

// Runs the encoder to its end, writing what it gives to the stream.
void WriteOutput(JxlEncoder* enc, ByteStream* file, const Image& image) {
  std::vector<uint8_t> buffer(size_t(1) << 16);
  for (;;) {
    if (StopRequested(image.Settings())) RaiseCodecError(kCodecCancelled);
    uint8_t* next = buffer.data();
    size_t avail = buffer.size();
    const JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &avail);
    WriteExact(file, buffer.data(), buffer.size() - avail);
    if (status == JXL_ENC_SUCCESS) return;
    if (status != JXL_ENC_NEED_MORE_OUTPUT) RaiseCodecError("JPEG XL encoder: encoding failed");
  }
}

// The JPEG the image was read from, when it may stand for the picture: lossless output of an
// image whose pixels are still those of that file.
const std::vector<uint8_t>* RecompressibleJpeg(const Image& image, bool lossless) {
  const auto& source = image.Settings().jpegSource;
  if (!lossless || !source || source->size() < 4 || (*source)[0] != 0xFF || (*source)[1] != 0xD8)
    return nullptr;
  return source.get();
}

}  // namespace

bool ImageJXL::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&] {
    CheckEncoderInputs(*this, file);
    if (Bpp() != 1 && Bpp() != 4 && Bpp() != 8 && Bpp() != 24)
      RaiseCodecError("JPEG XL encoder: unsupported bit depth");
    const uint32_t options = GetFormatOption(ImageFormat::Jxl);
    const bool lossless = (options & JxlOption::Lossless) != 0;
    const int effort = int(options & JxlOption::EffortMask);
    if (StopRequested(Settings())) RaiseCodecError(kCodecCancelled);

    EncoderHolder holder;
    JxlEncoder* enc = holder.enc;
    if (enc == nullptr) RaiseCodecError("can't allocate memory");
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (frame == nullptr) RaiseCodecError("can't allocate memory");
    if (effort >= 1 && effort <= 9)
      CheckEncoder(JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, effort),
                   "effort must be 1 to 9");

    if (const std::vector<uint8_t>* jpeg = RecompressibleJpeg(*this, lossless)) {
      // The JPEG's own coefficients and segments (its EXIF, XMP and profile among them) are
      // kept, so that it can be rebuilt exactly.
      CheckEncoder(JxlEncoderUseContainer(enc, JXL_TRUE), "container failed");
      CheckEncoder(JxlEncoderStoreJPEGMetadata(enc, JXL_TRUE), "cannot keep the JPEG");
      CheckEncoder(JxlEncoderAddJPEGFrame(frame, jpeg->data(), jpeg->size()),
                   "the JPEG cannot be recompressed");
      JxlEncoderCloseInput(enc);
      WriteOutput(enc, file, *this);
      if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError("write error");
      return true;
    }

    const RgbaRows rgba(*this);
    const bool alpha = rgba.HasAlpha();
    std::vector<uint8_t> exif, xmp, icc;
    int orientation = 1;
    if (const ImageMetadata* m = Settings().metadata.get()) {
      exif = ExifForOutput(m->exif, Width(), Height());
      xmp = m->xmp;
      // The code stream's orientation is what readers apply; the EXIF copy says 1.
      orientation = ExifOrientationOf(exif);
      if (orientation > 1) {
        SetExifOrientation(exif, 1);
        SetXmpOrientation(xmp, 1);
      } else {
        orientation = 1;
      }
      if (IccProfileFits(m->icc, false)) icc = m->icc;
    }

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(Width());
    info.ysize = uint32_t(Height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? 8 : 0;
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = JxlOrientation(orientation);
    const bool boxes = !exif.empty() || !xmp.empty();
    if (boxes) CheckEncoder(JxlEncoderUseBoxes(enc), "boxes failed");
    CheckEncoder(JxlEncoderSetBasicInfo(enc, &info), "picture size not supported");
    if (!icc.empty()) {
      CheckEncoder(JxlEncoderSetICCProfile(enc, icc.data(), icc.size()), "colour profile refused");
    } else {
      JxlColorEncoding srgb;
      JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
      CheckEncoder(JxlEncoderSetColorEncoding(enc, &srgb), "colour encoding refused");
    }
    if (lossless) CheckEncoder(JxlEncoderSetFrameLossless(frame, JXL_TRUE), "lossless refused");
    else
      CheckEncoder(JxlEncoderSetFrameDistance(frame, JxlDistanceOfQuality(Quality())),
                   "distance refused");

    if (!exif.empty()) {
      std::vector<uint8_t> payload(4, 0);  // the TIFF header follows at once
      payload.insert(payload.end(), exif.begin(), exif.end());
      CheckEncoder(JxlEncoderAddBox(enc, "Exif", payload.data(), payload.size(), JXL_FALSE),
                   "EXIF box refused");
    }
    if (!xmp.empty())
      CheckEncoder(JxlEncoderAddBox(enc, "xml ", xmp.data(), xmp.size(), JXL_FALSE),
                   "XMP box refused");
    if (boxes) JxlEncoderCloseBoxes(enc);

    const int channels = alpha ? 4 : 3;
    const int w = Width(), h = Height();
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * uint64_t(channels);
    if (!BufferSizeAllowed(bytes)) RaiseCodecError(kCodecTooLarge);
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int r = 0; r < h; ++r) {
      rgba.Read(r, row.data());
      uint8_t* out = pixels.data() + size_t(r) * size_t(w) * size_t(channels);
      for (int x = 0; x < w; ++x)
        std::memcpy(out + size_t(x) * size_t(channels), row.data() + size_t(x) * 4, size_t(channels));
    }
    const JxlPixelFormat format{uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    CheckEncoder(JxlEncoderAddImageFrame(frame, &format, pixels.data(), pixels.size()),
                 "the picture was refused");
    JxlEncoderCloseInput(enc);
    WriteOutput(enc, file, *this);
    if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError("write error");
    return true;
  });
}
