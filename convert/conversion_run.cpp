#include "convert/conversion_run.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "convert/image_ops.h"
#include "image/image_file.h"

ConversionRun::ConversionRun(const ConversionSettings& settings, RunHost& host)
    : settings_(settings), host_(host), now_([] { return Clock::now(); }) {}

RunOutcome ConversionRun::Run() {
  outcome_ = RunOutcome();
  host_.ClearLog();
  host_.ClearCancel();
  cancel_.Reset();
  host_.SetCancelToken(&cancel_);
  host_.SetProgressVisible(true);
  host_.SetElapsedTime(kNoRunTime);
  host_.SetEstimatedTime(kNoRunTime);
  host_.SetRemainingTime(kNoRunTime);
  host_.SetButtonCaption("Cancel");

  switch (settings_.JoinType) {
    case JoinKind::Horizontal:
    case JoinKind::Vertical:
      JoinImages();
      break;
    case JoinKind::GifAnimation:
      AnimateImages();
      break;
    default:
      ConvertFiles();
      break;
  }

  SetProgressPosition(0);
  host_.SetProgressVisible(false);
  host_.SetStatus("");
  host_.SetCancelToken(nullptr);
  host_.ClearCancel();
  cancel_.Reset();
  host_.SetEstimatedTime(kNoRunTime);
  host_.SetRemainingTime(kNoRunTime);
  host_.SetButtonCaption("Close");
  return outcome_;
}

bool ConversionRun::ReportLoadError(const std::string& path, const std::string& reason) {
  ++outcome_.loadErrors;
  AddLogItem(LogIcon::Error, "Load Error", path, reason);
  if (skipLoadErrorPrompts_) return true;
  Answer a = host_.Ask({QuestionKind::LoadError, path});
  if (a == Answer::YesToAll) skipLoadErrorPrompts_ = true;
  if (a == Answer::Cancel) {
    outcome_.stopped = true;
    return false;
  }
  return true;
}

bool ConversionRun::Cancelled() {
  if (host_.CancelRequested()) cancel_.Request();
  return CancelSeen();
}

bool ConversionRun::CancelSeen() {
  if (cancel_.Requested()) {
    outcome_.stopped = true;
    outcome_.cancelled = true;
    return true;
  }
  return false;
}

void ConversionRun::SetProgressMaximum(int maximum) {
  progressMaximum_ = maximum;
  host_.SetProgressMaximum(maximum);
}

void ConversionRun::SetProgressPosition(int position) {
  progressPosition_ = position;
  host_.SetProgressPosition(position);
}

void ConversionRun::AddLogItem(LogIcon icon, const std::string& item,
                               const std::string& details, const std::string& reason) {
  host_.AddLogItem({icon, item, details, reason});
}

PreSaveStatus ConversionRun::StatusShown() {
  return [this](const std::string& status, bool updateTimes) {
    host_.SetStatus(status);
    if (updateTimes) UpdateProgressTimes();
    Pump();
  };
}

void ConversionRun::StartClock() { startTime_ = now_(); }

void ConversionRun::UpdateProgressTimes() {
  host_.ShowAnimationFrame(animationFrame_);
  animationFrame_ = animationFrame_ >= 4 ? 1 : animationFrame_ + 1;
  double elapsed = std::chrono::duration<double>(now_() - startTime_).count();
  elapsed = std::max(0.0, elapsed);
  host_.SetElapsedTime(elapsed);
  if (progressPosition_ > 0) {
    double estimated = elapsed * double(progressMaximum_) / double(progressPosition_);
    host_.SetEstimatedTime(estimated);
    host_.SetRemainingTime(std::max(0.0, estimated - elapsed));
  }
  Pump();
}

bool ConversionRun::LoadInput(Image& image, const std::string& path) const {
  image.Settings().frameToRead = settings_.FrameToRead;
  image.Settings().cancel = &cancel_;
  bool ok = LoadImageFile(image, path.c_str(), FormatFromExtension(path));
  if (ok && settings_.AutoOrient) AutoOrientImage(image, path);
  return ok;
}

void ConversionRun::ConvertFiles() {
  const int count = int(settings_.Files.size());
  if (jobs_ > 1 && count > 1) {
    ConvertFilesParallel();
    return;
  }
  SetProgressMaximum(count);
  StartClock();
  AddLogItem(LogIcon::Information, "Converting...", "");

  std::unique_ptr<Image> image;
  for (int i = 0; i < count; ++i) {
    const std::string& path = settings_.Files[size_t(i)];
    host_.SetStatus("Converting..." + path);
    UpdateProgressTimes();
    Pump();
    SetProgressPosition(i);

    image = std::make_unique<Image>();
    if (!LoadInput(*image, path)) {
      if (CancelSeen()) break;  // stopped by cancel, not unreadable
      if (!ReportLoadError(path, image->LastError())) break;
      continue;
    }
    if (Cancelled()) break;

    OutputName out = MakeOutputName(path);
    if (!out.goOn) {
      outcome_.stopped = true;
      break;
    }
    if (out.skip) {
      ++outcome_.skipped;
      AddLogItem(LogIcon::Information, "Skipped", out.path);
      continue;
    }

    ApplyEffects(*image);
    PrepareForSave(settings_, *image, out.format, StatusShown());
    ApplyCodecOptions(settings_, *image, out.format);
    if (Cancelled()) break;

    std::string reason;
    if (SaveOutput(*image, out.path, out.format, reason)) {
      ++outcome_.saved;
    } else {
      ++outcome_.saveErrors;
      AddLogItem(LogIcon::Error, "Save Error", out.path, reason);
    }
    if (Cancelled()) break;
  }

  image.reset();
  SetProgressPosition(0);
  skipLoadErrorPrompts_ = false;
  overwriteAll_ = false;
  AddLogItem(LogIcon::Information, "Finished", "");
}

bool ConversionRun::SaveOutput(Image& image, const std::string& path, int format,
                               std::string& reason) const {
  image.SetLastError("");  // a detection's text from the load is no reason for this save
  if (SaveImageFile(image, path.c_str(), format)) return true;
  reason = image.LastError();
  return false;
}
