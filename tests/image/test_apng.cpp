// Animated PNG: the reader against libpng's decoding of every corpus PNG made into a one-frame
// animation, composition (dispose and blend operations, the default image in or out of the
// animation) against hand-worked pictures and Pillow, reading up to one frame, every kind of
// damage, the memory limit; the writer read back by this reader and by Pillow.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/codecs/apng.h"
#include "image/codecs/image_png.h"
#include "image/image_codec.h"
#include "image/image_file.h"
#include "tests/support/corpus.h"
#include "tests/support/pillow.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Test-side file building: chunks with their CRC, frames as zlib-compressed rows of filter 0.

void Be32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void Be16(Bytes& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
  Be32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

const Bytes kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

Bytes Ihdr(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colour = 6, uint8_t interlace = 0) {
  Bytes d;
  Be32(d, w);
  Be32(d, h);
  d.insert(d.end(), {depth, colour, 0, 0, interlace});
  return d;
}
Bytes Actl(uint32_t frames, uint32_t plays) {
  Bytes d;
  Be32(d, frames);
  Be32(d, plays);
  return d;
}
Bytes Fctl(uint32_t seq, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint16_t num,
           uint16_t den, uint8_t dispose, uint8_t blend) {
  Bytes d;
  Be32(d, seq);
  Be32(d, w);
  Be32(d, h);
  Be32(d, x);
  Be32(d, y);
  Be16(d, num);
  Be16(d, den);
  d.push_back(dispose);
  d.push_back(blend);
  return d;
}
Bytes Fdat(uint32_t seq, const Bytes& data) {
  Bytes d;
  Be32(d, seq);
  d.insert(d.end(), data.begin(), data.end());
  return d;
}

// RGBA pixels of one colour.
Bytes Fill(uint32_t w, uint32_t h, uint32_t rgba) {
  Bytes p;
  for (uint32_t i = 0; i < w * h; ++i) Be32(p, rgba);
  return p;
}

// Rows of 8-bit RGBA, each with filter byte 0, compressed.
Bytes Compressed(const Bytes& rgba, uint32_t w, uint32_t h) {
  Bytes raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + long(y * w * 4), rgba.begin() + long((y + 1) * w * 4));
  }
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), uLong(raw.size()));
  out.resize(size);
  return out;
}

struct ReadResult {
  bool ok = false;
  std::string error, warning;
  apng::Animation animation;
  std::vector<Bytes> frames;  // whole canvases
  std::vector<int> indices, delays;
};

ReadResult ReadAll(const Bytes& file, int first = 0, int last = -1) {
  ReadResult r;
  MemoryStream in = MakeReadStream(file.data(), file.size());
  try {
    apng::Read(&in, first, last,
               [&](const apng::Animation& a, const apng::Frame& f) {
                 r.frames.emplace_back(f.rgba, f.rgba + size_t(a.width) * a.height * 4);
                 r.indices.push_back(f.index);
                 r.delays.push_back(apng::DelayMs(f.delayNum, f.delayDen));
               },
               r.animation, r.warning, {});
    r.ok = true;
  } catch (const CodecError& e) {
    r.error = e.text;
  }
  return r;
}

uint32_t PixelAt(const Bytes& canvas, uint32_t w, uint32_t x, uint32_t y) {
  const uint8_t* p = canvas.data() + (size_t(y) * w + x) * 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The chunks of a PNG file: (type, data) in order.
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& png) {
  std::vector<std::pair<std::string, Bytes>> out;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = GetBE32(png.data() + at);
    if (at + 12 + n > png.size()) break;
    out.emplace_back(std::string(png.begin() + long(at + 4), png.begin() + long(at + 8)),
                     Bytes(png.begin() + long(at + 8), png.begin() + long(at + 8 + n)));
    at += 12 + n;
  }
  return out;
}

// A still PNG made a one-frame animation: acTL and an fcTL over the whole picture go before
// its first IDAT; everything else stays as it was.
Bytes AsAnimation(const Bytes& png) {
  Bytes out = kSignature;
  bool done = false;
  uint32_t w = 0, h = 0;
  for (const auto& [type, data] : Chunks(png)) {
    if (type == "IHDR") {
      w = GetBE32(data.data());
      h = GetBE32(data.data() + 4);
    }
    if (type == "IDAT" && !done) {
      Chunk(out, "acTL", Actl(1, 0));
      Chunk(out, "fcTL", Fctl(0, w, h, 0, 0, 1, 10, 0, 0));
      done = true;
    }
    Chunk(out, type.c_str(), data);
  }
  return out;
}

// The four-frame animation the composition tests read, on a 4 × 4 canvas:
//   0: the whole canvas red (the default image), kept;
//   1: a blue 2 × 2 square at (1, 1), cleared to transparent afterwards (dispose background);
//   2: half-transparent green over (0, 0), blended over, undone afterwards (dispose previous);
//   3: a white pixel at (3, 3).
constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0x0000FFFF, kGreenHalf = 0x00FF0080,
                   kWhite = 0xFFFFFFFF;
