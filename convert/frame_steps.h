// A picture's later frames through the steps its first frame takes: the run's settings handed
// on to each frame, one size for all, the frames kept, and what a one-frame output says.
#pragma once

#include <string>

#include "image/image.h"

// Whether the writer of `format` keeps every frame (its format row says so).
bool FormatWritesFrames(int format);
// What the steps of a run read from a picture's settings, from frame 0 to a later frame: the
// cancel token, the file's size (shrink-on-load), resolution, format and quality.
void ShareRunSettings(const Image& first, Image& frame);
// Frames whose size an effect made differ from frame 0's are resampled to frame 0's, so that
// every frame of the animation has one size.
void MatchFrameSizes(const Image& first, FrameSequence& frames);
// Keeps the first `count` frames (count ≥ 1); fewer held stay as they are.
void KeepFirstFrames(Image& image, int count);
// The warning for a file of `frames` frames written to a type of one frame:
// "anim.gif: 24 frames; PNG holds one: first frame written", with the output type as named.
std::string OneFrameWarning(const std::string& path, int frames, const std::string& type);
