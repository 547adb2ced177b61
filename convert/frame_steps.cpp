#include "convert/frame_steps.h"

#include <cctype>

#include "convert/image_ops.h"
#include "image/format_table.h"

bool FormatWritesFrames(int format) {
  const FormatRow* row = FindFormat(format);
  return row != nullptr && row->writesFrames;
}

void ShareRunSettings(const Image& first, Image& frame) {
  const ImageSettings& from = first.Settings();
  ImageSettings& to = frame.Settings();
  to.cancel = from.cancel;
  to.fileWidth = from.fileWidth;
  to.fileHeight = from.fileHeight;
  to.decodeScale = from.decodeScale;
  to.xDpi = from.xDpi;
  to.yDpi = from.yDpi;
  to.quality = from.quality;
  frame.Header().biXPelsPerMeter = first.Header().biXPelsPerMeter;
  frame.Header().biYPelsPerMeter = first.Header().biYPelsPerMeter;
  frame.SetFormat(first.Format());
}

void MatchFrameSizes(const Image& first, FrameSequence& frames) {
  for (auto& frame : frames.more) {
    if (!frame || !frame->HasBlock()) continue;
    if (frame->Width() != first.Width() || frame->Height() != first.Height())
      ResampleTo(*frame, first.Width(), first.Height());
  }
}

void KeepFirstFrames(Image& image, int count) {
  if (count < 1 || image.FrameTotal() <= count) return;
  FrameSequencePtr frames = image.TakeFrames();
  if (count > 1) {
    frames->more.resize(size_t(count - 1));
    if (frames->timing.size() > size_t(count)) frames->timing.resize(size_t(count));
    image.SetFrames(std::move(frames));
  }
}

std::string OneFrameWarning(const std::string& path, int frames, const std::string& type) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string shown = type;
  for (char& c : shown) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name + ": " + std::to_string(frames) + " frames; " + shown +
         " holds one: first frame written";
}