Bytes CompositionFile(bool defaultIsFrame = true) {
  Bytes f = kSignature;
  Chunk(f, "IHDR", Ihdr(4, 4));
  Chunk(f, "acTL", Actl(4, 3));
  uint32_t seq = 0;
  const Bytes red = Compressed(Fill(4, 4, kRed), 4, 4);
  if (defaultIsFrame) {
    Chunk(f, "fcTL", Fctl(seq++, 4, 4, 0, 0, 1, 10, 0, 0));
    Chunk(f, "IDAT", red);
  } else {
    // A default image of its own (black), then the red frame as fdAT.
    Chunk(f, "IDAT", Compressed(Fill(4, 4, 0x000000FF), 4, 4));
    Chunk(f, "fcTL", Fctl(seq++, 4, 4, 0, 0, 1, 10, 0, 0));
    Chunk(f, "fdAT", Fdat(seq++, red));
  }
  Chunk(f, "fcTL", Fctl(seq++, 2, 2, 1, 1, 20, 1000, 1, 0));
  Chunk(f, "fdAT", Fdat(seq++, Compressed(Fill(2, 2, kBlue), 2, 2)));
  Chunk(f, "fcTL", Fctl(seq++, 1, 1, 0, 0, 3, 0, 2, 1));  // delay 3/100 s (0 means 100)
  Chunk(f, "fdAT", Fdat(seq++, Compressed(Fill(1, 1, kGreenHalf), 1, 1)));
  Chunk(f, "fcTL", Fctl(seq++, 1, 1, 3, 3, 1, 1, 0, 0));
  Chunk(f, "fdAT", Fdat(seq++, Compressed(Fill(1, 1, kWhite), 1, 1)));
  Chunk(f, "IEND", {});
  return f;
}

// Pillow's composed frames of a file (R, G, B, A each), or empty without Pillow.
std::vector<Bytes> PillowFrames(const std::string& py, const std::string& path, int& nFrames) {
  const std::string out = RunCommand(
      py + " -c \"import sys; from PIL import Image\nim = Image.open(sys.argv[1])\n"
           "for i in range(im.n_frames):\n im.seek(i); sys.stdout.buffer.write(im.convert('RGBA')."
           "tobytes())\" '" + path + "' 2>/dev/null");
  const std::string n = RunCommand(py + " -c \"import sys; from PIL import Image; "
                                        "print(Image.open(sys.argv[1]).n_frames)\" '" + path + "'");
  nFrames = std::atoi(n.c_str());
  std::vector<Bytes> frames;
  if (nFrames <= 0 || out.size() % size_t(nFrames) != 0) return frames;
  const size_t each = out.size() / size_t(nFrames);
  for (int i = 0; i < nFrames; ++i)
    frames.emplace_back(out.begin() + long(i * each), out.begin() + long((i + 1) * each));
  return frames;
}

// ---------------------------------------------------------------------------------------------
// Reading

// Every layout a PNG has (grey 1 to 16 bits, palettes with and without tRNS, RGB with a tRNS
// colour, grey and RGB with alpha at 8 and 16 bits, Adam7, odd sizes) decodes in the animation
// reader exactly as libpng decodes the still file.
TEST(ApngRead, EveryCorpusLayoutMatchesTheStillReader) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  int compared = 0;
  for (const CorpusEntry& e : CorpusEntries("png")) {
    if (!e.Valid()) continue;
    const std::string text = ReadFileBytes(e.FullPath());
    const Bytes png(text.begin(), text.end());
    Image still;
    if (!DecodeBytes(png, still, ImageFormat::Png) || still.Warning()[0] != '\0')
      continue;
    MemoryStream probe = MakeReadStream(png.data(), png.size());
    if (apng::IsAnimated(&probe)) continue;  // already an animation
    const ReadResult r = ReadAll(AsAnimation(png));
    ASSERT_TRUE(r.ok) << e.path << ": " << r.error;
    ASSERT_EQ(r.frames.size(), 1u) << e.path;
    EXPECT_EQ(r.frames[0], RgbaBytes(still)) << e.path;
    EXPECT_EQ(r.delays[0], 100) << e.path;
    ++compared;
  }
  EXPECT_GT(compared, 60);
}

