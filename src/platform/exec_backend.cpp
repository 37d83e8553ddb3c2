#include "platform/exec_backend.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {

std::vector<std::string> SplitCommandLine(std::string_view command) {
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false, quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(arg);
  return args;
}

ExecBackend::ExecBackend(std::string command, std::string workDir)
    : command_(std::move(command)), workDir_(std::move(workDir)) {}

ExecBackend::~ExecBackend() {
  // Closing the pty hangs the program up, as the end of a call does.
  CloseMaster();
  Reap();
}

bool ExecBackend::Open() {
  Reap();
  if (pid_ > 0 && !exited_ && master_ >= 0) return true;
  CloseMaster();

  std::vector<std::string> args = SplitCommandLine(command_);
  if (args.empty()) return false;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  termios raw{};
  cfmakeraw(&raw);
  raw.c_cflag |= CREAD | CLOCAL;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  cfsetispeed(&raw, B38400);
  cfsetospeed(&raw, B38400);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &raw, &size);
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    // The child starts with default signal handling whatever the program has set up.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!workDir_.empty() && chdir(workDir_.c_str()) != 0) {
      const int e = errno;
      (void)!::write(report[1], &e, sizeof e);
      _exit(127);
    }
    execvp(argv[0], argv.data());
    const int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    _exit(127);
  }

  ::close(report[1]);
  int childErrno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &childErrno, sizeof childErrno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof childErrno)) {
    // Not started: nothing stands behind the port.
    ::close(master);
    waitpid(pid, nullptr, 0);
    return false;
  }

  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  master_ = master;
  pid_ = pid;
  eof_ = exited_ = false;
  out_.Clear();
  return true;
}

void ExecBackend::Close() {
  // The program keeps running: only what was sent goes out first.
  if (master_ >= 0) out_.Drain(master_, 2000);
}

void ExecBackend::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  lent_ = false;
  out_.Clear();
}

void ExecBackend::Reap() {
  if (pid_ <= 0 || exited_) return;
  const pid_t r = waitpid(pid_, nullptr, WNOHANG);
  if (r == pid_ || (r < 0 && errno == ECHILD)) exited_ = true;
}

int ExecBackend::ChildLineFd() {
  if (master_ < 0) return -1;
  out_.Drain(master_, 1000);
  lent_ = true;
  return master_;
}

int ExecBackend::AddPollFds(std::vector<pollfd>& fds) {
  if (master_ < 0 || eof_ || lent_) return 0;
  fds.push_back({master_, static_cast<short>(POLLIN | (out_.Pending() ? POLLOUT : 0)), 0});
  return 1;
}

void ExecBackend::ReadAvailable(std::vector<std::uint8_t>& in, bool toTheEnd) {
  // One read per poll is fastest on a pty: a read that finds nothing more only stirs the
  // kernel's buffer work. After the program has ended, whatever it left is taken at once.
  std::uint8_t buf[16384];
  while (master_ >= 0 && !eof_) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      in.insert(in.end(), buf, buf + n);
      if (toTheEnd) continue;
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO (or end of file): the other side is closed and everything has been read.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) eof_ = true;
    return;
  }
}

void ExecBackend::OnPoll(const pollfd* fds, int count, std::vector<std::uint8_t>& in) {
  if (count < 1 || master_ < 0) return;
  const short ev = fds[0].revents;
  if (ev & POLLOUT) Flush();
  if (ev & (POLLIN | POLLHUP | POLLERR)) ReadAvailable(in, false);
}

void ExecBackend::OnTick(std::vector<std::uint8_t>& in) {
  if (exited_) return;
  Reap();
  // What it wrote before it ended is still in the pty.
  if (exited_ && !lent_) ReadAvailable(in, true);
}

void ExecBackend::Write(const std::uint8_t* data, std::size_t n) {
  if (!Carrier()) return;
  out_.Append(data, n);
}

void ExecBackend::Flush() {
  if (master_ >= 0 && out_.Pending() && !out_.WriteSome(master_)) out_.Clear();
}

void ExecBackend::SetDtr(bool raise) {
  if (raise || master_ < 0) return;
  out_.Drain(master_, 1000);
  if (pid_ > 0 && !exited_) kill(-pid_, SIGHUP);
  CloseMaster();
  Reap();
}

void ExecBackend::PurgeOutput() {
  out_.Clear();
  if (master_ >= 0) tcflush(master_, TCOFLUSH);
}

// What a local program has written is its own words, not noise on a line: opening the
// line purges input right after the program started, which would lose its greeting.
// Only what the port layer has already buffered is dropped (PortFossil does that).
void ExecBackend::PurgeInput() {}

}  // namespace quillon
