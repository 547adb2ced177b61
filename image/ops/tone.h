// Point operations on colour: each pixel's new colour depends on that pixel alone. Palette
// images are changed through their colour table wherever the rule allows it, so the cost does
// not depend on the number of pixels; 24-bit images are changed through 256-entry tables.
// Every operation returns false, doing nothing, when the image has no pixels.
#pragma once

#include <cstdint>

#include "image/image.h"

// Replaces every channel value v by table[v]: the colour table's blue, green and red bytes of
// a palette image (fourth bytes kept), every byte of the rows of a 24-bit image.
bool ApplyLookupTable(Image& target, const uint8_t table[256]);

// Brightness and contrast around 128: contrast 0 and brightness b add b; contrast −50 halves
// the distance from 128.
bool AdjustLight(Image& target, int brightness, int contrast);
void BuildLightTable(int brightness, int contrast, uint8_t table[256]);

// 255 × (v / 255)^(1 / gamma) rounded down; above 1 brightens, below 1 darkens. A gamma of 0 or
// below, or one that is not a finite number, is refused (false, image unchanged).
bool ApplyGamma(Image& target, float gamma);
bool BuildGammaTable(float gamma, uint8_t table[256]);

// Adds an offset to each channel, clamped to 0 … 255. The alpha plane is untouched.
bool ShiftChannels(Image& target, int red, int green, int blue);

// Gives every colour the hue and saturation (their low bytes) and keeps its lightness, blended
// with the old colour by `blend` (0 … 1).
bool ColorizeImage(Image& target, int hue, int saturation, float blend = 1.0f);

// Turns the image grey, then into a black-and-white 1-bit image: white where the grey level is
// above `level`. A 1-bit image is left as it is. The result has fresh settings and format 0.
bool ApplyThreshold(Image& target, uint8_t level);

// The mean grey level of the image (0 when it has no pixels); the image is not changed.
double ComputeOptimalThreshold(const Image& image);

// The negative: 24-bit rows and transparent colour, a colour table, or for an identity grey
// table the indices themselves. The transparent index is never changed.
bool InvertColors(Image& target);

// Turns the image into 8 bits per pixel with the grey ramp as colour table, the index being the
// grey level (B × 117 + G × 601 + R × 306) >> 10.
bool ConvertToGray(Image& target);
inline uint8_t GrayLevel(RGBQUAD c) {
  return uint8_t((c.rgbBlue * 117 + c.rgbGreen * 601 + c.rgbRed * 306) >> 10);
}

// HSL on a byte scale (a full hue circle is 255 steps). In an RGBQUAD holding HSL the red byte
// carries the hue, the green byte the saturation and the blue byte the lightness.
RGBQUAD RgbToHsl(RGBQUAD colour);
RGBQUAD HslToRgb(RGBQUAD hsl);
float HueToChannel(float low, float high, float hue);
