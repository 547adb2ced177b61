#include "image/codecs/image_j2k.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_codec.h"
#include "image/codecs/j2k_components.h"

namespace {

// ---- OpenJPEG streams over ByteStream -----------------------------------------------------------

struct StreamContext {
  ByteStream* file = nullptr;
  int64_t base = 0;  // stream position where the data starts
};

OPJ_SIZE_T J2kRead(void* buffer, OPJ_SIZE_T size, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  const size_t got = ctx->file->ReadItems(buffer, 1, size);
  return got != 0 ? got : OPJ_SIZE_T(-1);
}

OPJ_SIZE_T J2kWrite(void* buffer, OPJ_SIZE_T size, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  const size_t put = ctx->file->WriteItems(buffer, 1, size);
  return put == size ? put : OPJ_SIZE_T(-1);
}

OPJ_OFF_T J2kSkip(OPJ_OFF_T count, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  return ctx->file->SeekTo(count, 1) ? count : OPJ_OFF_T(-1);
}

OPJ_BOOL J2kSeek(OPJ_OFF_T position, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  if (position < 0) return OPJ_FALSE;
  return ctx->file->SeekTo(ctx->base + position, 0) ? OPJ_TRUE : OPJ_FALSE;
}

// Library messages are not printed; the family's own texts are reported instead.
void QuietHandler(const char*, void*) {}

// Owns the library objects of one call.
struct OpjCall {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  ~OpjCall() {
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    if (image) opj_image_destroy(image);
  }
};

void InstallHandlers(opj_codec_t* codec) {
  opj_set_error_handler(codec, QuietHandler, nullptr);
  opj_set_warning_handler(codec, QuietHandler, nullptr);
  opj_set_info_handler(codec, QuietHandler, nullptr);
}

inline const uint8_t* RowAt(const Image& image, int64_t y) {
  return image.Pixels() + uint64_t(image.RowBytes()) * uint64_t(y);
}

void DecodeOpenJpeg(Image& image, ByteStream* file, bool jp2, int format) {
  StreamContext ctx{file, file->Position()};
  if (ctx.base < 0) RaiseCodecError("error: cannot open standard input");
  OpjCall call;
  call.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (call.stream == nullptr) RaiseCodecError("error: cannot open standard input");
  opj_stream_set_user_data(call.stream, &ctx, nullptr);
  const int64_t length = file->Length();
  opj_stream_set_user_data_length(call.stream, length > ctx.base ? OPJ_UINT64(length - ctx.base) : 0);
  opj_stream_set_read_function(call.stream, J2kRead);
  opj_stream_set_skip_function(call.stream, J2kSkip);
  opj_stream_set_seek_function(call.stream, J2kSeek);

  call.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (call.codec == nullptr) RaiseCodecError("cannot initialize jasper");
  InstallHandlers(call.codec);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(call.codec, &params)) RaiseCodecError("cannot initialize jasper");
  // A code stream cut short is refused instead of being decoded with its missing part blank:
  // a few bytes could otherwise ask for a picture of gigabytes.
  opj_decoder_set_strict_mode(call.codec, OPJ_TRUE);
  if (!opj_read_header(call.stream, call.codec, &call.image) || call.image == nullptr)
    RaiseCodecError("error: cannot load image data");

  // Refuse what cannot be held before the library allocates for it.
  const opj_image_t* hdr = call.image;
  if (hdr->numcomps == 0 || hdr->numcomps > 64) RaiseCodecError("error: too much components");
  if (hdr->x1 <= hdr->x0 || hdr->y1 <= hdr->y0) RaiseCodecError("error: cannot load image data");
  uint64_t samples = 0;
  for (OPJ_UINT32 i = 0; i < hdr->numcomps; ++i) {
    const opj_image_comp_t& c = hdr->comps[i];
    if (!ImageSizeAllowed(c.w, c.h, 24)) RaiseCodecError("error: cannot allocate memory");
    samples += uint64_t(c.w) * c.h;
  }
  if (!ImageSizeAllowed(hdr->x1 - hdr->x0, hdr->y1 - hdr->y0, 24) || !BufferSizeAllowed(samples * 4))
    RaiseCodecError("error: cannot allocate memory");

