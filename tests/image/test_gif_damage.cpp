// GIF damage: bad codes, pixels beyond the colour table and damaged files stop cleanly with
// the codec's text and never crash.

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
// Damaged streams

TEST(GifDecode, BadCodesStopTheFrameAndReadingResumesAtTheNextImage) {
  GifBuilder gb(4, 1, 2);
  gb.Frame(0, 0, 4, 1, 2, {4, 1, 2, 7, 3, 5});  // 7 is beyond the next free code (7 > 6)
  gb.Frame(0, 0, 4, 1, 2, {4, 1, 1, 1, 1, 5});
  Bytes bytes = gb.Done();
  ImageGIF first;
  ASSERT_TRUE(DecodeGif(bytes, first, 0));
  EXPECT_EQ(first.Settings().frameCount, 2);
  EXPECT_EQ(IndexAt(first, 0, 0), 1);
  EXPECT_EQ(IndexAt(first, 1, 0), 2);
  ImageGIF second;
  ASSERT_TRUE(DecodeGif(bytes, second, 1));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(IndexAt(second, x, 0), 1);

  // A frame of which nothing can be decoded (a table code first, a minimum code size past
  // 11, or below 2) is an error, not a flat background.
  for (const Bytes& data : {Bytes{}, Bytes{12, 1, 0, 0}, Bytes{1, 1, 0, 0}}) {
    GifBuilder gb2(4, 1, 2);
    if (data.empty()) {
      gb2.Frame(0, 0, 4, 1, 2, {4, 6, 5});
    } else {
      gb2.b.insert(gb2.b.end(), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0});
      gb2.b.insert(gb2.b.end(), data.begin(), data.end());
    }
    ImageGIF bad;
    EXPECT_FALSE(DecodeGif(gb2.Done(), bad));
    EXPECT_STREQ(bad.LastError(), "GIF image data cannot be decoded");
    EXPECT_EQ(bad.Settings().frameCount, 1);
  }
}

TEST(GifDecode, PixelsBeyondTheTableShowBlack) {
  GifBuilder gb(4, 1, 3);  // 8 entries: a 4-bit picture
  gb.FramePixels(0, 0, 4, 1, 8, {0x1F, 3, 0xFF, 2});
  ImageGIF img;
  ASSERT_TRUE(DecodeGif(gb.Done(), img));
  ASSERT_EQ(img.Bpp(), 4);
  const Bytes black{0, 0, 0, 255}, three{48, 252, 7, 255}, two{32, 253, 7, 255};
  Bytes want;
  for (const Bytes* p : {&black, &three, &black, &two}) want.insert(want.end(), p->begin(), p->end());
  EXPECT_EQ(RgbaBytes(img), want);
  EXPECT_EQ(img.PaletteEntry(9), MakeRgbQuad(0, 0, 0)) << "past the table: black";
}

TEST(GifDecode, DamagedFilesNeverCrash) {
  auto img = MakePaletteImage(30, 20, 8, 1, 77);
  auto b = MakePaletteImage(10, 10, 4, 0, 78);
  b->SetFrameOffset(5, 5);
  const Image* frames[] = {img.get(), b.get()};
  ImageGIF holder;
  MemoryStream ms;
  ms.OpenEmpty();
  ASSERT_TRUE(holder.EncodeAnimation(&ms, frames, 2, true));
  const Bytes good = StreamBytes(ms);
  std::mt19937 rng(1234);
  for (int i = 0; i < 3000; ++i) {
    Bytes bad = good;
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) bad[13 + rng() % (bad.size() - 13)] = uint8_t(rng());
    if (i % 5 == 0) bad.resize(13 + rng() % (bad.size() - 13));
    ImageGIF out;
    out.Settings().frameToRead = int(rng() % 3);
    DecodeGif(bad, out, out.Settings().frameToRead);
    if (out.HasBlock()) {
      EXPECT_GT(out.Width(), 0);
    }
  }
}

}  // namespace
