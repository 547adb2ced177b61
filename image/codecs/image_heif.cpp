#include "image/codecs/image_heif.h"

#include <libheif/heif.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image/image_codec.h"
#include "image/codecs/rgba_rows.h"
#include "image/codecs/lazy_library.h"
#include "image/image_metadata.h"

// The library's functions this codec calls, resolved when the first file of the format is read
// or written (image/codecs/lazy_library.h). A call to a function not in this list fails to
// link, since the library itself is not linked: add it here.
#define TESSALY_HEIF_CALLS(X) \
  X(heif_check_filetype) \
  X(heif_context_add_exif_metadata) \
  X(heif_context_add_XMP_metadata) \
  X(heif_context_alloc) \
  X(heif_context_encode_image) \
  X(heif_context_free) \
  X(heif_context_get_encoder_for_format) \
  X(heif_context_get_primary_image_handle) \
  X(heif_context_read_from_reader) \
  X(heif_context_set_maximum_image_size_limit) \
  X(heif_context_write) \
  X(heif_decode_image) \
  X(heif_decoding_options_alloc) \
  X(heif_decoding_options_free) \
  X(heif_encoder_release) \
  X(heif_encoder_set_lossless) \
  X(heif_encoder_set_lossy_quality) \
  X(heif_encoder_set_parameter_boolean) \
  X(heif_encoder_set_parameter_integer) \
  X(heif_encoder_set_parameter_string) \
  X(heif_encoding_options_alloc) \
  X(heif_encoding_options_free) \
  X(heif_get_version) \
  X(heif_get_version_number) \
  X(heif_image_add_plane) \
  X(heif_image_create) \
  X(heif_image_get_bits_per_pixel_range) \
  X(heif_image_get_height) \
  X(heif_image_get_plane) \
  X(heif_image_get_plane_readonly) \
  X(heif_image_get_width) \
  X(heif_image_handle_get_color_profile_type) \
  X(heif_image_handle_get_height) \
  X(heif_image_handle_get_list_of_metadata_block_IDs) \
  X(heif_image_handle_get_metadata) \
  X(heif_image_handle_get_metadata_content_type) \
  X(heif_image_handle_get_metadata_size) \
  X(heif_image_handle_get_number_of_metadata_blocks) \
  X(heif_image_handle_get_raw_color_profile) \
  X(heif_image_handle_get_raw_color_profile_size) \
  X(heif_image_handle_get_width) \
  X(heif_image_handle_has_alpha_channel) \
  X(heif_image_handle_release) \
  X(heif_image_is_premultiplied_alpha) \
  X(heif_image_release) \
  X(heif_image_set_nclx_color_profile) \
  X(heif_image_set_raw_color_profile) \
  X(heif_nclx_color_profile_alloc) \
  X(heif_nclx_color_profile_free)

namespace {

struct HeifCalls {
  TESSALY_HEIF_CALLS(LAZY_LIBRARY_FIELD)
};

// The table, the library opened on the first call; a library that cannot be loaded fails the
// read or write with its reason.
const HeifCalls& Heif() {
  static HeifCalls calls;
  static LazyLibrary library(HEIF_SONAME);
  const std::string& error = library.Open([](LazyLibrary& l) {
    TESSALY_HEIF_CALLS(LAZY_LIBRARY_FIND)
    return true;
  });
  if (!error.empty()) RaiseCodecError(error);
  return calls;
}

}  // namespace

