// Frames read whole: every frame of an animated GIF composed as a one-frame read of that frame
// composes it, with its delay, disposal and the animation's loop count.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/codecs/image_gif.h"
#include "image/image.h"
#include "image/image_file.h"
#include "tests/support/gif_streams.h"
#include "tests/support/pillow.h"

namespace {

std::string Fixture(const std::string& name) {
  return std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/" + name;
}

// R, G, B, A top row first; see-through pixels (transparent index, alpha 0) as all zero.
std::vector<uint8_t> Rgba(const Image& image) {
  std::vector<uint8_t> out;
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) {
      const RGBQUAD c = image.ReadColor(x, y, false);
      bool clear = image.HasPalette() && image.IsTransparent() &&
                   image.ReadIndex(x, y) == image.TransparentIndex();
      if (image.HasAlpha() && image.AlphaAt(x, y) == 0) clear = true;
      if (clear) {
        out.insert(out.end(), {0, 0, 0, 0});
      } else {
        out.insert(out.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue, 255});
      }
    }
  }
  return out;
}

bool LoadFrames(Image& image, const std::string& path) {
  image.Settings().readAllFrames = true;
  return LoadImageFile(image, path.c_str(), ImageFormat::AutoDetect);
}

TEST(Frames, GifFramesAreComposedAsOneFrameReadsComposeThem) {
  // Four frames of 24 × 16 written by Pillow: disposals 1, 2, 3, 1 (keep, background,
  // previous, keep), later frames cut to their changed rectangles, a transparent first frame.
  const std::string path = Fixture("gif/gif-frames-disposals.gif");
  Image all;
  ASSERT_TRUE(LoadFrames(all, path)) << all.LastError();
  ASSERT_EQ(all.FrameTotal(), 4);
  EXPECT_EQ(all.Settings().frameCount, 4);
  ASSERT_NE(all.Frames(), nullptr);
  EXPECT_EQ(all.Frames()->loopCount, 3);  // the extension's 2 repeats: three plays

  const int delays[] = {100, 200, 50, 70};
  const FrameDisposal disposals[] = {FrameDisposal::Keep, FrameDisposal::Background,
                                     FrameDisposal::Previous, FrameDisposal::Keep};
  const std::string py = PythonWithPillow();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Image& frame = all.FrameAt(i);
    EXPECT_EQ(frame.Width(), 24);
    EXPECT_EQ(frame.Height(), 16);
    EXPECT_EQ(all.FrameTimingAt(i).delayMs, delays[i]);
    EXPECT_EQ(all.FrameTimingAt(i).disposal, disposals[i]);
    Image one;
    one.Settings().frameToRead = i;
    ASSERT_TRUE(LoadImageFile(one, path.c_str(), ImageFormat::Gif)) << one.LastError();
    EXPECT_EQ(one.Frames(), nullptr);
    EXPECT_EQ(Rgba(frame), Rgba(one));
    if (!py.empty()) {
      const std::string out = RunCommand(
          py + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
               "im.seek(" + std::to_string(i) + "); d = im.convert('RGBA').tobytes(); "
               "sys.stdout.buffer.write(bytes(0 if d[k - k % 4 + 3] == 0 else d[k] "
               "for k in range(len(d))))\" '" + path + "'");
      EXPECT_EQ(Rgba(frame), std::vector<uint8_t>(out.begin(), out.end()));
    }
  }
  // The frames are pictures of their own: none is the first one's buffer.
  EXPECT_NE(all.FrameAt(1).Pixels(), all.Pixels());
  EXPECT_NE(Rgba(all.FrameAt(1)), Rgba(all.FrameAt(2)));
}

TEST(Frames, LoopCountsAndOneFramePictures) {
  auto a = MakePaletteImage(12, 8, 8, 0, 31);
  auto b = MakePaletteImage(12, 8, 8, 1, 32);
  a->SetDelayTime(7);
  b->SetDelayTime(12);
  const Image* frames[] = {a.get(), b.get()};
  // Times played as written, and as read back.
  for (int loops : {0, 1, 5}) {
    SCOPED_TRACE(loops);
    ImageGIF holder;
    holder.SetLoopCount(loops);
    MemoryStream ms;
    ms.OpenEmpty();
    ASSERT_TRUE(holder.EncodeAnimation(&ms, frames, 2, true)) << holder.LastError();
    const Bytes bytes = StreamBytes(ms);
    ImageGIF back;
    back.Settings().readAllFrames = true;
    MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
    ASSERT_TRUE(back.DecodeFrom(&in)) << back.LastError();
    ASSERT_EQ(back.FrameTotal(), 2);
    EXPECT_EQ(back.Frames()->loopCount, loops);
    EXPECT_EQ(back.FrameTimingAt(0).delayMs, 70);
    EXPECT_EQ(back.FrameTimingAt(1).delayMs, 120);
    EXPECT_EQ(back.Settings().delayTime, 7);  // the picture keeps its own frame's delay
    EXPECT_EQ(TopDownIndices(back.FrameAt(1)), TopDownIndices(*b));
  }
  // A one-frame file read for all frames holds no sequence.
  const Bytes still = EncodeGif(*a, 0);
  Image one;
  one.Settings().readAllFrames = true;
  MemoryStream in = MakeReadStream(still.data(), still.size());
  ASSERT_TRUE(DecodeImageStream(one, &in, ImageFormat::Gif)) << one.LastError();
  EXPECT_EQ(one.FrameTotal(), 1);
  EXPECT_EQ(one.Frames(), nullptr);
  EXPECT_EQ(&one.FrameAt(3), &one);
}

}  // namespace
