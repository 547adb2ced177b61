// GIF animation output: every image of the list, through the effect chain and the GIF
// preparation, as one frame of an animated GIF file, in list order.
#pragma once

#include "convert/run_context.h"

class AnimationRun {
 public:
  explicit AnimationRun(RunContext& context) : context_(context) {}

  // All frames are held until the file is written. A file that does not load or a cancel
  // abandons the animation: nothing is written. False when no animation was saved.
  bool Run();

 private:
  RunContext& context_;
};
