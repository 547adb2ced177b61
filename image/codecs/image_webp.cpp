#include "image/codecs/image_webp.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "image/image_codec.h"
#include "image/image_metadata.h"
#include "image/pixel_access.h"

namespace {

constexpr const char* kNotWebp = "Not a WebP file";
constexpr const char* kCancelled = "Cancelled";
constexpr const char* kTooLarge = "IMAGE_MAX_MEMORY exceeded";
constexpr const char* kFrameNotFound = "WebP frame not found";
// Compressed bytes handed to the decoder between two looks at the cancel word.
constexpr size_t kSlice = size_t(1) << 18;

const char* DecodeStatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "WebP decoder: out of memory";
    case VP8_STATUS_INVALID_PARAM: return "WebP decoder: invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "WebP decoder: bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP decoder: unsupported feature";
    case VP8_STATUS_USER_ABORT: return kCancelled;
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP decoder: file is truncated";
    default: return "WebP decoder: unknown error";
  }
}

const char* EncodeErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "WebP encoder: out of memory";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "WebP encoder: invalid configuration";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "WebP encoder: picture size not supported";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "WebP encoder: partition too big";
    case VP8_ENC_ERROR_BAD_WRITE: return "write error";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "WebP encoder: file too big";
    case VP8_ENC_ERROR_USER_ABORT: return kCancelled;
    default: return "WebP encoder: unknown error";
  }
}

// ---------------------------------------------------------------------------------------------
// Reading

// The RIFF container from the stream's position: its declared length, cut to what the stream
// holds, so that a header cannot ask for more memory than the file has.
std::vector<uint8_t> ReadContainer(ByteStream* file) {
  uint8_t head[12];
  ReadExact(file, head, sizeof(head), kNotWebp);
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0)
    RaiseCodecError(kNotWebp);
  const uint64_t declared = uint64_t(GetLE32(head + 4)) + 8;
  if (declared < sizeof(head)) RaiseCodecError(kNotWebp);
  const int64_t here = file->Position(), length = file->Length();
  const uint64_t available =
      length >= here && here >= 0 ? uint64_t(length - here) + sizeof(head) : sizeof(head);
  const uint64_t size = declared < available ? declared : available;
  if (!BufferSizeAllowed(size)) RaiseCodecError(kTooLarge);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  std::memcpy(data.data(), head, sizeof(head));
  // A short read leaves a truncated file, which the decoder reports as such.
  const size_t got = file->ReadItems(data.data() + sizeof(head), 1, data.size() - sizeof(head));
  data.resize(sizeof(head) + got);
  return data;
}

// Splits top-down rows of blue, green, red, alpha into the image's rows and alpha plane.
void StoreBgra(Image& image, const uint8_t* bgra, size_t stride, bool withAlpha) {
  const int w = image.Width(), h = image.Height();
  uint8_t* alpha = withAlpha ? image.AlphaPlane() : nullptr;
  for (int r = 0; r < h; ++r) {
    const int y = h - 1 - r;
    const uint8_t* in = bgra + size_t(r) * stride;
    uint8_t* out = image.RowPointer(y);
    uint8_t* a = alpha != nullptr ? alpha + size_t(y) * size_t(w) : nullptr;
    for (int x = 0; x < w; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      if (a != nullptr) a[x] = in[3];
    }
  }
}

struct IdecHolder {
  WebPIDecoder* idec = nullptr;
  WebPDecoderConfig* config = nullptr;
  ~IdecHolder() {
    if (idec != nullptr) WebPIDelete(idec);
    if (config != nullptr) WebPFreeDecBuffer(&config->output);
  }
};

