// A RunHost for tests: records everything the run shows, answers questions from a script and
// requests cancel at a chosen poll.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "convert/run_host.h"

// A log entry as recorded; the codec's reason is compared too (empty unless a test sets it).
struct LoggedEntry {
  LogIcon icon;
  std::string item, details;
  std::string reason = "";
  bool operator==(const LoggedEntry& o) const {
    return icon == o.icon && item == o.item && details == o.details && reason == o.reason;
  }
};

class ScriptedHost : public RunHost {
 public:
  std::vector<LoggedEntry> log;
  std::vector<std::string> statuses;
  std::vector<std::string> questions;  // as worded by QuestionText
  std::vector<Question> asked;
  std::deque<Answer> answers;  // Yes when empty
  std::string elapsed, estimated, remaining;
  std::vector<int> frames;
  int polls = 0;
  int pumps = 0;
  int cancelAtPoll = 0;  // 1-based poll from which cancel reads true; 0 never
  bool cancelFlag = false;
  std::string cancelOnStatus;  // cancel once this status text is shown
  // Sets the run's token (as a signal handler would) once this status text is shown.
  std::string tokenOnStatus;
  std::function<void()> onPump;  // called at every PumpEvents
  CancelToken* token = nullptr;  // the run's, while a run lasts

  void AddLogItem(const LogEntry& e) override {
    log.push_back({e.icon, e.item, e.details, e.reason});
  }
  void SetStatus(const std::string& text) override {
    statuses.push_back(text);
    if (!cancelOnStatus.empty() && text == cancelOnStatus) cancelFlag = true;
    if (!tokenOnStatus.empty() && text == tokenOnStatus && token != nullptr) token->Request();
  }
  void SetProgressVisible(bool) override {}
  void SetProgressMaximum(int) override {}
  void SetProgressPosition(int) override {}
  void SetElapsedTime(double s) override { elapsed = FormatRunTime(s); }
  std::vector<std::string> estimates;
  void SetEstimatedTime(double s) override {
    estimated = FormatRunTime(s);
    estimates.push_back(estimated);
  }
  void SetRemainingTime(double s) override { remaining = FormatRunTime(s); }
  void ShowAnimationFrame(int frame) override { frames.push_back(frame); }
  void SetButtonCaption(const std::string&) override {}
  void ClearLog() override { log.clear(); }
  Answer Ask(const Question& q) override {
    asked.push_back(q);
    questions.push_back(QuestionText(q));
    if (answers.empty()) return Answer::Yes;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  bool CancelRequested() override {
    ++polls;
    return cancelFlag || (cancelAtPoll > 0 && polls >= cancelAtPoll);
  }
  void ClearCancel() override { cancelFlag = false; }
  void SetCancelToken(CancelToken* t) override { token = t; }

  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (const auto& e : log) out.push_back(e.item);
    return out;
  }
};
