#include "image/codecs/image_png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "image/codecs/apng.h"
#include "image/image_codec.h"
#include "image/image_metadata.h"
#include "image/ops/colour_convert.h"
#include "image/pixel_access.h"
#include "image/resolution.h"

// libpng reports fatal errors by a longjmp to the setjmp of the frame that drives it. The
// library objects and work buffers therefore live in state records owned by the codec's entry
// frame, and the frames that call setjmp (ReadPng, WritePng) and the callbacks hold nothing
// with a destructor.

namespace {

constexpr const char* kCreateFailed = "Failed to create PNG structure";
constexpr const char* kInfoFailed = "Failed to initialize PNG info structure";
constexpr const char* kSaveFailed = "Error saving PNG file";
// libpng reads image data in pieces of 8192 bytes and fails a piece the file cannot fill
// whole; in the last pieces of a file it is asked for in small ones, so that a file cut in
// its image data gives the rows that its last bytes hold.
constexpr int64_t kLargePiece = 8192;
constexpr size_t kSmallPiece = 64;

// ---------------------------------------------------------------------------------------------
// Reading

struct PngReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteStream* file = nullptr;
  int64_t fileLength = -1;  // -1 when the stream cannot tell
  bool smallPieces = false;
  uint8_t* work = nullptr;  // malloc'd row or whole-image buffer
  bool rowsDone = false;
  // Rows handed over by the library (all passes together), so that a file cut short in its
  // image data still gives the rows decoded before the cut.
  int rowsRead = 0;
  // Interlaced pixels with alpha are built up in `work` and split into the image at the end.
  bool rowsInWork = false;
  bool unfilled = false;  // the image's raster was not zeroed (CreateUnfilled)
  size_t rowBytes = 0;
  bool widen2 = false;  // 2-bit rows, widened to 4-bit indices once read
  // 16-bit RGB converted to sRGB from its profile as it is read (ImageSettings::wideToSrgb).
  std::unique_ptr<WideRgbToSrgb> wide;
  bool convertedToSrgb = false;
  char message[256] = {};
  char warning[256] = {};  // the library's first warning
  ~PngReadState() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::free(work);
  }
};

void ReadErrorFn(png_structp png, png_const_charp text) {
  auto* s = static_cast<PngReadState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof(s->message), "%s", text != nullptr ? text : "PNG error");
  png_longjmp(png, 1);
}

void SilentWarningFn(png_structp, png_const_charp) {}

// A reading keeps the library's first warning: damage it recovered from (a CRC error in an
// ancillary chunk, extra image data) that the picture may show.
void ReadWarningFn(png_structp png, png_const_charp text) {
  auto* s = static_cast<PngReadState*>(png_get_error_ptr(png));
  if (s->warning[0] == '\0' && text != nullptr)
    std::snprintf(s->warning, sizeof(s->warning), "%s", text);
}

// libpng allocates an ancillary chunk's whole declared length before reading it (a too-large
// length is only a warning), so a 200-byte file can ask for 2 GB. Its own buffers are rows and
// chunks; none of a picture this codec accepts comes near 64 MB.
constexpr size_t kLibraryAllocationLimit = size_t(64) << 20;

png_voidp LimitedMallocFn(png_structp, png_alloc_size_t size) {
  if (size > kLibraryAllocationLimit || !BufferSizeAllowed(size)) return nullptr;
  return std::malloc(size);
}

void FreeFn(png_structp, png_voidp p) { std::free(p); }

void ReadDataFn(png_structp png, png_bytep data, size_t length) {
  auto* s = static_cast<PngReadState*>(png_get_io_ptr(png));
  if (s->file->ReadItems(data, 1, length) != length) png_error(png, "Read Error");
  if (!s->smallPieces && s->fileLength >= 0 &&
      s->fileLength - s->file->Position() < 2 * kLargePiece) {
    png_set_compression_buffer_size(png, kSmallPiece);
    s->smallPieces = true;
  }
}

// Recovered: the library failed in the image data after some rows, which the image keeps (the
// rest stays black); `message` says what went wrong.
enum class ReadResult { Ok, Recovered, LibraryError, Cancelled, TooLarge, NoMemory, Unsupported };