// A still picture, decoded straight into the image's rows (flipped to bottom-up), or, with
// alpha, into a work buffer that is then split.
// A picture smaller than the file's (a decode scale) is scaled by libwebp while it decodes.
void DecodeStill(Image& image, const std::vector<uint8_t>& data, const WebPBitstreamFeatures& f) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) RaiseCodecError("WebP decoder: version mismatch");
  config.input = f;
  const int width = image.Width(), height = image.Height();
  if (width != f.width || height != f.height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  std::vector<uint8_t> work;
  if (f.has_alpha) {
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (!BufferSizeAllowed(bytes)) RaiseCodecError(kTooLarge);
    work.resize(size_t(bytes));
    config.output.colorspace = MODE_BGRA;
    config.output.u.RGBA.rgba = work.data();
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = work.size();
  } else {
    config.options.flip = 1;
    config.output.colorspace = MODE_BGR;
    config.output.u.RGBA.rgba = image.Pixels();
    config.output.u.RGBA.stride = int(image.RowBytes());
    config.output.u.RGBA.size = size_t(image.ImageBytes());
  }
  config.output.is_external_memory = 1;

  IdecHolder holder;
  holder.config = &config;
  holder.idec = WebPIDecode(nullptr, 0, &config);
  if (holder.idec == nullptr) RaiseCodecError(DecodeStatusText(VP8_STATUS_OUT_OF_MEMORY));
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (size_t fed = 0; status == VP8_STATUS_SUSPENDED && fed < data.size();) {
    if (StopRequested(image.Settings())) RaiseCodecError(kCancelled);
    fed = data.size() - fed > kSlice ? fed + kSlice : data.size();
    status = WebPIUpdate(holder.idec, data.data(), fed);
  }
  if (status != VP8_STATUS_OK) RaiseCodecError(DecodeStatusText(status));
  if (f.has_alpha) StoreBgra(image, work.data(), size_t(width) * 4, true);
}

struct AnimHolder {
  WebPAnimDecoder* dec = nullptr;
  ~AnimHolder() {
    if (dec != nullptr) WebPAnimDecoderDelete(dec);
  }
};

// Opens the animation decoder on `data` (BGRA, on this thread) into `holder`: its canvas must
// have the picture's size. Sets the picture's frame count.
WebPAnimInfo OpenAnimation(Image& image, const std::vector<uint8_t>& data, AnimHolder& holder) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) RaiseCodecError("WebP decoder: version mismatch");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  WebPData input = {data.data(), data.size()};
  holder.dec = WebPAnimDecoderNew(&input, &options);
  if (holder.dec == nullptr) RaiseCodecError(DecodeStatusText(VP8_STATUS_BITSTREAM_ERROR));
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(holder.dec, &info) || int(info.canvas_width) != image.Width() ||
      int(info.canvas_height) != image.Height())
    RaiseCodecError(DecodeStatusText(VP8_STATUS_BITSTREAM_ERROR));
  image.Settings().frameCount = int32_t(info.frame_count);
  return info;
}

// Frame `frame` (from 0) of an animation as the canvas shows it then.
void DecodeFrame(Image& image, const std::vector<uint8_t>& data, bool withAlpha, int frame) {
  AnimHolder holder;
  const WebPAnimInfo info = OpenAnimation(image, data, holder);
  if (frame < 0 || uint32_t(frame) >= info.frame_count) RaiseCodecError(kFrameNotFound);
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  // Each frame is drawn over the canvas the ones before it left.
  for (int k = 0; k <= frame; ++k) {
    if (StopRequested(image.Settings())) RaiseCodecError(kCancelled);
    if (!WebPAnimDecoderGetNext(holder.dec, &canvas, &timestamp) || canvas == nullptr)
      RaiseCodecError(DecodeStatusText(VP8_STATUS_BITSTREAM_ERROR));
  }
  StoreBgra(image, canvas, size_t(image.Width()) * 4, withAlpha);
}

