// Operations that move pixels without changing their values: rotation by any angle with exact
// quarter and half turns, flip, mirror and crop. y = 0 is the bottom row; clockwise is
// clockwise as the picture is shown.
#pragma once

#include <optional>

#include "image/image.h"
#include "image/ops/resample.h"

// Turns the picture by `angle` degrees, positive clockwise, sampling with the kernel and the
// overflow method (fill: the given colour or white). Without keepOriginalSize the canvas is the
// bounding box of the turned picture, and with optimizeRightAngles quarter and half turns are
// done exactly; with keepOriginalSize the canvas keeps its size and the corners are cut off.
// Without a destination the image itself is replaced. Settings are kept.
bool RotateImage(Image& target, float angle, Image* destination = nullptr,
                 int kernel = InterpolationKernel::Bilinear,
                 int overflow = OverflowMethod::Color,
                 std::optional<RGBQUAD> fill = std::nullopt, bool optimizeRightAngles = true,
                 bool keepOriginalSize = false);

// True when RotateImage with these arguments does an exact quarter, half or whole turn instead
// of sampling (so no pixel of the result comes from outside the picture).
bool RotationIsExact(const Image& target, float angle, bool optimizeRightAngles,
                     bool keepOriginalSize);

// The size of the canvas RotateImage with these arguments gives a width × height picture;
// false for an angle that is no number or an empty picture.
bool RotatedSize(int width, int height, float angle, bool optimizeRightAngles,
                 bool keepOriginalSize, int& newWidth, int& newHeight);

// Exact turns; settings, colour table and alpha are kept.
bool RotateClockwise90(Image& target, Image* destination = nullptr);
bool RotateCounterClockwise90(Image& target, Image* destination = nullptr);
bool Rotate180(Image& target, Image* destination = nullptr);

// Upside down, with the alpha plane.
bool FlipVertical(Image& target);
// Left and right exchanged, with the alpha plane.
bool MirrorHorizontal(Image& target);

// Keeps the rectangle with corners (left, top) and (right, bottom) counted from the top-left
// corner, right and bottom exclusive; bounds are clamped to the picture and put in order. An
// empty rectangle is refused. The result has fresh settings except format and transparency.
bool CropImage(Image& target, int left, int top, int right, int bottom,
               Image* destination = nullptr);