// The animation as a browser shows it: each frame handed out whole, after the dispose
// operation of the one before.
TEST(ApngRead, ComposesDisposeAndBlendOperations) {
  for (bool defaultIsFrame : {true, false}) {
    SCOPED_TRACE(defaultIsFrame ? "default image is frame 0" : "default image apart");
    const ReadResult r = ReadAll(CompositionFile(defaultIsFrame));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warning, "");
    EXPECT_EQ(r.animation.frameCount, 4u);
    EXPECT_EQ(r.animation.plays, 3u);
    EXPECT_EQ(r.animation.defaultImageIsFrame, defaultIsFrame);
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.delays, (std::vector<int>{100, 20, 30, 1000}));
    const auto px = [&](int f, uint32_t x, uint32_t y) { return PixelAt(r.frames[size_t(f)], 4, x, y); };
    // Frame 0: red everywhere (the default image of its own, black, is never shown).
    EXPECT_EQ(px(0, 0, 0), kRed);
    EXPECT_EQ(px(0, 3, 3), kRed);
    // Frame 1: the blue square over the red.
    EXPECT_EQ(px(1, 1, 1), kBlue);
    EXPECT_EQ(px(1, 2, 2), kBlue);
    EXPECT_EQ(px(1, 0, 0), kRed);
    // Frame 2: the square cleared; half green over red at (0, 0): (127, 128, 0), opaque.
    EXPECT_EQ(px(2, 1, 1), 0u);
    EXPECT_EQ(px(2, 2, 2), 0u);
    EXPECT_EQ(px(2, 0, 0), 0x7F8000FFu);
    // Frame 3: (0, 0) back to red, the square still clear, the white pixel.
    EXPECT_EQ(px(3, 0, 0), kRed);
    EXPECT_EQ(px(3, 1, 1), 0u);
    EXPECT_EQ(px(3, 3, 3), kWhite);
  }
}

// Pillow composes the corpus APNG (made by Pillow's tests: a default image apart, dispose
// previous, blend over) the same. Pillow counts a default image apart as its frame 0, which
// is not part of the animation. (Pillow is not the reference for half-transparent pixels
// blended over: it interpolates their alpha instead of composing it.)
TEST(ApngRead, ComposedFramesMatchPillow) {
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "no Pillow";
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  const std::string path = CorpusDir() + "/png/pillow_apng-dispose_op_previous.png";
  int n = 0;
  std::vector<Bytes> expected = PillowFrames(py, path, n);
  const std::string text = ReadFileBytes(path);
  const ReadResult r = ReadAll(Bytes(text.begin(), text.end()));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.animation.defaultImageIsFrame);
  ASSERT_EQ(expected.size(), 4u);
  expected.erase(expected.begin());
  ASSERT_EQ(r.frames.size(), 3u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.frames[i], expected[i]) << "frame " << i;
}

// A file written by another program (ffmpeg, tests/image/fixtures/make_apng.sh): changed
// rectangles cleared to transparent afterwards; every composed frame is the picture ffmpeg was
// given.
TEST(ApngRead, FileWrittenByFfmpegGivesItsSourceFrames) {
  const std::string dir = std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/apng/";
  const std::string text = ReadFileBytes(dir + "ffmpeg-moving.png");
  const ReadResult r = ReadAll(Bytes(text.begin(), text.end()));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.warning, "");
  EXPECT_EQ(r.animation.plays, 0u);
  EXPECT_EQ(r.delays, std::vector<int>(6, 100));
  ASSERT_EQ(r.frames.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    Image source;
    ASSERT_TRUE(DecodeFile(dir + "ffmpeg-moving-" + std::to_string(i) + ".png", source,
                           ImageFormat::Png));
    EXPECT_EQ(r.frames[size_t(i)], RgbaBytes(source)) << "frame " << i;
  }
  // The file does use what it is here for.
  bool background = false;
  for (const auto& [type, data] : Chunks(Bytes(text.begin(), text.end())))
    background = background || (type == "fcTL" && data[24] == apng::DisposeBackground);
  EXPECT_TRUE(background);
}

// Asked for frames up to N, the reader stops there: damage after frame N is never read.
// Frames before the first asked for are composed but not handed out.
TEST(ApngRead, ReadsOnlyUpToTheFrameAskedFor) {
  Bytes file = CompositionFile();
  // Damage the last frame's data (its fdAT is the last chunk before IEND).
  file[file.size() - 12 - 10] ^= 0xFF;
  EXPECT_FALSE(ReadAll(file).ok);
  const ReadResult upTo2 = ReadAll(file, 0, 2);
  ASSERT_TRUE(upTo2.ok) << upTo2.error;
  EXPECT_EQ(upTo2.frames.size(), 3u);
  const ReadResult only2 = ReadAll(file, 2, 2);
  ASSERT_TRUE(only2.ok) << only2.error;
  ASSERT_EQ(only2.indices, std::vector<int>{2});
  EXPECT_EQ(only2.frames[0], upTo2.frames[2]);
  const ReadResult beyond = ReadAll(CompositionFile(), 4, 4);
  EXPECT_EQ(beyond.error, "PNG frame not found");
}

