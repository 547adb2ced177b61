// GIF reading: what the decoder makes of hand-made files and of the corpus, frame selection,
// composition and the screen, against the manifest's references and Pillow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/codecs/image_gif.h"
#include "image/image.h"
#include "image/image_file.h"
#include "tests/support/corpus.h"
#include "tests/support/gif_streams.h"
#include "tests/support/pillow.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The decoder on hand-made files

TEST(GifDecode, KwKwKCodeAndTableGrowth) {
  GifBuilder gb(6, 1, 2);
  // 0, then code 6 (the entry being made: "0 0"), then 7 ("0 0 0")
  gb.Frame(0, 0, 6, 1, 2, {4, 0, 6, 7, 5});
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img)) << img.LastError();
  for (int x = 0; x < 6; ++x) EXPECT_EQ(IndexAt(img, x, 0), 0);
  EXPECT_EQ(img.Bpp(), 4);
  EXPECT_EQ(img.Settings().frameCount, 1);
  EXPECT_EQ(img.Format(), ImageFormat::Gif);
}

TEST(GifDecode, InterlacedFramesOfEveryHeight) {
  for (int h : {1, 2, 3, 4, 5, 7, 8, 9, 13}) {
    // Row r carries the value r everywhere; rows are sent in the four-pass order.
    std::vector<int> order;
    for (int r = 0; r < h; r += 8) order.push_back(r);
    for (int r = 4; r < h; r += 8) order.push_back(r);
    for (int r = 2; r < h; r += 4) order.push_back(r);
    for (int r = 1; r < h; r += 2) order.push_back(r);
    Bytes pixels;
    for (int r : order) {
      for (int x = 0; x < 3; ++x) pixels.push_back(uint8_t(r));
    }
    GifBuilder gb(3, h, 4);
    gb.FramePixels(0, 0, 3, h, 4, pixels, true);
    ImageGIF img;
    ASSERT_TRUE(DecodeGif(gb.Done(), img)) << h;
    for (int r = 0; r < h; ++r) EXPECT_EQ(IndexAt(img, 1, r), r) << "height " << h;
  }
}

TEST(GifDecode, MinimumCodeSizesUpTo11) {
  // Code size 11: clear 2048, codes of 12 bits from the start; the table still grows.
  ExpectFixtureMatchesPicture("gif/gif-lzw-mincode11.gif", ImageFormat::Gif);
  for (int codeSize : {10, 11}) {
    const int clear = 1 << codeSize;
    GifBuilder gb(5, 1, 2);
    gb.Frame(0, 0, 5, 1, codeSize, {clear, 1, 2, clear + 2, 3, clear + 1});
    ImageGIF img;
    ASSERT_TRUE(DecodeGif(gb.Done(), img)) << codeSize << ": " << img.LastError();
    const int want[5] = {1, 2, 1, 2, 3};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(IndexAt(img, x, 0), want[x]) << codeSize;
  }
}

TEST(GifDecode, GraphicControlAppliesOnlyToTheNextImage) {
  // Frame 0 has no transparency; frame 1's index 3 holds for frame 1 alone.
  ExpectFixtureMatchesPicture("gif/gif-later-frame-transparency.gif", ImageFormat::Gif);
  GifBuilder gb(2, 1, 2);
  gb.Gce(-1, 0, 7);
  gb.FramePixels(0, 0, 2, 1, 2, {3, 1});
  gb.Gce(3, 1, 9);
  gb.FramePixels(0, 0, 2, 1, 2, {3, 0});
  const Bytes bytes = gb.Done();
  ImageGIF first;
  ASSERT_TRUE(DecodeGif(bytes, first));
  EXPECT_EQ(first.TransparentIndex(), -1);
  EXPECT_EQ(first.Settings().delayTime, 7);
  EXPECT_EQ(first.Settings().frameCount, 2);
  EXPECT_EQ(IndexAt(first, 0, 0), 3);
  ImageGIF second;
  ASSERT_TRUE(DecodeGif(bytes, second, 1));
  EXPECT_EQ(second.Settings().delayTime, 9);
  // Frame 1's transparent pixel shows frame 0's opaque pixel below it.
  EXPECT_EQ(RgbaBytes(second), (Bytes{48, 252, 7, 255, 0, 255, 7, 255}));
}

