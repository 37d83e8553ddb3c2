#include "platform/posix_child_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/terminal_guard.h"

namespace quillon {

namespace {

// What the child reports through the close-on-exec pipe when it could not start.
struct StartFailure {
  int stage;  // 0 chdir, 1 exec
  int err;
};

// Wakes the hub when the child ends (a pidfd becomes readable).
class ChildWatch final : public PollSource {
 public:
  explicit ChildWatch(int fd) : fd_(fd) {}
  int AddPollFds(std::vector<pollfd>& fds) override {
    fds.push_back(pollfd{fd_, POLLIN, 0});
    return 1;
  }
  void OnPoll(const pollfd*, int) override {}

 private:
  int fd_;
};

// The files exec should try for argv[0], in order: the name itself when it holds a
// slash, else each PATH directory (an empty entry is the current directory).
std::vector<std::string> Candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string file = end > start ? path.substr(start, end - start) : std::string(".");
    file += '/';
    file += name;
    out.push_back(std::move(file));
    start = end + 1;
  }
  return out;
}

// errorFd >= 0: the child's standard error and controlling terminal (a pseudo-terminal of
// ours), in a session of its own, so that it cannot reach the host terminal.
[[noreturn]] void StartChild(const ChildRequest& req, const std::vector<std::string>& files,
                             char* const* argv, int reportFd, int errorFd = -1) {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (errorFd >= 0) {
    setsid();
    ioctl(errorFd, TIOCSCTTY, 0);
    dup2(errorFd, STDERR_FILENO);
  }
  StartFailure f{0, 0};
  if (!req.workDir.empty() && chdir(req.workDir.c_str()) != 0) {
    f.err = errno;
    (void)!write(reportFd, &f, sizeof f);
    _exit(127);
  }
  if (req.lineFd >= 0) {
    dup2(req.lineFd, STDIN_FILENO);
    dup2(req.lineFd, STDOUT_FILENO);
    if (req.lineFd > STDERR_FILENO) close(req.lineFd);
  }
  // Descriptors of the program (sockets, pseudo-terminals) are not the child's business.
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  f.stage = 1;
  f.err = ENOENT;
  bool denied = false;
  for (const std::string& file : files) {
    execv(file.c_str(), argv);
    if (errno == EACCES || errno == EPERM) {
      denied = true;  // keep looking, as a PATH search does
    } else if (errno != ENOENT && errno != ENOTDIR) {
      f.err = errno;
      break;
    }
  }
  if (f.err == ENOENT && denied) f.err = EACCES;
  (void)!write(reportFd, &f, sizeof f);
  _exit(127);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// The line is non-blocking for the program's own loop; a driver on it expects to wait for
// data, so it gets the line blocking. Returns the flags the program puts back afterwards
// (-1: no line).
int LendLineBlocking(int lineFd) {
  const int flags = lineFd >= 0 ? fcntl(lineFd, F_GETFL) : -1;
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(lineFd, F_SETFL, flags & ~O_NONBLOCK);
  return flags;
}

// Right after the fork (pid < 0: it failed), whether the child runs the program: false,
// with dosError set and the child reaped, when it could not start. Closes reportFd.
bool Started(pid_t pid, int reportFd, int& dosError) {
  if (pid < 0) {
    dosError = PosixChildRunner::DosErrorFor(errno == EAGAIN ? ENOMEM : errno);
    close(reportFd);
    return false;
  }
  StartFailure f{};
  ssize_t n;
  do n = read(reportFd, &f, sizeof f);
  while (n < 0 && errno == EINTR);
  close(reportFd);
  if (n != static_cast<ssize_t>(sizeof f)) return true;
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  dosError = f.stage == 0 ? (f.err == ENOENT || f.err == ENOTDIR ? 3 : 5)
                          : PosixChildRunner::DosErrorFor(f.err);
  return false;
}

std::int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The argument vector exec gets, pointing into request.
std::vector<char*> ArgvOf(const ChildRequest& request) {
  std::vector<char*> argv;
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A pseudo-terminal pair for a child's standard error: master non-blocking, both ends
// close-on-exec (the child gets the slave through dup2). False when none is to be had.
bool OpenErrorPty(int& master, int& slave) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0) {
    close(master);
    return false;
  }
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 24;
  ioctl(slave, TIOCSWINSZ, &ws);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return true;
}