// Each kind of damage fails with a text that names it, reading nothing beyond the file.
TEST(ApngRead, MalformedFilesFailWithTheirReason) {
  const Bytes red = Compressed(Fill(4, 4, kRed), 4, 4);
  const Bytes blue = Compressed(Fill(2, 2, kBlue), 2, 2);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> build;  // chunks after IHDR
    const char* error;
  };
  const std::vector<Case> cases = {
      {"sequence skips a number",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(2, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", red);
         Chunk(f, "fcTL", Fctl(2, 2, 2, 0, 0, 1, 10, 0, 0));
         Chunk(f, "fdAT", Fdat(3, blue));
       },
       "APNG: sequence number 2, expected 1"},
      {"fdAT out of sequence",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(2, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", red);
         Chunk(f, "fcTL", Fctl(1, 2, 2, 0, 0, 1, 10, 0, 0));
         Chunk(f, "fdAT", Fdat(1, blue));
       },
       "APNG: sequence number 1, expected 2"},
      {"rectangle past the canvas",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(2, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", red);
         Chunk(f, "fcTL", Fctl(1, 2, 2, 3, 0, 1, 10, 0, 0));
       },
       "APNG: frame rectangle 2x2+3+0 outside the 4x4 canvas"},
      {"offset that wraps around",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(2, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", red);
         Chunk(f, "fcTL", Fctl(1, 2, 2, 0xFFFFFFFFu, 0, 1, 10, 0, 0));
       },
       "APNG: frame rectangle 2x2+4294967295+0 outside the 4x4 canvas"},
      {"first frame smaller than the canvas",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(1, 0));
         Chunk(f, "fcTL", Fctl(0, 2, 2, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", blue);
       },
       "APNG: the first frame does not cover the canvas"},
      {"unknown dispose operation",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(1, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 3, 0));
       },
       "APNG: unknown dispose operation"},
      {"unknown blend operation",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(1, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 2));
       },
       "APNG: unknown blend operation"},
      {"no frames declared", [&](Bytes& f) { Chunk(f, "acTL", Actl(0, 0)); },
       "APNG: acTL declares no frames"},
      {"more frames than declared",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(1, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", red);
         Chunk(f, "fcTL", Fctl(1, 2, 2, 0, 0, 1, 10, 0, 0));
         Chunk(f, "fdAT", Fdat(2, blue));
       },
       "APNG: more frames than acTL declares"},
      {"fdAT without its fcTL",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(2, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", red);
         Chunk(f, "fdAT", Fdat(1, blue));
       },
       "APNG: fdAT without fcTL"},
      {"fcTL of the wrong length",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(1, 0));
         Bytes short_ = Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0);
         short_.pop_back();
         Chunk(f, "fcTL", short_);
       },
       "APNG: fcTL of wrong length"},
      {"too little data for the frame",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(2, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", red);
         Chunk(f, "fcTL", Fctl(1, 3, 3, 0, 0, 1, 10, 0, 0));
         Chunk(f, "fdAT", Fdat(2, blue));  // 2 × 2 rows for a 3 × 3 frame
       },
       "Not enough image data"},
      {"data that is no zlib stream",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(1, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Chunk(f, "IDAT", Bytes(40, 0x55));
       },
       "Decompression error in image data: incorrect header check"},
      {"unknown filter type",
       [&](Bytes& f) {
         Chunk(f, "acTL", Actl(1, 0));
         Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
         Bytes raw(4 * 17, 0);
         raw[0] = 7;
         uLongf n = compressBound(uLong(raw.size()));
         Bytes z(n);
         compress(z.data(), &n, raw.data(), uLong(raw.size()));
         z.resize(n);
         Chunk(f, "IDAT", z);
       },
       "bad adaptive filter value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes f = kSignature;
    Chunk(f, "IHDR", Ihdr(4, 4));
    c.build(f);
    Chunk(f, "IEND", {});
    const ReadResult r = ReadAll(f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

// A CRC error in a chunk the animation needs fails; one in a chunk it does not is a warning.
TEST(ApngRead, ChecksEachChunksCrc) {
  const Bytes good = CompositionFile();
  const auto chunks = Chunks(good);
  // Byte offset of the n-th chunk of a type.
  const auto offsetOf = [&](const std::string& type, int nth) {
    size_t at = 8;
    for (const auto& [t, d] : chunks) {
      if (t == type && nth-- == 0) return at;
      at += 12 + d.size();
    }
    return size_t(0);
  };
  for (const auto& [type, nth] : std::vector<std::pair<std::string, int>>{
           {"IHDR", 0}, {"acTL", 0}, {"fcTL", 2}, {"fdAT", 1}, {"IDAT", 0}}) {
    SCOPED_TRACE(type);
    Bytes f = good;
    const size_t at = offsetOf(type, nth);
    ASSERT_NE(at, 0u);
    f[at + 8] ^= 0x01;  // first data byte
    const ReadResult r = ReadAll(f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, type + ": CRC error");
  }
  // A text chunk with a bad CRC: the animation reads, with a warning.
  Bytes f = good;
  Bytes tail(f.end() - 12, f.end());  // IEND
  f.resize(f.size() - 12);
  Chunk(f, "tEXt", {'a', 0, 'b'});
  f[f.size() - 1] ^= 0x01;
  f.insert(f.end(), tail.begin(), tail.end());
  const ReadResult r = ReadAll(f);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.frames.size(), 4u);
}

// A file cut short keeps every frame read whole before the cut, and says where it ends; cut in
// its first frame, it keeps the rows that frame has.
TEST(ApngRead, CutFileKeepsTheFramesBeforeTheCut) {
  const Bytes whole = CompositionFile();
  const ReadResult full = ReadAll(whole);
  ASSERT_TRUE(full.ok);
  // Cut inside the last frame's fdAT.
  const ReadResult cut = ReadAll(Bytes(whole.begin(), whole.end() - 20));
  ASSERT_TRUE(cut.ok) << cut.error;
  ASSERT_EQ(cut.frames.size(), 3u);
  EXPECT_EQ(cut.frames[2], full.frames[2]);
  EXPECT_EQ(cut.warning, "Read Error: the file ends after frame 3 of 4");
  // Cut after the header: nothing to keep.
  const ReadResult nothing = ReadAll(Bytes(whole.begin(), whole.begin() + 40));
  EXPECT_FALSE(nothing.ok);
  EXPECT_EQ(nothing.error, "Read Error");

  // A 4 × 64 first frame stored uncompressed, cut after about half its rows.
  Bytes f = kSignature;
  Chunk(f, "IHDR", Ihdr(4, 64));
  Chunk(f, "acTL", Actl(1, 0));
  Chunk(f, "fcTL", Fctl(0, 4, 64, 0, 0, 1, 10, 0, 0));
  Bytes raw;
  for (int y = 0; y < 64; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 4; ++x) raw.insert(raw.end(), {uint8_t(y), 0, 0, 255});
  }
  uLongf n = compressBound(uLong(raw.size()));
  Bytes z(n);
  compress2(z.data(), &n, raw.data(), uLong(raw.size()), 0);
  z.resize(n);
  Chunk(f, "IDAT", z);
  const ReadResult part = ReadAll(Bytes(f.begin(), f.begin() + long(f.size() - z.size() / 2)));
  ASSERT_TRUE(part.ok) << part.error;
  ASSERT_EQ(part.frames.size(), 1u);
  EXPECT_EQ(PixelAt(part.frames[0], 4, 0, 10), 0x0A0000FFu);
  EXPECT_EQ(PixelAt(part.frames[0], 4, 0, 63), 0u);
  EXPECT_EQ(part.warning, "Read Error: the file ends inside frame 1");
}

