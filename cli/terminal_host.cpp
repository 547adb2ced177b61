#include "cli/terminal_host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>

namespace {

std::atomic<bool> gInterrupted{false};
// The running run's cancel token, so that an image operation in progress stops at its next
// row rather than at the run's next poll.
std::atomic<CancelToken*> gRunToken{nullptr};
static_assert(std::atomic<CancelToken*>::is_always_lock_free);

void OnInterrupt(int) {
  gInterrupted.store(true);
  if (CancelToken* token = gRunToken.load()) token->Request();
}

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
  // One Ctrl-C (or a SIGTERM or SIGHUP, as a session's end or a service manager sends) asks the
  // run to stop at its next poll, so files in flight are finished or dropped and no temporary
  // file stays behind; a second one ends the program.
  sa.sa_flags = SA_RESETHAND;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
}

TerminalHost::TerminalHost(bool yesToAll, bool quiet)
    : yesToAll_(yesToAll),
      quiet_(quiet),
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

void TerminalHost::AddLogItem(const LogEntry& entry) {
  // Quiet keeps errors and warnings only: no start, finish or "Skipped" lines.
  if (quiet_ && entry.icon == LogIcon::Information) return;
  ClearLine();
  std::string text = entry.item;
  if (!entry.details.empty()) text += ": " + entry.details;
  if (!entry.reason.empty()) text += ": " + entry.reason;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void TerminalHost::SetStatus(const std::string& text) { status_ = text; }
void TerminalHost::SetProgressVisible(bool visible) {
  if (!visible) ClearLine();
}
void TerminalHost::SetProgressMaximum(int maximum) { maximum_ = maximum; }
void TerminalHost::SetProgressPosition(int position) { position_ = position; }
void TerminalHost::SetElapsedTime(double seconds) { elapsed_ = FormatRunTime(seconds); }
void TerminalHost::SetEstimatedTime(double) {}
void TerminalHost::SetRemainingTime(double seconds) { remaining_ = FormatRunTime(seconds); }
void TerminalHost::ShowAnimationFrame(int frame) { frame_ = frame; }

Answer TerminalHost::Ask(const Question& question) {
  if (yesToAll_) return Answer::YesToAll;
  ClearLine();
  if (!interactive_) {
    if (question.kind == QuestionKind::LoadError) return Answer::Yes;
    std::fprintf(stderr,
                 "tessaly-batch: %s already exists and there is no terminal to ask; nothing is "
                 "overwritten (--when-exists or -y decides)\n",
                 question.path.c_str());
    declinedWithoutTerminal_ = true;
    return Answer::Cancel;
  }
  const std::string text = QuestionText(question);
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

void TerminalHost::SetCancelToken(CancelToken* token) { gRunToken.store(token); }
