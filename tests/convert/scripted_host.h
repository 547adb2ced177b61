// A RunHost for tests: records everything the run shows, answers questions from a script and
// requests cancel at a chosen poll.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "convert/run_host.h"

struct LoggedEntry {
  LogIcon icon;
  std::string item, details;
  bool operator==(const LoggedEntry& o) const {
    return icon == o.icon && item == o.item && details == o.details;
  }
};

class ScriptedHost : public RunHost {
 public:
  std::vector<LoggedEntry> log;
  std::vector<std::string> statuses;
  std::vector<std::string> questions;
  std::deque<Answer> answers;  // Yes when empty
  std::string elapsed, estimated, remaining;
  std::vector<int> frames;
  int polls = 0;
  int cancelAtPoll = 0;  // 1-based poll from which cancel reads true; 0 never
  bool cancelFlag = false;
  std::string cancelOnStatus;  // cancel once this status text is shown

  void AddLogItem(LogIcon icon, const std::string& item, const std::string& details) override {
    log.push_back({icon, item, details});
  }
  void SetStatus(const std::string& text) override {
    statuses.push_back(text);
    if (!cancelOnStatus.empty() && text == cancelOnStatus) cancelFlag = true;
  }
  void SetProgressVisible(bool) override {}
  void SetProgressMaximum(int) override {}
  void SetProgressPosition(int) override {}
  void SetElapsedTime(const std::string& t) override { elapsed = t; }
  std::vector<std::string> estimates;
  void SetEstimatedTime(const std::string& t) override {
    estimated = t;
    estimates.push_back(t);
  }
  void SetRemainingTime(const std::string& t) override { remaining = t; }
  void ShowAnimationFrame(int frame) override { frames.push_back(frame); }
  void SetButtonCaption(const std::string&) override {}
  void ClearLog() override { log.clear(); }
  Answer Ask(QuestionKind, const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return Answer::Yes;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void PumpEvents() override {}
  bool CancelRequested() override {
    ++polls;
    return cancelFlag || (cancelAtPoll > 0 && polls >= cancelAtPoll);
  }
  void ClearCancel() override { cancelFlag = false; }

  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (const auto& e : log) out.push_back(e.item);
    return out;
  }
};
