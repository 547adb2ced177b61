// GIF animations: frames, loops, local tables, delays and the screen, as written and as Pillow
// reads them.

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
// Animations

TEST(GifAnimation, FramesLoopLocalTablesDelaysAndScreen) {
  auto a = MakePaletteImage(20, 10, 8, 0, 21);
  auto b = MakePaletteImage(8, 8, 8, 1, 22);
  auto c = MakePaletteImage(5, 30, 4, 0, 23);
  a->SetDelayTime(50);
  b->SetDelayTime(70000);
  b->SetFrameOffset(15, 5);  // reaches past the first frame
  b->SetTransparentIndex(4);
  b->SetFormatOption(1, ImageFormat::Gif);
  c->SetFormatOption(2, ImageFormat::Gif);
  const Image* frames[] = {a.get(), b.get(), c.get()};

  struct LoopCase {
    int loops;
    bool written;
    int value;
  } loops[] = {{0, true, 0}, {1, false, -1}, {5, true, 4}};
  for (const LoopCase& lc : loops) {
    ImageGIF holder;
    holder.SetLoopCount(lc.loops);
    holder.SetDisposal(2);
    MemoryStream ms;
    ms.OpenEmpty();
    ASSERT_TRUE(holder.EncodeAnimation(&ms, frames, 3, true)) << holder.LastError();
    Bytes bytes = StreamBytes(ms);
    ParsedGif g = MustParse(bytes);
    EXPECT_EQ(g.hasLoop, lc.written);
    EXPECT_EQ(g.loopValue, lc.value);
    EXPECT_EQ(g.width, 23);
    EXPECT_EQ(g.height, 30);
    EXPECT_EQ(g.globalTable.size(), 768u);
    ASSERT_EQ(g.frames.size(), 3u);
    EXPECT_TRUE(g.frames[0].localTable.empty());
    EXPECT_EQ(g.frames[1].localTable.size(), 768u);
    EXPECT_EQ(g.frames[2].localTable.size(), 48u);
    EXPECT_EQ(g.frames[2].packed, 0x83);
    EXPECT_EQ(g.frames[0].gce[0], 0x08);
    EXPECT_EQ(g.frames[1].gce[0], 0x09);
    EXPECT_EQ(g.frames[1].gce[3], 4);
    EXPECT_EQ(g.frames[0].gce[1], 50);
    EXPECT_EQ(g.frames[1].gce[1] | (g.frames[1].gce[2] << 8), 65535);
    EXPECT_EQ(g.frames[1].left, 15);
    EXPECT_EQ(g.frames[1].codes.size(), 64u + 2);  // uncompressed
    EXPECT_EQ(g.frames[0].indices, TopDownIndices(*a));
    EXPECT_EQ(g.frames[1].indices, TopDownIndices(*b));
    EXPECT_EQ(g.frames[2].indices, TopDownIndices(*c));

    ImageGIF back;
    ASSERT_TRUE(DecodeGif(bytes, back, 1));
    EXPECT_EQ(back.Settings().frameCount, 3);
    // Frame 0 is cleared where it stood (disposal 2) to the background colour, since frame
    // 0 itself has no transparent index (frame 1's index 4 is frame 1's alone); frame 1 lies
    // on top, in its own colours.
    const RGBQUAD background = a->PaletteEntry(0);
    EXPECT_EQ(RgbQuadToU32(back.ReadColor(0, back.Height() - 1, false)) & 0xFFFFFF,
              RgbQuadToU32(background) & 0xFFFFFF);
    EXPECT_EQ(RgbaBytes(back)[3], 255) << "opaque";
    EXPECT_EQ(RgbQuadToU32(back.ReadColor(15, back.Height() - 1 - 5, false)) & 0xFFFFFF,
              RgbQuadToU32(b->ReadColor(0, b->Height() - 1, false)) & 0xFFFFFF);
  }

  // Local tables off: only the global table.
  ImageGIF holder;
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, frames, 3, false));
  ParsedGif g = MustParse(StreamBytes(ms));
  ASSERT_EQ(g.frames.size(), 3u);
  for (const ParsedFrame& f : g.frames) EXPECT_TRUE(f.localTable.empty());
}

TEST(GifAnimation, OneImageAnimationAndRefusedInputs) {
  auto a = MakePaletteImage(6, 6, 1, 0, 31);
  const Image* one[] = {a.get()};
  ImageGIF holder;
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, one, 1, true));
  ParsedGif g = MustParse(StreamBytes(ms));
  EXPECT_TRUE(g.hasLoop);
  ASSERT_EQ(g.frames.size(), 1u);
  EXPECT_TRUE(g.frames[0].hasGce);
  EXPECT_TRUE(g.frames[0].localTable.empty());

  Image truecolour(4, 4, 24, ImageFormat::Bmp);
  const Image* withNull[] = {a.get(), nullptr};
  const Image* withTrueColour[] = {a.get(), &truecolour};
  struct Case {
    ByteStream* file;
    const Image* const* frames;
    int count;
    const char* text;
  } cases[] = {{nullptr, one, 1, "invalid file pointer"},
               {&ms, nullptr, 1, "multipage GIF, no images!"},
               {&ms, one, 0, "multipage GIF, no images!"},
               {&ms, withNull + 1, 1, "multipage GIF, no images!"},
               {&ms, withNull, 2, "Bad image pointer"},
               {&ms, withTrueColour, 2, "GIF animation frames must have a palette"}};
  for (const Case& c : cases) {
    MemoryStream out;
    out.OpenEmpty();
    ImageGIF h;
    EXPECT_FALSE(h.EncodeAnimation(c.file ? &out : nullptr, c.frames, c.count, true)) << c.text;
    EXPECT_STREQ(h.LastError(), c.text);
    EXPECT_EQ(out.Size(), 0u) << "nothing written for refused input";
  }
}

// Pillow as the other decoder, when it is installed.

TEST(GifInterop, PillowSeesTheAnimation) {
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  auto a = MakePaletteImage(20, 10, 8, 0, 41);
  auto b = MakePaletteImage(20, 10, 8, 1, 42);
  auto c = MakePaletteImage(20, 10, 8, 2, 43);
  std::vector<const Image*> frames{a.get(), b.get(), c.get()};
  for (int i = 0; i < 3; ++i) {
    const_cast<Image*>(frames[size_t(i)])->SetDelayTime(50);
    const_cast<Image*>(frames[size_t(i)])->SetFormatOption(uint32_t(i), ImageFormat::Gif);
  }
  ImageGIF holder;
  holder.SetLoopCount(3);
  holder.SetDisposal(2);
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, frames.data(), 3, true));
  Bytes bytes = StreamBytes(ms);
  ScratchDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("a.gif"), std::string(bytes.begin(), bytes.end())));
  std::string out = RunCommand(py + " -c \"from PIL import Image; im = Image.open('" +
                               dir.File("a.gif") +
                               "'); print(im.n_frames, im.info.get('loop'), im.info.get('duration'))\"");
  EXPECT_EQ(out, "3 2 500\n");
}

}  // namespace
