// libFuzzer target: one reader (or detection) on arbitrary bytes, then the matching writer on
// whatever it decoded. Built once per row of the format table, TESSALY_FUZZ_FORMAT naming its
// key ("bmp", "auto" for detection); with TESSALY_FUZZ_ALL_FRAMES the reader is asked for every
// frame (fuzz_apng: the PNG reader's animations, written back as animations; fuzz_gif_frames,
// fuzz_webp_frames and fuzz_tif_frames: every frame or page of those readers).
#include <cstddef>
#include <cstdint>

#include <cairo.h>

#include <cstdlib>

#include "fuzz/fuzz_limits.h"
#include "image/format_table.h"
#include "image/image_file.h"
#include "platform/text_renderer.h"

#ifndef TESSALY_FUZZ_FORMAT
#define TESSALY_FUZZ_FORMAT "auto"
#endif

namespace {

int FuzzedFormat() {
  static const int id = [] {
    const FormatRow* row = FindFormatByKey(TESSALY_FUZZ_FORMAT);
    if (row == nullptr) std::abort();  // a target built for a key the table does not have
    return row->id;
  }();
  return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A lowered memory limit (fuzz/fuzz_limits.h), so that a hostile header fails fast.
  // Metafile playback fills cairo's and the font libraries' caches, which live until exit: they
  // are given back at exit (cairo's first, as they hold font patterns), so that the final leak
  // check sees only what the readers leaked.
  static const bool prepared = (SetImageMemoryLimit(FuzzMemoryLimit(FuzzedFormat())),
                                std::atexit(ReleaseTextRendererResources),
                                std::atexit(cairo_debug_reset_static_data), true);
  (void)prepared;
  MemoryStream in(const_cast<uint8_t*>(data), size);
  Image image;
#ifdef TESSALY_FUZZ_ALL_FRAMES
  image.Settings().readAllFrames = true;
#endif
  if (!DecodeImageStream(image, &in, FuzzedFormat())) return 0;
  // Write what was read, in the format it came from, when it is small enough to be quick.
  if (image.HasBlock() &&
      uint64_t(image.Width()) * uint64_t(image.Height()) * uint64_t(image.FrameTotal()) <= 1u << 20) {
    // The buffer is reserved once: growing it 4 KB at a time is quadratic under the sanitizer's
    // allocator, which would time out on a harness cost rather than on the encoder. 64 bytes a
    // pixel covers the largest output seen (GIF tiles of a true-colour row, about 47); pages
    // never written are never touched.
    MemoryStream out;
    const uint64_t pixels =
        uint64_t(image.Width()) * uint64_t(image.Height()) * uint64_t(image.FrameTotal());
    if (out.OpenEmpty() && out.Reserve(size_t(pixels * 64 + 65536)))
      EncodeImageStream(image, &out, image.Format() ? image.Format() : 1);
  }
  return 0;
}