// How the decoded rows are laid out.
enum class Layout {
  Indexed,  // palette or grey indices, 1, 2, 4 or 8 bits, rows stored as they come
  Bgr,      // 8-bit blue, green, red, rows stored as they come
  Bgra,     // 8-bit blue, green, red, alpha, split into pixels and alpha plane
};

// 8-bit value of a background sample at the file's bit depth.
uint8_t SampleTo8(unsigned value, int depth) {
  if (depth == 16) return uint8_t(value >> 8);
  if (depth >= 8) return uint8_t(value);
  const unsigned maxValue = (1u << depth) - 1;
  return uint8_t((value & maxValue) * 255 / maxValue);
}

// Widens a row of 2-bit indices to 4-bit indices in place, from the right so that no source
// byte is overwritten before it is read.
void Widen2To4(uint8_t* row, int width) {
  for (int k = (width + 1) / 2 - 1; k >= 0; --k) {
    const int x0 = 2 * k, x1 = 2 * k + 1;
    const uint8_t a = IndexAt<2>(row, size_t(x0));
    const uint8_t b = x1 < width ? IndexAt<2>(row, size_t(x1)) : 0;
    row[k] = uint8_t((a << 4) | b);
  }
}

void SplitBgra(const uint8_t* in, uint8_t* bgr, uint8_t* alpha, int width) {
  for (int x = 0; x < width; ++x, in += 4, bgr += 3) {
    bgr[0] = in[0];
    bgr[1] = in[1];
    bgr[2] = in[2];
    alpha[x] = in[3];
  }
}

void WidenRows(Image& image) {
  for (int y = 0; y < image.Height(); ++y) Widen2To4(image.RowPointer(y), image.Width());
}

// The interlaced rows with alpha built up in the whole-image buffer, into pixels and alpha.
void SplitWorkRows(Image& image, const PngReadState* s) {
  const int w = image.Width(), h = image.Height();
  uint8_t* alpha = image.AlphaPlane();
  for (int r = 0; r < h; ++r) {
    const int y = h - 1 - r;
    SplitBgra(s->work + size_t(r) * s->rowBytes, image.RowPointer(y),
              alpha + size_t(y) * size_t(w), w);
  }
}

// The conversion of 16-bit RGB rows (big-endian, as PNG stores them) from the file's profile.
std::unique_ptr<WideRgbToSrgb> WideConversion(png_structp png, png_infop info, int channels) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 bytes = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &bytes) == 0 || profile == nullptr)
    return nullptr;
  return std::make_unique<WideRgbToSrgb>(std::vector<uint8_t>(profile, profile + bytes), channels,
                                         std::endian::native == std::endian::little);
}