// Fewer frames than acTL declares: the frames there are kept, with a warning.
TEST(ApngRead, FewerFramesThanDeclaredIsAWarning) {
  Bytes f = kSignature;
  Chunk(f, "IHDR", Ihdr(4, 4));
  Chunk(f, "acTL", Actl(3, 0));
  Chunk(f, "fcTL", Fctl(0, 4, 4, 0, 0, 1, 10, 0, 0));
  Chunk(f, "IDAT", Compressed(Fill(4, 4, kRed), 4, 4));
  Chunk(f, "IEND", {});
  const ReadResult r = ReadAll(f);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.warning, "APNG: acTL declares 3 frames, the file holds 1");
}

// The memory limit holds for the canvas and for the frames handed out together.
TEST(ApngRead, RespectsTheMemoryLimit) {
  const uint64_t kept = ImageMemoryLimit();
  // A 60000 × 60000 canvas is refused before anything is allocated.
  Bytes huge = kSignature;
  Chunk(huge, "IHDR", Ihdr(60000, 60000));
  Chunk(huge, "acTL", Actl(1, 0));
  Chunk(huge, "IEND", {});
  EXPECT_EQ(ReadAll(huge).error, "IMAGE_MAX_MEMORY exceeded");
  // 4 frames of 4 × 4 × 4 bytes: a limit of 5 canvases passes only the reading of one frame.
  SetImageMemoryLimit(5 * 64 * 8 / 256);
  const ReadResult all = ReadAll(CompositionFile());
  const ReadResult one = ReadAll(CompositionFile(), 3, 3);
  SetImageMemoryLimit(kept);
  EXPECT_EQ(all.error, "IMAGE_MAX_MEMORY exceeded");
  EXPECT_TRUE(one.ok) << one.error;
}

