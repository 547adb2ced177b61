// What each effect does to an image, with the record's parameters mapped onto the image
// operations' arguments. Used by the effect table. Each returns false when its image operation
// failed; an effect with nothing to do (a resize already at size) succeeds.
#pragma once

#include <ctime>
#include <string>

#include "convert/conversion_settings.h"
#include "convert/effect_chain.h"
#include "image/image.h"

// The interpolation and overflow codes the image layer takes for the lists' indices: index + 1,
// with Bilinear (2) and Color (1) for indices outside the lists.
int KernelCode(int index);
int OverflowCode(int index);
// Add Text anchor point (x from the left, y from the top), alignment (0 left, 1 centre,
// 2 right) and the row of the box that sits at y (0 its bottom row, 1 its middle, 2 its top
// row) for an image of width × height.
void TextAnchor(int align, int width, int height, int posX, int posY, int& x, int& y,
                int& alignment, int& vertical);
// New size for Resize's modes: both sides, the width or the height with the other side in
// proportion (truncated), fit inside width × height keeping the aspect ratio, or width and
// height percent of the sides (rounded to nearest, at least 1); false when the image is not to
// be changed.
bool ResizeTarget(ResizeKind mode, int width, int height, int imageWidth, int imageHeight,
                  int& newWidth, int& newHeight);

bool ApplyResize(const ConversionSettings& s, Image& image);
bool ApplyFlip(const ConversionSettings& s, Image& image);
bool ApplyMirror(const ConversionSettings& s, Image& image);
bool ApplyBpp(const ConversionSettings& s, Image& image);
bool ApplyRotate(const ConversionSettings& s, Image& image);
bool ApplyCrop(const ConversionSettings& s, Image& image);
bool ApplyThumbnail(const ConversionSettings& s, Image& image);
bool ApplyAddText(const ConversionSettings& s, Image& image);
bool ApplyRepair(const ConversionSettings& s, Image& image);
bool ApplyAdjustRgb(const ConversionSettings& s, Image& image);
bool ApplyGammaEffect(const ConversionSettings& s, Image& image);
bool ApplyMedian(const ConversionSettings& s, Image& image);
bool ApplyDilate(const ConversionSettings& s, Image& image);
bool ApplyErode(const ConversionSettings& s, Image& image);
bool ApplyLight(const ConversionSettings& s, Image& image);
bool ApplyColorize(const ConversionSettings& s, Image& image);
bool ApplyThresholdEffect(const ConversionSettings& s, Image& image);
bool ApplyNegative(const ConversionSettings& s, Image& image);
bool ApplyGrayscale(const ConversionSettings& s, Image& image);
bool ApplyDither(const ConversionSettings& s, Image& image);
bool ApplySharpen(const ConversionSettings& s, Image& image);
bool ApplyCanvas(const ConversionSettings& s, Image& image);
bool ApplyAutoLevels(const ConversionSettings& s, Image& image);
bool ApplyNormalize(const ConversionSettings& s, Image& image);
bool ApplyBlur(const ConversionSettings& s, Image& image);
bool ApplyTrim(const ConversionSettings& s, Image& image);
// The watermark names the file in its text; without a subject its tokens are left empty.
bool ApplyWatermark(const ConversionSettings& s, Image& image, const EffectSubject& subject);
bool ApplyWatermarkAlone(const ConversionSettings& s, Image& image);

// The watermark's text with its tokens replaced: {name} the file's name without folder and
// extension, {n} its number in the run, {date} the date `now` as YYYY-MM-DD and {date:FORMAT}
// the date in a strftime format. Other braces stay as they are.
std::string ExpandMarkText(const std::string& text, const EffectSubject& subject, std::time_t now);
// The canvas the Canvas effect puts a width × height picture on, and where the picture goes on
// it (from the top-left corner). False when the record asks for nothing that can be done (an
// unknown mode, a ratio that is not positive).
bool CanvasTarget(const ConversionSettings& s, int width, int height, int64_t& canvasWidth,
                  int64_t& canvasHeight, int64_t& left, int64_t& top);
