#include "tests/support/corpus.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "image/image_file.h"

std::string CorpusEntry::FullPath() const { return CorpusDir() + "/" + path; }

namespace {

// CI sets TESSALY_REQUIRE_CORPUS=1: there a missing corpus is a failure of the test that wanted
// it, not a reason to skip it.
bool CorpusRequired() {
  const char* env = getenv("TESSALY_REQUIRE_CORPUS");
  return env != nullptr && std::strcmp(env, "1") == 0;
}

}  // namespace

std::string CorpusDir() {
  const char* env = getenv("TESSALY_CORPUS");
  std::string dir = env && *env ? env : TESSALY_CORPUS_DIR;
  struct stat st;
  if (stat((dir + "/MANIFEST.tsv").c_str(), &st) != 0) {
    if (CorpusRequired())
      ADD_FAILURE() << "the corpus is required (TESSALY_REQUIRE_CORPUS=1) but " << dir
                    << "/MANIFEST.tsv is missing";
    return "";
  }
  return dir;
}

std::vector<CorpusEntry> CorpusEntries(const std::string& folder) {
  std::vector<CorpusEntry> out;
  std::string dir = CorpusDir();
  if (dir.empty()) return out;
  std::ifstream in(dir + "/MANIFEST.tsv");
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {
      first = false;
      continue;
    }
    std::vector<std::string> cols;
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (cols.size() < 8) continue;
    CorpusEntry e{cols[0], cols[1], cols[2], cols[3], cols[4], cols[5], cols[6], cols[7]};
    if (folder.empty() || e.path.rfind(folder + "/", 0) == 0) out.push_back(e);
  }
  if (out.empty() && CorpusRequired())
    ADD_FAILURE() << "the corpus is required (TESSALY_REQUIRE_CORPUS=1) but its manifest lists "
                  << "no files" << (folder.empty() ? "" : " in " + folder + "/");
  return out;
}

std::string CorpusLabel(const CorpusEntry& entry) {
  std::string s;
  for (char c : entry.path) s += (isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return s;
}

std::vector<uint8_t> RgbaBytes(const Image& image) {
  std::vector<uint8_t> out;
  if (!image.HasBlock()) return out;
  int w = image.Width(), h = image.Height();
  out.reserve(size_t(w) * size_t(h) * 4);
  bool palette = image.HasPalette();
  bool paletteAlpha = palette && image.Settings().alphaPalette;
  int t = image.TransparentIndex();
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      RGBQUAD c = image.ReadColorUnchecked(x, y);
      uint8_t a = 255;
      if (image.HasAlpha()) {
        a = image.AlphaAt(x, y);
      } else if (palette) {
        uint8_t idx = image.ReadIndex(x, y);
        if (paletteAlpha) a = image.PaletteEntry(idx).rgbReserved;
        else if (t >= 0 && t < image.PaletteSize() && idx == t) a = 0;
      }
      out.push_back(c.rgbRed);
      out.push_back(c.rgbGreen);
      out.push_back(c.rgbBlue);
      out.push_back(a);
    }
  }
  return out;
}

namespace {
// Plain SHA-256 (FIPS 180-4), enough for comparing decoded pixels with the manifest.
struct Sha256 {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block[64];
  size_t used = 0;
  uint64_t total = 0;
  static uint32_t Rot(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Compress(const uint8_t* p) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) |
             (uint32_t(p[4 * i + 2]) << 8) | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t S1 = Rot(e, 6) ^ Rot(e, 11) ^ Rot(e, 25);
      uint32_t ch = (e & f) ^ (~e & g);
      uint32_t t1 = hh + S1 + ch + k[i] + w[i];
      uint32_t S0 = Rot(a, 2) ^ Rot(a, 13) ^ Rot(a, 22);
      uint32_t mj = (a & b) ^ (a & c) ^ (b & c);
      uint32_t t2 = S0 + mj;
      hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  void Update(const uint8_t* p, size_t n) {
    total += n;
    while (n > 0) {
      size_t take = std::min(n, size_t(64) - used);
      memcpy(block + used, p, take);
      used += take; p += take; n -= take;
      if (used == 64) { Compress(block); used = 0; }
    }
  }
  std::string Hex() {
    uint64_t bits = total * 8;
    uint8_t pad = 0x80;
    Update(&pad, 1);
    uint8_t zero = 0;
    while (used != 56) Update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
    Update(len, 8);
    char out[65];
    for (int i = 0; i < 8; ++i) snprintf(out + 8 * i, 9, "%08x", h[i]);
    return std::string(out, 64);
  }
};
}  // namespace

