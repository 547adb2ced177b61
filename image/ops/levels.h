// Automatic levels: each channel, or the grey level, is stretched linearly so that a chosen
// fraction of the pixels is clipped to black at the low end and to white at the high end.
// Normalize is the same with nothing clipped: the darkest value becomes 0, the lightest 255.
#pragma once

#include "image/image.h"

// The low and high levels of a histogram of `total` values: low is the smallest level with more
// than blackFraction × total values at or below it, high the largest with more than
// whiteFraction × total values at or above it.
void ClipLevels(const uint64_t histogram[256], uint64_t total, double blackFraction,
                double whiteFraction, int& low, int& high);

// The stretch of low … high to 0 … 255, rounded to nearest; the identity when high ≤ low.
void BuildStretchTable(int low, int high, uint8_t table[256]);

// Stretches the picture. perChannel: red, green and blue each by their own levels; else one
// stretch, from the grey levels' histogram, for all three (colours keep their balance). The
// percentages are of the pixels at each end (0 … 50 each; Normalize passes 0 and 0). Fully
// transparent pixels (alpha 0, or the transparent index) are not counted. Palette pictures get
// a new colour table (the 8-bit grey ramp its indices remapped instead, so that it stays a
// ramp); the alpha plane is kept. False when the image has no pixels, for a percentage outside
// 0 … 50, or when stopped.
bool AutoLevels(Image& target, double blackPercent, double whitePercent, bool perChannel);
