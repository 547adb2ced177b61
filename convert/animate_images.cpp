#include <memory>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/output_naming.h"
#include "image/image_file.h"
#include "image/image_gif.h"
#include "platform/atomic_file.h"

bool ConversionRun::AnimateImages() {
  const int count = int(settings_.Files.size());
  // Every frame is owned here, so each way out of this function releases all of them.
  std::vector<std::unique_ptr<Image>> frames;
  std::vector<Image*> references;
  frames.reserve(size_t(count));
  references.reserve(size_t(count));

  SetProgressMaximum(count);
  StartClock();
  AddLogItem(LogIcon::Information, "Animating...", "");

  const int delay = settings_.GifFrameTime < 0 ? 0 : settings_.GifFrameTime > 65535
                                                         ? 65535
                                                         : settings_.GifFrameTime;
  for (int i = 0; i < count; ++i) {
    const std::string& path = settings_.Files[size_t(i)];
    UpdateProgressTimes();
    SetProgressPosition(i);
    host_.SetStatus("Animating..." + path);
    Pump();
    if (Cancelled()) {
      AddLogItem(LogIcon::Error, "Animation Failed", "");
      return false;
    }
    frames.push_back(std::make_unique<Image>());
    Image& frame = *frames.back();
    if (!LoadInput(frame, path)) {
      ++outcome_.loadErrors;
      AddLogItem(LogIcon::Error, "Load Error", "Couldn't load " + path);
      Pump();
      return false;
    }
    ApplyEffects(frame);
    PrepareForFormat(frame, ImageFormat::Gif);
    if (Cancelled()) {
      AddLogItem(LogIcon::Error, "Animation Failed", "");
      return false;
    }
    frame.SetDelayTime(delay);
    references.push_back(&frame);
  }

  ImageGIF encoder;
  encoder.SetLoopCount(settings_.LoopForever ? 0 : settings_.GifLoops);
  encoder.SetDisposal(2);

  host_.SetStatus("Saving...");
  AddLogItem(LogIcon::Information, "Saving...", "");
  Pump();

  const std::string& output = settings_.OutputDirectory;
  size_t slash = output.rfind('/');
  if (slash != std::string::npos && slash > 0) ForceDirectories(output.substr(0, slash));
  for (Image* frame : references) ApplyCodecOptions(*frame, ImageFormat::Gif);

  // Written beside the target and renamed into place only when the whole animation encoded, so
  // a failure leaves no partial file and an existing one untouched.
  bool saved = false;
  if (count > 0) {
    AtomicFile file(output);
    if (FILE* f = file.Open()) {
      FileStream stream(f);
      saved = encoder.EncodeAnimation(&stream, references.data(), int(references.size()), true);
      if (saved) saved = file.Commit();
    }
  }
  frames.clear();
  if (!saved) {
    ++outcome_.saveErrors;
    AddLogItem(LogIcon::Error, "Save Error", "Couldn't save the GIF animation");
    return false;
  }
  ++outcome_.saved;
  AddLogItem(LogIcon::Information, "Finished", "");
  return true;
}
