// GIF codec: single images, tiled true-colour images and the multi-frame animation writer.
#pragma once

#include <cstdint>
#include <string>

#include "image/byte_stream.h"
#include "image/image.h"

// The data coding of a GIF frame, chosen by the image's GIF option word
// (GetFormatOption(ImageFormat::Gif)); any value other than 1 and 2 means Lzw.
enum class GifCoding : int { Lzw = 0, Uncompressed = 1, Rle = 2 };
GifCoding GifCodingFromOption(uint32_t option);

class ImageGIF : public Image {
 public:
  ImageGIF();

  // Reads one frame, the image's frameToRead (default 0), composed onto the logical screen.
  // Sets frameCount (also when the call fails because the frame asked for does not exist),
  // the transparent index, the frame delay, and this object's loop count and comment.
  // An escape word of -1 only sets width and height to the screen size.
  // With readAllFrames every frame is composed and kept (image/frames.h): frame 0 as this
  // picture, the others in the frame sequence, with their delays, disposals and the number of
  // times the animation plays. A frame that cannot be decoded after the first ends the
  // animation there, with a warning.
  bool DecodeFrom(ByteStream* file);

  // Writes this image as a one-frame GIF: at most 8 bits per pixel as one frame with a global
  // colour table, more as tiles of 17 x 15 pixels with their own colour tables. The frame's
  // offset (frameOffsetX/Y) is kept and the logical screen is made offset + size.
  bool EncodeTo(ByteStream* file);

  // The animation writer. This object only holds the animation-wide values (loop count,
  // disposal method, comment); `frames` holds `count` images of at most 8 bits per pixel, each
  // written with its own delay (delayTime, hundredths of a second, clamped to 0..65535),
  // transparent index, offset (frameOffsetX/Y) and GIF option word (the coding). The first
  // frame's palette is the global colour table; with `localColorTables` every later frame
  // carries its own table. The logical screen is made large enough to hold every frame at its
  // offset. Returns false with the reason in this object's LastError(); the stream is neither
  // opened nor closed here.
  bool EncodeAnimation(ByteStream* file, const Image* const* frames, int count,
                       bool localColorTables);

  // Number of times an animation plays, 0 for ever; 1 writes no loop extension. The decoder
  // stores the repeat value found in the file.
  void SetLoopCount(int loops) { loopCount_ = loops; }
  int LoopCount() const { return loopCount_; }
  // Disposal method written into every graphic control extension (2: restore to background).
  void SetDisposal(int disposal) { disposal_ = disposal; }
  int Disposal() const { return disposal_; }
  // Comment extension text, at most 255 bytes (longer texts are cut).
  void SetComment(const std::string& comment) { comment_ = comment.substr(0, 255); }
  const std::string& Comment() const { return comment_; }

  // The rectangle of the last frame DecodeFrom composed (its own position and size in the
  // logical screen, before clipping), for callers that want the frame rather than the screen.
  struct FrameRect {
    int left = 0, top = 0, width = 0, height = 0;
  };
  FrameRect LastFrameRect() const { return lastFrame_; }

 private:
  int loopCount_ = 0;
  int disposal_ = 0;
  std::string comment_;
  FrameRect lastFrame_;
};
