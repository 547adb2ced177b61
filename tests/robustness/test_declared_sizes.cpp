// Files whose headers declare pictures far larger than their data: every reader must refuse
// them with its own text, at the default memory limit, without ever touching memory of the
// declared size. Each load runs in a child process so that its peak memory can be measured.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "image/image_file.h"
#include "tests/support/corpus.h"

namespace {

struct ChildLoad {
  bool exited = false;
  bool loaded = false;
  std::string error;
  long peakKb = 0;
};

// Caps the child's address space, so that a reader which lost its size check fails its first
// large allocation at once instead of filling the machine's memory. Builds with AddressSanitizer
// reserve terabytes of shadow memory up front and cannot run under such a cap; there the peak
// memory check alone stands.
void LimitAddressSpace() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return;
#endif
#endif
  const rlim_t cap = rlim_t(1) << 30;  // 1 GiB: above any refused load, below any declared picture
  struct rlimit limit = {cap, cap};
  setrlimit(RLIMIT_AS, &limit);
}

// Loads `path` in a forked child; reports the result, the error text and the child's peak RSS.
ChildLoad LoadInChild(const std::string& path, int format) {
  ChildLoad r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    LimitAddressSpace();
    Image image;
    bool ok = LoadImageFile(image, path.c_str(), format);
    std::string message = (ok ? "1" : "0") + std::string(image.LastError());
    ssize_t written = write(fds[1], message.data(), message.size());
    _exit(written == ssize_t(message.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string message;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  if (wait4(child, &status, 0, &usage) != child) return r;
  r.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !message.empty();
  if (r.exited) {
    r.loaded = message[0] == '1';
    r.error = message.substr(1);
  }
  r.peakKb = usage.ru_maxrss;
  return r;
}

// Far below any picture these headers declare (the smallest is half a gigabyte of pixels),
// and far above what this process and a refused load need.
constexpr long kPeakLimitKb = 400 * 1024;

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string PngChunk(const std::string& type, const std::string& data) {
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

// A 60000 × 60000 grey PNG whose IDAT is half a megabyte of valid deflate data (stored blocks
// of zero rows): plausible all the way to the end of its data.
std::string HugePng() {
  std::string ihdr = Be32(60000) + Be32(60000) + std::string("\x08\x00\x00\x00\x00", 5);
  std::string z = "\x78\x01";
  const int blocks = 8;
  const uint32_t blockSize = 65535;
  for (int b = 0; b < blocks; ++b) {
    z += char(b == blocks - 1 ? 1 : 0);
    z += char(blockSize & 0xFF);
    z += char(blockSize >> 8);
    z += char(~blockSize & 0xFF);
    z += char((~blockSize >> 8) & 0xFF);
    z += std::string(blockSize, '\0');
  }
  // Adler-32 of zeros: a stays 1, b adds 1 per byte.
  const uint32_t total = uint32_t(blocks) * blockSize;
  z += Be32(((total % 65521u) << 16) | 1u);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", z) +
         PngChunk("IEND", "");
}

// A GIF with a 65535 × 65535 screen and one 1 × 1 frame. Its two-colour table keeps the canvas
// a reader might make at 1 bit per pixel (537 MB), so that a regression shows as a failed
// memory check rather than as a machine out of memory.
std::string HugeScreenGif() {
  std::string g = "GIF89a";
  g += std::string("\xFF\xFF\xFF\xFF\x80\x00\x00", 7);
  g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  g += std::string(",\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
  g += std::string("\x02\x02\x44\x01\x00", 5);
  g += ";";
  return g;
}

TEST(DeclaredSizes, HugePngOfHalfAMegabyteFailsWithTheCodecText) {
  ScratchDir dir;
  std::string path = dir.File("huge.png");
  std::string bytes = HugePng();
  ASSERT_GT(bytes.size(), 500000u);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  for (int format : {int(ImageFormat::Png), int(ImageFormat::AutoDetect)}) {
    ChildLoad r = LoadInChild(path, format);
    ASSERT_TRUE(r.exited) << "format " << format << ": the load crashed";
    EXPECT_FALSE(r.loaded) << "format " << format;
    if (format == ImageFormat::Png) {
      EXPECT_EQ(r.error, "IMAGE_MAX_MEMORY exceeded");
    }
    EXPECT_LT(r.peakKb, kPeakLimitKb) << "format " << format;
  }
}

TEST(DeclaredSizes, HugeGifScreenFailsWithTheCodecText) {
  ScratchDir dir;
  std::string path = dir.File("screen.gif");
  ASSERT_TRUE(WriteFileBytes(path, HugeScreenGif()));
  for (int format : {int(ImageFormat::Gif), int(ImageFormat::AutoDetect)}) {
    ChildLoad r = LoadInChild(path, format);
    ASSERT_TRUE(r.exited) << "format " << format << ": the load crashed";
    EXPECT_FALSE(r.loaded) << "format " << format;
    if (format == ImageFormat::Gif) {
      EXPECT_EQ(r.error, "IMAGE_MAX_MEMORY exceeded");
    }
    EXPECT_LT(r.peakKb, kPeakLimitKb) << "format " << format;
  }
}

std::string Le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

// A little-endian TIFF of one 8-bit grey strip declaring 60000 × 60000 over 1000 bytes.
std::string OneStripTiff(uint16_t compression) {
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[] = {{256, 4, 60000}, {257, 4, 60000}, {258, 3, 8},   {259, 3, compression},
                 {262, 3, 1},     {273, 4, 0},     {277, 3, 1},   {278, 4, 60000},
                 {279, 4, 1000},  {284, 3, 1}};
  const uint32_t dataAt = 8 + 2 + 12 * 10 + 4;
  std::string t = std::string("II*\0", 4) + Le32(8) + Le16(10);
  for (const auto& e : entries) {
    const uint32_t value = e.tag == 273 ? dataAt : e.value;
    t += Le16(e.tag) + Le16(e.type) + Le32(1) + (e.type == 3 ? Le16(uint16_t(value)) + Le16(0)
                                                             : Le32(value));
  }
  return t + Le32(0) + std::string(1000, '\x33');
}

// A progressive grey JPEG made by the codec, its frame header then set to 60000 × 60000.
std::string HugeProgressiveJpeg() {
  Image grey;
  if (grey.Create(64, 64, 8, ImageFormat::Jpg) == nullptr) return "";
  grey.LoadGrayRamp();
  grey.SetFormatOption(0x10, ImageFormat::Jpg);  // progressive
  MemoryStream out;
  if (!out.OpenEmpty() || !EncodeImageStream(grey, &out, ImageFormat::Jpg)) return "";
  const size_t size = size_t(out.Length());
  std::string bytes(reinterpret_cast<const char*>(out.TakeBuffer(false)), size);
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xC2) {
      bytes.replace(i + 5, 4, std::string("\xEA\x60\xEA\x60", 4));
      return bytes;
    }
  }
  return "";
}

// Every reader whose format says how much data a picture needs: a header declaring 60000 ×
// 60000 over a few hundred bytes is refused at once, whatever the reader's own text.
TEST(DeclaredSizes, EveryReaderRefusesPicturesItsDataCannotHold) {
  const std::string data(600, '\x33');
  std::string ras = Be32(0x59A66A95u) + Be32(60000) + Be32(60000) + Be32(8) +
                    Be32(0) + Be32(2) + Be32(0) + Be32(0);
  for (int i = 0; i < 200; ++i) ras += "\x80\xFF\x33";
  const std::string jpeg = HugeProgressiveJpeg();
  ASSERT_FALSE(jpeg.empty());
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"raw.tif", OneStripTiff(1)},
      {"lzw.tif", OneStripTiff(5)},
      {"deflate.tif", OneStripTiff(8)},
      {"packbits.tif", OneStripTiff(32773)},
      {"progressive.jpg", jpeg},
      {"rle.ras", ras},
      {"raw.bmp", "BM" + Le32(14 + 40 + 600) + Le32(0) + Le32(54) + Le32(40) + Le32(60000) +
                      Le32(60000) + Le16(1) + Le16(8) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                      Le32(0) + Le32(0) + data},
      {"raw.tga", std::string("\x00\x00\x03", 3) + std::string(9, '\0') + Le16(60000) +
                      Le16(60000) + std::string("\x08\x00", 2) + data},
      {"raw.pgm", "P5\n60000 60000\n255\n" + data},
      {"raw.wbmp", std::string("\x00\x00\x83\xD4\x60\x83\xD4\x60", 8) + data},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    ChildLoad r = LoadInChild(path, FormatFromExtension(path));
    ASSERT_TRUE(r.exited) << "the load crashed";
    EXPECT_FALSE(r.loaded);
    EXPECT_NE(r.error, "");
    EXPECT_LT(r.peakKb, kPeakLimitKb);
  }
}

// A screen of ordinary size around a tiny frame is a picture like any other: only screens far
// beyond what their file could paint are refused.
TEST(DeclaredSizes, OrdinaryGifScreenAroundATinyFrameStillLoads) {
  ScratchDir dir;
  std::string path = dir.File("big.gif");
  std::string g = "GIF89a";
  g += std::string("\xA0\x0F\xA0\x0F\x80\x00\x00", 7);  // 4000 × 4000
  g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  g += std::string(",\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
  g += std::string("\x02\x02\x44\x01\x00", 5);
  g += ";";
  ASSERT_TRUE(WriteFileBytes(path, g));
  Image image;
  ASSERT_TRUE(LoadImageFile(image, path.c_str(), ImageFormat::Gif)) << image.LastError();
  EXPECT_EQ(image.Width(), 4000);
  EXPECT_EQ(image.Height(), 4000);
}

}  // namespace