// Every frame of an animation as the canvas shows it after each: frame 0 into `image`, the
// others as its frames (image/frames.h), with their durations, disposal, blend and the loop
// count. A frame that cannot be decoded after the first ends the animation there, with a
// warning; all frames together stay within the memory limit.
void DecodeAllFrames(Image& image, const std::vector<uint8_t>& data, bool withAlpha) {
  AnimHolder holder;
  const WebPAnimInfo info = OpenAnimation(image, data, holder);
  const int w = image.Width(), h = image.Height();
  const WebPDemuxer* demux = WebPAnimDecoderGetDemuxer(holder.dec);
  auto sequence = std::make_shared<FrameSequence>();
  sequence->loopCount = int(std::min<uint32_t>(info.loop_count, 65535));
  const uint64_t frameBits = uint64_t(w) * uint64_t(h) * (withAlpha ? 32 : 24);
  int previous = 0;
  for (uint32_t k = 0; k < info.frame_count; ++k) {
    if (StopRequested(image.Settings())) RaiseCodecError(kCancelled);
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(holder.dec, &canvas, &timestamp) || canvas == nullptr) {
      if (k == 0) RaiseCodecError(DecodeStatusText(VP8_STATUS_BITSTREAM_ERROR));
      image.AddWarning(("WebP frame " + std::to_string(k + 1) + " cannot be decoded: " +
                        std::to_string(k) + " frames kept").c_str());
      break;
    }
    if (frameBits * (k + 1) / 256 > ImageMemoryLimit()) RaiseCodecError(kTooLarge);
    Image* out = &image;
    std::unique_ptr<Image> later;
    if (k > 0) {
      later = std::make_unique<Image>(w, h, 24, ImageFormat::Webp);
      if (!later->HasBlock()) RaiseCodecError("can't allocate memory");
      if (withAlpha) {
        later->CreateAlpha();
        if (!later->HasAlpha()) RaiseCodecError("can't allocate memory");
      }
      out = later.get();
    }
    StoreBgra(*out, canvas, size_t(w) * 4, withAlpha);
    FrameTiming timing;
    timing.delayMs = std::max(0, timestamp - previous);
    previous = timestamp;
    WebPIterator it;
    if (demux != nullptr && WebPDemuxGetFrame(demux, int(k) + 1, &it)) {
      timing.disposal = it.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND ? FrameDisposal::Background
                                                                         : FrameDisposal::Keep;
      timing.blend = it.blend_method == WEBP_MUX_BLEND ? FrameBlend::Over : FrameBlend::Replace;
      WebPDemuxReleaseIterator(&it);
    }
    sequence->timing.push_back(timing);
    if (later) sequence->more.push_back(std::move(later));
  }
  if (sequence->Count() > 1) image.SetFrames(std::move(sequence));
}

// ---------------------------------------------------------------------------------------------
// Writing

struct PictureHolder {
  WebPPicture picture;
  bool allocated = false;
  ~PictureHolder() {
    if (allocated) WebPPictureFree(&picture);
  }
};

struct WriteTarget {
  ByteStream* file = nullptr;
  const Image* image = nullptr;
  // Set when metadata is to be added: the encoded file is gathered here first.
  std::vector<uint8_t>* buffer = nullptr;
};

int WriteFn(const uint8_t* data, size_t size, const WebPPicture* picture) {
  auto* target = static_cast<WriteTarget*>(picture->custom_ptr);
  if (target->buffer != nullptr) {
    target->buffer->insert(target->buffer->end(), data, data + size);
    return 1;
  }
  return size == 0 || target->file->WriteItems(data, 1, size) == size;
}

struct MuxHolder {
  WebPMux* mux = nullptr;
  WebPData assembled{};
  ~MuxHolder() {
    WebPDataClear(&assembled);
    if (mux != nullptr) WebPMuxDelete(mux);
  }
};

// The metadata chunks a WebP file takes: EXIF (as its TIFF structure), an RGB profile, XMP.
struct WebpMetadata {
  std::vector<uint8_t> exif, icc, xmp;
  bool Empty() const { return exif.empty() && icc.empty() && xmp.empty(); }
};

WebpMetadata PlanWebpMetadata(const Image& image) {
  WebpMetadata m;
  const ImageMetadata* metadata = image.Settings().metadata.get();
  if (metadata == nullptr) return m;
  m.exif = ExifForOutput(metadata->exif, image.Width(), image.Height());
  if (IccProfileFits(metadata->icc, false)) m.icc = metadata->icc;
  m.xmp = metadata->xmp;
  return m;
}

