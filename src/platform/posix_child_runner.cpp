#include "platform/posix_child_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

[[noreturn]] void StartChild(const ChildRequest& req, const std::vector<std::string>& files,
                             char* const* argv, int reportFd) {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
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

}  // namespace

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
  std::vector<char*> argv;
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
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

  // The line is non-blocking for the program's own loop; a driver on it expects to wait
  // for data, so it gets the line blocking, and the program takes it back as it was.
  const int lineFlags = request.lineFd >= 0 ? fcntl(request.lineFd, F_GETFL) : -1;
  if (lineFlags >= 0 && (lineFlags & O_NONBLOCK) != 0)
    fcntl(request.lineFd, F_SETFL, lineFlags & ~O_NONBLOCK);

  const pid_t pid = fork();
  if (pid == 0) StartChild(request, files, argv.data(), report[1]);
  close(report[1]);
  if (pid < 0) {
    result.dosError = DosErrorFor(errno == EAGAIN ? ENOMEM : errno);
  } else {
    StartFailure f{};
    ssize_t n;
    do n = read(report[0], &f, sizeof f);
    while (n < 0 && errno == EINTR);
    int status = 0;
    if (n == static_cast<ssize_t>(sizeof f)) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.dosError =
          f.stage == 0 ? (f.err == ENOENT || f.err == ENOTDIR ? 3 : 5) : DosErrorFor(f.err);
    } else {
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
  }
  close(report[0]);
  if (lineFlags >= 0) fcntl(request.lineFd, F_SETFL, lineFlags);

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGTSTP, &oldTstp, nullptr);
  if (guard_) guard_->Resume();
  return result;
}

}  // namespace quillon
