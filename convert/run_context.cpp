#include "convert/run_context.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "convert/frame_steps.h"
#include "convert/image_ops.h"
#include "convert/output_rules.h"
#include "convert/pre_save.h"
#include "convert/shrink_on_load.h"
#include "convert/target_size.h"
#include "image/codecs/image_raw.h"
#include "image/format_table.h"
#include "image/image_codec.h"
#include "image/image_file.h"
#include "image/image_metadata.h"
#include "image/metadata_fields.h"
#include "image/ops/colour_convert.h"
#include "platform/file_system.h"

namespace {

// "28 GiB", "7.6 GiB", "512 MiB": one decimal below ten units, none above.
std::string ShownBytes(uint64_t bytes) {
  const double gib = double(bytes) / double(uint64_t(1) << 30);
  const bool mib = gib < 1;
  const double units = mib ? gib * 1024 : gib;
  char text[32];
  std::snprintf(text, sizeof text, units < 10 ? "%.1f %s" : "%.0f %s", units, mib ? "MiB" : "GiB");
  return text;
}

// The message of a picture the image layer refused for its size: its size from the header,
// what its decoded pixels need and the limit, so that the user knows how far apart they are.
// Without a readable header (or where a work buffer, not the picture, passed the limit) the
// limit alone.
std::string TooLargeReason(const std::string& path, int frame, const std::string& hint) {
  const uint64_t limit = ImageMemoryLimit() * 32;  // the layer counts bits / 256
  const std::string where = hint.empty() ? ")" : ", " + hint + ")";
  ImageHeader header;
  if (ReadImageHeader(path, frame, header) && header.width > 0 && header.height > 0) {
    const uint64_t need = uint64_t(header.width) * uint64_t(header.height) * (header.alpha ? 4 : 3);
    if (need > limit)
      return "picture too large: " + std::to_string(header.width) + " × " +
             std::to_string(header.height) + " needs " + ShownBytes(need) + " (limit " +
             ShownBytes(limit) + where;
  }
  return "picture too large for the memory limit (" + ShownBytes(limit) + where;
}

// A join or an animation, which takes one picture of each input (a stored number outside the
// kinds runs as a plain conversion).
bool JoinsInputs(const ConversionSettings& settings) {
  return settings.JoinType == JoinKind::Horizontal || settings.JoinType == JoinKind::Vertical ||
         settings.JoinType == JoinKind::GifAnimation;
}

}  // namespace

RunContext::RunContext(const ConversionSettings& settings, RunHost& host)
    : settings_(WithProfileTextColor(settings)), host_(host), now_([] { return Clock::now(); }),
      headers_(std::make_shared<InputHeaders>(settings_.Files, settings_.FrameToRead)) {
  host_.SetCancelToken(&cancel_);
}

int RunContext::WorkerThreads(size_t files) const {
  if (jobs_ <= 1 || files <= 1) return 0;
  return int(std::min(size_t(jobs_), files));
}

void RunContext::SetMemoryLimit(uint64_t bytes) {
  budget_ = bytes > 0 ? std::make_unique<MemoryBudget>(bytes) : nullptr;
}

LoadGate RunContext::MemoryGate() {
  LoadGate gate;
  if (!budget_) return gate;
  gate.budget = budget_.get();
  gate.need = [this](int file) {
    const std::string& path = settings_.Files[size_t(file)];
    return ExpectedNeed(headers_->Get(size_t(file), path), path, &settings_);
  };
  gate.decodedNeed = [this](const Image& picture) {
    // Sizes on the file's own, the raster at the scale it was decoded at.
    const ImageSettings& is = picture.Settings();
    const bool scaled = is.fileWidth > 0 && is.fileHeight > 0;
    return ChainNeed(settings_, scaled ? is.fileWidth : picture.Width(),
                     scaled ? is.fileHeight : picture.Height(), picture.HasAlpha(),
                     scaled ? std::max(1, int(is.decodeScale)) : 1);
  };
  gate.wait = [this](uint64_t bytes, MemoryReservation& share) {
    return budget_->Reserve(bytes, share, kPumpInterval, [this] {
      host_.PumpEvents();
      return !Cancelled();
    });
  };
  return gate;
}

MemoryReservation RunContext::KeepMemory(uint64_t bytes) {
  return budget_ ? budget_->Keep(bytes) : MemoryReservation();
}

void RunContext::StartClock() { startTime_ = now_(); }

void RunContext::UpdateProgressTimes() {
  host_.ShowAnimationFrame(animationFrame_);
  animationFrame_ = animationFrame_ >= 4 ? 1 : animationFrame_ + 1;
  const double elapsed =
      std::max(0.0, std::chrono::duration<double>(now_() - startTime_).count());
  host_.SetElapsedTime(elapsed);
  if (progressPosition_ > 0) {
    double estimated = elapsed * double(progressMaximum_) / double(progressPosition_);
    host_.SetEstimatedTime(estimated);
    host_.SetRemainingTime(std::max(0.0, estimated - elapsed));
  }
  Pump();
}