  // Every tile needs at least its tile-part header (SOT and SOD markers, 14 bytes): a stream
  // too short for that cannot hold the picture it announces.
  if (opj_codestream_info_v2_t* info = opj_get_cstr_info(call.codec)) {
    const uint64_t tiles = uint64_t(info->tw) * info->th;
    opj_destroy_cstr_info(&info);
    const uint64_t available = length > ctx.base ? uint64_t(length - ctx.base) : 0;
    if (tiles * 14 > available) RaiseCodecError("error: cannot load image data");
  }

  if (!opj_decode(call.codec, call.stream, call.image) || !opj_end_decompress(call.codec, call.stream))
    RaiseCodecError("error: cannot load image data");

  const opj_image_t* img = call.image;
  J2kComponents comps;
  switch (img->color_space) {
    case OPJ_CLRSPC_SRGB: comps.colour = J2kColour::Srgb; break;
    case OPJ_CLRSPC_GRAY: comps.colour = J2kColour::Gray; break;
    case OPJ_CLRSPC_SYCC: comps.colour = J2kColour::Sycc; break;
    case OPJ_CLRSPC_CMYK: comps.colour = J2kColour::Cmyk; break;
    default: comps.colour = J2kColour::Unspecified; break;
  }
  if (img->numcomps == 0 || img->numcomps > 64) RaiseCodecError("error: too much components");
  for (OPJ_UINT32 i = 0; i < img->numcomps; ++i) {
    const opj_image_comp_t& c = img->comps[i];
    if (c.data == nullptr || c.prec == 0 || c.prec > 31) RaiseCodecError("error: cannot load image data");
    J2kPlane p;
    p.data = c.data;
    p.w = c.w;
    p.h = c.h;
    p.dx = c.dx;
    p.dy = c.dy;
    p.prec = int(c.prec);
    p.sgnd = c.sgnd != 0;
    p.alpha = c.alpha != 0;
    comps.planes.push_back(p);
  }
  BuildImageFromComponents(image, comps, format);
}

void EncodeOpenJpeg(const Image& source, ByteStream* file, bool jp2, bool grey) {
  const int w = source.Width(), h = source.Height();
  const int n = grey ? 1 : 3;
  opj_image_cmptparm_t parms[3];
  std::memset(parms, 0, sizeof parms);
  for (int i = 0; i < n; ++i) {
    parms[i].dx = parms[i].dy = 1;
    parms[i].w = OPJ_UINT32(w);
    parms[i].h = OPJ_UINT32(h);
    parms[i].prec = 8;
    parms[i].sgnd = 0;
  }
  OpjCall call;
  call.image = opj_image_create(OPJ_UINT32(n), parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (call.image == nullptr) RaiseCodecError("error : jas_image_create");
  call.image->x0 = call.image->y0 = 0;
  call.image->x1 = OPJ_UINT32(w);
  call.image->y1 = OPJ_UINT32(h);
  for (int i = 0; i < n; ++i)
    if (call.image->comps[i].data == nullptr) RaiseCodecError("error : can't allocate memory");

  std::vector<uint8_t> line;
  if (grey) line.resize(size_t(w));
  for (int y = 0; y < h; ++y) {
    const size_t base = size_t(y) * size_t(w);
    if (grey) {
      ReadIndexRow(source, y, line.data());
      int32_t* d = call.image->comps[0].data + base;
      for (int x = 0; x < w; ++x) d[x] = line[x];
    } else {
      const uint8_t* src = RowAt(source, int64_t(h) - 1 - y);
      int32_t* r = call.image->comps[0].data + base;
      int32_t* g = call.image->comps[1].data + base;
      int32_t* b = call.image->comps[2].data + base;
      for (int x = 0; x < w; ++x, src += 3) {
        b[x] = src[0];
        g[x] = src[1];
        r[x] = src[2];
      }
    }
  }

  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.cp_disto_alloc = 1;
  params.tcp_rates[0] = J2kCompressionRatio(source.Quality());
  params.numresolution = J2kResolutionCount(w, h);
  params.tcp_mct = char(n == 3 ? 1 : 0);

  call.codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (call.codec == nullptr) RaiseCodecError("cannot initialize jasper");
  InstallHandlers(call.codec);
  if (!opj_setup_encoder(call.codec, &params, call.image)) RaiseCodecError("error: cannot encode image\n");

  StreamContext ctx{file, file->Position()};
  if (ctx.base < 0) RaiseCodecError("error: cannot open standard output");
  call.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  if (call.stream == nullptr) RaiseCodecError("error: cannot open standard output");
  opj_stream_set_user_data(call.stream, &ctx, nullptr);
  opj_stream_set_write_function(call.stream, J2kWrite);
  opj_stream_set_skip_function(call.stream, J2kSkip);
  opj_stream_set_seek_function(call.stream, J2kSeek);
  if (!opj_start_compress(call.codec, call.image, call.stream) || !opj_encode(call.codec, call.stream) ||
      !opj_end_compress(call.codec, call.stream))
    RaiseCodecError("error: cannot encode image\n");
}

}  // namespace