#define heif_check_filetype Heif().heif_check_filetype
#define heif_context_add_exif_metadata Heif().heif_context_add_exif_metadata
#define heif_context_add_XMP_metadata Heif().heif_context_add_XMP_metadata
#define heif_context_alloc Heif().heif_context_alloc
#define heif_image_handle_get_list_of_metadata_block_IDs Heif().heif_image_handle_get_list_of_metadata_block_IDs
#define heif_context_encode_image Heif().heif_context_encode_image
#define heif_context_free Heif().heif_context_free
#define heif_context_get_encoder_for_format Heif().heif_context_get_encoder_for_format
#define heif_context_get_primary_image_handle Heif().heif_context_get_primary_image_handle
#define heif_context_read_from_reader Heif().heif_context_read_from_reader
#define heif_context_set_maximum_image_size_limit Heif().heif_context_set_maximum_image_size_limit
#define heif_context_write Heif().heif_context_write
#define heif_decode_image Heif().heif_decode_image
#define heif_decoding_options_alloc Heif().heif_decoding_options_alloc
#define heif_decoding_options_free Heif().heif_decoding_options_free
#define heif_encoder_release Heif().heif_encoder_release
#define heif_encoder_set_lossless Heif().heif_encoder_set_lossless
#define heif_encoder_set_lossy_quality Heif().heif_encoder_set_lossy_quality
#define heif_encoder_set_parameter_boolean Heif().heif_encoder_set_parameter_boolean
#define heif_encoder_set_parameter_integer Heif().heif_encoder_set_parameter_integer
#define heif_encoder_set_parameter_string Heif().heif_encoder_set_parameter_string
#define heif_encoding_options_alloc Heif().heif_encoding_options_alloc
#define heif_encoding_options_free Heif().heif_encoding_options_free
#define heif_get_version Heif().heif_get_version
#define heif_get_version_number Heif().heif_get_version_number
#define heif_image_add_plane Heif().heif_image_add_plane
#define heif_image_create Heif().heif_image_create
#define heif_image_get_bits_per_pixel_range Heif().heif_image_get_bits_per_pixel_range
#define heif_image_get_height Heif().heif_image_get_height
#define heif_image_get_plane Heif().heif_image_get_plane
#define heif_image_get_plane_readonly Heif().heif_image_get_plane_readonly
#define heif_image_get_width Heif().heif_image_get_width
#define heif_image_handle_get_color_profile_type Heif().heif_image_handle_get_color_profile_type
#define heif_image_handle_get_height Heif().heif_image_handle_get_height
#define heif_image_handle_get_metadata Heif().heif_image_handle_get_metadata
#define heif_image_handle_get_metadata_content_type Heif().heif_image_handle_get_metadata_content_type
#define heif_image_handle_get_metadata_size Heif().heif_image_handle_get_metadata_size
#define heif_image_handle_get_number_of_metadata_blocks Heif().heif_image_handle_get_number_of_metadata_blocks
#define heif_image_handle_get_raw_color_profile Heif().heif_image_handle_get_raw_color_profile
#define heif_image_handle_get_raw_color_profile_size Heif().heif_image_handle_get_raw_color_profile_size
#define heif_image_handle_get_width Heif().heif_image_handle_get_width
#define heif_image_handle_has_alpha_channel Heif().heif_image_handle_has_alpha_channel
#define heif_image_handle_release Heif().heif_image_handle_release
#define heif_image_is_premultiplied_alpha Heif().heif_image_is_premultiplied_alpha
#define heif_image_release Heif().heif_image_release
#define heif_image_set_nclx_color_profile Heif().heif_image_set_nclx_color_profile
#define heif_image_set_raw_color_profile Heif().heif_image_set_raw_color_profile
#define heif_nclx_color_profile_alloc Heif().heif_nclx_color_profile_alloc
#define heif_nclx_color_profile_free Heif().heif_nclx_color_profile_free