// The encoded file with the metadata chunks added, written to the stream.
void WriteWithMetadata(ByteStream* file, const std::vector<uint8_t>& encoded,
                       const WebpMetadata& m) {
  MuxHolder holder;
  const WebPData image{encoded.data(), encoded.size()};
  holder.mux = WebPMuxCreate(&image, 0);
  if (holder.mux == nullptr) RaiseCodecError("WebP encoder: out of memory");
  const std::pair<const char*, const std::vector<uint8_t>*> chunks[] = {
      {"ICCP", &m.icc}, {"EXIF", &m.exif}, {"XMP ", &m.xmp}};
  for (const auto& [fourcc, bytes] : chunks) {
    if (bytes->empty()) continue;
    const WebPData chunk{bytes->data(), bytes->size()};
    if (WebPMuxSetChunk(holder.mux, fourcc, &chunk, 0) != WEBP_MUX_OK)
      RaiseCodecError("WebP encoder: out of memory");
  }
  if (WebPMuxAssemble(holder.mux, &holder.assembled) != WEBP_MUX_OK)
    RaiseCodecError("WebP encoder: out of memory");
  WriteExact(file, holder.assembled.bytes, holder.assembled.size);
}

int ProgressFn(int, const WebPPicture* picture) {
  auto* target = static_cast<WriteTarget*>(picture->custom_ptr);
  return !StopRequested(target->image->Settings());
}

// Fills the picture's ARGB pixels, top row first, from the image's colours and transparency.
void FillArgb(const Image& image, WebPPicture& picture) {
  const SourceView view(image);
  const int w = image.Width(), h = image.Height();
  const bool palette = image.Bpp() != 24;
  const bool alphaPalette = palette && image.Settings().alphaPalette;
  const int t = image.TransparentIndex();
  const int transparentIndex = palette && !alphaPalette && t < image.PaletteSize() ? t : -1;
  const unsigned alphaMax = image.Settings().alphaMax;
  for (int r = 0; r < h; ++r) {
    const int y = h - 1 - r;
    const uint8_t* row = view.Row(y);
    const uint8_t* alpha = view.alpha != nullptr ? view.alpha + size_t(y) * size_t(w) : nullptr;
    uint32_t* out = picture.argb + size_t(r) * size_t(picture.argb_stride);
    for (int x = 0; x < w; ++x) {
      RGBQUAD c;
      unsigned a = 255;
      if (!palette) {
        const uint8_t* p = row + 3 * size_t(x);
        c = MakeRgbQuad(p[2], p[1], p[0]);
      } else {
        const int index = view.Index(row, x);
        c = view.palette[index];
        if (alphaPalette) a = c.rgbReserved;
        else if (index == transparentIndex) a = 0;
      }
      if (alpha != nullptr) a = a * alpha[x] / 255;
      a = a * alphaMax / 255;
      out[x] = (uint32_t(a) << 24) | (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) |
               uint32_t(c.rgbBlue);
    }
  }
}

// The payload of a container chunk, or empty.
std::vector<uint8_t> WebpChunk(const WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator chunk;
  std::vector<uint8_t> data;
  if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk) && chunk.chunk.bytes != nullptr)
    data.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return data;
}

// EXIF, ICC profile and XMP chunks of an extended container; none for a simple file.
ImageMetadataPtr ReadWebpMetadata(const std::vector<uint8_t>& file) {
  WebPData data{file.data(), file.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux == nullptr) return nullptr;
  const uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
  std::vector<uint8_t> exif, icc, xmp;
  if (flags & EXIF_FLAG) {
    const std::vector<uint8_t> payload = WebpChunk(demux, "EXIF");
    exif = ExifFromPayload(payload.data(), payload.size());
  }
  if (flags & ICCP_FLAG) icc = WebpChunk(demux, "ICCP");
  if (flags & XMP_FLAG) xmp = WebpChunk(demux, "XMP ");
  WebPDemuxDelete(demux);
  return MakeMetadata(std::move(exif), std::move(icc), std::move(xmp));
}

}  // namespace

