// The JPEG 2000 family's common picture model: a set of sample planes (components) that the
// decoders fill and one set of rules that turns them into an Image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/image.h"

enum class J2kColour { Unspecified, Srgb, Gray, Sycc, Cmyk };

struct J2kPlane {
  const int32_t* data = nullptr;  // w × h samples, rows top-down
  uint32_t w = 0, h = 0;
  uint32_t dx = 1, dy = 1;  // sampling relative to the reference grid
  int prec = 8;             // bits per sample, 1 to 31
  bool sgnd = false;
  bool alpha = false;       // the plane is an opacity channel
  uint32_t maxValue = 0;    // largest sample value; 0 means 2^prec - 1
  uint32_t Max() const {
    return maxValue != 0 ? maxValue : uint32_t((uint64_t(1) << prec) - 1);
  }
};

struct J2kComponents {
  std::vector<J2kPlane> planes;
  J2kColour colour = J2kColour::Unspecified;
};

// Turns the planes into the image (raises CodecError with the family's texts):
// - none or more than 64 planes: "error: too much components";
// - CMYK gives RGB; sYCC, or three colour planes that differ in sampling, give RGB with the
//   chroma upsampled; four planes whose fourth is (or may be taken as) opacity give RGB with
//   alpha; three planes give RGB; two planes of which one is opacity give grey with alpha;
//   precisions other than 8 are scaled to 8 bits;
// - a first plane whose precision is not 1, 4 or 8 gives 24-bit grey;
// - otherwise each plane is a frame: the selected one becomes a grey image of min(prec, 8)
//   bits with the grey ramp, and the frame count becomes the plane count ("wrong frame!" for a
//   frame outside it).
// The image's format becomes `format`.
void BuildImageFromComponents(Image& image, const J2kComponents& c, int format);

// Whole remaining stream as bytes (bounded by the image layer's budget); raises `failText` when
// it cannot be had.
std::vector<uint8_t> ReadRemaining(ByteStream* file, const char* failText);

// Own codecs of the family (bodies raise CodecError).
void DecodePnm(Image& image, const std::vector<uint8_t>& data, int format);
void EncodePnm(const Image& image, ByteStream* file);
void DecodeRas(Image& image, const std::vector<uint8_t>& data, int format);
void EncodeRas(const Image& image, ByteStream* file);
void DecodePgx(Image& image, const std::vector<uint8_t>& data, int format);
void EncodePgx(const Image& image, ByteStream* file);

// Grey level of every pixel of a palette image as a byte (index values), top row first;
// `row` receives width bytes.
void ReadIndexRow(const Image& image, int topDownRow, uint8_t* row);
