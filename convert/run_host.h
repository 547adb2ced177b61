// The run's only window on its surroundings: the conversion window implements it with widgets,
// tessaly-batch for a terminal, tests with scripted answers. Every call comes from the thread
// that drives the run.
#pragma once

#include <string>

enum class LogIcon : int { Error = 0, Warning = 1, Information = 2 };

enum class QuestionKind {
  LoadError,  // error-type box: "Couldn't load <path>\nContinue?"
  Overwrite,  // warning-type box: "<path> Already Exists\nOverwrite?"
};

// Closing a question counts as Cancel.
enum class Answer { Yes, Cancel, YesToAll };

class RunHost {
 public:
  virtual ~RunHost() = default;

  virtual void AddLogItem(LogIcon icon, const std::string& item, const std::string& details) = 0;
  virtual void SetStatus(const std::string& text) = 0;

  virtual void SetProgressVisible(bool visible) = 0;
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // The three time displays, each "hh:nn:ss" or empty.
  virtual void SetElapsedTime(const std::string& text) = 0;
  virtual void SetEstimatedTime(const std::string& text) = 0;
  virtual void SetRemainingTime(const std::string& text) = 0;
  // One step of the progress animation, frames 1 to 4.
  virtual void ShowAnimationFrame(int frame) = 0;
  // "Cancel" while the run lasts, "Close" after it.
  virtual void SetButtonCaption(const std::string& caption) = 0;
  virtual void ClearLog() = 0;

  virtual Answer Ask(QuestionKind kind, const std::string& text) = 0;
  // Lets the surroundings handle pending input (a Cancel click, a repaint, Ctrl-C).
  virtual void PumpEvents() = 0;
  // Whether cancel was requested since the last ClearCancel.
  virtual bool CancelRequested() = 0;
  virtual void ClearCancel() = 0;
};

// A host that shows nothing, asks nothing (every question answered Yes) and never cancels; a
// base for hosts that care about a few calls only.
class QuietRunHost : public RunHost {
 public:
  void AddLogItem(LogIcon, const std::string&, const std::string&) override {}
  void SetStatus(const std::string&) override {}
  void SetProgressVisible(bool) override {}
  void SetProgressMaximum(int) override {}
  void SetProgressPosition(int) override {}
  void SetElapsedTime(const std::string&) override {}
  void SetEstimatedTime(const std::string&) override {}
  void SetRemainingTime(const std::string&) override {}
  void ShowAnimationFrame(int) override {}
  void SetButtonCaption(const std::string&) override {}
  void ClearLog() override {}
  Answer Ask(QuestionKind, const std::string&) override { return Answer::Yes; }
  void PumpEvents() override {}
  bool CancelRequested() override { return false; }
  void ClearCancel() override {}
};