class PosixWatchedChild final : public WatchedChild, public PollSource {
 public:
  PosixWatchedChild(IoHub& hub, pid_t pid, int master, int lineFd, int lineFlags)
      : hub_(hub), pid_(pid), master_(master), lineFd_(lineFd), lineFlags_(lineFlags) {
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    hub_.Add(this);
  }
  ~PosixWatchedChild() override {
    hub_.Remove(this);
    if (!ended_) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
    }
    if (pidfd_ >= 0) close(pidfd_);
    if (master_ >= 0) close(master_);
    if (lineFlags_ >= 0) fcntl(lineFd_, F_SETFL, lineFlags_);
  }

  std::string TakeOutput() override {
    ReadMaster();
    std::string out;
    out.swap(out_);
    return out;
  }
  bool Running() override {
    Reap();
    if (ended_) ReadMaster();
    return !ended_;
  }
  void Stop() override {
    if (ended_ || stopAt_ >= 0) return;
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    stopAt_ = NowMs();
  }
  ChildResult Result() const override { return ChildResult{0, ExitCodeOf(status_)}; }
  std::uint64_t BytesRead() override { return Io("rchar:", read_); }
  std::uint64_t BytesWritten() override { return Io("wchar:", written_); }

  int AddPollFds(std::vector<pollfd>& fds) override {
    int n = 0;
    if (master_ >= 0 && !masterDone_) fds.push_back(pollfd{master_, POLLIN, 0}), ++n;
    if (pidfd_ >= 0 && !ended_) fds.push_back(pollfd{pidfd_, POLLIN, 0}), ++n;
    return n;
  }
  void OnPoll(const pollfd* fds, int count) override {
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == master_) ReadMaster();
      if (fds[i].fd == pidfd_) Reap();
    }
  }
  int NextDeadlineMs() override {
    if (ended_) return -1;
    if (stopAt_ >= 0 && !killed_)
      return static_cast<int>(std::max<std::int64_t>(0, stopAt_ + kKillAfterMs - NowMs()));
    return pidfd_ >= 0 ? -1 : 100;  // without a pidfd the end is noticed by looking
  }
  void OnTick() override {
    Reap();
    if (!ended_ && stopAt_ >= 0 && !killed_ && NowMs() >= stopAt_ + kKillAfterMs) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      killed_ = true;
    }
  }

 private:
  static constexpr std::int64_t kKillAfterMs = 1000;

  void Reap() {
    if (ended_) return;
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) ended_ = true;
  }
  void ReadMaster() {
    char buf[16384];
    while (master_ >= 0 && !masterDone_) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        out_.append(buf, static_cast<std::size_t>(n));
        if (out_.size() > kChildOutputMax) out_.erase(0, out_.size() - kChildOutputMax);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // EIO: every holder of the slave is gone and all has been read. The master stays
      // open until the child is gone: closing it hangs the terminal up, and a child that
      // closed its standard error just before it exits would die of that SIGHUP.
      masterDone_ = true;
      return;
    }
  }
  // A counter of /proc/PID/io, kept from the last look once the child is gone.
  std::uint64_t Io(const char* field, std::uint64_t& last) {
    if (ended_) return last;
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
      if (name == field) last = value;
    return last;
  }

  IoHub& hub_;
  pid_t pid_;
  int pidfd_ = -1;
  int master_;
  bool masterDone_ = false;  // read to its end
  int lineFd_;
  int lineFlags_;
  bool ended_ = false;
  bool killed_ = false;
  int status_ = 0;
  std::int64_t stopAt_ = -1;
  std::string out_;
  std::uint64_t read_ = 0, written_ = 0;
};

}  // namespace