TEST(GifDecode, LaterFramesAreComposedInTheirOwnColours) {
  // A 3 x 1 screen: frame 0 paints global entry 1 everywhere; frame 1 (with a local table of
  // other colours) paints pixel 1, and frame 2 (disposal 3) pixel 2, which frame 3 restores
  // before painting nothing of its own on pixel 0 (its transparent index).
  GifBuilder gb(3, 1, 2);
  gb.FramePixels(0, 0, 3, 1, 2, {1, 1, 1});
  auto localFrame = [&](int x, uint8_t pixel, const Bytes& table) {
    gb.b.insert(gb.b.end(), {0x2C, uint8_t(x), 0, 0, 0, 1, 0, 1, 0, 0x81});
    gb.b.insert(gb.b.end(), table.begin(), table.end());
    Bytes data = PackCodes(2, {4, pixel, 5});
    gb.b.insert(gb.b.end(), data.begin(), data.end());
  };
  localFrame(1, 2, {1, 1, 1, 2, 2, 2, 200, 100, 50, 4, 4, 4});
  gb.Gce(-1, 3);
  localFrame(2, 0, {9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  gb.Gce(0);
  localFrame(0, 0, {5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8});
  const Bytes bytes = gb.Done();
  const Bytes global1{16, 254, 7, 255}, local2{200, 100, 50, 255}, dark{9, 9, 9, 255};
  auto row = [](std::initializer_list<const Bytes*> pixels) {
    Bytes out;
    for (const Bytes* p : pixels) out.insert(out.end(), p->begin(), p->end());
    return out;
  };
  const Bytes want[4] = {row({&global1, &global1, &global1}), row({&global1, &local2, &global1}),
                         row({&global1, &local2, &dark}), row({&global1, &local2, &global1})};
  for (int frame = 0; frame < 4; ++frame) {
    ImageGIF img;
    ASSERT_TRUE(DecodeGif(bytes, img, frame)) << frame << ": " << img.LastError();
    EXPECT_EQ(RgbaBytes(img), want[frame]) << "frame " << frame;
  }
}

TEST(GifDecode, FramesOutsideTheScreenAreClippedOrSkipped) {
  GifBuilder gb(4, 4, 2);
  gb.Gce(0);
  gb.FramePixels(6, 0, 2, 2, 2, {1, 1, 1, 1});  // wholly outside: not a frame
  gb.FramePixels(2, 2, 3, 3, 2, {1, 2, 3, 1, 2, 3, 1, 2, 3});  // one column and row outside
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img));
  EXPECT_EQ(img.Settings().frameCount, 1);
  EXPECT_EQ(img.Width(), 4);
  EXPECT_EQ(IndexAt(img, 2, 2), 1);
  EXPECT_EQ(IndexAt(img, 3, 3), 2);
  EXPECT_EQ(IndexAt(img, 0, 0), 0) << "canvas filled with the transparent index";
  EXPECT_EQ(img.LastFrameRect().left, 2);
  EXPECT_EQ(img.LastFrameRect().width, 3);
}

TEST(GifDecode, ScreenOutsideTheFirstFrameShowsTheBackgroundColour) {
  GifBuilder gb(4, 2, 2);
  gb.b[11] = 2;  // background colour index
  gb.Gce(-1);
  gb.FramePixels(1, 0, 2, 1, 2, {1, 3});
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img));
  EXPECT_FALSE(img.IsTransparent());
  const int want[2][4] = {{2, 1, 3, 2}, {2, 2, 2, 2}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(IndexAt(img, x, y), want[y][x]) << x << "," << y;
  }
}