ReadResult ReadPng(Image& image, PngReadState* s) {
  png_structp png = s->png;
  png_infop info = s->info;
  if (setjmp(png_jmpbuf(png))) {
    // A file cut or damaged after its last image row still gives the whole picture, one cut in
    // its image data the rows decoded before the cut; both with the library's words as the
    // warning. A file of which no row decoded stays an error.
    if (s->rowsDone) return ReadResult::Recovered;
    if (s->rowsRead == 0) return ReadResult::LibraryError;
    // A raster left unfilled (rows of one pass) is black below the last row read, as a
    // zeroed one would be; the row being read when the library failed was not written.
    if (s->unfilled) image.ZeroRows(0, image.Height() - s->rowsRead);
    if (s->rowsInWork) SplitWorkRows(image, s);
    if (s->widen2) WidenRows(image);
    return ReadResult::Recovered;
  }
  png_set_read_fn(png, s, ReadDataFn);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Width, height and depth only (escape word -1): nothing of the pixels is read or allocated.
  // The depth is 32 for a picture with alpha, which it gets as an alpha plane.
  if (image.Settings().escape == -1) {
    image.Header().biWidth = int32_t(std::min<png_uint_32>(width, INT32_MAX));
    image.Header().biHeight = int32_t(std::min<png_uint_32>(height, INT32_MAX));
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
    const bool palette = colorType == PNG_COLOR_TYPE_PALETTE;
    image.Header().biBitCount = uint16_t(alpha && !palette           ? 32
                                         : palette || colorType == PNG_COLOR_TYPE_GRAY ? 8
                                                                                        : 24);
    image.SetLastError("output dimensions returned");
    return ReadResult::Ok;
  }
  if (!ImageSizeAllowed(width, height, 32)) return ReadResult::TooLarge;

  // Asked for sRGB, 16-bit RGB with a profile converts at 16 bits (rows read one by one).
  if (image.Settings().wideToSrgb && depth == 16 && !hasTrns && interlace == PNG_INTERLACE_NONE &&
      (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA))
    s->wide = WideConversion(png, info, colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3);
  const bool wide = s->wide && s->wide->Usable();

  const bool gray = (colorType & PNG_COLOR_MASK_COLOR) == 0;
  Layout layout = Layout::Bgr;
  if (colorType == PNG_COLOR_TYPE_PALETTE) layout = Layout::Indexed;
  else if (colorType == PNG_COLOR_TYPE_GRAY) layout = hasTrns ? Layout::Bgra : Layout::Indexed;
  else if (colorType == PNG_COLOR_TYPE_RGB) layout = hasTrns ? Layout::Bgra : Layout::Bgr;
  else layout = Layout::Bgra;  // grey+alpha, RGBA

  if (!wide) png_set_strip_16(png);
  if (layout == Layout::Bgra) {
    if (gray && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (gray) png_set_gray_to_rgb(png);
  }
  if (layout != Layout::Indexed && !wide) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  // The library's row size, which is what png_read_row fills.
  const size_t rowBytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  const int outDepth = png_get_bit_depth(png, info);
  const int expectedChannels = layout == Layout::Indexed ? 1 : layout == Layout::Bgr ? 3 : 4;
  if (channels != expectedChannels || (layout != Layout::Indexed && outDepth != (wide ? 16 : 8)) ||
      (layout == Layout::Indexed && outDepth > 8))
    return ReadResult::Unsupported;

  const int bpp = layout == Layout::Indexed ? (outDepth == 2 ? 4 : outDepth) : 24;
  // Rows of a file without interlacing are written whole, top to bottom, so the raster needs
  // no zeroing first (a cut file zeroes the rows it did not reach); an interlaced file's
  // passes write parts of rows, and its raster starts zeroed.
  s->unfilled = passes < 2;
  if ((s->unfilled ? image.CreateUnfilled(width, height, bpp, ImageFormat::Png)
                   : image.Create(width, height, bpp, ImageFormat::Png)) == nullptr)
    return ReadResult::NoMemory;
  const int w = int(width), h = int(height);
  if (layout != Layout::Bgra && !wide && rowBytes > image.RowBytes())
    return ReadResult::Unsupported;

  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit) != 0) {
    auto dpi = [unit](png_uint_32 v) {
      const double d = unit == PNG_RESOLUTION_METER ? double(v) * 0.0254 : double(v);
      return d > double(std::numeric_limits<int32_t>::max()) ? 0 : NearestDpi(d);
    };
    image.SetHorizontalDpi(dpi(resX));
    image.SetVerticalDpi(dpi(resY));
  }

  if (layout == Layout::Indexed) {
    RGBQUAD* table = image.Palette();
    const int tableSize = image.PaletteSize();
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp plte = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &plte, &count) != 0) {
        for (int i = 0; i < count && i < tableSize; ++i)
          table[i] = MakeRgbQuad(plte[i].red, plte[i].green, plte[i].blue);
      }
      png_bytep trans = nullptr;
      int transCount = 0;
      if (hasTrns && png_get_tRNS(png, info, &trans, &transCount, nullptr) != 0 &&
          trans != nullptr && transCount > 0) {
        for (int i = 0; i < transCount && i < tableSize; ++i) table[i].rgbReserved = trans[i];
        if (transCount > 1 || trans[0] != 0) {
          image.Settings().alphaPalette = true;
          for (int i = transCount; i < tableSize; ++i) table[i].rgbReserved = 255;
        } else {
          image.SetTransparentIndex(0);
        }
      }
    } else if (depth == 2) {
      for (int i = 0; i < 4; ++i) table[i] = MakeRgbQuad(uint8_t(85 * i), uint8_t(85 * i), uint8_t(85 * i));
    } else {
      image.LoadGrayRamp();
    }
    image.InvalidateMemo();
  } else if (layout == Layout::Bgra) {
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background) != 0 && background != nullptr) {
      if (gray) {
        const uint8_t g = SampleTo8(background->gray, depth);
        image.SetTransparentColor(MakeRgbQuad(g, g, g));
      } else {
        image.SetTransparentColor(MakeRgbQuad(SampleTo8(background->red, depth),
                                              SampleTo8(background->green, depth),
                                              SampleTo8(background->blue, depth)));
      }
    }
    image.CreateAlpha();
    if (!image.HasAlpha()) return ReadResult::NoMemory;
  }

  if (StopRequested(image.Settings())) return ReadResult::Cancelled;
  image.SetFormatOption(passes >= 2 ? 1 : 0, ImageFormat::Png);

  if (wide) {
    // Each row of samples to sRGB into the image; alpha from each sample's high byte.
    s->work = static_cast<uint8_t*>(std::malloc(rowBytes));
    if (s->work == nullptr) return ReadResult::NoMemory;
    uint8_t* alpha = image.AlphaPlane();
    for (int r = 0; r < h; ++r) {
      if (StopRequested(image.Settings())) return ReadResult::Cancelled;
      png_read_row(png, s->work, nullptr);
      const int y = h - 1 - r;
      s->wide->Row(s->work, image.RowPointer(y), size_t(w));
      if (alpha != nullptr)
        for (int x = 0; x < w; ++x)
          alpha[size_t(y) * size_t(w) + size_t(x)] = s->work[8 * size_t(x) + 6];
      ++s->rowsRead;
    }
    s->convertedToSrgb = true;
  } else if (layout != Layout::Bgra) {
    s->widen2 = outDepth == 2;
    // Rows go straight into the image; a later pass combines its pixels into the stored row.
    for (int pass = 0; pass < passes; ++pass) {
      for (int r = 0; r < h; ++r) {
        if (StopRequested(image.Settings())) return ReadResult::Cancelled;
        png_read_row(png, image.RowPointer(h - 1 - r), nullptr);
        ++s->rowsRead;
      }
    }
    if (outDepth == 2) {
      WidenRows(image);
      s->widen2 = false;
    }
  } else {
    uint8_t* alpha = image.AlphaPlane();
    if (passes < 2) {
      s->work = static_cast<uint8_t*>(std::malloc(rowBytes));
      if (s->work == nullptr) return ReadResult::NoMemory;
      for (int r = 0; r < h; ++r) {
        if (StopRequested(image.Settings())) return ReadResult::Cancelled;
        png_read_row(png, s->work, nullptr);
        const int y = h - 1 - r;
        SplitBgra(s->work, image.RowPointer(y), alpha + size_t(y) * size_t(w), w);
        ++s->rowsRead;
      }
    } else {
      // Interlaced rows are built up over the passes in a whole-image buffer.
      const uint64_t total = uint64_t(rowBytes) * uint64_t(h);
      if (!BufferSizeAllowed(total)) return ReadResult::TooLarge;
      // Zeroed like the image: rows a cut file never reached stay black.
      s->work = static_cast<uint8_t*>(std::calloc(1, size_t(total)));
      if (s->work == nullptr) return ReadResult::NoMemory;
      s->rowBytes = rowBytes;
      s->rowsInWork = true;
      for (int pass = 0; pass < passes; ++pass) {
        for (int r = 0; r < h; ++r) {
          if (StopRequested(image.Settings())) return ReadResult::Cancelled;
          png_read_row(png, s->work + size_t(r) * rowBytes, nullptr);
          ++s->rowsRead;
        }
      }
      SplitWorkRows(image, s);
      s->rowsInWork = false;
    }
  }
  s->rowsDone = true;
  // With the info record: metadata chunks may follow the image data.
  png_read_end(png, info);
  return ReadResult::Ok;
}

