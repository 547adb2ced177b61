// The run's host on a terminal: log entries on standard error, a progress line when standard
// error is a terminal, questions on standard input when it is one, the stop signals as cancel.
#pragma once

#include <signal.h>

#include <cstdio>
#include <string>

#include "convert/run_host.h"

// A file name as the terminal shows it: unchanged unless it holds control characters, which
// are shown escaped the way ls quotes such names.
std::string ShownName(const std::string& name);
// A file name as a shell reads it back: unchanged when it holds only characters no shell
// treats specially, otherwise quoted as ShownName quotes control characters ('b c.png').
std::string ShellWord(const std::string& name);
// "SIGTERM" for a stop signal's number.
std::string SignalName(int signal);

class TerminalHost : public RunHost {
 public:
  // A dry run's host asks no one: it prints what the real run would ask or do ("would skip",
  // "would stop: OUT exists and there is no terminal to ask") and answers as the real run
  // would be answered, so that the run takes the same path.
  TerminalHost(bool yesToAll, bool quiet, bool verbose, bool dryRun = false);
  ~TerminalHost() override;

  // Installs the handler of every catchable stop signal (Ctrl-C, SIGTERM, SIGHUP, SIGPIPE,
  // SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU and a SIGXFSZ another process sends): the first stops
  // the run as a cancel does, a second one ends the program at once.
  static void InstallInterruptHandler();
  // The first stop signal received, 0 for none.
  static int StopSignal();
  // The signals InstallInterruptHandler handles.
  static sigset_t StopSignals();

  void AddLogItem(const LogEntry& entry) override;
  void SetStatus(const std::string& text) override;
  void SetProgressVisible(bool visible) override;
  void SetProgressMaximum(int maximum) override;
  void SetProgressPosition(int position) override;
  void SetElapsedTime(double seconds) override;
  void SetEstimatedTime(double seconds) override;
  void SetRemainingTime(double seconds) override;
  void ShowAnimationFrame(int frame) override;
  void SetButtonCaption(const std::string&) override {}
  void ClearLog() override {}
  Answer Ask(const Question& question) override;
  void PumpEvents() override;
  bool CancelRequested() override;
  void ClearCancel() override;
  // Ctrl-C sets the run's token straight from the signal handler.
  void SetCancelToken(CancelToken* token) override;
  void FileWritten(const std::string& input, const std::string& output) override;
  // --estimate-size: the line "INPUT -> OUTPUT (N bytes)", or the record with a third field,
  // a tab and N, before its NUL.
  void FileEncoded(const std::string& input, const std::string& output,
                   const std::vector<uint8_t>& encoded) override;

  // Warnings shown in the run's log.
  int Warnings() const { return warnings_; }
  // Each file written goes to standard output as the record INPUT, a tab, OUTPUT and a NUL
  // character, the names as they are, instead of the line "INPUT -> OUTPUT" with shell words.
  void SetNulRecords(bool on) { nulRecords_ = on; }
  // The system's error number of the first write to standard output that failed, 0 for none.
  // Nothing more is written there after it.
  int OutputError() const { return outputError_; }

  // The overwrite question was answered Cancel because no one could be asked.
  bool DeclinedWithoutTerminal() const { return declinedWithoutTerminal_; }

 private:
  void ClearLine();
  // Writes one INPUT/OUTPUT line or record to standard output, `size` after the output unless
  // it is empty.
  void PrintOutput(const std::string& input, const std::string& output, const std::string& size);
  void DrawLine();

  bool yesToAll_;
  bool quiet_;
  bool verbose_;
  bool dryRun_;
  int warnings_ = 0;
  bool nulRecords_ = false;
  int outputError_ = 0;
  bool progressLine_;
  bool interactive_;
  bool lineShown_ = false;
  bool declinedWithoutTerminal_ = false;
  int maximum_ = 0, position_ = 0;
  int frame_ = 1;
  std::string status_, elapsed_, remaining_;
};