std::string Sha256Hex(const uint8_t* data, size_t size) {
  Sha256 s;
  s.Update(data, size);
  return s.Hex();
}

std::string RgbaSha256(const Image& image) { return Sha256Hex(RgbaBytes(image)); }

ScratchDir::ScratchDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaly-test-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // Make everything removable again (tests take write permission away).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

bool DecodeBytes(const std::vector<uint8_t>& bytes, Image& out, int format) {
  MemoryStream stream(const_cast<uint8_t*>(bytes.data()), bytes.size());
  return DecodeImageStream(out, &stream, format);
}

bool DecodeFile(const std::string& path, Image& out, int format) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok;
  {
    FileStream stream(f);
    ok = DecodeImageStream(out, &stream, format);
  }
  fclose(f);
  return ok;
}

bool EncodeBytes(Image& image, std::vector<uint8_t>& out, int format) {
  MemoryStream stream;
  stream.OpenEmpty();
  bool ok = EncodeImageStream(image, &stream, format);
  const uint8_t* p = stream.TakeBuffer(false);
  out.assign(p, p + stream.Size());
  return ok;
}

void CheckFixtureOutcomes(const std::vector<FixtureOutcome>& cases, int format) {
  for (const FixtureOutcome& c : cases) {
    Image image;
    bool ok = DecodeFile(std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/" + c.name, image,
                         format);
    if (c.text != nullptr) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_STREQ(image.LastError(), c.text) << c.name;
    } else {
      ASSERT_TRUE(ok) << c.name << ": " << image.LastError();
      EXPECT_EQ(image.ReadColor(c.x, c.y, false), c.colour) << c.name;
    }
  }
}

void ExpectFixtureMatchesPicture(const std::string& name, int format, int frame) {
  const std::string dir = std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/";
  const std::string expectedName = name.substr(0, name.rfind('.')) + ".expected.png";
  Image image, expected;
  image.Settings().frameToRead = frame;
  ASSERT_TRUE(DecodeFile(dir + name, image, format)) << name << ": " << image.LastError();
  ASSERT_TRUE(DecodeFile(dir + expectedName, expected, ImageFormat::Png)) << expectedName;
  ASSERT_EQ(image.Width(), expected.Width()) << name;
  ASSERT_EQ(image.Height(), expected.Height()) << name;
  const std::vector<uint8_t> got = RgbaBytes(image), want = RgbaBytes(expected);
  for (size_t i = 0; i < got.size(); i += 4) {
    if (std::memcmp(&got[i], &want[i], 4) == 0) continue;
    const size_t pixel = i / 4, w = size_t(image.Width());
    ADD_FAILURE() << name << ": pixel " << pixel % w << "," << pixel / w << " (from the top) is "
                  << int(got[i]) << " " << int(got[i + 1]) << " " << int(got[i + 2]) << " "
                  << int(got[i + 3]) << ", expected " << int(want[i]) << " " << int(want[i + 1])
                  << " " << int(want[i + 2]) << " " << int(want[i + 3]);
    return;
  }
}

int CheckCorpusFolder(const std::string& folder, int format, const CorpusHash& hash) {
  int compared = 0;
  for (const CorpusEntry& e : CorpusEntries(folder)) {
    Image image;
    bool ok = DecodeFile(e.FullPath(), image, format);
    if (!e.Valid()) {
      EXPECT_FALSE(ok) << e.path << " is damaged but loaded";
      EXPECT_STRNE(image.LastError(), "") << e.path;
      continue;
    }
    EXPECT_TRUE(ok) << e.path << ": " << image.LastError();
    if (!ok) continue;
    EXPECT_EQ(std::to_string(image.Width()), e.width) << e.path;
    EXPECT_EQ(std::to_string(image.Height()), e.height) << e.path;
    if (!e.HasReference()) continue;
    std::string got = hash ? hash(e, image) : RgbaSha256(image);
    if (got.empty()) continue;
    EXPECT_EQ(got, e.sha) << e.path;
    ++compared;
  }
  return compared;
}