// The key of the international text chunk that holds an XMP packet.
constexpr const char* kXmpKey = "XML:com.adobe.xmp";

// EXIF (eXIf), the ICC profile (iCCP, as libpng has inflated it) and XMP (iTXt) of the chunks
// read. Called after libpng returned, outside its error exit.
ImageMetadataPtr CollectPngMetadata(png_structp png, png_infop info) {
  std::vector<uint8_t> exif, icc, xmp;
  png_uint_32 exifBytes = 0;
  png_bytep exifData = nullptr;
  if (png_get_eXIf_1(png, info, &exifBytes, &exifData) != 0 && exifData != nullptr)
    exif = ExifFromPayload(exifData, exifBytes);
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileBytes = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes) != 0 &&
      profile != nullptr)
    icc.assign(profile, profile + profileBytes);
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  for (int i = 0; i < count && text != nullptr; ++i) {
    if (text[i].key == nullptr || text[i].text == nullptr || std::strcmp(text[i].key, kXmpKey) != 0)
      continue;
    const size_t length =
        text[i].compression >= PNG_ITXT_COMPRESSION_NONE ? text[i].itxt_length : text[i].text_length;
    xmp.assign(text[i].text, text[i].text + length);
    break;
  }
  return MakeMetadata(std::move(exif), std::move(icc), std::move(xmp));
}