void RunContext::SetProgressMaximum(int maximum) {
  progressMaximum_ = maximum;
  host_.SetProgressMaximum(maximum);
}

void RunContext::SetProgressPosition(int position) {
  progressPosition_ = position;
  host_.SetProgressPosition(position);
}

void RunContext::Log(LogIcon icon, const std::string& item, const std::string& details,
                     const std::string& reason) {
  host_.AddLogItem({icon, item, details, reason});
}

void RunContext::ReportLoadWarning(const std::string& path, const PreparedFile& prepared) {
  if (!prepared.framesNote.empty()) Log(LogIcon::Warning, prepared.framesNote, path);
  if (prepared.warning.empty()) return;
  ++outcome_.loadWarnings;
  Log(LogIcon::Warning, "Load Warning", path, prepared.warning);
}

void RunContext::LogEffectFailures(const std::string& path,
                                   const std::vector<EffectFailure>& failures) {
  for (const EffectFailure& failure : failures) Log(LogIcon::Warning, failure.Text(), path);
}

EffectStatus RunContext::EffectStatusShown() {
  return [this](const std::string& status) {
    SetStatus(status);
    Pump();
  };
}

PreSaveStatus RunContext::PreSaveStatusShown() {
  return [this](const std::string& status, bool updateTimes) {
    SetStatus(status);
    if (updateTimes) UpdateProgressTimes();
    Pump();
  };
}

bool RunContext::Cancelled() {
  if (host_.CancelRequested()) cancel_.Request();
  return CancelSeen();
}

bool RunContext::CancelSeen() {
  if (!cancel_.Requested()) return false;
  outcome_.stopped = true;
  outcome_.cancelled = true;
  return true;
}

bool RunContext::LoadInput(Image& image, const std::string& path,
                           const ImageHeader* header) const {
  image.Settings().frameToRead = settings_.FrameToRead;
  // Every frame is read where it is written: for an output type that holds frames, or to be
  // split into files. A join, a chosen --frame and "first" read one.
  const int output = FormatFromOutputType(settings_.OutputType);
  image.Settings().readAllFrames =
      !JoinsInputs(settings_) && settings_.FrameToRead == 0 &&
      settings_.KeepFrames != 1 && (FormatWritesFrames(output) || settings_.SplitFrames);
  image.SetFormatOption(settings_.RawPreview ? RawOption::EmbeddedPreview : 0, ImageFormat::Raw);
  image.Settings().cancel = &cancel_;
  image.Settings().decodeScale = uint8_t(ShrinkOnLoadScaleForFile(settings_, path, header));
  image.Settings().wideToSrgb = ConvertsColours();
  bool ok = LoadImageFile(image, path.c_str(), FormatFromExtension(path));
  if (ok && image.Format() == ImageFormat::Jpg && RecompressesJpeg(settings_) &&
      !(settings_.AutoOrient && image.Settings().metadata &&
        ExifOrientationOf(image.Settings().metadata->exif) > 1)) {
    // The file as it is, for a writer that recompresses it.
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    if (in.good() || in.eof()) image.Settings().jpegSource = std::move(bytes);
  }
  if (ok && settings_.KeepFrames > 1) KeepFirstFrames(image, settings_.KeepFrames);
  // An output that loses the orientation tag shows its pixels as they are: they are turned
  // upright first.
  const MetadataKeep keep = MetadataKeep(settings_.Metadata);
  if (ok &&
      (settings_.AutoOrient || DropsOrientation(keep) || !OutputKeepsOrientation(settings_))) {
    const std::string warning = image.Warning();
    // Later frames are turned as the first, by its tag.
    FrameSequencePtr frames = image.TakeFrames();
    if (frames) {
      for (auto& frame : frames->more) {
        frame->Settings().metadata = image.Settings().metadata;
        AutoOrientImage(*frame);
        frame->Settings().metadata.reset();
      }
    }
    AutoOrientImage(image);
    image.SetFrames(std::move(frames));
    image.SetWarning(warning.c_str());
  }
  if (ok) ApplyColourSetting(image);
  if (ok) image.Settings().metadata = MetadataKept(image.Settings().metadata, keep);
  return ok;
}

bool RunContext::ConvertsColours() const {
  // A join pastes pictures of different profiles into one canvas, which keeps none: each is
  // brought to sRGB first, whatever the setting, so that their colours stay.
  const bool joining =
      settings_.JoinType == JoinKind::Horizontal || settings_.JoinType == JoinKind::Vertical;
  return settings_.Colour == ColourMode::ConvertToSrgb || joining;
}