TEST(ApngRead, DetectsTheAnimationBeforeTheImageData) {
  const Bytes animated = CompositionFile();
  MemoryStream a = MakeReadStream(animated.data(), animated.size());
  EXPECT_TRUE(apng::IsAnimated(&a));
  EXPECT_EQ(a.Position(), 0);
  // acTL after IDAT does not make an animation (the file is a still PNG).
  Bytes late = kSignature;
  Chunk(late, "IHDR", Ihdr(4, 4));
  Chunk(late, "IDAT", Compressed(Fill(4, 4, kRed), 4, 4));
  Chunk(late, "acTL", Actl(1, 0));
  Chunk(late, "IEND", {});
  MemoryStream b = MakeReadStream(late.data(), late.size());
  EXPECT_FALSE(apng::IsAnimated(&b));
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(ApngWrite, DelaysAsExactFractions) {
  const struct {
    int ms;
    uint16_t num, den;
  } cases[] = {{40, 1, 25}, {100, 1, 10}, {1234, 617, 500}, {0, 0, 100},
               {70000, 70, 1}, {70001, 700, 10}, {99999999, 65535, 1}};
  for (const auto& c : cases) {
    uint16_t num = 0, den = 0;
    apng::DelayFraction(c.ms, num, den);
    EXPECT_EQ(num, c.num) << c.ms;
    EXPECT_EQ(den, c.den) << c.ms;
  }
}

// Frames of a 24 × 16 picture: a moving opaque square over a gradient, a frame that repeats
// the one before, one with half-transparent pixels, and one where two far corners change.
std::vector<std::unique_ptr<Image>> MovingSquare() {
  std::vector<std::unique_ptr<Image>> frames;
  for (int i = 0; i < 5; ++i) {
    auto im = std::make_unique<Image>(24, 16, 24, ImageFormat::Png);
    im->CreateAlpha();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        RGBQUAD c = MakeRgbQuad(uint8_t(x * 10), uint8_t(y * 15), 90);
        const int at = i == 2 ? 1 : i == 4 ? 3 : i;  // frame 2 repeats frame 1
        if (x >= 4 + 5 * at && x < 8 + 5 * at && y >= 6 && y < 10) c = MakeRgbQuad(255, 255, 0);
        if (i == 4 && ((x == 5 && y == 0) || (x == 23 && y == 15))) c = MakeRgbQuad(1, 2, 3);
        im->WriteColor(x, y, c, false);
        im->SetAlphaAt(x, y, i >= 3 && x < 3 ? 100 : 255);
      }
    frames.push_back(std::move(im));
  }
  return frames;
}

Bytes WriteFrames(const std::vector<std::unique_ptr<Image>>& images, const std::vector<int>& delays,
                  uint32_t plays) {
  std::vector<apng::OutFrame> frames;
  for (size_t i = 0; i < images.size(); ++i) frames.push_back({images[i].get(), delays[i]});
  MemoryStream out;
  out.OpenEmpty();
  apng::WriteOptions o;
  o.plays = plays;
  apng::Write(&out, frames, o, {});
  return Bytes(out.TakeBuffer(false), out.TakeBuffer(false) + out.Size());
}

// Written frames read back whole by this reader and by Pillow; each later frame is written as
// the rectangle that changed, blended over where that is smaller; frame 0 is the default image.
TEST(ApngWrite, FramesReadBackWholeAsChangedRectangles) {
  const auto images = MovingSquare();
  const Bytes file = WriteFrames(images, {40, 100, 1234, 70, 25}, 2);
  const ReadResult r = ReadAll(file);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.animation.defaultImageIsFrame);
  EXPECT_EQ(r.animation.plays, 2u);
  EXPECT_EQ(r.delays, (std::vector<int>{40, 100, 1234, 70, 25}));
  ASSERT_EQ(r.frames.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.frames[i], RgbaBytes(*images[i])) << "frame " << i;

  // The fcTL rectangles: whole; the two squares' union; one pixel (unchanged); the column of
  // half-transparent pixels with the square that moved, by source (those pixels are not
  // opaque); the two corners, blended over with the unchanged pixels between them transparent.
  std::vector<Bytes> controls;
  for (const auto& [type, data] : Chunks(file))
    if (type == "fcTL") controls.push_back(data);
  ASSERT_EQ(controls.size(), 5u);
  const auto rect = [&](int i) {
    const uint8_t* d = controls[size_t(i)].data();
    return std::to_string(GetBE32(d + 4)) + "x" + std::to_string(GetBE32(d + 8)) + "+" +
           std::to_string(GetBE32(d + 12)) + "+" + std::to_string(GetBE32(d + 16)) + " blend " +
           std::to_string(d[25]);
  };
  EXPECT_EQ(rect(0), "24x16+0+0 blend 0");
  EXPECT_EQ(rect(1), "9x4+4+6 blend 0");
  EXPECT_EQ(rect(2), "1x1+0+0 blend 0");
  EXPECT_EQ(rect(3), "23x16+0+0 blend 0");
  EXPECT_EQ(rect(4), "19x16+5+0 blend 1");

  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "no Pillow";
  ScratchDir dir;
  const std::string path = dir.File("written.png");
  ASSERT_TRUE(WriteFileBytes(path, std::string(file.begin(), file.end())));
  int n = 0;
  const std::vector<Bytes> pillow = PillowFrames(py, path, n);
  ASSERT_EQ(n, 5);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(pillow[i], r.frames[i]) << "frame " << i;
  const std::string info = RunCommand(
      py + " -c \"import sys; from PIL import Image\nim = Image.open(sys.argv[1])\n"
           "print(im.info.get('loop'))\n"
           "for i in range(im.n_frames):\n im.seek(i); print(round(im.info['duration']), "
           "im.info.get('disposal'), im.info.get('blend'))\" '" +
      path + "'");
  EXPECT_EQ(info, "2\n40 0 0\n100 0 0\n1234 0 0\n70 0 0\n25 0 1\n");
  // ffmpeg's decoder (where installed) counts the same frames and composes the same pictures.
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) return;
  const std::string decoded = RunCommand("ffmpeg -v error -i '" + path +
                                         "' -fps_mode passthrough -f rawvideo -pix_fmt rgba - 2>/dev/null");
  ASSERT_EQ(decoded.size(), 5u * 24 * 16 * 4);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(Bytes(decoded.begin() + long(i * 24 * 16 * 4), decoded.begin() + long((i + 1) * 24 * 16 * 4)),
              r.frames[i])
        << "ffmpeg, frame " << i;
}

