#include "cli/terminal_host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/translate.h"

namespace {

// The words the run logs about its course, which the terminal shows in the user's language (the
// run itself and the window keep comparing the English ones).
const char* const kCourseWords[] = {N_("Converting..."), N_("Joining..."),  N_("Animating..."),
                                    N_("Preloading..."), N_("Saving..."),   N_("Finished"),
                                    N_("Skipped"),       N_("would skip"),
                                    N_("watching for pictures")};

std::string TranslatedCourseWord(const std::string& item) {
  for (const char* word : kCourseWords)
    if (item == word) return _(word);
  return item;
}

std::atomic<bool> gInterrupted{false};
// The first stop signal that arrived, 0 for none.
std::atomic<int> gStopSignal{0};
// The running run's cancel token, so that an image operation in progress stops at its next
// row rather than at the run's next poll.
std::atomic<CancelToken*> gRunToken{nullptr};
static_assert(std::atomic<CancelToken*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// The signals that stop a run: those a terminal, a session's end, a service manager, a
// closed pipe, a timer or a resource limit send and a program may catch.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGUSR1,
                                SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

void OnStopSignal(int signal, siginfo_t* info, void*) {
  // A file grown past the size limit makes the kernel signal the writing process itself; the
  // write then fails with "File too large", which the save reports like a full disk. Only a
  // SIGXFSZ sent by someone else stops the run.
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == getpid())
    return;
  int none = 0;
  if (!gStopSignal.compare_exchange_strong(none, signal) && signal != SIGPIPE) {
    // A second stop signal ends the program at once, as the signal itself would. (A closed
    // pipe signals every later write to it and never counts as a second request.)
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  gInterrupted.store(true);
  if (CancelToken* token = gRunToken.load()) token->Request();
}

// "tessaly-batch: ITEM", or in the GNU form "tessaly-batch: PATH: reason" for an entry about
// one file (its item stands in for a reason the codec did not give); a warning's text follows
// "warning: ", so that it never reads as an error.
std::string EntryLine(const LogEntry& entry) {
  std::string line = "tessaly-batch: ";
  const std::string kind = entry.icon == LogIcon::Warning ? "warning: " : "";
  if (entry.details.empty()) {
    line += kind + entry.item;
    if (!entry.reason.empty()) line += ": " + entry.reason;
  } else {
    line += ShownName(entry.details) + ": " + kind +
            (entry.reason.empty() ? entry.item : entry.reason);
  }
  return line;
}

int TerminalWidth() {
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 10) return ws.ws_col;
  return 80;
}

}  // namespace

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The shell quoting ls uses: printable runs in single quotes, each control character as
// $'\n' or $'\033', so a name can neither start a new log line nor drive the terminal.
std::string Quoted(const std::string& name) {
  std::string out;
  bool inQuote = false;
  for (unsigned char c : name) {
    if (IsControl(c)) {
      if (inQuote) out += '\'';
      inQuote = false;
      static const char kLetters[] = "abtnvfr";
      char escape[8];
      if (c >= 7 && c <= 13)
        std::snprintf(escape, sizeof escape, "\\%c", kLetters[c - 7]);
      else
        std::snprintf(escape, sizeof escape, "\\%03o", unsigned(c));
      out += std::string("$'") + escape + "'";
    } else if (c == '\'') {
      if (inQuote) out += '\'';
      inQuote = false;
      out += "\\'";
    } else {
      if (!inQuote) out += '\'';
      inQuote = true;
      out += char(c);
    }
  }
  if (inQuote) out += '\'';
  return out;
}

}  // namespace

std::string ShownName(const std::string& name) {
  for (unsigned char c : name)
    if (IsControl(c)) return Quoted(name);
  return name;
}

std::string ShellWord(const std::string& name) {
  // Letters, digits and the punctuation no shell gives a meaning inside a word; bytes of
  // UTF-8 characters too. A leading '~' or '#' means something of its own.
  auto plain = [](unsigned char c) {
    return std::isalnum(c) || c >= 0x80 || std::strchr("%+,-./:=@_^", c) != nullptr;
  };
  bool safe = !name.empty() && name[0] != '~' && name[0] != '#';
  for (unsigned char c : name) safe = safe && c != 0 && plain(c);
  return safe ? name : Quoted(name);
}

void TerminalHost::InstallInterruptHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int signal : kStopSignals) sigaddset(&sa.sa_mask, signal);
  // The first stop signal asks the run to stop: files in flight are abandoned, their
  // temporary files removed, finished files stay. A second one ends the program.
  sa.sa_flags = SA_SIGINFO;
  for (int signal : kStopSignals) sigaction(signal, &sa, nullptr);
}

int TerminalHost::StopSignal() { return gStopSignal.load(); }

sigset_t TerminalHost::StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGALRM: return "SIGALRM";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
  }
  return "signal " + std::to_string(signal);
}

TerminalHost::TerminalHost(bool yesToAll, bool quiet, bool verbose, bool dryRun)
    : yesToAll_(yesToAll),
      quiet_(quiet),
      verbose_(verbose),
      dryRun_(dryRun),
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
  // "[65/400] 00:00:02, 00:00:15 left, Converting /path": the run's "Converting..." + path
  // status reads as a word and the (escaped) path.
  std::string line = "[" + std::to_string(position_ + 1 > maximum_ ? maximum_ : position_ + 1) +
                     "/" + std::to_string(maximum_) + "]";
  std::string parts;
  auto add = [&parts](const std::string& part) {
    if (!part.empty()) parts += (parts.empty() ? " " : ", ") + part;
  };
  add(elapsed_);
  if (!remaining_.empty()) add(remaining_ + " left");
  const size_t dots = status_.find("...");
  if (dots != std::string::npos && dots > 0 && dots + 3 < status_.size())
    add(status_.substr(0, dots) + " " + ShownName(status_.substr(dots + 3)));
  else
    add(ShownName(status_));
  line += parts;
  size_t width = size_t(TerminalWidth() - 1);
  if (line.size() > width) line = line.substr(0, width);
  std::fputs(("\r\033[K" + line).c_str(), stderr);
  std::fflush(stderr);
  lineShown_ = true;
}

