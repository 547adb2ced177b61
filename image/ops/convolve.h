// Gaussian blur and unsharp mask: separable convolution with a sampled Gaussian of standard
// deviation sigma, taps out to ceil(4 sigma) on either side (the weight beyond is below 4e-5 of
// the whole), edges continued by their outermost pixel. 24-bit pictures are worked on in
// place, 8-bit grey pictures (the grey ramp as colour table) stay grey, other palette pictures
// are raised to 24 bits first, since the result needs colours their table lacks. Every
// operation polls the image's stop request after each row and returns false when stopped, when
// the image has no pixels, for a sigma that is not a finite number above 0 or above
// kMaxBlurSigma, or when memory runs out.
#pragma once

#include <vector>

#include "image/image.h"

constexpr double kMaxBlurSigma = 100.0;

// The normalized weights of taps 0 … reach (the kernel is symmetric: tap -k weighs as tap k).
std::vector<float> GaussianHalfKernel(double sigma);

// Blurs red, green and blue; a picture with an alpha plane is blurred weighted by alpha (a
// transparent pixel lends no colour to its neighbours) and its alpha plane is blurred too.
bool GaussianBlur(Image& target, double sigma);

// Unsharp mask: each value v moves away from its blurred value b, to v + amount × (v - b),
// where |v - b| is at least `threshold` (levels of 255); elsewhere v stays. By default the
// grey level is sharpened and the same change is added to red, green and blue, so that colours
// keep their hue; perChannel sharpens red, green and blue each on its own. The alpha plane is
// kept. An amount that is not a finite number, or below 0, is refused.
bool UnsharpMask(Image& target, double sigma, double amount, double threshold,
                 bool perChannel);
