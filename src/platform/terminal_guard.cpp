#include "platform/terminal_guard.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

namespace quillon {

namespace {

constexpr int kWakeSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// What the signal handlers need. A handler can reach no object, so this is the one piece
// of process-wide state of the program: filled in by the guard that enters before it
// installs the handlers, emptied after it has removed them.
struct SignalState {
  volatile sig_atomic_t stopSignal = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t childHasTerminal = 0;
  int wakeFd = -1;              // write end of the pipe that wakes the IoHub
  bool restoreTermios = false;  // for a crash: the terminal mode before we started
  termios saved{};
  char reset[256] = {};  // for a crash: attributes off, cursor on, normal screen
  std::size_t resetLen = 0;
  struct sigaction previous[NSIG] = {};
};
SignalState signalState;

void WakeOnSignal(int sig, siginfo_t* info, void*) {
  // While a child program has the terminal, its Ctrl-C reaches us too (the terminal sends
  // it to the whole foreground group): that one is the child's alone. An interrupt sent
  // from outside still ends the program.
  if (sig == SIGINT && signalState.childHasTerminal && info != nullptr &&
      info->si_code == SI_KERNEL)
    return;
  const int savedErrno = errno;
  if (sig == SIGWINCH)
    signalState.resized = 1;
  else if (sig == SIGCONT)
    signalState.continued = 1;
  else
    signalState.stopSignal = sig;
  if (signalState.wakeFd >= 0) {
    const char b = 0;
    (void)!write(signalState.wakeFd, &b, 1);
  }
  errno = savedErrno;
}

// Only async-signal-safe calls: the terminal back as it was, then the signal again with
// the action it had before us (the default, or a sanitizer's report).
void RestoreAfterCrash(int sig) {
  if (signalState.restoreTermios) tcsetattr(STDIN_FILENO, TCSANOW, &signalState.saved);
  if (signalState.resetLen > 0)
    (void)!write(STDOUT_FILENO, signalState.reset, signalState.resetLen);
  sigaction(sig, &signalState.previous[sig], nullptr);
  raise(sig);
}

// A terminfo string without its padding ("$<5>"), or empty.
std::string Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  std::string out;
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return out;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s, '>');
      if (end) {
        s = end;
        continue;
      }
    }
    out.push_back(*s);
  }
  return out;
}

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

}  // namespace

TerminalGuard::~TerminalGuard() { Leave(); }

bool TerminalGuard::Enter() {
  if (entered_) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  // Only the character type: number and date formats stay the program's own.
  std::setlocale(LC_CTYPE, "");
  hostUtf8_ = LocaleIsUtf8();
  if (!hostUtf8_ && !std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
  SCREEN* scr = newterm(nullptr, stdout, stdin);
  if (scr == nullptr) return false;
  screen_ = scr;
  set_term(scr);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // HostKeyboard decodes the keys itself
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) start_color();
  def_prog_mode();

  int p[2];
  if (pipe2(p, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = p[0];
    wakeWrite_ = p[1];
  }
  std::string reset = Capability("sgr0") + Capability("cnorm");
  const std::string rmcup = Capability("rmcup");
  reset += rmcup.empty() ? "\r\n" : rmcup;
  if (reset.size() > sizeof signalState.reset) reset = "\033[0m\033[?25h\033[?1049l";
  std::memcpy(signalState.reset, reset.data(), reset.size());
  signalState.resetLen = reset.size();
  signalState.saved = saved_;
  signalState.restoreTermios = true;
  signalState.wakeFd = wakeWrite_;
  InstallHandlers();
  entered_ = true;
  suspended_ = false;
  redraw_ = true;
  return true;
}

void TerminalGuard::Leave() {
  if (!entered_) return;
  RemoveHandlers();
  signalState.childHasTerminal = 0;
  if (!suspended_) endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  signalState.restoreTermios = false;
  signalState.resetLen = 0;
  signalState.wakeFd = -1;
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
  wakeRead_ = wakeWrite_ = -1;
  entered_ = false;
  suspended_ = false;
}

void TerminalGuard::Suspend() {
  if (!Active()) return;
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
  suspended_ = true;
  signalState.childHasTerminal = 1;
}

void TerminalGuard::Resume() {
  if (!entered_ || !suspended_) return;
  reset_prog_mode();  // raw at once; the screen comes back with the next frame
  suspended_ = false;
  signalState.childHasTerminal = 0;
  redraw_ = true;
}

bool TerminalGuard::StopRequested() const { return signalState.stopSignal != 0; }
int TerminalGuard::StopSignal() const { return signalState.stopSignal; }

bool TerminalGuard::TakeRedraw() {
  if (signalState.resized) {
    signalState.resized = 0;
    redraw_ = true;
  }
  if (signalState.continued) {
    signalState.continued = 0;
    if (Active()) reset_prog_mode();  // the shell may have cooked the terminal meanwhile
    redraw_ = true;
  }
  const bool r = redraw_;
  redraw_ = false;
  return r;
}

int TerminalGuard::AddPollFds(std::vector<pollfd>& fds) {
  if (wakeRead_ < 0) return 0;
  fds.push_back(pollfd{wakeRead_, POLLIN, 0});
  return 1;
}

void TerminalGuard::OnPoll(const pollfd*, int) {
  char buf[64];
  while (read(wakeRead_, buf, sizeof buf) > 0) {
  }
}

void TerminalGuard::InstallHandlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_sigaction = WakeOnSignal;
  sa.sa_flags = SA_RESTART | SA_SIGINFO;
  for (int sig : kWakeSignals) sigaction(sig, &sa, &signalState.previous[sig]);
  sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = RestoreAfterCrash;
  sa.sa_flags = 0;
  for (int sig : kCrashSignals) sigaction(sig, &sa, &signalState.previous[sig]);
}

void TerminalGuard::RemoveHandlers() {
  for (int sig : kWakeSignals) sigaction(sig, &signalState.previous[sig], nullptr);
  for (int sig : kCrashSignals) sigaction(sig, &signalState.previous[sig], nullptr);
}

}  // namespace quillon
