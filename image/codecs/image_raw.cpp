#include "image/codecs/image_raw.h"

#include <libraw/libraw.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/codecs/tiff_orient.h"
#include "image/format_table.h"
#include "image/image_codec.h"
#include "image/image_metadata.h"

namespace {

void CheckRaw(int status) {
  if (status == LIBRAW_SUCCESS) return;
  if (status == LIBRAW_CANCELLED_BY_CALLBACK) RaiseCodecError(kCodecCancelled);
  RaiseCodecError(std::string("RAW decoder: ") + libraw_strerror(status));
}

struct ProcessedImage {
  libraw_processed_image_t* image = nullptr;
  ~ProcessedImage() {
    if (image != nullptr) LibRaw::dcraw_clear_mem(image);
  }
};

// A stop request ends LibRaw's work at its next step; the escape word -1 (size only) is none.
int ProgressFn(void* data, LibRaw_progress, int, int) {
  const ImageSettings& s = static_cast<const Image*>(data)->Settings();
  return CancelTokenSet(s) || (s.escape != 0 && s.escape != -1) ? 1 : 0;
}

// LibRaw's turn of the picture as an EXIF orientation: 3 half a turn, 5 a quarter
// anti-clockwise, 6 a quarter clockwise.
int OrientationOfFlip(int flip) {
  switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
  }
}