namespace {

constexpr const char* kNotHeif = "Not a HEIF file";
constexpr const char* kCancelled = "Cancelled";
constexpr const char* kTooLarge = "IMAGE_MAX_MEMORY exceeded";

// The library objects of one decode, released on every path.
struct HeifState {
  heif_context* context = nullptr;
  heif_image_handle* handle = nullptr;
  heif_image* picture = nullptr;
  heif_decoding_options* options = nullptr;
  ~HeifState() {
    if (picture != nullptr) heif_image_release(picture);
    if (handle != nullptr) heif_image_handle_release(handle);
    if (options != nullptr) heif_decoding_options_free(options);
    if (context != nullptr) heif_context_free(context);
  }
};

// libheif reads through this: positions are relative to where the file starts in the stream.
struct StreamReader {
  ByteStream* file = nullptr;
  int64_t start = 0;
  int64_t size = 0;
};

int64_t ReaderPosition(void* user) {
  auto* r = static_cast<StreamReader*>(user);
  return r->file->Position() - r->start;
}

int ReaderRead(void* data, size_t size, void* user) {
  auto* r = static_cast<StreamReader*>(user);
  return size == 0 || r->file->ReadItems(data, 1, size) == size ? 0 : -1;
}

int ReaderSeek(int64_t position, void* user) {
  auto* r = static_cast<StreamReader*>(user);
  if (position < 0 || position > r->size) return -1;
  return r->file->SeekTo(r->start + position, 0) ? 0 : -1;
}

heif_reader_grow_status ReaderWait(int64_t target, void* user) {
  auto* r = static_cast<StreamReader*>(user);
  return target <= r->size ? heif_reader_grow_status_size_reached
                           : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kReader = {1, ReaderPosition, ReaderRead, ReaderSeek, ReaderWait};

void Check(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  RaiseCodecError(error.message != nullptr && error.message[0] != '\0' ? error.message
                                                                       : "HEIF decoding error");
}

// The largest side libheif may accept before it reads any picture data: the square that fits
// the memory limit at 32 bits per pixel, within the library's own ceiling.
int MaximumSide() {
  const double side = std::floor(std::sqrt(double(ImageMemoryLimit()) * 256.0 / 32.0));
  return side > 32768.0 ? 32768 : side < 1.0 ? 1 : int(side);
}

uint8_t Unpremultiply(uint8_t c, uint8_t a) {
  if (a == 0) return 0;
  const unsigned v = (unsigned(c) * 255 + a / 2) / a;
  return uint8_t(v > 255 ? 255 : v);
}

}  // namespace

ImageHEIF::ImageHEIF() : Image(ImageFormat::Heif) {}

namespace {

// The bytes of the first metadata block of a type (and, when given, content type); empty when
// there is none or it cannot be read.
std::vector<uint8_t> HeifMetadataBlock(const heif_image_handle* handle, const char* type,
                                       const char* contentType) {
  const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
  if (count <= 0) return {};
  std::vector<heif_item_id> ids(static_cast<size_t>(count));
  const int listed = heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
  for (int i = 0; i < listed && i < count; ++i) {
    const char* content = heif_image_handle_get_metadata_content_type(handle, ids[size_t(i)]);
    if (contentType != nullptr && (content == nullptr || std::strcmp(content, contentType) != 0))
      continue;
    const size_t size = heif_image_handle_get_metadata_size(handle, ids[size_t(i)]);
    if (size == 0 || !BufferSizeAllowed(size)) return {};
    std::vector<uint8_t> data(size);
    if (heif_image_handle_get_metadata(handle, ids[size_t(i)], data.data()).code != heif_error_Ok)
      return {};
    return data;
  }
  return {};
}

// EXIF, ICC profile and XMP of the primary picture. An EXIF block in HEIF starts with the
// offset of its TIFF header. The decoder has already applied the file's rotation and mirroring,
// so the kept orientation (EXIF and XMP) says 1: a viewer must not turn the picture again.
ImageMetadataPtr ReadHeifMetadata(const heif_image_handle* handle) {
  std::vector<uint8_t> exif;
  const std::vector<uint8_t> block = HeifMetadataBlock(handle, "Exif", nullptr);
  if (block.size() > 4) {
    const uint64_t skip = 4 + uint64_t(GetBE32(block.data()));
    if (skip < block.size()) exif = ExifFromPayload(block.data() + skip, size_t(block.size() - skip));
    if (ExifOrientationOf(exif) > 1) SetExifOrientation(exif, 1);
  }
  std::vector<uint8_t> xmp = HeifMetadataBlock(handle, "mime", "application/rdf+xml");
  SetXmpOrientation(xmp, 1);
  std::vector<uint8_t> icc;
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size != 0 && BufferSizeAllowed(size)) {
      icc.resize(size);
      if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
        icc.clear();
    }
  }
  return MakeMetadata(std::move(exif), std::move(icc), std::move(xmp));
}

}  // namespace