TEST(GifDecode, FrameSelectionEscapeAndTruncation) {
  GifBuilder gb(3, 2, 2);
  gb.FramePixels(0, 0, 3, 2, 2, {1, 1, 1, 1, 1, 1});
  gb.FramePixels(0, 0, 3, 2, 2, {2, 2, 2, 2, 2, 2});
  Bytes bytes = gb.Done();

  // Through the dispatcher: a missing frame fails, and the frame count still arrives.
  Image viaDispatch;
  viaDispatch.Settings().frameToRead = 2;
  MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
  EXPECT_FALSE(DecodeImageStream(viaDispatch, &in, ImageFormat::Gif));
  EXPECT_EQ(viaDispatch.Settings().frameCount, 2);
  Image second;
  second.Settings().frameToRead = 1;
  MemoryStream in2 = MakeReadStream(bytes.data(), bytes.size());
  ASSERT_TRUE(DecodeImageStream(second, &in2, ImageFormat::AutoDetect));
  EXPECT_EQ(second.ReadIndex(0, 0), 2);
  EXPECT_EQ(second.Format(), ImageFormat::Gif);

  ImageGIF negative;
  EXPECT_FALSE(DecodeGif(bytes, negative, -1));

  ImageGIF dims;
  dims.Settings().escape = -1;
  ASSERT_TRUE(DecodeGif(bytes, dims));
  EXPECT_FALSE(dims.HasBlock());
  EXPECT_EQ(dims.Width(), 3);
  EXPECT_EQ(dims.Height(), 2);

  ImageGIF cancelled;
  cancelled.Settings().escape = 1;
  EXPECT_FALSE(DecodeGif(bytes, cancelled));

  // Cut inside the first frame's data: a partial picture. Cut in the header: refused.
  // (13 bytes of header, 12 of table, then the first image's descriptor at 25.)
  for (size_t cut : {size_t(40), size_t(30), size_t(24), size_t(12), size_t(3)}) {
    Bytes part(bytes.begin(), bytes.begin() + long(cut));
    ImageGIF img;
    EXPECT_EQ(DecodeGif(part, img), cut >= 40) << cut;
  }
  ImageGIF refused;
  EXPECT_FALSE(DecodeGif(Bytes{'G', 'I', 'F', '7'}, refused));
}

// ---------------------------------------------------------------------------------------------
// The corpus

// Valid files whose frame 0 differs from the reference, which shows frame 0's own rectangle
// without composing it onto the screen.
const std::map<std::string, std::string> kKnownDifferences = {
    {"gif/imagers_oob.gif",
     "the frame reaches past the screen: only the part on the screen is composed"},
    {"gif/giftest_animated_transparent_loop_frames_out_of_bounds.gif",
     "the first image lies wholly outside the screen and is not a frame: frame 0 is the next "
     "image"},
};

// R, G, B, A of `image` inside the rectangle (clipped to the image), top row first.
Bytes CropRgba(const Image& image, const ImageGIF::FrameRect& r) {
  Bytes all = RgbaBytes(image);
  Bytes out;
  const int w = image.Width(), h = image.Height();
  for (int y = std::max(0, r.top); y < std::min(h, r.top + r.height); ++y) {
    for (int x = std::max(0, r.left); x < std::min(w, r.left + r.width); ++x) {
      const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
      out.insert(out.end(), all.begin() + long(at), all.begin() + long(at + 4));
    }
  }
  return out;
}

