#include "convert/encoded_output.h"

#include "convert/conversion_run.h"
#include "convert/run_host.h"

namespace {

// Keeps the wanted file's output and stops the run once it has it.
class CaptureHost : public QuietRunHost {
 public:
  CaptureHost(const std::string& input, EncodedOutput& result) : input_(input), result_(result) {}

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
    }
  }
  bool CancelRequested() override { return done_; }
  const std::string& LastProblem() const { return last_; }

 private:
  const std::string input_;
  EncodedOutput& result_;
  bool done_ = false;
  std::string last_;
};

}  // namespace

EncodedOutput EncodeOutputInMemory(const ConversionSettings& settings, int file) {
  EncodedOutput result;
  if (file < 0 || size_t(file) >= settings.Files.size()) {
    result.reason = "no such file in the list";
    return result;
  }
  CaptureHost host(settings.Files[size_t(file)], result);
  ConversionRun run(settings, host);
  run.SetJobs(1);
  run.SetDryRun(true);
  run.SetEncodeInMemory(true);
  run.Run();
  if (!result.ok) result.reason = host.LastProblem().empty() ? "nothing would be written"
                                                             : host.LastProblem();
  return result;
}