bool ImageHEIF::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("null file handler");
    ResetTransparency(*this);
    StreamReader reader;
    reader.file = file;
    reader.start = file->Position();
    const int64_t length = file->Length();
    reader.size = length > reader.start ? length - reader.start : 0;

    // A look at the file type box first: detection passes every other format through here.
    uint8_t head[12];
    ReadExact(file, head, sizeof(head), kNotHeif);
    if (std::memcmp(head + 4, "ftyp", 4) != 0 ||
        heif_check_filetype(head, int(sizeof(head))) == heif_filetype_no)
      RaiseCodecError(kNotHeif);
    if (!file->SeekTo(reader.start, 0)) RaiseCodecError(kNotHeif);

    HeifState s;
    s.context = heif_context_alloc();
    if (s.context == nullptr) RaiseCodecError("can't allocate memory");
    heif_context_set_maximum_image_size_limit(s.context, MaximumSide());
    Check(heif_context_read_from_reader(s.context, &kReader, &reader, nullptr));
    Check(heif_context_get_primary_image_handle(s.context, &s.handle));

    // The size as shown (after rotation and cropping), checked before decoding.
    const int w = heif_image_handle_get_width(s.handle);
    const int h = heif_image_handle_get_height(s.handle);
    if (!ImageSizeAllowed(w, h, 32)) RaiseCodecError(kTooLarge);
    if (Settings().escape == -1) {
      Header().biWidth = w;
      Header().biHeight = h;
      Header().biBitCount = 24;
      SetLastError("output dimensions returned");
      return true;
    }
    if (StopRequested(Settings())) RaiseCodecError(kCancelled);

    const bool withAlpha = heif_image_handle_has_alpha_channel(s.handle) != 0;
    s.options = heif_decoding_options_alloc();
    if (s.options == nullptr) RaiseCodecError("can't allocate memory");
    s.options->convert_hdr_to_8bit = 1;
    Check(heif_decode_image(s.handle, &s.picture, heif_colorspace_RGB,
                            withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            s.options));
    if (StopRequested(Settings())) RaiseCodecError(kCancelled);

    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(s.picture, heif_channel_interleaved, &stride);
    const int channels = withAlpha ? 4 : 3;
    if (plane == nullptr || stride <= 0 ||
        heif_image_get_bits_per_pixel_range(s.picture, heif_channel_interleaved) != 8 ||
        heif_image_get_width(s.picture, heif_channel_interleaved) != w ||
        heif_image_get_height(s.picture, heif_channel_interleaved) != h ||
        int64_t(stride) < int64_t(w) * channels)
      RaiseCodecError("unsupported HEIF layout");

    if (Create(w, h, 24, ImageFormat::Heif) == nullptr) RaiseCodecError("can't allocate memory");
    uint8_t* alpha = nullptr;
    if (withAlpha) {
      CreateAlpha();
      if (!HasAlpha()) RaiseCodecError("can't allocate memory");
      alpha = AlphaPlane();
    }
    const bool premultiplied = withAlpha && heif_image_is_premultiplied_alpha(s.picture) != 0;
    Settings().frameCount = 1;
    for (int r = 0; r < h; ++r) {
      const int y = h - 1 - r;
      const uint8_t* in = plane + size_t(r) * size_t(stride);
      uint8_t* out = RowPointer(y);
      uint8_t* a = alpha != nullptr ? alpha + size_t(y) * size_t(w) : nullptr;
      for (int x = 0; x < w; ++x, in += channels, out += 3) {
        if (premultiplied) {
          out[0] = Unpremultiply(in[2], in[3]);
          out[1] = Unpremultiply(in[1], in[3]);
          out[2] = Unpremultiply(in[0], in[3]);
        } else {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
        }
        if (a != nullptr) a[x] = in[3];
      }
    }
    Settings().metadata = ReadHeifMetadata(s.handle);
    return true;
  });
}