// ---------------------------------------------------------------------------------------------
// Writing

struct PngWriteState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteStream* file = nullptr;
  uint8_t* work = nullptr;  // malloc'd output row
  bool cancelled = false;   // the cancel token stopped the rows

  // What is written, settled before libpng runs.
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlace = false;
  png_color palette[256] = {};
  int paletteCount = 0;
  png_byte trans[256] = {};
  int transCount = 0;
  png_color_16 background = {};
  uint8_t indexMap[256] = {};  // byte map that exchanges index 0 and the transparent index
  bool mapIndices = false;
  bool alphaFromColor = false;  // 24-bit: pixels of the transparent colour get alpha 0
  RGBQUAD transparentColor{};
  int alphaIndex = -1;  // palette image written as RGBA: this index gets alpha 0
  // Metadata to write (empty: none); the XMP packet ends in a zero byte for libpng.
  std::vector<uint8_t> exif, icc;
  std::vector<char> xmp;

  ~PngWriteState() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    std::free(work);
  }
};

void WriteErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void WriteDataFn(png_structp png, png_bytep data, size_t length) {
  auto* s = static_cast<PngWriteState*>(png_get_io_ptr(png));
  if (s->file->WriteItems(data, 1, length) != length) png_error(png, "Write Error");
}

void FlushDataFn(png_structp png) {
  auto* s = static_cast<PngWriteState*>(png_get_io_ptr(png));
  if (!s->file->FlushOut()) png_error(png, "Flush Error");
}

// One output row of 8-bit red, green, blue, alpha from image row y.
void BuildRgbaRow(const Image& image, const PngWriteState* s, int y, uint8_t* out) {
  const int w = image.Width();
  const int bpp = image.Bpp();
  const uint8_t* row = image.RowPointer(y);
  const uint8_t* alpha = image.HasAlpha() ? image.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
  const unsigned alphaMax = image.Settings().alphaMax;
  const RGBQUAD* table = image.Palette();
  const RGBQUAD tc = s->transparentColor;
  for (int x = 0; x < w; ++x, out += 4) {
    uint8_t a = alpha != nullptr ? uint8_t(alpha[x] * alphaMax / 255) : 255;
    if (bpp == 24) {
      const uint8_t* p = row + 3 * size_t(x);
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      if (s->alphaFromColor && p[0] == tc.rgbBlue && p[1] == tc.rgbGreen && p[2] == tc.rgbRed)
        a = 0;
    } else {
      const int index = GetIndex(row, size_t(x), bpp);
      const RGBQUAD c = table[index];
      out[0] = c.rgbRed;
      out[1] = c.rgbGreen;
      out[2] = c.rgbBlue;
      if (index == s->alphaIndex) a = 0;
    }
    out[3] = a;
  }
}