J2kKind DetectJ2kKind(const uint8_t* head, size_t size) {
  static const uint8_t kJp2[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  if (size >= 12 && std::memcmp(head, kJp2, 12) == 0) return J2kKind::Jp2;
  if (size >= 4 && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51)
    return J2kKind::CodeStream;
  if (size >= 4 && head[0] == 0x59 && head[1] == 0xA6 && head[2] == 0x6A && head[3] == 0x95)
    return J2kKind::Ras;
  if (size >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return J2kKind::Pnm;
  if (size >= 2 && head[0] == 'P' && head[1] == 'G') return J2kKind::Pgx;
  return J2kKind::Unknown;
}

std::string J2kRateText(int quality) {
  char text[32];
  std::snprintf(text, sizeof text, "rate=%.3f", quality / 100.0);
  return text;
}

float J2kCompressionRatio(int quality) {
  // The rate is the wanted fraction of the uncompressed size, as the option text gives it;
  // OpenJPEG takes its inverse. A rate of 1 or more is lossless, and a rate of 0 is raised to
  // the smallest the text can express (0.001, a ratio of 1000).
  const std::string text = J2kRateText(quality);
  double rate = std::atof(text.c_str() + 5);
  if (rate >= 1.0) return 0.0f;
  if (rate < 0.001) rate = 0.001;
  return float(1.0 / rate);
}

int J2kResolutionCount(int width, int height) {
  int smaller = std::max(1, std::min(width, height));
  int levels = 1;
  while (smaller > 1 && levels < 6) {
    smaller >>= 1;
    ++levels;
  }
  return levels;
}

ImageJ2K::ImageJ2K() : Image(ImageFormat::AutoDetect) {}

bool ImageJ2K::DecodeFrom(ByteStream* file, int format) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("error: cannot open standard input");
    const int64_t start = file->Position();
    uint8_t head[12] = {};
    const size_t got = file->ReadItems(head, 1, sizeof head);
    if (!file->SeekTo(start, 0)) RaiseCodecError("error: cannot open standard input");
    const J2kKind kind = DetectJ2kKind(head, got);
    switch (kind) {
      case J2kKind::Jp2:
      case J2kKind::CodeStream:
        DecodeOpenJpeg(*this, file, kind == J2kKind::Jp2, format);
        break;
      case J2kKind::Pnm:
        DecodePnm(*this, ReadRemaining(file, "error: cannot allocate memory"), format);
        break;
      case J2kKind::Ras:
        DecodeRas(*this, ReadRemaining(file, "error: cannot allocate memory"), format);
        break;
      case J2kKind::Pgx:
        DecodePgx(*this, ReadRemaining(file, "error: cannot allocate memory"), format);
        break;
      default:
        RaiseCodecError("error: cannot load image data");
    }
    return true;
  });
}

bool ImageJ2K::EncodeTo(ByteStream* file, int format) {
  return RunCodec(*this, [&] {
    CheckEncoderInputs(*this, file);
    const bool grey = Bpp() != 24;
    if (grey && !IsIdentityGray()) RaiseCodecError("JasPer can save only RGB or GrayScale images");
    switch (format) {
      case ImageFormat::Jp2:
        EncodeOpenJpeg(*this, file, true, grey);
        break;
      case ImageFormat::Jpc:
        EncodeOpenJpeg(*this, file, false, grey);
        break;
      case ImageFormat::Pgx:
        if (!grey) RaiseCodecError("PGX can save only GrayScale images");
        EncodePgx(*this, file);
        break;
      case ImageFormat::Pnm:
        EncodePnm(*this, file);
        break;
      case ImageFormat::Ras:
        EncodeRas(*this, file);
        break;
      default:
        RaiseCodecError("error: cannot encode image\n");
    }
    if (!file->FlushOut()) RaiseCodecError("error: cannot encode image\n");
    return true;
  });
}