namespace {

// The library objects of one encode, released on every path.
struct HeifEncodeState {
  heif_context* context = nullptr;
  heif_encoder* encoder = nullptr;
  heif_image* picture = nullptr;
  heif_image_handle* handle = nullptr;
  heif_encoding_options* options = nullptr;
  heif_color_profile_nclx* nclx = nullptr;
  ~HeifEncodeState() {
    if (handle != nullptr) heif_image_handle_release(handle);
    if (picture != nullptr) heif_image_release(picture);
    if (encoder != nullptr) heif_encoder_release(encoder);
    if (options != nullptr) heif_encoding_options_free(options);
    if (nclx != nullptr) heif_nclx_color_profile_free(nclx);
    if (context != nullptr) heif_context_free(context);
  }
};

void CheckEncode(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  RaiseCodecError(std::string("HEIF encoder: ") +
                  (error.message != nullptr && error.message[0] != '\0' ? error.message
                                                                        : "encoding error"));
}

heif_error WriteToStream(heif_context*, const void* data, size_t size, void* user) {
  auto* file = static_cast<ByteStream*>(user);
  if (size == 0 || file->WriteItems(data, 1, size) == size)
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
  return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write error"};
}

// x265's presets from the slowest to the fastest, one for each speed 0..9.
constexpr const char* kHevcPresets[10] = {"placebo", "veryslow", "slower", "slow", "medium",
                                          "fast", "faster", "veryfast", "superfast", "ultrafast"};

// The picture as libheif takes it: interleaved RGB(A) of 8 bits, or of 10 bits in 16-bit words.
void FillHeifPicture(const Image& image, HeifEncodeState& s, bool tenBit) {
  const RgbaRows rgba(image);
  const bool alpha = rgba.HasAlpha();
  const int w = image.Width(), h = image.Height();
  const heif_chroma chroma = tenBit ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE
                                             : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA
                                             : heif_chroma_interleaved_RGB);
  CheckEncode(heif_image_create(w, h, heif_colorspace_RGB, chroma, &s.picture));
  CheckEncode(heif_image_add_plane(s.picture, heif_channel_interleaved, w, h, tenBit ? 10 : 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(s.picture, heif_channel_interleaved, &stride);
  if (plane == nullptr) RaiseCodecError("can't allocate memory");
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int r = 0; r < h; ++r) {
    rgba.Read(r, row.data());
    uint8_t* out = plane + size_t(r) * size_t(stride);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint8_t v = row[size_t(x) * 4 + size_t(c)];
        if (tenBit) {
          // 0..255 spread over 0..1023, so that white stays white.
          const unsigned wide = (unsigned(v) << 2) | (v >> 6);
          uint8_t* p = out + (size_t(x) * size_t(channels) + size_t(c)) * 2;
          p[0] = uint8_t(wide);
          p[1] = uint8_t(wide >> 8);
        } else {
          out[size_t(x) * size_t(channels) + size_t(c)] = v;
        }
      }
  }
}

}  // namespace

