#include "image/codecs/image_wmf.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/image_codec.h"
#include "image/metafile/metafile_player.h"

namespace {

// Reads the rest of the stream; the first bytes must start a metafile before the rest is read.
std::vector<uint8_t> ReadMetafileBytes(ByteStream* file) {
  int64_t start = file->Position();
  int64_t length = file->Length();
  std::vector<uint8_t> data;
  uint8_t head[64];
  size_t got = file->ReadItems(head, 1, sizeof head);
  if (!LooksLikeMetafile(head, got)) RaiseCodecError("corrupted WMF");
  data.assign(head, head + got);
  if (got < sizeof head) return data;
  if (length >= 0 && start >= 0 && length > start) {
    uint64_t total = uint64_t(length - start);
    if (!BufferSizeAllowed(total)) RaiseCodecError("corrupted WMF");
    data.resize(size_t(total));
    size_t rest = data.size() - got;
    size_t n = rest != 0 ? file->ReadItems(data.data() + got, 1, rest) : 0;
    data.resize(got + n);
    return data;
  }
  // A stream of unknown length is read in pieces up to the memory budget.
  uint8_t buffer[65536];
  for (;;) {
    size_t n = file->ReadItems(buffer, 1, sizeof buffer);
    if (n == 0) break;
    if (!BufferSizeAllowed(uint64_t(data.size()) + n)) RaiseCodecError("corrupted WMF");
    data.insert(data.end(), buffer, buffer + n);
  }
  return data;
}

struct SurfaceGuard {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~SurfaceGuard() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

}  // namespace

ImageWMF::ImageWMF() : Image(ImageFormat::Wmf) {}

bool ImageWMF::DecodeFrom(ByteStream* file) {
  return RunCodec(*this, [&] {
    if (file == nullptr) RaiseCodecError("corrupted WMF");
    std::vector<uint8_t> data = ReadMetafileBytes(file);
    MetafileHeader header;
    if (!ReadMetafileHeader(data.data(), data.size(), header)) RaiseCodecError("corrupted WMF");
    if (StopRequested(Settings())) RaiseCodecError("Cancelled");
    // An empty (or inverted, which is how enhanced metafiles mark "no bounds") picture.
    if (header.width <= 0 || header.height <= 0) RaiseCodecError("empty WMF");
    int64_t width = header.width, height = header.height;
    CapMetafileSize(width, height);

    // The picture is drawn into a white 32-bit surface and then taken into a 24-bit image.
    if (!ImageSizeAllowed(width, height, 32)) RaiseCodecError("can't allocate memory");
    SurfaceGuard g;
    g.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
    if (cairo_surface_status(g.surface) != CAIRO_STATUS_SUCCESS) RaiseCodecError("can't allocate memory");
    g.cr = cairo_create(g.surface);
    cairo_set_source_rgb(g.cr, 1, 1, 1);
    cairo_paint(g.cr);
    PlayMetafile(data.data(), data.size(), header, g.cr, int(width), int(height));
    cairo_surface_flush(g.surface);
    if (StopRequested(Settings())) RaiseCodecError("Cancelled");

    if (Create(width, height, 24, ImageFormat::Wmf) == nullptr) RaiseCodecError(LastError());
    const uint8_t* src = cairo_image_surface_get_data(g.surface);
    const int stride = cairo_image_surface_get_stride(g.surface);
    for (int64_t y = 0; y < height; ++y) {
      // Surface rows run from the top, image rows from the bottom.
      const uint32_t* in = reinterpret_cast<const uint32_t*>(src + size_t(y) * size_t(stride));
      uint8_t* out = RowPointer(int(height - 1 - y));
      for (int64_t x = 0; x < width; ++x) {
        uint32_t p = in[x];
        out[3 * x] = uint8_t(p);
        out[3 * x + 1] = uint8_t(p >> 8);
        out[3 * x + 2] = uint8_t(p >> 16);
      }
    }
    return true;
  });
}

bool ImageWMF::EncodeTo(ByteStream*) {
  SetLastError("Save WMF not supported");
  return false;
}
