#include "convert/target_size.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/format_table.h"
#include "image/image_file.h"
#include "platform/atomic_file.h"

namespace {

// The file at one quality, or false with the codec's text.
bool EncodeAt(Image& image, int format, int quality, std::vector<uint8_t>& out,
              std::string& reason) {
  image.SetQuality(uint8_t(quality));
  image.SetLastError("");
  MemoryStream stream;
  if (!stream.OpenEmpty() || !EncodeImageStream(image, &stream, format)) {
    reason = image.LastError();
    if (reason.empty()) reason = "can't allocate memory";
    return false;
  }
  const uint8_t* data = stream.TakeBuffer(false);
  out.assign(data, data + stream.Size());
  return true;
}

std::string SizeText(uint64_t bytes) {
  char text[64];
  if (bytes >= 10 * 1024) std::snprintf(text, sizeof text, "%.1fK", double(bytes) / 1024.0);
  else std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}

}  // namespace

bool TargetSizeApplies(const Image& image, int format) {
  const FormatRow* row = FindFormat(format);
  if (row == nullptr || !row->quality) return false;
  switch (format) {
    case ImageFormat::Jpg: case ImageFormat::Webp: case ImageFormat::Heif:
    case ImageFormat::Avif: case ImageFormat::Jxl:
      break;
    default:
      return false;
  }
  // The codec choice in the option word: lossless WebP, AVIF and JPEG XL ignore the quality.
  for (const CodecChoice& c : row->choices)
    if (c.name != nullptr && c.code != 0 && (image.GetFormatOption(format) & c.code) == c.code)
      return c.quality;
  return true;
}

bool SaveWithinSize(Image& image, const std::string& path, int format, uint64_t maxBytes,
                    std::string& reason) {
  const uint8_t kept = image.Quality();
  std::vector<uint8_t> best, tried;
  int bestQuality = 0;
  // The file grows with the quality: the highest quality that fits lies between lo and hi.
  int lo = 1, hi = 100;
  bool ok = true;
  while (ok && lo <= hi) {
    const int mid = (lo + hi) / 2;
    ok = EncodeAt(image, format, mid, tried, reason);
    if (!ok) break;
    if (tried.size() <= maxBytes) {
      best.swap(tried);
      bestQuality = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
    if (StopRequested(image.Settings())) {
      reason = "Cancelled";
      ok = false;
    }
  }
  if (ok && bestQuality == 0) {
    reason = "cannot be made " + SizeText(maxBytes) + " or smaller (quality 1 gives " +
             SizeText(tried.size()) + ")";
    ok = false;
  }
  if (ok) image.SetQuality(uint8_t(bestQuality));
  else image.SetQuality(kept);
  if (!ok) return false;

  AtomicFile target(path);
  errno = 0;
  FILE* f = target.Open();
  if (f == nullptr) {
    reason = errno != 0 ? std::strerror(errno) : "write error";
    image.SetQuality(kept);
    return false;
  }
  const bool written = std::fwrite(best.data(), 1, best.size(), f) == best.size();
  if (!written || !target.Commit()) {
    target.Abort();
    reason = "write error";
    image.SetQuality(kept);
    return false;
  }
  image.SetQuality(kept);
  return true;
}