// Photographs almost never repeat a pixel exactly beside itself; drawings, screenshots and
// pictures with flat areas do. On a photograph deflate's search for earlier matches costs most
// of the encoding time and finds little that run-length matching of the filtered rows misses
// (the files come out smaller, not larger), so such pictures are compressed with the
// run-length strategy. Small pictures keep the library's default: they are quick either way.
bool LooksPhotographic(const Image& image) {
  const int w = image.Width(), h = image.Height();
  if (image.Bpp() != 24 || uint64_t(w) * uint64_t(h) < 262144 || w < 2) return false;
  uint64_t same = 0, total = 0;
  const int step = h / 64 > 1 ? h / 64 : 1;
  for (int y = 0; y < h; y += step) {
    const uint8_t* p = image.RowPointer(y);
    if (p == nullptr) return false;
    for (int x = 1; x < w; ++x, p += 3) same += p[0] == p[3] && p[1] == p[4] && p[2] == p[5];
    total += uint64_t(w - 1);
  }
  return same * 4 < total;
}

bool WritePng(const Image& image, PngWriteState* s) {
  png_structp png = s->png;
  png_infop info = s->info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, s, WriteDataFn, FlushDataFn);

  const int w = image.Width(), h = image.Height();
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), s->bitDepth, s->colorType,
               s->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const BITMAPINFOHEADER& header = image.Header();
  png_set_pHYs(png, info, png_uint_32(header.biXPelsPerMeter > 0 ? header.biXPelsPerMeter : 0),
               png_uint_32(header.biYPelsPerMeter > 0 ? header.biYPelsPerMeter : 0),
               PNG_RESOLUTION_METER);
  if (s->colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, s->palette, s->paletteCount);
    if (s->transCount > 0) png_set_tRNS(png, info, s->trans, s->transCount, nullptr);
  }
  png_set_bKGD(png, info, &s->background);
  // A profile libpng finds fault with is left out with a warning, not a failed save; so is what
  // it says of the profile while the chunks go out ("profile matches sRGB but writing iCCP
  // instead" for the common sRGB profiles, which are then written as they are).
  const bool profile = !s->icc.empty();
  if (profile) {
    png_set_benign_errors(png, 1);
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, s->icc.data(),
                 png_uint_32(s->icc.size()));
  }
  if (!s->exif.empty()) png_set_eXIf_1(png, info, png_uint_32(s->exif.size()), s->exif.data());
  if (!s->xmp.empty()) {
    png_text text{};
    text.compression = PNG_ITXT_COMPRESSION_NONE;
    text.key = const_cast<png_charp>(kXmpKey);
    text.text = s->xmp.data();
    text.lang = const_cast<png_charp>("");
    text.lang_key = const_cast<png_charp>("");
    png_set_text(png, info, &text, 1);
  }
  if ((s->colorType == PNG_COLOR_TYPE_RGB || s->colorType == PNG_COLOR_TYPE_RGB_ALPHA) &&
      LooksPhotographic(image))
    png_set_compression_strategy(png, Z_RLE);
  const uint32_t level = (image.GetFormatOption(ImageFormat::Png) & PngOption::LevelMask) >>
                         PngOption::LevelShift;
  if (level >= 1 && level <= 10) png_set_compression_level(png, int(level) - 1);
  png_write_info(png, info);
  if (profile) png_set_benign_errors(png, 0);
  if (s->colorType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);

  for (int pass = 0; pass < passes; ++pass) {
    for (int r = 0; r < h; ++r) {
      // A stop asked for while a large picture is written is seen within a row.
      if (CancelTokenSet(image.Settings())) {
        s->cancelled = true;
        return false;
      }
      const int y = h - 1 - r;
      const uint8_t* row = image.RowPointer(y);
      if (s->colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        BuildRgbaRow(image, s, y, s->work);
        row = s->work;
      } else if (s->mapIndices) {
        const size_t bytes = (size_t(w) * size_t(s->bitDepth) + 7) / 8;
        for (size_t i = 0; i < bytes; ++i) s->work[i] = s->indexMap[row[i]];
        row = s->work;
      }
      png_write_row(png, row);
    }
  }
  // Every chunk went out before the picture; given the info again, libpng would write the
  // eXIf chunk a second time after it, and a file may hold only one.
  png_write_end(png, nullptr);
  return true;
}

// Exchanges the field values 0 and t in every pixel field of a byte.
void BuildIndexMap(uint8_t* map, int bpp, int t) {
  const int fields = 8 / bpp;
  const int mask = (1 << bpp) - 1;
  for (int b = 0; b < 256; ++b) {
    int out = 0;
    for (int f = 0; f < fields; ++f) {
      const int shift = f * bpp;
      int v = (b >> shift) & mask;
      if (v == 0) v = t;
      else if (v == t) v = 0;
      out |= v << shift;
    }
    map[b] = uint8_t(out);
  }
}