void TerminalHost::AddLogItem(const LogEntry& entry) {
  // Quiet keeps errors and warnings only: no start, finish or "Skipped" lines.
  if (entry.icon == LogIcon::Warning) ++warnings_;
  if (quiet_ && entry.icon == LogIcon::Information) return;
  // A run a signal stopped does not end "Finished": the caller says it stopped, and why.
  if (StopSignal() != 0 && entry.icon == LogIcon::Information && entry.item == "Finished")
    return;
  ClearLine();
  LogEntry shown = entry;
  if (dryRun_ && entry.icon == LogIcon::Information && entry.item == "Skipped")
    shown.item = "would skip";
  if (shown.icon == LogIcon::Information) shown.item = TranslatedCourseWord(shown.item);
  std::fprintf(stderr, "%s\n", EntryLine(shown).c_str());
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
  const bool overwrite = question.kind == QuestionKind::Overwrite;
  if (!interactive_) {
    if (!overwrite) return Answer::Yes;
    if (dryRun_)
      std::fprintf(stderr, "tessaly-batch: would stop: %s exists and there is no terminal to ask\n",
                   ShownName(question.path).c_str());
    else
      std::fprintf(stderr,
                   "tessaly-batch: %s: already exists and there is no terminal to ask; nothing "
                   "is overwritten (--when-exists or -y decides)\n",
                   ShownName(question.path).c_str());
    declinedWithoutTerminal_ = true;
    return Answer::Cancel;
  }
  if (dryRun_) {
    // A dry run asks no one: it says what the real run would ask and goes on as after Yes.
    std::fprintf(stderr, overwrite ? "tessaly-batch: would ask whether to replace %s\n"
                                   : "tessaly-batch: would ask whether to go on after %s\n",
                 ShownName(question.path).c_str());
    return Answer::Yes;
  }
  // The question's first line names the file once; a reply that is none of the answers asks
  // the second line again.
  Question shown = question;
  shown.path = ShownName(question.path);
  const std::string text = QuestionText(shown);
  const size_t lineBreak = text.find('\n');
  const std::string ask = lineBreak == std::string::npos ? text : text.substr(lineBreak + 1);
  if (lineBreak != std::string::npos)
    std::fprintf(stderr, "tessaly-batch: %s\n", text.substr(0, lineBreak).c_str());
  // The overwrite question: this file or all later ones, replaced or skipped; the load-error
  // question: go on after this file, or after every failure without asking again.
  const char* choices = overwrite ? "[y]es / [n]o, skip / yes to [a]ll / [s]kip all / [c]ancel"
                                  : "[y]es / [s]kip all errors / [c]ancel";
  for (;;) {
    std::fprintf(stderr, "%s %s: ", ask.c_str(), choices);
    std::fflush(stderr);
    std::string reply;
    if (!std::getline(std::cin, reply)) {
      std::fputc('\n', stderr);
      return Answer::Cancel;  // end of input counts as closing the question
    }
    if (gInterrupted.load()) return Answer::Cancel;
    for (char& c : reply) c = char(std::tolower((unsigned char)c));
    if (reply == "y" || reply == "yes") return Answer::Yes;
    if (reply == "c" || reply == "cancel") return Answer::Cancel;
    if (overwrite) {
      if (reply == "n" || reply == "no" || reply == "skip") return Answer::Skip;
      if (reply == "a" || reply == "all") return Answer::YesToAll;
      if (reply == "s" || reply == "skip all") return Answer::SkipAll;
    } else if (reply == "s" || reply == "skip all" || reply == "a" || reply == "all") {
      return Answer::SkipAll;
    }
  }
}

void TerminalHost::PumpEvents() { DrawLine(); }

bool TerminalHost::CancelRequested() { return gInterrupted.load(); }

void TerminalHost::ClearCancel() { gInterrupted.store(false); }

void TerminalHost::FileWritten(const std::string& input, const std::string& output) {
  PrintOutput(input, output, "");
}

void TerminalHost::FileEncoded(const std::string& input, const std::string& output,
                               const std::vector<uint8_t>& encoded) {
  PrintOutput(input, output, std::to_string(encoded.size()));
}

void TerminalHost::PrintOutput(const std::string& input, const std::string& output,
                               const std::string& size) {
  // Once standard output's reader has gone, or a write to it failed, nothing more is written.
  if (!verbose_ || StopSignal() == SIGPIPE || outputError_ != 0) return;
  ClearLine();
  std::fflush(stderr);
  const std::string record =
      nulRecords_ ? input + '\t' + output + (size.empty() ? "" : '\t' + size) + '\0'
                  : ShellWord(input) + " -> " + ShellWord(output) +
                        (size.empty() ? "" : " (" + size + " bytes)") + "\n";
  errno = 0;
  if (std::fwrite(record.data(), 1, record.size(), stdout) != record.size() ||
      std::fflush(stdout) != 0)
    outputError_ = errno != 0 ? errno : EIO;
}

void TerminalHost::SetCancelToken(CancelToken* token) { gRunToken.store(token); }