// Damaged files in the corpus and what each gives. The truncated file is the first 3000 bytes
// of pillow_hopper.gif: the rows decoded before its data ends are that file's rows, and the
// picture stops short of the last row. The other's later frame reaches far past its 100 x 100
// screen; frame 0 is read at the screen's size. Any other damaged file must fail with a text.
void CheckDamagedOutcome(const CorpusEntry& e, bool ok, const ImageGIF& gif) {
  if (e.path == "gif/malformed_hopper_truncated.gif") {
    ASSERT_TRUE(ok) << gif.LastError();
    Image whole;
    ASSERT_TRUE(LoadImageFile(whole, (CorpusDir() + "/gif/pillow_hopper.gif").c_str(),
                              ImageFormat::Gif));
    ASSERT_EQ(gif.Width(), whole.Width());
    ASSERT_EQ(gif.Height(), whole.Height());
    const Bytes cut = TopDownIndices(gif), full = TopDownIndices(whole);
    const size_t w = size_t(whole.Width());
    size_t same = 0;
    while (same < size_t(whole.Height()) &&
           std::equal(cut.begin() + long(same * w), cut.begin() + long((same + 1) * w),
                      full.begin() + long(same * w)))
      ++same;
    EXPECT_GE(same, 16u) << "rows recovered before the cut";
    EXPECT_LT(same, size_t(whole.Height())) << "the cut file cannot hold the whole picture";
    EXPECT_STREQ(gif.Warning(), "GIF image data ends before the last pixel");
  } else if (e.path == "gif/pillow_decompression_bomb_extents.gif") {
    ASSERT_TRUE(ok) << gif.LastError();
    EXPECT_EQ(gif.Width(), 100);
    EXPECT_EQ(gif.Height(), 100);
    EXPECT_STREQ(gif.Warning(), "") << "frame 0 is whole";
  } else {
    EXPECT_FALSE(ok) << "damaged but loaded";
    EXPECT_STRNE(gif.LastError(), "");
  }
}

TEST(GifCorpus, EveryFileDecodesToTheReferenceOrFailsCleanly) {
  auto entries = CorpusEntries("gif");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  int matched = 0;
  for (const CorpusEntry& e : entries) {
    SCOPED_TRACE(e.path);
    FILE* f = fopen(e.FullPath().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ImageGIF gif;
    bool ok;
    {
      FileStream stream(f);
      ok = gif.DecodeFrom(&stream);
    }
    fclose(f);
    Image loaded;
    const bool loadedOk = LoadImageFile(loaded, e.FullPath().c_str(), ImageFormat::Gif);
    if (!e.Valid()) {
      CheckDamagedOutcome(e, ok, gif);
      continue;
    }
    ASSERT_TRUE(ok) << gif.LastError();
    ASSERT_TRUE(loadedOk);
    EXPECT_EQ(RgbaBytes(loaded), RgbaBytes(gif)) << "dispatcher and codec agree";
    if (!e.HasReference()) continue;
    const std::string sha = Sha256Hex(CropRgba(gif, gif.LastFrameRect()));
    auto known = kKnownDifferences.find(e.path);
    if (known != kKnownDifferences.end()) {
      EXPECT_NE(sha, e.sha) << "listed as differing but matches: " << known->second;
      continue;
    }
    EXPECT_EQ(sha, e.sha);
    ++matched;
  }
  EXPECT_GT(matched, 30);
  std::printf("GIF corpus: %d files match the reference, %zu known differences\n", matched,
              kKnownDifferences.size());
}

// Frame 0 composed onto the screen, against Pillow's frame 0 (a coalescing decoder): the same
// alpha everywhere and the same colour wherever the pixel is not transparent.
const std::map<std::string, std::string> kPillowDifferences = {
    {"gif/imagers_oob.gif", "Pillow widens the screen to hold the frame; it is clipped here"},
    {"gif/giftest_animated_transparent_loop_frames_out_of_bounds.gif",
     "Pillow widens the screen to hold the first image; here it is not a frame"},
};

TEST(GifCorpus, ComposedFrameZeroMatchesPillow) {
  auto entries = CorpusEntries("gif");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  ScratchDir dir;
  std::string script =
      "import sys\nfrom PIL import Image\nargs = sys.argv[1:]\n"
      "for src, dst in zip(args[0::2], args[1::2]):\n"
      "  im = Image.open(src)\n  im.load()\n"
      "  open(dst, 'wb').write(b'%d %d\\n' % im.size + im.convert('RGBA').tobytes())\n";
  ASSERT_TRUE(WriteFileBytes(dir.File("rgba.py"), script));
  std::string cmd = py + " " + dir.File("rgba.py");
  std::vector<const CorpusEntry*> valid;
  for (const CorpusEntry& e : entries) {
    if (!e.Valid()) continue;
    valid.push_back(&e);
    cmd += " " + e.FullPath() + " " + dir.File(std::to_string(valid.size()) + ".rgba");
  }
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
  int compared = 0;
  for (size_t i = 0; i < valid.size(); ++i) {
    const CorpusEntry& e = *valid[i];
    SCOPED_TRACE(e.path);
    std::string theirs = ReadFileBytes(dir.File(std::to_string(i + 1) + ".rgba"));
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(theirs.c_str(), "%d %d", &w, &h), 2);
    theirs.erase(0, theirs.find('\n') + 1);
    Image ours;
    ASSERT_TRUE(LoadImageFile(ours, e.FullPath().c_str(), ImageFormat::Gif));
    const Bytes rgba = RgbaBytes(ours);
    bool same = w == ours.Width() && h == ours.Height() && theirs.size() == rgba.size();
    for (size_t p = 0; same && p < rgba.size(); p += 4) {
      const uint8_t* t = reinterpret_cast<const uint8_t*>(theirs.data()) + p;
      same = rgba[p + 3] == t[3] && (t[3] == 0 || std::memcmp(&rgba[p], t, 3) == 0);
    }
    if (kPillowDifferences.count(e.path)) {
      EXPECT_FALSE(same) << "listed as differing but matches: " << kPillowDifferences.at(e.path);
      continue;
    }
    EXPECT_TRUE(same) << "Pillow " << w << "x" << h << ", here " << ours.Width() << "x"
                      << ours.Height();
    ++compared;
  }
  EXPECT_GT(compared, 30);
}