// Opaque frames go out as RGB, frames with alpha as RGBA.
TEST(ApngWrite, ColourTypeFollowsTheAlpha) {
  auto images = MovingSquare();
  images.resize(3);  // without the ones with transparent pixels
  for (auto& im : images) im->DropAlpha();
  const Bytes rgb = WriteFrames(images, {10, 10, 10}, 0);
  EXPECT_EQ(Chunks(rgb)[0].second[9], 2);
  const ReadResult r = ReadAll(rgb);
  ASSERT_TRUE(r.ok);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.frames[i], RgbaBytes(*images[i]));
  const Bytes rgba = WriteFrames(MovingSquare(), {10, 10, 10, 10, 10}, 0);
  EXPECT_EQ(Chunks(rgba)[0].second[9], 6);
}

// Frames of 256 colours or fewer together (a GIF's) go out as one palette with tRNS, the
// unchanged pixels of a later frame as its transparent entry; they read back exactly, here and
// in Pillow.
TEST(ApngWrite, FewColoursGoOutAsOnePalette) {
  std::vector<std::unique_ptr<Image>> images;
  for (int i = 0; i < 3; ++i) {
    auto im = std::make_unique<Image>(40, 20, 24, ImageFormat::Png);
    im->CreateAlpha();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool disc = (x - 8 - 10 * i) * (x - 8 - 10 * i) + (y - 10) * (y - 10) < 36;
        im->WriteColor(x, y, disc ? MakeRgbQuad(250, 120, 10) : MakeRgbQuad(uint8_t(x * 6), 40, 90),
                       false);
        im->SetAlphaAt(x, y, y < 2 ? 0 : y < 4 ? 128 : 255);
      }
    images.push_back(std::move(im));
  }
  const Bytes file = WriteFrames(images, {50, 50, 50}, 0);
  const auto chunks = Chunks(file);
  EXPECT_EQ(chunks[0].second[9], 3);  // colour type: palette
  size_t entries = 0, alphas = 0;
  for (const auto& [type, data] : chunks) {
    if (type == "PLTE") entries = data.size() / 3;
    if (type == "tRNS") alphas = data.size();
  }
  // 40 background colours at three alphas, the disc's colour, no added transparent entry
  // (one is there already); those with alpha first.
  EXPECT_EQ(entries, 121u);
  EXPECT_EQ(alphas, 80u);
  const ReadResult r = ReadAll(file);
  ASSERT_TRUE(r.ok) << r.error;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.frames[i], RgbaBytes(*images[i])) << "frame " << i;
  // With more than 256 colours together, the frames go out as RGBA.
  images[0]->WriteColor(0, 19, MakeRgbQuad(1, 2, 3), false);
  for (int x = 0; x < 40; ++x)
    for (int k = 0; k < 8; ++k) images[1]->WriteColor(x, 19 - k, MakeRgbQuad(uint8_t(x), uint8_t(k), 7), false);
  const Bytes rgba = WriteFrames(images, {50, 50, 50}, 0);
  EXPECT_EQ(Chunks(rgba)[0].second[9], 6);

  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "no Pillow";
  ScratchDir dir;
  const std::string path = dir.File("palette.png");
  ASSERT_TRUE(WriteFileBytes(path, std::string(file.begin(), file.end())));
  int n = 0;
  const std::vector<Bytes> pillow = PillowFrames(py, path, n);
  ASSERT_EQ(n, 3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(pillow[i], r.frames[i]) << "frame " << i;
}

