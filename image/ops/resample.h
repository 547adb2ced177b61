// Sampling an image between and beyond its pixel centres, and the size-changing operations
// built on it: resize with a choice of kernels, the fixed-mode resample, thumbnails and canvas
// helpers.
#pragma once

#include <optional>

#include "image/image.h"

// Interpolation kernels by their list codes. Code 0 and codes above 16 act as Bilinear.
namespace InterpolationKernel {
enum : int {
  NearestNeighbour = 1,
  Bilinear = 2,
  Bspline = 3,
  Bicubic = 4,
  Bicubic2 = 5,
  Lanczos = 6,
  Box = 7,
  Hermite = 8,
  Hamming = 9,
  Sinc = 10,
  Blackman = 11,
  Bessel = 12,
  Gaussian = 13,
  Quadratic = 14,
  Mitchell = 15,
  Catrom = 16,
};
}  // namespace InterpolationKernel

// What a read at a position outside the image gives. Unknown codes act as Color.
namespace OverflowMethod {
enum : int {
  Color = 1,        // the fill colour
  Background = 2,   // the transparent colour when the image has one, else the fill colour
  Transparent = 3,  // the fill colour with fourth byte 0 when there is an alpha plane, ...
  Wrap = 4,         // the pixel at (x mod W, y mod H)
  Repeat = 5,       // the nearest edge pixel
  Mirror = 6,       // the pixel at the mirrored position
};
}  // namespace OverflowMethod

// The fill colour used when a caller gives none: white with fourth byte 0.
inline RGBQUAD DefaultFillColor() { return MakeRgbQuad(255, 255, 255, 0); }

// The kernel's weight for the signed distance t (single precision) between a source pixel
// centre and the sample position. Bilinear and NearestNeighbour have no table kernel; they
// report the tent and the unit box so the function is total.
float KernelWeight(int kernel, float t);

// The colour at an integer position: the pixel (ReadColorUnchecked) inside the image, the
// overflow method's value outside it, the fill colour when the image has no pixels.
RGBQUAD ReadColorOverflow(const Image& image, int x, int y, int overflow,
                          std::optional<RGBQUAD> fill = std::nullopt);

// Maps a position outside the image back inside for Wrap, Repeat and Mirror; coordinates
// inside the image and the other methods leave the position unchanged.
void WrapCoordinates(const Image& image, int& x, int& y, int overflow);
void WrapCoordinates(const Image& image, float& x, float& y, int overflow);

// The interpolated colour at (x, y) in pixel units (pixel centres at whole numbers).
RGBQUAD SampleColor(const Image& image, float x, float y, int kernel, int overflow,
                    std::optional<RGBQUAD> fill = std::nullopt);

// The average colour over the w × h rectangle centred on (x, y).
RGBQUAD AreaColor(const Image& image, float x, float y, float w, float h, int kernel,
                  int overflow, std::optional<RGBQUAD> fill = std::nullopt);

// Resizes to newWidth × newHeight. Shrinking averages the covered area unless disableAveraging
// is set; enlarging interpolates with the kernel. Without a destination the image itself is
// replaced. Settings are kept.
bool ResizeImage(Image& target, int newWidth, int newHeight, int kernel, int overflow,
                 Image* destination = nullptr, bool disableAveraging = false);

// Resamples to a fixed size. Mode 0: bilinear, or an exact box average when a 24-bit image
// shrinks on both sides; mode 1 (and any other mode): nearest pixel. Alpha is taken from the
// nearest pixel in every mode.
bool ResampleImage(Image& target, int newWidth, int newHeight, int mode,
                   Image* destination = nullptr);

// True when samples outside the image take the caller's fill colour under this overflow method
// (rather than a colour of the image's own).
bool OverflowShowsFill(const Image& image, int overflow);

// The size MakeThumbnail gives the picture itself inside a width × height box (before the
// canvas): shrunk to fit with its aspect kept, never enlarged. False for sizes it refuses.
bool ThumbnailPictureSize(int imageWidth, int imageHeight, int width, int height, int& newWidth,
                          int& newHeight);

// Shrinks the picture (keeping its aspect) to fit width × height and centres it on a canvas of
// exactly that size filled with the colour. Never enlarges.
bool MakeThumbnail(Image& target, int width, int height, RGBQUAD canvasColor);
// The same with the picture's own size in the box given (pictureWidth × pictureHeight, at most
// the box): resampled in place by the averaging resize, then centred on the canvas.
bool MakeThumbnailOfSize(Image& target, int pictureWidth, int pictureHeight, int width,
                         int height, RGBQUAD canvasColor);

// Places the picture in the middle of a width × height canvas of the colour (the extra column
// of an odd difference goes right, the extra row to the bottom).
bool CenterOnCanvas(Image& target, int width, int height, RGBQUAD color,
                    Image* destination = nullptr);

// Adds margins of the colour around the picture. The alpha plane is not carried over.
bool ExpandCanvas(Image& target, int left, int top, int right, int bottom, RGBQUAD color,
                  Image* destination = nullptr);
