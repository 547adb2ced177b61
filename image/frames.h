// Frames of an animation or pages of a document, held by the picture they belong to.
//
// The model, in short:
//   - A picture read with ImageSettings::readAllFrames set may hold more than one frame. Frame
//     0 is the Image itself (every single-picture caller sees only it, as before); frames 1 to
//     N-1 live in a FrameSequence that the image's settings point to (ImageSettings::frames,
//     null for a picture of one frame).
//   - Every frame is a whole picture of the same width and height as frame 0, already composed
//     (a GIF frame drawn over what the earlier frames left, an animated WebP frame blended onto
//     its canvas). A writer can therefore write any frame on its own; writers that store
//     changed rectangles work them out again.
//   - FrameSequence::timing holds one entry per frame, frame 0 included: the delay in
//     milliseconds, and the disposal and blend the file gave the frame (informational once the
//     frames are composed; a writer that writes whole frames uses Keep and Replace).
//   - loopCount: how many times the animation plays, 0 for ever.
//   - ImageSettings::frameCount is the number of frames or pages the file holds, whether one or
//     all were read. A reader asked for one frame (readAllFrames false, frameToRead N) decodes
//     only that one, as before.
//   - Image::FrameTotal(), Image::FrameAt(i) and Image::FrameTimingAt(i) read the frames
//     without caring whether a sequence is there; TakeFrames()/SetFrames() detach and attach the
//     sequence (a run detaches it, applies its steps to every frame, and attaches it again).
//   - The sequence is shared by copies of the settings (effects, ghosts made for encoders), so
//     it is never changed in place while attached: detach, change, attach.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Image;

// What becomes of a frame's area before the next frame is drawn.
enum class FrameDisposal : uint8_t {
  Keep = 0,        // left as it is (GIF 0 and 1, APNG 0, WebP "none")
  Background = 1,  // cleared to transparent / the background (GIF 2, APNG 1, WebP "background")
  Previous = 2,    // put back as it was before the frame (GIF 3, APNG 2)
};

// How a frame's pixels meet what lies beneath.
enum class FrameBlend : uint8_t {
  Replace = 0,  // the frame's pixels, alpha included, replace the canvas (APNG 0, WebP no-blend)
  Over = 1,     // drawn over the canvas by their alpha (GIF always, APNG 1, WebP blend)
};

struct FrameTiming {
  int delayMs = 0;
  FrameDisposal disposal = FrameDisposal::Keep;
  FrameBlend blend = FrameBlend::Over;
};

class FrameSequence {
 public:
  // Times the animation plays; 0 for ever.
  int loopCount = 0;
  // One entry per frame; timing[0] is the holding picture's own. A missing entry reads as
  // the holding picture's delay with Keep and Over.
  std::vector<FrameTiming> timing;
  // Frames 1 to N-1, each of the holding picture's size.
  std::vector<std::unique_ptr<Image>> more;

  // Frames held, the holding picture included.
  int Count() const { return int(more.size()) + 1; }
};
using FrameSequencePtr = std::shared_ptr<FrameSequence>;