TEST(ApngWrite, RefusesFramesOfDifferentSizes) {
  Image a(4, 4, 24, ImageFormat::Png), b(5, 4, 24, ImageFormat::Png);
  MemoryStream out;
  out.OpenEmpty();
  try {
    apng::Write(&out, {{&a, 10}, {&b, 10}}, {}, {});
    ADD_FAILURE() << "written";
  } catch (const CodecError& e) {
    EXPECT_EQ(e.text, "APNG: the frames differ in size");
  }
}

// ---------------------------------------------------------------------------------------------
// Through the image layer

// Read with readAllFrames, an animation gives frame 0 as the picture and the others in its
// frame sequence, with delays, disposal, blend and the loop count; read for one frame, only that
// frame; a still PNG has only frame 0.
TEST(ApngImageLayer, ReadsEveryFrameOrTheOneAskedFor) {
  const Bytes file = CompositionFile();
  Image all;
  all.Settings().readAllFrames = true;
  ASSERT_TRUE(DecodeBytes(file, all, ImageFormat::Png)) << all.LastError();
  ASSERT_EQ(all.FrameTotal(), 4);
  EXPECT_EQ(all.Settings().frameCount, 4);
  ASSERT_NE(all.Frames(), nullptr);
  EXPECT_EQ(all.Frames()->loopCount, 3);
  const ReadResult direct = ReadAll(file);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RgbaBytes(all.FrameAt(i)), direct.frames[size_t(i)]) << i;
  EXPECT_EQ(all.FrameTimingAt(1).delayMs, 20);
  EXPECT_EQ(all.FrameTimingAt(1).disposal, FrameDisposal::Background);
  EXPECT_EQ(all.FrameTimingAt(2).disposal, FrameDisposal::Previous);
  EXPECT_EQ(all.FrameTimingAt(2).blend, FrameBlend::Over);
  EXPECT_EQ(all.FrameTimingAt(3).blend, FrameBlend::Replace);
  // Frame 0 is opaque, so it has no alpha plane; frame 2 has cleared pixels.
  EXPECT_FALSE(all.FrameAt(0).HasAlpha());
  EXPECT_TRUE(all.FrameAt(2).HasAlpha());

  Image one;
  one.Settings().frameToRead = 2;
  ASSERT_TRUE(DecodeBytes(file, one, ImageFormat::Png)) << one.LastError();
  EXPECT_EQ(one.FrameTotal(), 1);
  EXPECT_EQ(one.Settings().frameCount, 4);
  EXPECT_EQ(RgbaBytes(one), direct.frames[2]);

  Image beyond;
  beyond.Settings().frameToRead = 4;
  EXPECT_FALSE(DecodeBytes(file, beyond, ImageFormat::Png));
  EXPECT_STREQ(beyond.LastError(), "PNG frame not found");
  EXPECT_EQ(beyond.Settings().frameCount, 4);

  Image still(4, 4, 24, ImageFormat::Png);
  Bytes png;
  ASSERT_TRUE(EncodeBytes(still, png, ImageFormat::Png));
  Image second;
  second.Settings().frameToRead = 1;
  EXPECT_FALSE(DecodeBytes(png, second, ImageFormat::Png));
  EXPECT_STREQ(second.LastError(), "PNG frame not found");
}

// A picture holding several frames is saved as an animation that reads back frame for frame,
// with its delays and loop count; one of a single frame stays a still PNG.
TEST(ApngImageLayer, SavesEveryFrameOfAPicture) {
  Image all;
  all.Settings().readAllFrames = true;
  ASSERT_TRUE(DecodeBytes(CompositionFile(), all, ImageFormat::Png));
  Bytes written;
  ASSERT_TRUE(EncodeBytes(all, written, ImageFormat::Png)) << all.LastError();
  Image back;
  back.Settings().readAllFrames = true;
  ASSERT_TRUE(DecodeBytes(written, back, ImageFormat::Png)) << back.LastError();
  ASSERT_EQ(back.FrameTotal(), 4);
  EXPECT_EQ(back.Frames()->loopCount, 3);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(RgbaBytes(back.FrameAt(i)), RgbaBytes(all.FrameAt(i))) << i;
    EXPECT_EQ(back.FrameTimingAt(i).delayMs, all.FrameTimingAt(i).delayMs) << i;
  }
  Image still(4, 4, 24, ImageFormat::Png);
  Bytes png;
  ASSERT_TRUE(EncodeBytes(still, png, ImageFormat::Png));
  for (const auto& [type, data] : Chunks(png)) EXPECT_NE(type, "acTL");
}

}  // namespace