// Highest palette index any pixel uses (after the index map when one applies).
int HighestIndexUsed(const Image& image, const PngWriteState* s) {
  const int w = image.Width(), h = image.Height(), bpp = image.Bpp();
  int highest = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < w; ++x) {
      int index = GetIndex(row, size_t(x), bpp);
      if (s->mapIndices) index = index == 0 ? s->alphaIndex : index == s->alphaIndex ? 0 : index;
      if (index > highest) highest = index;
    }
  }
  return highest;
}

// Settles colour type, depth, palette, transparency and background for the image.
void PlanPng(const Image& image, PngWriteState* s) {
  s->interlace = (image.GetFormatOption(ImageFormat::Png) & PngOption::Interlace) != 0;
  const int bpp = image.Bpp();
  const int paletteSize = image.PaletteSize();
  const int t = image.TransparentIndex();
  const bool palette = image.HasPalette();
  // A transparent index outside the colour table means no transparency.
  const bool indexTransparent = palette && t >= 0 && t < paletteSize;
  RGBQUAD wanted = MakeRgbQuad(255, 255, 255);

  if (image.HasAlpha() || (bpp == 24 && image.IsTransparent())) {
    // Alpha is always written as 8-bit RGBA, whatever the image's depth.
    s->colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s->bitDepth = 8;
    if (bpp == 24) {
      s->alphaFromColor = image.IsTransparent();
      s->transparentColor = image.TransparentColor();
    } else if (indexTransparent) {
      s->alphaIndex = t;
    }
  } else if (palette) {
    s->colorType = PNG_COLOR_TYPE_PALETTE;
    s->bitDepth = bpp;
    const bool alphaPalette = image.Settings().alphaPalette;
    const int swapWith = (!alphaPalette && indexTransparent) ? t : 0;
    if (swapWith != 0) {
      // The transparent entry is written as entry 0 (a one-entry tRNS table); the pixels are
      // remapped on the way out, the image itself stays as it is.
      s->mapIndices = true;
      s->alphaIndex = swapWith;
      BuildIndexMap(s->indexMap, bpp, swapWith);
    }
    int count = paletteSize;
    if (paletteSize > 2 && int64_t(image.Width()) * image.Height() < 65536)
      count = HighestIndexUsed(image, s) + 1;
    s->paletteCount = count;
    const RGBQUAD* table = image.Palette();
    for (int i = 0; i < count; ++i) {
      int from = i;
      if (swapWith != 0) from = i == 0 ? swapWith : i == swapWith ? 0 : i;
      s->palette[i].red = table[from].rgbRed;
      s->palette[i].green = table[from].rgbGreen;
      s->palette[i].blue = table[from].rgbBlue;
      if (alphaPalette) s->trans[i] = table[from].rgbReserved;
    }
    if (alphaPalette) s->transCount = count;
    else if (indexTransparent) {
      s->trans[0] = 0;
      s->transCount = 1;
    }
    // Background: the transparent entry, else the written entry nearest to white.
    int best = 0;
    if (!indexTransparent || alphaPalette) {
      long bestDistance = std::numeric_limits<long>::max();
      for (int i = 0; i < count; ++i) {
        const long dr = 255 - s->palette[i].red, dg = 255 - s->palette[i].green,
                   db = 255 - s->palette[i].blue;
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
    }
    s->background.index = png_byte(best);
    return;
  } else {
    s->colorType = PNG_COLOR_TYPE_RGB;
    s->bitDepth = 8;
  }
  if (image.IsTransparent()) wanted = image.EffectiveTransparentColor();
  s->background.red = wanted.rgbRed;
  s->background.green = wanted.rgbGreen;
  s->background.blue = wanted.rgbBlue;
}

// The image's metadata as a PNG stores it: an RGB profile only (every colour type written here
// is RGB or palette), and an EXIF block that holds together.
void PlanPngMetadata(const Image& image, PngWriteState* s) {
  const ImageMetadata* m = image.Settings().metadata.get();
  if (m == nullptr) return;
  s->exif = ExifForOutput(m->exif, image.Width(), image.Height());
  if (IccProfileFits(m->icc, false)) s->icc = m->icc;
  if (!m->xmp.empty() && std::memchr(m->xmp.data(), 0, m->xmp.size()) == nullptr) {
    s->xmp.assign(m->xmp.begin(), m->xmp.end());
    s->xmp.push_back('\0');
  }
}

}  // namespace