// The 8-bit RGB rows LibRaw made, top row first, into the image's bottom-up rows.
void StoreRgb(Image& image, const libraw_processed_image_t& p) {
  const int w = p.width, h = p.height;
  if (image.Create(w, h, 24, ImageFormat::Raw) == nullptr) RaiseCodecError("can't allocate memory");
  for (int r = 0; r < h; ++r) {
    const uint8_t* in = p.data + size_t(r) * size_t(w) * 3;
    uint8_t* out = image.RowPointer(h - 1 - r);
    for (int x = 0; x < w; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

// The camera's tags for a file built as TIFF: the texts of its first directory and its EXIF
// and GPS directories; else make, model and time as LibRaw read them.
std::vector<uint8_t> CameraExif(const std::vector<uint8_t>& file, const LibRaw& raw) {
  const bool sized = file.size() >= 8;
  const bool little = sized && file[0] == 'I' && file[1] == 'I' && file[2] == 42 && file[3] == 0;
  const bool big = sized && file[0] == 'M' && file[1] == 'M' && file[2] == 0 && file[3] == 42;
  if (little || big) {
    auto u16 = [&](uint64_t at) { return big ? GetBE16(&file[at]) : GetLE16(&file[at]); };
    auto u32 = [&](uint64_t at) { return big ? GetBE32(&file[at]) : GetLE32(&file[at]); };
    const uint64_t ifd0 = u32(4);
    uint64_t exifIfd = 0, gpsIfd = 0;
    if (ifd0 + 2 <= file.size()) {
      const uint64_t count = u16(ifd0);
      for (uint64_t i = 0; i < count && ifd0 + 2 + 12 * (i + 1) <= file.size(); ++i) {
        const uint64_t entry = ifd0 + 2 + 12 * i;
        const uint16_t tag = u16(entry), type = u16(entry + 2);
        if ((type == 4 || type == 13) && u32(entry + 4) == 1) {
          if (tag == 0x8769) exifIfd = u32(entry + 8);
          if (tag == 0x8825) gpsIfd = u32(entry + 8);
        }
      }
    }
    const TiffReadAt read = [&file](uint64_t offset, void* out, size_t size) {
      if (offset > file.size() || size > file.size() - offset) return false;
      std::memcpy(out, file.data() + offset, size);
      return true;
    };
    std::vector<uint8_t> exif = ExifFromTiffFile(big, ExifTextsOf(file), exifIfd, gpsIfd, read);
    if (!exif.empty()) return exif;
  }
  std::vector<ExifText> texts;
  if (raw.imgdata.idata.make[0] != '\0') texts.push_back({271, raw.imgdata.idata.make});
  if (raw.imgdata.idata.model[0] != '\0') texts.push_back({272, raw.imgdata.idata.model});
  const time_t when = raw.imgdata.other.timestamp;
  std::tm tm{};
  if (when > 0 && gmtime_r(&when, &tm) != nullptr) {
    char date[80];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    texts.push_back({306, date});
  }
  return ExifFromTexts(texts);
}

// The camera's preview picture, turned upright; false when the file holds none this reader
// takes.
bool DecodePreview(Image& image, LibRaw& raw) {
  if (raw.unpack_thumb() != LIBRAW_SUCCESS) return false;
  int status = 0;
  ProcessedImage thumb;
  thumb.image = raw.dcraw_make_mem_thumb(&status);
  if (thumb.image == nullptr || status != LIBRAW_SUCCESS) return false;
  const libraw_processed_image_t& t = *thumb.image;
  if (t.type == LIBRAW_IMAGE_JPEG) {
    MemoryStream stream = MakeReadStream(t.data, t.data_size);
    Image jpeg;
    jpeg.CopySettingsFrom(image);
    const FormatRow* row = FindFormat(ImageFormat::Jpg);
    if (row == nullptr || !row->decode(jpeg, &stream, ImageFormat::Jpg, DecodeReport::Nothing) ||
        jpeg.Bpp() != 24)
      return false;
    if (image.Create(jpeg.Width(), jpeg.Height(), 24, ImageFormat::Raw) == nullptr)
      RaiseCodecError("can't allocate memory");
    for (int y = 0; y < jpeg.Height(); ++y)
      std::memcpy(image.RowPointer(y), jpeg.RowPointer(y), size_t(jpeg.Width()) * 3);
  } else if (t.type == LIBRAW_IMAGE_BITMAP && t.colors == 3 && t.bits == 8 &&
             uint64_t(t.width) * t.height * 3 <= t.data_size) {
    StoreRgb(image, t);
  } else {
    return false;
  }
  const int orientation = OrientationOfFlip(raw.imgdata.sizes.flip);
  if (orientation > 1 && !ApplyTiffOrientation(image, orientation))
    RaiseCodecError("can't allocate memory");
  return true;
}

}  // namespace

ImageRAW::ImageRAW() : Image(ImageFormat::Raw) {}

bool ImageRAW::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("null file handler");
    ResetTransparency(*this);
    std::vector<uint8_t> data = ReadRest(file);
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    libraw_output_params_t& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1;  // sRGB
    params.output_bps = 8;
    if (GetFormatOption(ImageFormat::Raw) & RawOption::HalfSize) params.half_size = 1;
    raw->set_progress_handler(ProgressFn, this);
    CheckRaw(raw->open_buffer(data.data(), data.size()));

    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    const bool turned = (sizes.flip & 4) != 0;
    // The sensor data at 16 bits and the four-channel work picture at 64 bits per pixel.
    if (sizes.width == 0 || sizes.height == 0 ||
        !ImageSizeAllowed(sizes.raw_width, sizes.raw_height, 16) ||
        !ImageSizeAllowed(sizes.width, sizes.height, 64))
      RaiseCodecError(kCodecTooLarge);
    if (Settings().escape == -1) {
      Header().biWidth = turned ? sizes.height : sizes.width;
      Header().biHeight = turned ? sizes.width : sizes.height;
      Header().biBitCount = 24;
      SetLastError("output dimensions returned");
      return true;
    }
    const bool preview = (GetFormatOption(ImageFormat::Raw) & RawOption::EmbeddedPreview) != 0;
    if (!(preview && DecodePreview(*this, *raw))) {
      if (StopRequested(Settings())) RaiseCodecError(kCodecCancelled);
      CheckRaw(raw->unpack());
      CheckRaw(raw->dcraw_process());
      int status = 0;
      ProcessedImage processed;
      processed.image = raw->dcraw_make_mem_image(&status);
      CheckRaw(status);
      if (processed.image == nullptr || processed.image->type != LIBRAW_IMAGE_BITMAP ||
          processed.image->colors != 3 || processed.image->bits != 8 ||
          uint64_t(processed.image->width) * processed.image->height * 3 >
              processed.image->data_size)
        RaiseCodecError("RAW decoder: unsupported picture layout");
      StoreRgb(*this, *processed.image);
    }
    Settings().frameCount = 1;
    Settings().metadata = MakeMetadata(CameraExif(data, *raw), {}, {});
    return true;
  });
}
