#include "cli/terminal_host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>

namespace {

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) { gInterrupted.store(true); }

int TerminalWidth() {
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 10) return ws.ws_col;
  return 80;
}

}  // namespace

void TerminalHost::InstallInterruptHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // One Ctrl-C asks the run to stop at its next poll; a second one ends the program.
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
}

TerminalHost::TerminalHost(bool yesToAll, bool quiet)
    : yesToAll_(yesToAll),
      progressLine_(!quiet && isatty(STDERR_FILENO)),
      interactive_(isatty(STDIN_FILENO)) {}

TerminalHost::~TerminalHost() { ClearLine(); }

void TerminalHost::ClearLine() {
  if (!lineShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  lineShown_ = false;
}

void TerminalHost::DrawLine() {
  if (!progressLine_) return;
  std::string line = "[" + std::to_string(position_ + 1 > maximum_ ? maximum_ : position_ + 1) +
                     "/" + std::to_string(maximum_) + "] " + elapsed_;
  if (!remaining_.empty()) line += " (" + remaining_ + " left)";
  line += " " + status_;
  size_t width = size_t(TerminalWidth() - 1);
  if (line.size() > width) line = line.substr(0, width);
  std::fputs(("\r\033[K" + line).c_str(), stderr);
  std::fflush(stderr);
  lineShown_ = true;
}

void TerminalHost::AddLogItem(LogIcon, const std::string& item, const std::string& details) {
  ClearLine();
  std::string text = details.empty() ? item : item + ": " + details;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void TerminalHost::SetStatus(const std::string& text) { status_ = text; }
void TerminalHost::SetProgressVisible(bool visible) {
  if (!visible) ClearLine();
}
void TerminalHost::SetProgressMaximum(int maximum) { maximum_ = maximum; }
void TerminalHost::SetProgressPosition(int position) { position_ = position; }
void TerminalHost::SetElapsedTime(const std::string& text) { elapsed_ = text; }
void TerminalHost::SetEstimatedTime(const std::string&) {}
void TerminalHost::SetRemainingTime(const std::string& text) { remaining_ = text; }
void TerminalHost::ShowAnimationFrame(int frame) { frame_ = frame; }

Answer TerminalHost::Ask(QuestionKind kind, const std::string& text) {
  if (yesToAll_) return Answer::YesToAll;
  ClearLine();
  if (!interactive_) {
    if (kind == QuestionKind::LoadError) return Answer::Yes;
    std::string path = text.substr(0, text.find(" Already Exists"));
    std::fprintf(stderr,
                 "tessaly-batch: %s already exists and there is no terminal to ask; nothing is "
                 "overwritten (--when-exists or -y decides)\n",
                 path.c_str());
    declinedWithoutTerminal_ = true;
    return Answer::Cancel;
  }
  for (;;) {
    std::fprintf(stderr, "%s [y]es / [c]ancel / yes to [a]ll: ", text.c_str());
    std::fflush(stderr);
    std::string reply;
    if (!std::getline(std::cin, reply)) {
      std::fputc('\n', stderr);
      return Answer::Cancel;  // end of input counts as closing the question
    }
    if (gInterrupted.load()) return Answer::Cancel;
    if (reply == "y" || reply == "Y" || reply == "yes") return Answer::Yes;
    if (reply == "c" || reply == "C" || reply == "cancel") return Answer::Cancel;
    if (reply == "a" || reply == "A" || reply == "all") return Answer::YesToAll;
  }
}

void TerminalHost::PumpEvents() { DrawLine(); }

bool TerminalHost::CancelRequested() { return gInterrupted.load(); }

void TerminalHost::ClearCancel() { gInterrupted.store(false); }
