// The effect chain: the enabled effects of the settings, in the order of their rows, applied to
// one image. A function of the record and the image only, so that worker threads run it too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "image/image.h"

// Told the status text of each effect before it runs ("Effect: Resize"), on the run's own
// thread; empty on a worker thread.
using EffectStatus = std::function<void(const std::string& status)>;

// An effect whose image operation failed: the image goes on as the operation left it.
struct EffectFailure {
  std::string effect;  // its name as the effect list shows it: "Resize", "Add Text"
  std::string reason;  // the image layer's text, may be empty
  // "Resize failed: IMAGE_MAX_MEMORY exceeded", or "Resize failed" without a text.
  std::string Text() const;
};

// The file an image came from, for the effects that name it (the watermark's text tokens):
// its path and its number in the run, counted from 1 (0 when there is none).
struct EffectSubject {
  std::string path;
  int number = 0;
};

// Applies the enabled effects in row order; a row holds one effect, the first enabled one in
// the fixed order. Stops early once the image's cancel token is set. Returns the effects whose
// operation failed, in the order they ran; an effect that cancel stopped is not among them.
std::vector<EffectFailure> ApplyEffects(const ConversionSettings& settings, Image& image,
                                        const EffectStatus& status = {},
                                        const EffectSubject& subject = {});

// The record as the effects of one run read it: a text colour in the user's profile
// (TextTool / fcolor) replaces the Add Text font colour. Read once, when a run starts.
ConversionSettings WithProfileTextColor(const ConversionSettings& settings);
