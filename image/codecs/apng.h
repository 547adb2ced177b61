// Animated PNG (the acTL, fcTL and fdAT chunks), read and written by Tessaly itself over zlib:
// libpng does not know the animation chunks.
//
// Reading parses every chunk with its CRC, checks the sequence numbers of fcTL and fdAT, each
// frame's rectangle against the canvas and its dispose and blend operations, inflates and
// unfilters each frame's rows (every colour type and depth, Adam7 too) into 8-bit RGBA, and
// composes the frames as a browser shows them: each frame handed out is the whole canvas. A
// default image without its own fcTL is not part of the animation and is skipped. Damage fails
// with a text that says what is wrong; a file cut short keeps the frames read before the cut,
// with a warning.
//
// Writing takes whole frames of one size, writes the first as the default image (frame 0),
// and each later one as the rectangle that changed since the frame before, with unchanged
// pixels left transparent and blended over where that is smaller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/image.h"

namespace apng {

// Dispose and blend operations as the fcTL chunk numbers them.
enum Dispose : uint8_t { DisposeNone = 0, DisposeBackground = 1, DisposePrevious = 2 };
enum Blend : uint8_t { BlendSource = 0, BlendOver = 1 };

// What the file says of the whole animation.
struct Animation {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frameCount = 0;  // as acTL declares it
  uint32_t plays = 0;       // 0: without end
  bool defaultImageIsFrame = false;
  bool alpha = false;  // the colour type has alpha, or the file a tRNS chunk
  bool interlaced = false;
  // pHYs in dots per inch (0: the file has none).
  int xDpi = 0;
  int yDpi = 0;
  ImageMetadata metadata;  // eXIf, iCCP (inflated), the XMP iTXt chunk
};

// One composed frame: the whole canvas, top row first, 4 bytes R, G, B, A a pixel.
struct Frame {
  int index = 0;
  const uint8_t* rgba = nullptr;
  uint16_t delayNum = 0;
  uint16_t delayDen = 100;  // as the file has it, 0 already taken as 100
  // The frame's own rectangle and operations in the file.
  uint32_t x = 0, y = 0, width = 0, height = 0;
  uint8_t dispose = DisposeNone;
  uint8_t blend = BlendSource;
};

// The delay of a frame in milliseconds, rounded to the nearest.
int DelayMs(uint16_t num, uint16_t den);

// True when the stream holds a PNG signature and an acTL chunk before its first IDAT. Reads
// chunk headers only and leaves the stream where it was.
bool IsAnimated(ByteStream* file);

// Frames from `first` to `last` (last < 0: to the end) are handed to `sink` in order, each
// once composed; the frames before `first` are composed but not handed out, and nothing after
// `last` is read. `animation` is filled before the first frame is handed out. The frames handed
// out, the canvas and the decoder's buffers count against the image memory limit. Raises a
// CodecError on damage; `warning` gets the reader's words for damage it read past (a cut file,
// fewer frames than declared) and is empty otherwise. `stop` is polled between rows.
using FrameSink = std::function<void(const Animation&, const Frame&)>;
void Read(ByteStream* file, int first, int last, const FrameSink& sink, Animation& animation,
          std::string& warning, const std::function<bool()>& stop);

// One frame to write: its picture (any depth the image layer has, with its transparency) and
// its delay in milliseconds.
struct OutFrame {
  const Image* image = nullptr;
  int delayMs = 0;
};
struct WriteOptions {
  uint32_t plays = 0;  // 0: without end
  int zlibLevel = -1;  // -1: zlib's default
  // pHYs in pixels per metre (0: none written).
  uint32_t xPerMetre = 0, yPerMetre = 0;
  const ImageMetadata* metadata = nullptr;
};
// Writes an animated PNG of the frames (all of the first one's size). Raises a CodecError.
void Write(ByteStream* file, const std::vector<OutFrame>& frames, const WriteOptions& options,
           const std::function<bool()>& stop);

// The image layer's side. DecodeInto reads the frame the image's settings ask for (frameToRead),
// or every frame with readAllFrames, frame 0 into the image and the later ones into its frame
// sequence; each frame is 24 bits, with an alpha plane where it has a pixel less than opaque.
// EncodeFrom writes an image's frames with their delays and loop count, its resolution, zlib
// level and metadata.
void DecodeInto(Image& image, ByteStream* file);
void EncodeFrom(const Image& image, ByteStream* file);

// A delay in milliseconds as the fraction fcTL stores (both parts at most 65535), exact where
// it can be: 40 ms is 1/25, 1234 ms is 617/500.
void DelayFraction(int ms, uint16_t& num, uint16_t& den);

}  // namespace apng