void RunContext::ApplyColourSetting(Image& image) const {
  if (!ConvertsColours()) return;
  // A reader that converted deeper samples itself has tagged the picture sRGB: nothing moves.
  const SrgbConversion done = ConvertToSrgb(image);
  if (!done.problem.empty()) {
    image.AddWarning(done.problem.c_str());
    return;  // the pixels and their profile as they were
  }
  if (done.changed) image.Settings().jpegSource.reset();  // its pixels are no longer the file's
  if (settings_.Colour == ColourMode::ConvertToSrgb) TagAsSrgb(image);
}

PreparedFile RunContext::LoadFile(int file) const {
  PreparedFile prepared;
  prepared.image = std::make_unique<Image>();
  const std::string& path = settings_.Files[size_t(file)];
  if (!LoadInput(*prepared.image, path, headers_->Get(size_t(file), path))) {
    prepared.reason = prepared.image->LastError();
    // A file that cannot be opened leaves no codec text: the system's reason says why.
    if (prepared.reason.empty()) prepared.reason = OpenFailureReason(path);
    if (prepared.reason == kCodecTooLarge)
      prepared.reason = TooLargeReason(path, settings_.FrameToRead, memoryLimitHint);
    prepared.image.reset();
  } else {
    prepared.warning = prepared.image->Warning();
    // A join and an animation take one picture of each input: the first frame, unless
    // --frame chose another.
    const FormatRow* row = FindFormat(prepared.image->Format());
    const int frames = prepared.image->Settings().frameCount;
    if (JoinsInputs(settings_) && settings_.FrameToRead == 0 && row != nullptr &&
        row->readsAllFrames && frames > 1) {
      const size_t slash = path.rfind('/');
      prepared.framesNote =
          (slash == std::string::npos ? path : path.substr(slash + 1)) + ": " +
          std::to_string(frames) + " frames; " +
          (settings_.JoinType == JoinKind::GifAnimation ? "the animation" : "the join") +
          " takes the first";
    }
  }
  return prepared;
}

bool RunContext::SaveOutput(Image& image, const std::string& path, int format,
                            std::string& reason, SaveNaming* naming,
                            std::vector<uint8_t>* encoded) const {
  if (naming != nullptr) naming->savedAs = path;
  if (dryRun && !encodeInMemory) return true;
  image.SetLastError("");  // a detection's text from the load is no reason for this save
  image.Settings().cancel = &cancel_;  // a stop abandons the save at its next write
  // A converted picture carries the sRGB profile; the types taken as sRGB get none.
  if (settings_.Colour == ColourMode::ConvertToSrgb && AssumesSrgbWithoutProfile(format)) {
    const ImageMetadataPtr& m = image.Settings().metadata;
    if (m && m->icc == SrgbProfile())
      image.Settings().metadata = MakeMetadata(m->exif, {}, m->xmp);
  }
  if (dryRun) {
    std::vector<uint8_t> bytes;
    if (!EncodeImageToMemory(image, format, bytes)) {
      reason = image.LastError();
      return false;
    }
    if (encoded != nullptr) *encoded = std::move(bytes);
    return true;
  }
  errno = 0;
  // A target size picks the quality of the formats that read one (its saves replace a file
  // at the name as the plain save of that policy would, without the exclusive commit).
  if (settings_.MaxSize > 0 && TargetSizeApplies(image, format))
    return SaveWithinSize(image, path, format, uint64_t(settings_.MaxSize), reason);
  if (SaveImageFile(image, path.c_str(), format, naming)) return true;
  reason = image.LastError();
  // A file that could not be created leaves no codec text: the system's reason says why.
  if (reason.empty() && errno != 0) reason = std::strerror(errno);
  return false;
}

void RunContext::ReportOutput(const std::string& input, const std::string& output,
                              const std::vector<uint8_t>& encoded) {
  if (dryRun && encodeInMemory)
    host_.FileEncoded(input, output, encoded);
  else
    host_.FileWritten(input, output);
}

bool RunContext::ReserveName(const std::string& path) {
  std::lock_guard<std::mutex> lock(namesLock_);
  return reservedNames_.insert(OutputFileKey(path)).second;
}

void RunContext::PrepareFolder(const std::string& folder) {
  if (dryRun || folder.empty() || !foldersMade_.insert(folder).second) return;
  ForceDirectories(folder);
}

bool RunContext::IsRunInputFile(const std::string& path) {
  struct stat st;
  if (!inputFilesMade_) {
    for (const std::string& input : settings_.Files)
      if (stat(input.c_str(), &st) == 0) inputFiles_.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)});
    inputFilesMade_ = true;
  }
  return stat(path.c_str(), &st) == 0 &&
         inputFiles_.count({uint64_t(st.st_dev), uint64_t(st.st_ino)}) > 0;
}

bool RunContext::IsRunInput(const std::string& key) {
  if (!inputKeysMade_) {
    for (const std::string& input : settings_.Files) inputKeys_.insert(OutputFileKey(input));
    inputKeysMade_ = true;
  }
  return inputKeys_.count(key) > 0;
}