ImageWEBP::ImageWEBP() : Image(ImageFormat::Webp) {}

bool ImageWEBP::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("null file handler");
    ResetTransparency(*this);
    const std::vector<uint8_t> data = ReadContainer(file);
    WebPBitstreamFeatures f;
    const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &f);
    if (status != VP8_STATUS_OK) RaiseCodecError(DecodeStatusText(status));
    // The declared size is checked before any pixel memory is taken (an animation's canvas
    // too, which its decoder allocates at once).
    if (!ImageSizeAllowed(f.width, f.height, 32)) RaiseCodecError(kTooLarge);
    if (Settings().escape == -1) {
      Header().biWidth = f.width;
      Header().biHeight = f.height;
      Header().biBitCount = 24;
      SetLastError("output dimensions returned");
      return true;
    }
    // A decode scale of N > 1 gives a still picture of ceil(side / N) on each side.
    const int scale = f.has_animation ? 1 : std::max(1, int(DecodeScale()));
    const int width = (f.width + scale - 1) / scale, height = (f.height + scale - 1) / scale;
    if (Create(width, height, 24, ImageFormat::Webp) == nullptr)
      RaiseCodecError("can't allocate memory");
    if (scale > 1) {
      Settings().fileWidth = f.width;
      Settings().fileHeight = f.height;
    }
    if (f.has_alpha) {
      CreateAlpha();
      if (!HasAlpha()) RaiseCodecError("can't allocate memory");
    }
    SetFormatOption(f.format == 2 ? WebpOption::Lossless : 0, ImageFormat::Webp);
    Settings().frameCount = 1;
    if (f.has_animation && Settings().readAllFrames) {
      DecodeAllFrames(*this, data, f.has_alpha != 0);
    } else if (f.has_animation) {
      DecodeFrame(*this, data, f.has_alpha != 0, Settings().frameToRead);
    } else {
      if (Settings().frameToRead != 0) RaiseCodecError(kFrameNotFound);
      DecodeStill(*this, data, f);
    }
    Settings().metadata = ReadWebpMetadata(data);
    return true;
  });
}

namespace {

struct AnimEncoderHolder {
  WebPAnimEncoder* enc = nullptr;
  WebPData assembled{};
  ~AnimEncoderHolder() {
    WebPDataClear(&assembled);
    if (enc != nullptr) WebPAnimEncoderDelete(enc);
  }
};

}  // namespace

