#include "convert/encoded_output.h"

#include "convert/conversion_run.h"
#include "convert/output_naming.h"
#include "convert/run_host.h"
#include "image/byte_stream.h"
#include "image/image.h"
#include "image/image_file.h"
#include "platform/file_system.h"

namespace {

// Keeps the wanted file's output and stops the run once it has it.
class CaptureHost : public QuietRunHost {
 public:
  CaptureHost(const std::string& input, EncodedOutput& result, EncodeCancel* cancel)
      : input_(input), result_(result), cancel_(cancel) {}

  void FileEncoded(const std::string& input, const std::string& output,
                   const std::vector<uint8_t>& encoded) override {
    if (done_ || input != input_) return;
    result_.ok = true;
    result_.output = output;
    result_.bytes = encoded;
    done_ = true;
  }
  void AddLogItem(const LogEntry& entry) override {
    if (done_) return;
    if (entry.icon == LogIcon::Error || entry.item == "Skipped") {
      last_ = entry.item + (entry.details.empty() ? "" : ": " + entry.details) +
              (entry.reason.empty() ? "" : ": " + entry.reason);
      if (entry.item == "Skipped") result_.skipped = true;
    }
  }
  bool CancelRequested() override { return done_ || (cancel_ && cancel_->Requested()); }
  void SetCancelToken(CancelToken* token) override {
    if (cancel_) cancel_->Attach(token);
  }
  const std::string& LastProblem() const { return last_; }

 private:
  const std::string input_;
  EncodedOutput& result_;
  EncodeCancel* cancel_;
  bool done_ = false;
  std::string last_;
};

// The name the run's plan gives file `file` (a join's or an animation's one output file).
std::string PlannedName(const ConversionSettings& settings, int file) {
  if (settings.JoinType != JoinKind::None) return settings.OutputDirectory;
  QuietRunHost quiet;
  RunContext context(settings, quiet);
  PlanOutputNames(context);
  return context.plannedNames[size_t(file)];
}

}  // namespace

void EncodeCancel::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  requested_ = true;
  if (run_) run_->Request();
}

void EncodeCancel::Attach(CancelToken* token) {
  std::lock_guard<std::mutex> lock(mutex_);
  run_ = token;
  if (run_ && requested_) run_->Request();
}

EncodedOutput EncodeOutputInMemory(const ConversionSettings& settings, int file,
                                   EncodeCancel* cancel) {
  EncodedOutput result;
  if (file < 0 || size_t(file) >= settings.Files.size()) {
    result.reason = "no such file in the list";
    return result;
  }
  result.planned = PlannedName(settings, file);
  result.existed = FileExists(result.planned);
  CaptureHost host(settings.Files[size_t(file)], result, cancel);
  ConversionRun run(settings, host);
  run.SetJobs(1);
  run.SetDryRun(true);
  run.SetEncodeInMemory(true);
  run.SetOnlyFile(file);
  run.Run();
  if (!result.ok) {
    result.cancelled = cancel && cancel->Requested();
    result.reason = result.cancelled              ? "cancelled"
                    : host.LastProblem().empty() ? "nothing would be written"
                                                  : host.LastProblem();
  }
  return result;
}

bool DecodeEncodedOutput(const EncodedOutput& output, Image& image) {
  if (!output.ok || output.bytes.empty()) {
    image.SetLastError("nothing was encoded");
    return false;
  }
  MemoryStream stream = MakeReadStream(output.bytes.data(), output.bytes.size());
  return DecodeImageStream(image, &stream, FormatFromExtension(output.output));
}
