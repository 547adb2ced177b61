#include <algorithm>
#include <memory>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/load_ahead.h"
#include "convert/output_naming.h"
#include "image/image_file.h"
#include "image/codecs/image_gif.h"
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
  // With more than one job, workers load the frames, run the chain and reduce the colours
  // ahead of this loop; the log and the cancel polls stay here in list order.
  std::unique_ptr<LoadAhead> ahead;
  if (jobs_ > 1) {
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[size_t(i)] = i;
    ahead = std::make_unique<LoadAhead>(
        std::min(jobs_, count), std::move(order), 2 * jobs_, [this](int file) {
          PreparedFile prepared;
          prepared.image = std::make_unique<Image>();
          if (!LoadInput(*prepared.image, settings_.Files[size_t(file)])) {
            prepared.reason = prepared.image->LastError();
            prepared.image.reset();
            return prepared;
          }
          RunEffects(*prepared.image, false);
          PrepareForSave(settings_, *prepared.image, ImageFormat::Gif);
          return prepared;
        });
  }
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
    PreparedFile prepared;
    if (ahead) {
      std::future<PreparedFile> next = ahead->Next(size_t(i));
      prepared = WaitFor(next);
    } else {
      prepared.image = std::make_unique<Image>();
      if (!LoadInput(*prepared.image, path)) {
        prepared.reason = prepared.image->LastError();
        prepared.image.reset();
      }
    }
    std::unique_ptr<Image> next = std::move(prepared.image);
    if (!next && CancelSeen()) {  // stopped by cancel, not unreadable
      AddLogItem(LogIcon::Error, "Animation Failed", "");
      return false;
    }
    if (!next) {
      ++outcome_.loadErrors;
      AddLogItem(LogIcon::Error, "Load Error", "Couldn't load " + path, prepared.reason);
      Pump();
      return false;
    }
    frames.push_back(std::move(next));
    Image& frame = *frames.back();
    if (!ahead) {
      ApplyEffects(frame);
      PrepareForSave(settings_, frame, ImageFormat::Gif, StatusShown());
    }
    if (Cancelled()) {
      AddLogItem(LogIcon::Error, "Animation Failed", "");
      return false;
    }
    frame.SetDelayTime(delay);
    references.push_back(&frame);
  }

  ahead.reset();
  // An effect or a colour reduction that cancel stopped leaves its frame half done.
  if (CancelSeen()) {
    AddLogItem(LogIcon::Error, "Animation Failed", "");
    return false;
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
  for (Image* frame : references) ApplyCodecOptions(settings_, *frame, ImageFormat::Gif);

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
    AddLogItem(LogIcon::Error, "Save Error", "Couldn't save the GIF animation",
               encoder.LastError());
    return false;
  }
  ++outcome_.saved;
  AddLogItem(LogIcon::Information, "Finished", "");
  return true;
}