void ImageWEBP::EncodeFrames(ByteStream* file, const WebPConfig& config) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) RaiseCodecError("WebP encoder: version mismatch");
  options.anim_params.loop_count = std::clamp(Frames()->loopCount, 0, 65535);
  AnimEncoderHolder holder;
  holder.enc = WebPAnimEncoderNew(Width(), Height(), &options);
  if (holder.enc == nullptr) RaiseCodecError(EncodeErrorText(VP8_ENC_ERROR_OUT_OF_MEMORY));
  // The encoder codes its own copies of each frame, so a stop is seen between frames.
  int timestamp = 0;
  for (int i = 0; i < FrameTotal(); ++i) {
    const Image& frame = FrameAt(i);
    if (CancelTokenSet(Settings())) RaiseCodecError(kCancelled);
    if (frame.Width() != Width() || frame.Height() != Height())
      RaiseCodecError("WebP animation frames differ in size");
    if (frame.Bpp() != 1 && frame.Bpp() != 4 && frame.Bpp() != 8 && frame.Bpp() != 24)
      RaiseCodecError("WebP encoder: unsupported bit depth");
    PictureHolder picture;
    if (!WebPPictureInit(&picture.picture)) RaiseCodecError("WebP encoder: version mismatch");
    picture.picture.use_argb = 1;
    picture.picture.width = Width();
    picture.picture.height = Height();
    if (!WebPPictureAlloc(&picture.picture)) RaiseCodecError(EncodeErrorText(VP8_ENC_ERROR_OUT_OF_MEMORY));
    picture.allocated = true;
    FillArgb(frame, picture.picture);
    if (!WebPAnimEncoderAdd(holder.enc, &picture.picture, timestamp, &config))
      RaiseCodecError(picture.picture.error_code != VP8_ENC_OK
                          ? EncodeErrorText(picture.picture.error_code)
                          : std::string("WebP encoder: ") + WebPAnimEncoderGetError(holder.enc));
    // Each frame lasts at least a millisecond: the encoder takes times that only go forward.
    timestamp += std::max(1, FrameTimingAt(i).delayMs);
  }
  if (!WebPAnimEncoderAdd(holder.enc, nullptr, timestamp, nullptr) ||
      !WebPAnimEncoderAssemble(holder.enc, &holder.assembled))
    RaiseCodecError(std::string("WebP encoder: ") + WebPAnimEncoderGetError(holder.enc));
  const WebpMetadata metadata = PlanWebpMetadata(*this);
  if (metadata.Empty()) {
    WriteExact(file, holder.assembled.bytes, holder.assembled.size);
  } else {
    WriteWithMetadata(file, std::vector<uint8_t>(holder.assembled.bytes,
                                                 holder.assembled.bytes + holder.assembled.size),
                      metadata);
  }
  if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError("write error");
}

bool ImageWEBP::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&] {
    CheckEncoderInputs(*this, file);
    if (Bpp() != 1 && Bpp() != 4 && Bpp() != 8 && Bpp() != 24)
      RaiseCodecError("WebP encoder: unsupported bit depth");
    if (Width() > WEBP_MAX_DIMENSION || Height() > WEBP_MAX_DIMENSION)
      RaiseCodecError("WebP pictures are at most 16383 pixels a side");

    const uint32_t options = GetFormatOption(ImageFormat::Webp);
    const bool lossless = (options & WebpOption::Lossless) != 0;
    WebPConfig config;
    if (!WebPConfigInit(&config)) RaiseCodecError("WebP encoder: version mismatch");
    if (lossless) {
      config.lossless = 1;
      config.exact = 1;
      const uint32_t near = (options & WebpOption::NearLosslessMask) >> WebpOption::NearLosslessShift;
      if (near >= 1 && near <= 100) config.near_lossless = int(near) - 1;
    } else {
      config.quality = float(Quality() > 100 ? 100 : Quality());
    }
    const uint32_t method = (options & WebpOption::MethodMask) >> WebpOption::MethodShift;
    if (method >= 1 && method <= 7) config.method = int(method) - 1;
    if (!WebPValidateConfig(&config)) RaiseCodecError(EncodeErrorText(VP8_ENC_ERROR_INVALID_CONFIGURATION));
    if (FrameTotal() > 1) {
      EncodeFrames(file, config);
      return true;
    }

    PictureHolder holder;
    WebPPicture& picture = holder.picture;
    if (!WebPPictureInit(&picture)) RaiseCodecError("WebP encoder: version mismatch");
    picture.use_argb = 1;
    picture.width = Width();
    picture.height = Height();
    if (!WebPPictureAlloc(&picture)) RaiseCodecError(EncodeErrorText(VP8_ENC_ERROR_OUT_OF_MEMORY));
    holder.allocated = true;
    FillArgb(*this, picture);

    const WebpMetadata metadata = PlanWebpMetadata(*this);
    std::vector<uint8_t> encoded;
    WriteTarget target{file, this, metadata.Empty() ? nullptr : &encoded};
    picture.writer = WriteFn;
    picture.custom_ptr = &target;
    picture.progress_hook = ProgressFn;
    if (!WebPEncode(&config, &picture)) RaiseCodecError(EncodeErrorText(picture.error_code));
    if (!metadata.Empty()) WriteWithMetadata(file, encoded, metadata);
    if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError("write error");
    return true;
  });
}
