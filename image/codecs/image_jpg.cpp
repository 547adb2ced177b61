#include "image/codecs/image_jpg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "image/image_codec.h"
#include "image/image_metadata.h"
#include "image/codecs/jpeg_exif.h"
#include "image/codecs/jpeg_stream.h"
#include "image/ops/colour_convert.h"
#include "image/resolution.h"

namespace {

// The library objects of one call. They live in the codec's entry frame, outside the frame
// that calls setjmp, so a longjmp out of the library never skips a destructor and the objects
// are released on every path.
struct JpegDecodeState {
  jpeg_decompress_struct cinfo;
  JpegErrorManager errors;
  ImageJPG::JpegStream stream;
  bool created = false;
  // The file's metadata, taken from its saved marker segments after the header is read.
  std::vector<uint8_t> exif, icc, xmp;
  // Four-component (CMYK and YCCK) pictures: their samples to sRGB, made once the header is read.
  std::unique_ptr<CmykToSrgb> cmyk;
  ~JpegDecodeState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

struct JpegEncodeState {
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  ImageJPG::JpegStream stream;
  bool created = false;
  // Metadata to write after the frame header, settled before libjpeg runs (empty: none).
  std::vector<uint8_t> exif, icc, xmp;
  ~JpegEncodeState() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// Marker segments of metadata: EXIF and XMP in APP1, the ICC profile in numbered APP2 chunks.
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint8_t kXmpSignature[29] = "http://ns.adobe.com/xap/1.0/";  // with its zero byte
constexpr uint8_t kIccSignature[12] = "ICC_PROFILE";
// A segment holds at most 65533 bytes after its length field.
constexpr size_t kSegmentBytes = 65533;
constexpr size_t kIccChunkBytes = kSegmentBytes - sizeof kIccSignature - 2;

bool StartsWith(const jpeg_marker_struct* m, const uint8_t* signature, size_t length) {
  return m->data_length >= length && std::memcmp(m->data, signature, length) == 0;
}

// EXIF and XMP from the first segment of each kind; the ICC profile when its chunks are all
// there, numbered 1 to n without repeats (otherwise it is left out: a profile with a piece
// missing is no profile). Plain copying: nothing here can leave through libjpeg's error exit.
void CollectJpegMetadata(const jpeg_decompress_struct* cinfo, JpegDecodeState* s) {
  const jpeg_marker_struct* chunks[256] = {};
  int chunkCount = 0;
  bool iccBroken = false;
  for (const jpeg_marker_struct* m = cinfo->marker_list; m != nullptr; m = m->next) {
    if (m->marker == kExifMarker) {
      if (s->exif.empty() && StartsWith(m, kExifSignature, sizeof kExifSignature))
        s->exif = ExifFromPayload(m->data, m->data_length);
      else if (s->xmp.empty() && StartsWith(m, kXmpSignature, sizeof kXmpSignature))
        s->xmp.assign(m->data + sizeof kXmpSignature, m->data + m->data_length);
    } else if (m->marker == kIccMarker && StartsWith(m, kIccSignature, sizeof kIccSignature) &&
               m->data_length >= sizeof kIccSignature + 2) {
      const int sequence = m->data[sizeof kIccSignature];
      const int count = m->data[sizeof kIccSignature + 1];
      if (sequence == 0 || sequence > count || (chunkCount != 0 && count != chunkCount) ||
          chunks[sequence] != nullptr)
        iccBroken = true;
      else {
        chunkCount = count;
        chunks[sequence] = m;
      }
    }
  }
  if (iccBroken || chunkCount == 0) return;
  for (int i = 1; i <= chunkCount; ++i)
    if (chunks[i] == nullptr) return;
  for (int i = 1; i <= chunkCount; ++i) {
    const size_t skip = sizeof kIccSignature + 2;
    s->icc.insert(s->icc.end(), chunks[i]->data + skip, chunks[i]->data + chunks[i]->data_length);
  }
}

void WriteSegment(jpeg_compress_struct* cinfo, int marker, const uint8_t* head, size_t headBytes,
                  const uint8_t* data, size_t bytes) {
  jpeg_write_m_header(cinfo, marker, unsigned(headBytes + bytes));
  for (size_t i = 0; i < headBytes; ++i) jpeg_write_m_byte(cinfo, head[i]);
  for (size_t i = 0; i < bytes; ++i) jpeg_write_m_byte(cinfo, data[i]);
}

// EXIF, then XMP, then the ICC profile in chunks, right after the JFIF header.
void WriteJpegMetadata(jpeg_compress_struct* cinfo, const JpegEncodeState* s) {
  if (!s->exif.empty())
    WriteSegment(cinfo, kExifMarker, kExifSignature, sizeof kExifSignature, s->exif.data(),
                 s->exif.size());
  if (!s->xmp.empty())
    WriteSegment(cinfo, kExifMarker, kXmpSignature, sizeof kXmpSignature, s->xmp.data(),
                 s->xmp.size());
  const size_t chunks = (s->icc.size() + kIccChunkBytes - 1) / kIccChunkBytes;
  for (size_t i = 0; i < chunks; ++i) {
    uint8_t head[sizeof kIccSignature + 2];
    std::memcpy(head, kIccSignature, sizeof kIccSignature);
    head[sizeof kIccSignature] = uint8_t(i + 1);
    head[sizeof kIccSignature + 1] = uint8_t(chunks);
    const size_t from = i * kIccChunkBytes;
    WriteSegment(cinfo, kIccMarker, head, sizeof head, s->icc.data() + from,
                 std::min(kIccChunkBytes, s->icc.size() - from));
  }
}

// The metadata of the image as this writer stores it: what does not fit in a segment (or,
// for the profile, in 255 chunks) or does not suit the written colours is left out.
void PlanJpegMetadata(const Image& image, bool grayOutput, JpegEncodeState* s) {
  const ImageMetadata* m = image.Settings().metadata.get();
  if (m == nullptr) return;
  s->exif = ExifForOutput(m->exif, image.Width(), image.Height());
  if (s->exif.size() > kSegmentBytes - sizeof kExifSignature) s->exif.clear();
  if (m->xmp.size() <= kSegmentBytes - sizeof kXmpSignature) s->xmp = m->xmp;
  if (m->icc.size() <= 255 * kIccChunkBytes && IccProfileFits(m->icc, grayOutput)) s->icc = m->icc;
}

// What the decoding frame reports besides libjpeg's own message.
enum class DecodeResult { Ok, LibraryError, Cancelled, TooLarge, NoMemory };

// Resolution of one axis: EXIF resolution ÷ unit factor, to the nearest whole number, when both
// are non-zero (200 per centimetre is 507.99997 dpi: 508).
void ApplyExifResolution(Image& image, bool horizontal, bool has, double value, double factor) {
  if (!has || value <= 0 || factor <= 0) return;
  double dpi = value / factor;
  if (!(dpi < double(std::numeric_limits<int32_t>::max()))) return;
  if (horizontal) image.SetHorizontalDpi(NearestDpi(dpi));
  else image.SetVerticalDpi(NearestDpi(dpi));
}

int JfifDpi(int unit, unsigned density) {
  if (unit == 2) return NearestDpi(double(density) * 2.54);
  return int(density);
}

// The part of decoding that runs under libjpeg's error exit. No object with a destructor may
// live in this frame (see JpegDecodeState).
DecodeResult DecodeJpeg(ImageJPG& image, ByteStream* file, JpegDecodeState* s) {
  jpeg_decompress_struct* cinfo = &s->cinfo;
  cinfo->err = JpegInstallErrors(&s->errors);
  if (setjmp(s->errors.jump)) return DecodeResult::LibraryError;
  jpeg_create_decompress(cinfo);
  s->created = true;
  ImageJPG::JpegStream::AttachSource(cinfo, &s->stream, file);
  const bool dimensionsOnly = image.Settings().escape == -1;
  if (!dimensionsOnly) {
    jpeg_save_markers(cinfo, kExifMarker, 0xFFFF);
    jpeg_save_markers(cinfo, kIccMarker, 0xFFFF);
  }
  jpeg_read_header(cinfo, TRUE);
  // The saved segments live in the library's image pool, which finishing the decode frees.
  if (!dimensionsOnly) CollectJpegMetadata(cinfo, s);

  const uint32_t options = image.GetFormatOption(ImageFormat::Jpg);
  const bool quantize = (options & JpegOption::Quantize) != 0;
  if (options & JpegOption::DecodeGray) cinfo->out_color_space = JCS_GRAYSCALE;
  if (quantize) {
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = image.Quality();
  }
  if (options & JpegOption::DitherMode) cinfo->dither_mode = J_DITHER_MODE(image.DitherMode());
  if (options & JpegOption::OnePassQuantize) cinfo->two_pass_quantize = FALSE;
  if (options & JpegOption::NoFancyUpsampling) cinfo->do_fancy_upsampling = FALSE;
  // libjpeg-turbo takes a denominator of 0 as an upscale; 0 means full size here.
  if (image.DecodeScale() != 0) {
    cinfo->scale_num = 1;
    cinfo->scale_denom = image.DecodeScale();
  }
  // Three-component output is asked for in the image's own blue-green-red order.
  if (!quantize && cinfo->out_color_space == JCS_RGB) cinfo->out_color_space = JCS_EXT_BGR;

  if (dimensionsOnly) {
    jpeg_calc_output_dimensions(cinfo);
    image.Header().biWidth = int32_t(cinfo->output_width);
    image.Header().biHeight = int32_t(cinfo->output_height);
    image.Header().biBitCount = uint16_t(cinfo->output_components == 1 ? 8 : 24);
    return DecodeResult::Ok;
  }

  // The output size is checked before decompression starts: a progressive file allocates its
  // coefficient buffers (and reads every scan into them) in jpeg_start_decompress.
  jpeg_calc_output_dimensions(cinfo);
  if (!ImageSizeAllowed(cinfo->output_width, cinfo->output_height, 24))
    return DecodeResult::TooLarge;
  // Progressive and multi-scan files keep every coefficient of the full-size image in memory
  // (two bytes each); refuse headers whose buffers would pass the memory budget.
  if (!ImageSizeAllowed(cinfo->image_width, cinfo->image_height, 8 * cinfo->num_components) ||
      (jpeg_has_multiple_scans(cinfo) &&
       !ImageSizeAllowed(cinfo->image_width, cinfo->image_height, 16 * cinfo->num_components)))
    return DecodeResult::TooLarge;

  jpeg_start_decompress(cinfo);
  const int components = cinfo->output_components;
  // CMYK and YCCK samples go to sRGB through the file's CMYK profile, or the standard one where
  // it has none. Adobe's programs, which write nearly all such files and mark them with their
  // APP14 segment, store them inverted (255 means no ink).
  if (components == 4) s->cmyk = std::make_unique<CmykToSrgb>(s->icc, cinfo->saw_Adobe_marker != 0);
  const JDIMENSION width = cinfo->output_width;
  const JDIMENSION height = cinfo->output_height;
  if (components != 1 && components != 3 && components != 4) ERREXIT(cinfo, JERR_BAD_J_COLORSPACE);
  if (!ImageSizeAllowed(width, height, 24)) return DecodeResult::TooLarge;
  // libjpeg hands over every scanline, whatever the file lacks (a cut stream is filled in),
  // or the decode fails: the raster needs no zeroing first.
  if (image.CreateUnfilled(width, height, components == 1 ? 8 : 24, ImageFormat::Jpg) == nullptr)
    return DecodeResult::NoMemory;
  // A scaled decode remembers the size the file holds, which the effects compute sizes from.
  if (width != cinfo->image_width || height != cinfo->image_height) {
    image.Settings().fileWidth = int32_t(cinfo->image_width);
    image.Settings().fileHeight = int32_t(cinfo->image_height);
  }

  // Resolution: EXIF when its block gives one, otherwise JFIF.
  const ImageJPG::ExifReader* exif = image.Exif();
  if (exif != nullptr && (exif->HasXResolution() || exif->HasYResolution())) {
    ApplyExifResolution(image, true, exif->HasXResolution(), exif->XResolution(),
                        exif->UnitFactor());
    ApplyExifResolution(image, false, exif->HasYResolution(), exif->YResolution(),
                        exif->UnitFactor());
  } else if (cinfo->saw_JFIF_marker) {
    image.SetHorizontalDpi(JfifDpi(cinfo->density_unit, cinfo->X_density));
    image.SetVerticalDpi(JfifDpi(cinfo->density_unit, cinfo->Y_density));
  }

  if (quantize) {
    const int n = cinfo->actual_number_of_colors;
    const int mapComponents = cinfo->out_color_components;
    RGBQUAD* palette = image.Palette();
    for (int i = 0; i < n && i < 256; ++i) {
      uint8_t c[4] = {0, 0, 0, 255};
      for (int k = 0; k < mapComponents && k < 4; ++k) c[k] = cinfo->colormap[k][i];
      if (mapComponents == 1) palette[i] = MakeRgbQuad(c[0], c[0], c[0]);
      else if (mapComponents == 4) {
        uint8_t bgr[3];
        s->cmyk->Row(c, bgr, 1);
        palette[i] = MakeRgbQuad(bgr[2], bgr[1], bgr[0]);
      } else palette[i] = MakeRgbQuad(c[0], c[1], c[2]);
    }
    image.InvalidateMemo();
    image.SetImportantColors(n);
  } else if (components == 1) {
    image.LoadGrayRamp();
  }

  // Rows come top-down; the image keeps them bottom-up. One- and three-component rows go
  // straight into the image (its rows are at least output_width × output_components bytes);
  // four-component rows go through a library-owned row of that size and are converted.
  JSAMPARRAY cmykRow = nullptr;
  if (components == 4)
    cmykRow = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                          width * 4, 1);
  while (cinfo->output_scanline < height) {
    if (StopRequested(image.Settings())) return DecodeResult::Cancelled;
    uint8_t* row = image.RowPointer(int(height - 1 - cinfo->output_scanline));
    if (components == 4) {
      if (jpeg_read_scanlines(cinfo, cmykRow, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
      s->cmyk->Row(cmykRow[0], row, width);
    } else {
      JSAMPROW rows[1] = {row};
      if (jpeg_read_scanlines(cinfo, rows, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
    }
  }
  jpeg_finish_decompress(cinfo);
  return DecodeResult::Ok;
}

// The part of encoding that runs under libjpeg's error exit (no destructors in this frame).
bool EncodeJpeg(ImageJPG& image, ByteStream* file, bool gray, JpegEncodeState* s) {
  jpeg_compress_struct* cinfo = &s->cinfo;
  cinfo->err = JpegInstallErrors(&s->errors);
  if (setjmp(s->errors.jump)) return false;
  jpeg_create_compress(cinfo);
  s->created = true;
  ImageJPG::JpegStream::AttachDestination(cinfo, &s->stream, file);

  cinfo->image_width = JDIMENSION(image.Width());
  cinfo->image_height = JDIMENSION(image.Height());
  // 24-bit rows are handed over as stored (blue, green, red).
  cinfo->input_components = gray ? 1 : 3;
  cinfo->in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);

  const uint32_t options = image.GetFormatOption(ImageFormat::Jpg);
  if (options & JpegOption::Arithmetic) cinfo->arith_code = TRUE;
  if (options & JpegOption::EncodeGray) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  if (options & JpegOption::OptimizeCoding) cinfo->optimize_coding = TRUE;
  if (options & JpegOption::Progressive) jpeg_simple_progression(cinfo);
  if (options & JpegOption::Smoothing) cinfo->smoothing_factor = image.Smoothing();
  // The luma component's sampling sets the chroma resolution (the default is 2 × 2, 4:2:0).
  if (!gray && (options & (JpegOption::Chroma422 | JpegOption::Chroma444)) &&
      cinfo->num_components == 3) {
    cinfo->comp_info[0].h_samp_factor = (options & JpegOption::Chroma444) ? 1 : 2;
    cinfo->comp_info[0].v_samp_factor = 1;
  }
  jpeg_set_quality(cinfo, image.Quality(), (options & JpegOption::Baseline) ? TRUE : FALSE);

  auto density = [](int dpi) { return UINT16(dpi < 1 ? 1 : dpi > 65535 ? 65535 : dpi); };
  cinfo->density_unit = 1;
  cinfo->X_density = density(image.Settings().xDpi);
  cinfo->Y_density = density(image.Settings().yDpi);

  jpeg_start_compress(cinfo, TRUE);
  WriteJpegMetadata(cinfo, s);
  const int height = image.Height();
  while (cinfo->next_scanline < cinfo->image_height) {
    // A stop asked for while a large picture is written is seen within a scanline.
    if (CancelTokenSet(image.Settings())) {
      std::snprintf(s->errors.message, sizeof(s->errors.message), "Cancelled");
      return false;
    }
    JSAMPROW rows[1] = {image.RowPointer(height - 1 - int(cinfo->next_scanline))};
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

ImageJPG::ImageJPG() : Image(ImageFormat::Jpg) {}
ImageJPG::~ImageJPG() = default;

int ImageJPG::ExifOrientation() const { return exif_ ? exif_->Orientation() : 0; }

bool ImageJPG::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("null file handler");
    // The EXIF scan is silent: a file without a readable block simply has no EXIF data.
    exif_.reset();
    const int64_t start = file->Position();
    auto exif = std::make_unique<ExifReader>();
    if (exif->Scan(file)) exif_ = std::move(exif);
    if (!file->SeekTo(start, 0)) RaiseCodecError("Read Error");

    auto state = std::make_unique<JpegDecodeState>();
    SetWarning("");
    switch (DecodeJpeg(*this, file, state.get())) {
      case DecodeResult::Ok:
        Settings().metadata = MakeMetadata(std::move(state->exif), std::move(state->icc),
                                           std::move(state->xmp));
        // The picture holds what libjpeg recovered; its first warning says what was wrong.
        SetWarning(state->errors.warning);
        return true;
      case DecodeResult::LibraryError:
        RaiseCodecError(state->errors.message);
      case DecodeResult::Cancelled:
        RaiseCodecError("Cancelled");
      case DecodeResult::TooLarge:
        RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
      case DecodeResult::NoMemory:
        break;
    }
    // Image::Create left its reason.
    return false;
  });
}

bool ImageJPG::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&] {
    CheckEncoderInputs(*this, file);
    const bool gray = Bpp() == 8 && IsIdentityGray();
    if (Bpp() != 24 && !gray) RaiseCodecError("JPEG can save only RGB or GreyScale images");
    auto state = std::make_unique<JpegEncodeState>();
    PlanJpegMetadata(*this, gray || (GetFormatOption(ImageFormat::Jpg) & JpegOption::EncodeGray),
                     state.get());
    if (!EncodeJpeg(*this, file, gray, state.get())) RaiseCodecError(state->errors.message);
    return true;
  });
}