bool ImageHEIF::EncodeTo(ByteStream* file, int format) {
  return RunCodec(*this, [&] {
    CheckEncoderInputs(*this, file);
    if (Bpp() != 1 && Bpp() != 4 && Bpp() != 8 && Bpp() != 24)
      RaiseCodecError("HEIF encoder: unsupported bit depth");
    const bool av1 = format == ImageFormat::Avif;
    const uint32_t options = GetFormatOption(av1 ? ImageFormat::Avif : ImageFormat::Heif);
    const bool lossless = av1 && (options & HeifOption::Lossless) != 0;
    const bool tenBit = (options & HeifOption::TenBit) != 0;
    const char* chroma = lossless                                      ? "444"
                         : (options & HeifOption::ChromaMask) == HeifOption::Chroma444 ? "444"
                         : (options & HeifOption::ChromaMask) == HeifOption::Chroma422 ? "422"
                                                                                      : "420";
    // libheif before 1.16 sets up its AV1 encoder wrongly for 10 bits at 4:2:0 and 4:4:4, and
    // libaom then stops the whole program on an assertion: refused here instead.
    if (av1 && tenBit && std::strcmp(chroma, "422") != 0 && heif_get_version_number() < 0x01100000)
      RaiseCodecError(std::string("AVIF encoder: 10 bits at ") +
                      (chroma[1] == '4' ? "4:4:4" : "4:2:0") +
                      " needs libheif 1.16 or later (this is " + heif_get_version() +
                      "); use 4:2:2 or 8 bits");
    if (StopRequested(Settings())) RaiseCodecError(kCancelled);

    HeifEncodeState s;
    s.context = heif_context_alloc();
    if (s.context == nullptr) RaiseCodecError("can't allocate memory");
    CheckEncode(heif_context_get_encoder_for_format(
        s.context, av1 ? heif_compression_AV1 : heif_compression_HEVC, &s.encoder));
    const int speed = int(options & HeifOption::SpeedMask) - 1;
    if (speed > 9) RaiseCodecError("HEIF encoder: speed must be 0 to 9");
    if (speed >= 0) {
      if (av1) CheckEncode(heif_encoder_set_parameter_integer(s.encoder, "speed", speed));
      else CheckEncode(heif_encoder_set_parameter_string(s.encoder, "preset", kHevcPresets[speed]));
    }
    CheckEncode(heif_encoder_set_parameter_string(s.encoder, "chroma", chroma));
    if (lossless) {
      CheckEncode(heif_encoder_set_lossless(s.encoder, 1));
      CheckEncode(heif_encoder_set_parameter_boolean(s.encoder, "lossless-alpha", 1));
    } else {
      CheckEncode(heif_encoder_set_lossy_quality(s.encoder, Quality() > 100 ? 100 : Quality()));
    }

    FillHeifPicture(*this, s, tenBit);
    s.options = heif_encoding_options_alloc();
    if (s.options == nullptr) RaiseCodecError("can't allocate memory");
    if (lossless) {
      // The colours go in as they are (green, blue, red planes), not through YCbCr, which would
      // round them.
      s.nclx = heif_nclx_color_profile_alloc();
      if (s.nclx == nullptr) RaiseCodecError("can't allocate memory");
      s.nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
      s.nclx->full_range_flag = 1;
      s.options->output_nclx_profile = s.nclx;
      s.options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
      CheckEncode(heif_image_set_nclx_color_profile(s.picture, s.nclx));
    }

    std::vector<uint8_t> exif, xmp;
    if (const ImageMetadata* m = Settings().metadata.get()) {
      exif = ExifForOutput(m->exif, Width(), Height());
      xmp = m->xmp;
      // The orientation is the file's transform, which readers apply; the EXIF copy says 1.
      const int orientation = ExifOrientationOf(exif);
      if (orientation > 1) {
        s.options->image_orientation = heif_orientation(orientation);
        SetExifOrientation(exif, 1);
        SetXmpOrientation(xmp, 1);
      }
      if (IccProfileFits(m->icc, false))
        CheckEncode(
            heif_image_set_raw_color_profile(s.picture, "prof", m->icc.data(), m->icc.size()));
    }
    CheckEncode(heif_context_encode_image(s.context, s.picture, s.encoder, s.options, &s.handle));
    if (StopRequested(Settings())) RaiseCodecError(kCancelled);
    if (!exif.empty())
      CheckEncode(
          heif_context_add_exif_metadata(s.context, s.handle, exif.data(), int(exif.size())));
    if (!xmp.empty())
      CheckEncode(heif_context_add_XMP_metadata(s.context, s.handle, xmp.data(), int(xmp.size())));
    heif_writer writer{1, WriteToStream};
    CheckEncode(heif_context_write(s.context, &writer, file));
    if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError("write error");
    return true;
  });
}
