#include "convert/animation_run.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "convert/effect_chain.h"
#include "convert/file_dates.h"
#include "convert/load_ahead.h"
#include "convert/output_naming.h"
#include "convert/output_target.h"
#include "platform/file_system.h"
#include "convert/pre_save.h"
#include "image/codecs/image_gif.h"
#include "image/image_file.h"
#include "platform/atomic_file.h"

bool AnimationRun::Run() {
  RunContext& run = context_;
  const ConversionSettings& settings = run.Settings();
  RunOutcome& outcome = run.Outcome();
  const int count = int(settings.Files.size());
  // The inputs' times before reading them moves their access times.
  const InputDates dates(settings);
  OutputName target;
  if (!ResolveSingleOutput(run, target)) return false;
  std::string output = target.path;
  // Every frame is owned here, so each way out of this function releases all of them.
  std::vector<std::unique_ptr<Image>> frames;
  std::vector<Image*> references;
  // The finished frames' memory, which later frames are decoded beside.
  std::vector<MemoryReservation> framesKept;
  // The inputs that became frames, in list order: a bad input is skipped as a join skips it.
  std::vector<int> used;
  frames.reserve(size_t(count));
  references.reserve(size_t(count));

  run.SetProgressMaximum(count);
  run.StartClock();
  run.Log(LogIcon::Information, "Animating...", "");
  auto failed = [&run] {
    run.Log(LogIcon::Error, "Animation failed", "");
    return false;
  };

  const int delay = settings.GifFrameTime < 0       ? 0
                    : settings.GifFrameTime > 65535 ? 65535
                                                    : settings.GifFrameTime;
  // A frame is loaded, run through the chain and reduced to the GIF's colours; with workers
  // ahead of this loop, while the log and the cancel polls stay here in list order.
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  LoadAhead ahead(run.WorkerThreads(order.size()), order, run.Window(order.size()),
                  [&run, &settings](int file, bool here) {
                    PreparedFile prepared = run.LoadFile(file);
                    if (prepared.image) {
                      prepared.effectFailures =
                          ApplyEffects(settings, *prepared.image,
                                       here ? run.EffectStatusShown() : EffectStatus(),
                                       {settings.Files[size_t(file)], file + 1});
                      PrepareForSave(settings, *prepared.image, ImageFormat::Gif,
                                     here ? run.PreSaveStatusShown() : PreSaveStatus());
                    }
                    return prepared;
                  },
                  run.MemoryGate());
  for (int i = 0; i < count; ++i) {
    const std::string& path = settings.Files[size_t(i)];
    run.UpdateProgressTimes();
    run.SetProgressPosition(i);
    run.SetStatus("Animating..." + path);
    run.Pump();
    if (run.Cancelled()) return failed();
    std::future<PreparedFile> next = ahead.Next(size_t(i));
    PreparedFile prepared = run.Wait(next);
    if (!prepared.image) {
      if (run.CancelSeen()) return failed();  // stopped by cancel, not unreadable
      ++outcome.loadErrors;
      run.Log(LogIcon::Error, "Load Error", path, prepared.reason);
      run.Pump();
      continue;
    }
    run.ReportLoadWarning(path, prepared);
    run.LogEffectFailures(path, prepared.effectFailures);
    // The frames are kept, reduced to 8 bits, until the animation is encoded: the share for
    // the work on a frame goes with this iteration, what the frame keeps is counted on.
    frames.push_back(std::move(prepared.image));
    framesKept.push_back(run.KeepMemory(
        frames.back()->ImageBytes() +
        (frames.back()->HasAlpha() ? uint64_t(frames.back()->Width()) * frames.back()->Height()
                                   : 0)));
    if (run.Cancelled()) return failed();
    frames.back()->SetDelayTime(delay);
    references.push_back(frames.back().get());
    used.push_back(i);
  }
  // An effect or a colour reduction that cancel stopped leaves its frame half done.
  if (run.CancelSeen()) return failed();

  ImageGIF encoder;
  encoder.SetLoopCount(settings.LoopForever ? 0 : settings.GifLoops);
  encoder.SetDisposal(2);

  run.SetStatus("Saving...");
  run.Log(LogIcon::Information, "Saving...", "");
  run.Pump();

  if (!run.dryRun) MakeOutputFileFolder(output);
  for (Image* frame : references) ApplyCodecOptions(settings, *frame, ImageFormat::Gif);

  // Written beside the target and renamed into place only when the whole animation encoded, so
  // a failure leaves no partial file and an existing one untouched.
  const bool any = !references.empty();
  bool saved = run.dryRun && !run.encodeInMemory && any;
  int why = 0;  // the system's error number of a refused open or write
  std::vector<uint8_t> encoded;
  if (any && run.dryRun && run.encodeInMemory) {
    MemoryStream stream;
    saved = stream.OpenEmpty() &&
            encoder.EncodeAnimation(&stream, references.data(), int(references.size()), true);
    if (run.Cancelled()) return failed();
    if (saved) {
      const uint8_t* data = stream.TakeBuffer(false);
      encoded.assign(data, data + stream.Size());
    }
  }
  if (any && !run.dryRun) {
    AtomicFile file(output);
    errno = 0;
    if (FILE* f = file.Open()) {
      FileStream stream(f);
      stream.SetCancel(&run.Token());
      saved = encoder.EncodeAnimation(&stream, references.data(), int(references.size()), true);
      // A stop during the encoding abandons the file (the temporary file goes with `file`).
      if (run.Cancelled()) return failed();
      why = stream.WriteErrno();
      errno = 0;
      const SaveNaming naming = SaveNamingFor(run, target);
      if (saved && !(naming.exclusive ? file.CommitExclusive(naming.nextName) : file.Commit())) {
        saved = false;
        if (why == 0) why = errno;
      }
      if (saved) output = file.CommittedAs();
      if (!saved && naming.exclusive && why == EEXIST && settings.SkipExisting) {
        // Another writer made the file meanwhile: the skip policy leaves it alone.
        ++outcome.skipped;
        run.Log(LogIcon::Information, "Skipped", output);
        run.Log(LogIcon::Information, "Finished", "");
        return false;
      }
    } else {
      why = errno;
    }
  }
  frames.clear();
  framesKept.clear();
  if (!saved) {
    ++outcome.saveErrors;
    run.Log(LogIcon::Error, "Save Error", output,
            !any        ? "none of the inputs could be read"
            : why != 0 ? std::strerror(why)
                       : encoder.LastError());
    return false;
  }
  ++outcome.saved;
  for (int file : used) run.ReportOutput(settings.Files[size_t(file)], output, encoded);
  std::string datesWhy;
  if (!run.dryRun && !dates.Apply(used, output, datesWhy))
    run.Log(LogIcon::Warning, "Dates Not Kept", output, datesWhy);
  run.Log(LogIcon::Information, "Finished", "");
  return true;
}
