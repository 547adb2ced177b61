// The run's only window on its surroundings: the conversion window implements it with widgets,
// tessaly-batch for a terminal, tests with scripted answers. Every call comes from the thread
// that drives the run. The run hands over data (entries, questions, times in seconds); the host
// words and shows them, with the shared QuestionText and FormatRunTime where it shows text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/cancel_token.h"

enum class LogIcon : int { Error = 0, Warning = 1, Information = 2 };

// One line of the run's log.
struct LogEntry {
  LogIcon icon = LogIcon::Information;
  std::string item;     // "Converting...", "Load Error", "Finished", ...
  std::string details;  // a path or a text; may be empty
  std::string reason;   // after a failed load or save, the codec's text; may be empty
};

enum class QuestionKind {
  LoadError,  // error-type box: go on after a file that did not load?
  Overwrite,  // warning-type box: replace an existing output file?
};

struct Question {
  QuestionKind kind = QuestionKind::LoadError;
  std::string path;  // the file that did not load, or the output file that exists
  bool runInput = false;  // the existing output file is one of the run's own inputs
};

// The words of a question: "Couldn't load <path>\nContinue?" and
// "<path> already exists\nOverwrite?" (with " and is an input of this run" after "Exists" for an
// input of the run).
std::string QuestionText(const Question& question);

// Closing a question counts as Cancel. Skip leaves this existing output alone (or goes on
// after this load error) and the run goes on; Skip All does so for every later one of the run.
// To the load-error question Yes is Skip, and Yes to All ("Skip All Errors") Skip All.
enum class Answer { Yes, Cancel, YesToAll, Skip, SkipAll };

// A time display with nothing in it.
constexpr double kNoRunTime = -1.0;
// "hh:nn:ss" of a duration in seconds: whole seconds, hours wrapping at 24; empty for a
// negative value (kNoRunTime).
std::string FormatRunTime(double seconds);

class RunHost {
 public:
  virtual ~RunHost() = default;

  virtual void AddLogItem(const LogEntry& entry) = 0;
  virtual void SetStatus(const std::string& text) = 0;

  virtual void SetProgressVisible(bool visible) = 0;
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // The three time displays, in seconds; kNoRunTime empties one.
  virtual void SetElapsedTime(double seconds) = 0;
  virtual void SetEstimatedTime(double seconds) = 0;
  virtual void SetRemainingTime(double seconds) = 0;
  // One step of the progress animation, frames 1 to 4.
  virtual void ShowAnimationFrame(int frame) = 0;
  // "Cancel" while the run lasts, "Close" after it.
  virtual void SetButtonCaption(const std::string& caption) = 0;
  virtual void ClearLog() = 0;

  virtual Answer Ask(const Question& question) = 0;
  // Lets the surroundings handle pending input (a Cancel click, a repaint, Ctrl-C). Also called
  // every few tens of milliseconds while the run waits for a worker thread.
  virtual void PumpEvents() = 0;
  // Whether cancel was requested since the last ClearCancel.
  virtual bool CancelRequested() = 0;
  virtual void ClearCancel() = 0;
  // The run's cancel token while a run lasts, null after it. A host that learns of cancel
  // outside PumpEvents (a signal handler, another thread) may set it, so that an image
  // operation in progress stops without waiting for the run's next poll.
  virtual void SetCancelToken(CancelToken*) {}
  // An output file was written from `input` (a join or an animation reports each of its
  // inputs with the one output).
  virtual void FileWritten(const std::string& /*input*/, const std::string& /*output*/) {}
  // A dry run that measures its outputs calls this in place of FileWritten: `encoded` holds
  // the bytes the real run would write to `output` (encoded in memory, nothing on disk). A
  // join or an animation reports each of its inputs with the one output's bytes.
  virtual void FileEncoded(const std::string& input, const std::string& output,
                           const std::vector<uint8_t>& /*encoded*/) {
    FileWritten(input, output);
  }
};

// A host that shows nothing, asks nothing (every question answered Yes) and never cancels; a
// base for hosts that care about a few calls only.
class QuietRunHost : public RunHost {
 public:
  void AddLogItem(const LogEntry&) override {}
  void SetStatus(const std::string&) override {}
  void SetProgressVisible(bool) override {}
  void SetProgressMaximum(int) override {}
  void SetProgressPosition(int) override {}
  void SetElapsedTime(double) override {}
  void SetEstimatedTime(double) override {}
  void SetRemainingTime(double) override {}
  void ShowAnimationFrame(int) override {}
  void SetButtonCaption(const std::string&) override {}
  void ClearLog() override {}
  Answer Ask(const Question&) override { return Answer::Yes; }
  void PumpEvents() override {}
  bool CancelRequested() override { return false; }
  void ClearCancel() override {}
};
