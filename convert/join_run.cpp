#include "convert/join_run.h"

#include <numeric>
#include <vector>

#include "convert/effect_chain.h"
#include "convert/file_dates.h"
#include "convert/join_layout.h"
#include "convert/load_ahead.h"
#include "convert/output_naming.h"
#include "convert/output_target.h"
#include "platform/file_system.h"
#include "convert/pre_save.h"
#include "image/image_file.h"
#include "image/metadata_fields.h"
#include "image/ops/colour_convert.h"

namespace {

// Every pixel of a 24-bit canvas in one colour.
void FillWith(Image& canvas, RGBQUAD colour) {
  if (colour.rgbRed == colour.rgbGreen && colour.rgbGreen == colour.rgbBlue) {
    canvas.FillBytes(colour.rgbRed);
    return;
  }
  for (int y = 0; y < canvas.Height(); ++y) {
    uint8_t* row = canvas.RowPointer(y);
    if (row == nullptr) continue;
    for (int x = 0; x < canvas.Width(); ++x) {
      row[3 * x] = colour.rgbBlue;
      row[3 * x + 1] = colour.rgbGreen;
      row[3 * x + 2] = colour.rgbRed;
    }
  }
}

}  // namespace

void JoinRun::Run() {
  RunContext& run = context_;
  const ConversionSettings& settings = run.Settings();
  RunOutcome& outcome = run.Outcome();
  const int count = int(settings.Files.size());
  // The inputs' times before reading them moves their access times.
  const InputDates dates(settings);
  const bool vertical = settings.JoinType == JoinKind::Vertical;
  OutputName target;
  if (!ResolveSingleOutput(run, target)) return;
  std::string output = target.path;
  // Both passes prepare a file the same way: loaded, through the chain. With workers that
  // happens ahead of the loops; the log, the cancel polls and the places stay on the run's
  // thread in list order.
  auto prepare = [&run, &settings](int file, bool here) {
    PreparedFile prepared = run.LoadFile(file);
    if (prepared.image)
      prepared.effectFailures =
          ApplyEffects(settings, *prepared.image, here ? run.EffectStatusShown() : EffectStatus(),
                       {settings.Files[size_t(file)], file + 1});
    return prepared;
  };

  // Pass 1: load, run the chain and measure. Files that do not load take no place.
  run.SetProgressMaximum(count);
  run.StartClock();
  run.Log(LogIcon::Information, "Preloading...", "");
  run.Pump();
  std::vector<JoinSize> sizes;
  std::vector<int> loaded;  // file indices with a place, in list order
  bool abandoned = false;
  {
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    LoadAhead ahead(run.WorkerThreads(order.size()), order, run.Window(order.size()), prepare,
                    run.MemoryGate());
    for (int i = 0; i < count && !abandoned; ++i) {
      const std::string& path = settings.Files[size_t(i)];
      run.UpdateProgressTimes();
      run.SetStatus("Preloading..." + path);
      run.SetProgressPosition(i);
      run.Pump();
      std::future<PreparedFile> next = ahead.Next(size_t(i));
      PreparedFile prepared = run.Wait(next);
      if (!prepared.image) {
        if (run.CancelSeen()) {
          abandoned = true;  // stopped by cancel, not unreadable
          break;
        }
        ++outcome.loadErrors;
        run.Log(LogIcon::Error, "Load Error", path, prepared.reason);
        continue;
      }
      run.ReportLoadWarning(path, prepared);
      // Told once, from the pass that measures; the second pass runs the same chain.
      run.LogEffectFailures(path, prepared.effectFailures);
      if (run.Cancelled()) abandoned = true;
      sizes.push_back({prepared.image->Width(), prepared.image->Height()});
      loaded.push_back(i);
    }
  }

  int64_t canvasWidth = 0, canvasHeight = 0;
  std::vector<JoinPlace> places =
      LayoutJoin(sizes, vertical, settings.Inline, settings.ImagesPerRow, canvasWidth,
                 canvasHeight, settings.JoinOrder == 1);
  auto canvas = std::make_unique<Image>();
  if (!abandoned && canvasWidth > 0 && canvasHeight > 0 &&
      ImageSizeAllowed(canvasWidth, canvasHeight, 24) &&
      canvas->Create(canvasWidth, canvasHeight, 24, ImageFormat::Bmp) != nullptr)
    FillWith(*canvas, ColorToImageColor(settings.BackgroundColor));
  canvas->Settings().cancel = &run.Token();
  // The canvas stays while the inputs of the second pass are worked on beside it.
  MemoryReservation canvasKept = run.KeepMemory(canvas->ImageBytes());

  // Pass 2: load again, run the chain and paste at the places measured in pass 1. A fresh
  // image each time, so one file's settings (its transparency) never leak into the next.
  if (!abandoned) {
    run.SetProgressMaximum(count);
    run.StartClock();
    run.Log(LogIcon::Information, "Joining...", "");
    run.Pump();
    LoadAhead ahead(run.WorkerThreads(loaded.size()), loaded, run.Window(loaded.size()),
                    prepare, run.MemoryGate());
    for (size_t k = 0; k < loaded.size(); ++k) {
      const std::string& path = settings.Files[size_t(loaded[k])];
      run.UpdateProgressTimes();
      run.SetProgressPosition(loaded[k]);
      run.SetStatus("Joining..." + path);
      run.Pump();
      std::future<PreparedFile> next = ahead.Next(k);
      // Held (with its share of the memory budget) until it is pasted.
      PreparedFile work = run.Wait(next);
      if (work.image) PasteImage(*canvas, *work.image, places[k].x, places[k].y);
      if (run.Cancelled()) {
        abandoned = true;
        break;
      }
    }
  }

  const int format = OutputFormatFromExtension(output);
  if (!abandoned) {
    run.Log(LogIcon::Information, "Saving...", "");
    run.Pump();
    if (canvas->HasBlock() && format != ImageFormat::AutoDetect) {
      // Its pictures were brought to sRGB; asked to convert, the canvas says so.
      if (settings.Colour == ColourMode::ConvertToSrgb &&
          MetadataKeep(settings.Metadata) != MetadataKeep::None)
        TagAsSrgb(*canvas);
      std::vector<std::string> warnings;
      PrepareForSave(settings, *canvas, format, run.PreSaveStatusShown(), &warnings);
      for (const std::string& warning : warnings) run.Log(LogIcon::Warning, warning, output);
      ApplyCodecOptions(settings, *canvas, format);
    }
  }
  // An effect or a pre-save step that cancel stopped leaves its picture half done.
  if (abandoned || run.CancelSeen()) {
    // Cancel during a join abandons the output: nothing is written.
    run.Log(LogIcon::Error, "Join cancelled", output);
    run.Log(LogIcon::Information, "Finished", "");
    return;
  }

  bool saved = false;
  std::string reason;
  std::vector<uint8_t> encoded;
  SaveNaming naming = SaveNamingFor(run, target);
  if (canvas->HasBlock() && format != ImageFormat::AutoDetect) {
    if (!run.dryRun) MakeOutputFileFolder(output);
    saved = run.SaveOutput(*canvas, output, format, reason, &naming, &encoded);
    if (saved) output = naming.savedAs;
  }
  if (!saved && naming.clashed && settings.SkipExisting) {
    // Another writer made the file meanwhile: the skip policy leaves it alone.
    ++outcome.skipped;
    run.Log(LogIcon::Information, "Skipped", output);
    run.Log(LogIcon::Information, "Finished", "");
    return;
  }
  if (!saved && run.CancelSeen()) {
    // Stopped during the save: the file is abandoned, which is no failure of the save.
    run.Log(LogIcon::Error, "Join cancelled", output);
    run.Log(LogIcon::Information, "Finished", "");
    return;
  }
  if (saved) {
    ++outcome.saved;
    for (int file : loaded) run.ReportOutput(settings.Files[size_t(file)], output, encoded);
    std::string datesWhy;
    if (!run.dryRun && !dates.Apply(loaded, output, datesWhy))
      run.Log(LogIcon::Warning, "Dates Not Kept", output, datesWhy);
  } else {
    ++outcome.saveErrors;
    if (loaded.empty()) reason = "none of the inputs could be read";
    run.Log(LogIcon::Error, "Save Error", output, reason);
  }
  run.Log(LogIcon::Information, "Finished", "");
}