ImagePNG::ImagePNG() : Image(ImageFormat::Png) {}

bool ImagePNG::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("null file handler");
    // An animation's frames are read by Tessaly's own reader (libpng knows no acTL); its
    // header alone, like any PNG's, by libpng.
    if (Settings().escape != -1 && apng::IsAnimated(file)) {
      SetWarning("");
      apng::DecodeInto(*this, file);
      return true;
    }
    // A still picture is frame 0, and its only one.
    if (Settings().escape != -1 && !Settings().readAllFrames && Settings().frameToRead != 0) {
      Settings().frameCount = 1;
      RaiseCodecError("PNG frame not found");
    }
    auto state = std::make_unique<PngReadState>();
    state->file = file;
    state->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state.get(), ReadErrorFn,
                                          ReadWarningFn, nullptr, LimitedMallocFn, FreeFn);
    if (state->png == nullptr) RaiseCodecError(kCreateFailed);
    state->info = png_create_info_struct(state->png);
    if (state->info == nullptr) RaiseCodecError(kInfoFailed);
#ifdef PNG_SKIP_sRGB_CHECK_PROFILE
    png_set_option(state->png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
    state->fileLength = file->Length();
    SetWarning("");
    switch (ReadPng(*this, state.get())) {
      case ReadResult::Ok:
        Settings().metadata = CollectPngMetadata(state->png, state->info);
        if (state->convertedToSrgb) TagAsSrgb(*this);
        SetWarning(state->warning);
        return true;
      case ReadResult::Recovered:
        Settings().metadata = CollectPngMetadata(state->png, state->info);
        if (state->wide && state->wide->Usable()) TagAsSrgb(*this);
        // The failure is what happened to the picture; an earlier warning is only its prelude.
        SetWarning(state->message);
        return true;
      case ReadResult::LibraryError:
        RaiseCodecError(state->message);
      case ReadResult::Cancelled:
        RaiseCodecError("Cancelled");
      case ReadResult::TooLarge:
        RaiseCodecError("IMAGE_MAX_MEMORY exceeded");
      case ReadResult::Unsupported:
        RaiseCodecError("unsupported PNG layout");
      case ReadResult::NoMemory:
        break;
    }
    if (LastError()[0] == '\0') SetLastError("can't allocate memory");
    return false;
  });
}

bool ImagePNG::EncodeTo(ByteStream* file) {
  return RunCodec(*this, [&] {
    CheckEncoderInputs(*this, file);
    if (Bpp() != 1 && Bpp() != 4 && Bpp() != 8 && Bpp() != 24) RaiseCodecError(kSaveFailed);
    // A picture of several frames is written as an animation, by Tessaly's own writer.
    if (FrameTotal() > 1) {
      apng::EncodeFrom(*this, file);
      return true;
    }
    auto state = std::make_unique<PngWriteState>();
    state->file = file;
    PlanPng(*this, state.get());
    PlanPngMetadata(*this, state.get());
    if (state->colorType == PNG_COLOR_TYPE_RGB_ALPHA || state->mapIndices) {
      state->work = static_cast<uint8_t*>(std::malloc(size_t(Width()) * 4 + 4));
      if (state->work == nullptr) RaiseCodecError("can't allocate memory");
    }
    state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state.get(), WriteErrorFn,
                                         SilentWarningFn);
    if (state->png == nullptr) RaiseCodecError(kCreateFailed);
    state->info = png_create_info_struct(state->png);
    if (state->info == nullptr) RaiseCodecError(kInfoFailed);
    if (!WritePng(*this, state.get())) RaiseCodecError(state->cancelled ? "Cancelled" : kSaveFailed);
    // Buffered bytes that cannot reach the file make the save fail, not succeed silently.
    if (!file->FlushOut() || file->ErrorState() != 0) RaiseCodecError(kSaveFailed);
    return true;
  });
}