// The excused files against the reference's own reading, which is frame 0's rectangle alone:
// Pillow widens the screen to hold that rectangle, so its frame 0 cut to the rectangle must be
// the reference exactly. The part of it on this reader's screen must be what this reader shows
// there; a rectangle wholly off the screen is no frame here at all.
TEST(GifCorpus, KnownDifferencesAreOnlyTheFramePastTheScreen) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus absent";
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  for (const auto& [path, reason] : kKnownDifferences) {
    SCOPED_TRACE(path + ": " + reason);
    const std::string full = CorpusDir() + "/" + path;
    std::string theirs = RunCommand(
        py + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
             "b = im.dispose_extent; sys.stdout.buffer.write(b'%d %d %d %d\\n' % tuple(b) + "
             "im.convert('RGBA').crop(b).tobytes())\" " + full);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(theirs.c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1), 4);
    theirs.erase(0, theirs.find('\n') + 1);
    const Bytes rect(theirs.begin(), theirs.end());
    ASSERT_EQ(rect.size(), size_t(x1 - x0) * size_t(y1 - y0) * 4);
    std::string sha;
    for (const CorpusEntry& e : CorpusEntries("gif"))
      if (e.path == path) sha = e.sha;
    ASSERT_EQ(Sha256Hex(rect), sha) << "the reference is not frame 0's own rectangle";
    Image ours;
    ASSERT_TRUE(LoadImageFile(ours, full.c_str(), ImageFormat::Gif));
    const Bytes shown = RgbaBytes(ours);
    const int w = ours.Width(), h = ours.Height();
    // The rectangle's part on the screen.
    int onScreen = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x, ++onScreen) {
        const uint8_t* a = &shown[(size_t(y) * size_t(w) + size_t(x)) * 4];
        const uint8_t* b = &rect[(size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)) * 4];
        ASSERT_TRUE(a[3] == b[3] && (a[3] == 0 || std::memcmp(a, b, 3) == 0)) << "pixel " << x << "," << y;
      }
    if (reason.find("not a frame") != std::string::npos) {
      EXPECT_EQ(onScreen, 0) << "the skipped image lies on the screen";
    } else {
      EXPECT_GT(onScreen, 0);
      EXPECT_LT(onScreen, (x1 - x0) * (y1 - y0)) << "the frame lies wholly on the screen";
    }
  }
}

}  // namespace