std::unique_ptr<WatchedChild> PosixChildRunner::Start(const ChildRequest& request,
                                                      ChildResult& result) {
  result = ChildResult{};
  if (request.argv.empty() || request.argv[0].empty()) {
    result.dosError = 2;
    return nullptr;
  }
  const std::vector<std::string> files = Candidates(request.argv[0]);
  std::vector<char*> argv = ArgvOf(request);
  int master = -1, slave = -1, report[2];
  if (!OpenErrorPty(master, slave)) {
    result.dosError = 8;
    return nullptr;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(master);
    close(slave);
    result.dosError = 8;
    return nullptr;
  }
  const int lineFlags = LendLineBlocking(request.lineFd);

  const pid_t pid = fork();
  if (pid == 0) StartChild(request, files, argv.data(), report[1], slave);
  close(report[1]);
  close(slave);
  if (!Started(pid, report[0], result.dosError)) {
    close(master);
    if (lineFlags >= 0) fcntl(request.lineFd, F_SETFL, lineFlags);
    return nullptr;
  }
  return std::make_unique<PosixWatchedChild>(hub_, pid, master, request.lineFd, lineFlags);
}

int PosixChildRunner::DosErrorFor(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 2;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return 8;
    case ENOEXEC:
    case ELIBBAD:
      return 11;
    default:
      return 5;  // EACCES, EPERM, ETXTBSY and the rest
  }
}

ChildResult PosixChildRunner::Run(const ChildRequest& request) {
  ChildResult result;
  if (request.argv.empty() || request.argv[0].empty()) {
    result.dosError = 2;
    return result;
  }
  // Everything the child needs is built before fork, so the child allocates nothing.
  const std::vector<std::string> files = Candidates(request.argv[0]);
  std::vector<char*> argv = ArgvOf(request);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.dosError = 8;
    return result;
  }

  if (guard_) guard_->Suspend();
  // The child has the terminal: its Ctrl-C and Ctrl-\ are for it alone. With a guard,
  // the guard's handler tells the terminal's Ctrl-C from an interrupt sent from outside,
  // which still stops the program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInt, oldQuit, oldTstp;
  sigaction(SIGINT, guard_ ? nullptr : &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigaction(SIGTSTP, &ignore, &oldTstp);

  // The program takes the line back as it was.
  const int lineFlags = LendLineBlocking(request.lineFd);

  const pid_t pid = fork();
  if (pid == 0) StartChild(request, files, argv.data(), report[1]);
  close(report[1]);
  if (Started(pid, report[0], result.dosError)) {
    int status = 0;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ChildWatch watch(pidfd);
    if (pidfd >= 0) hub_.Add(&watch);
    bool forwarded = false;
    while (true) {
      const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (r == pid && WIFSTOPPED(status)) {
        // Stopped from its terminal (Ctrl-Z): stop with it so the shell sees the whole
        // job stopped, and let it go on when we are continued.
        kill(getpid(), SIGSTOP);
        kill(pid, SIGCONT);
        continue;
      }
      if (r == pid || (r < 0 && errno != EINTR)) break;
      if (guard_ && guard_->StopRequested() && !forwarded) {
        kill(pid, SIGTERM);
        forwarded = true;
      }
      // The pidfd wakes us at the end; the timeout notices a stop.
      hub_.Poll(pidfd >= 0 ? 250 : 20);
    }
    if (pidfd >= 0) {
      hub_.Remove(&watch);
      close(pidfd);
    }
    result.exitCode = ExitCodeOf(status);
  }
  if (lineFlags >= 0) fcntl(request.lineFd, F_SETFL, lineFlags);

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGTSTP, &oldTstp, nullptr);
  if (guard_) guard_->Resume();
  return result;
}

}  // namespace quillon
