#include "platform/modem/pty_link.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quillon {

bool StartOnPty(const std::vector<std::string>& argv, int cols, int rows, const std::string& term,
                PtyLink& out, bool raw) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  int master = -1;
  // No modes given: the pty gets the system's defaults for a terminal. ssh sends the
  // modes of its terminal with its pty request, so the remote side gets them too.
  termios rawModes{};
  cfmakeraw(&rawModes);
  rawModes.c_cflag |= CREAD | CLOCAL;
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;
  const pid_t pid = forkpty(&master, nullptr, raw ? &rawModes : nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    if (!term.empty()) setenv("TERM", term.c_str(), 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  out.fd = master;
  out.pid = pid;
  return true;
}

void ResizePty(const PtyLink& link, int cols, int rows) {
  if (link.fd < 0) return;
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(link.fd, TIOCSWINSZ, &ws);
}

void StopPty(PtyLink& link) {
  if (link.fd >= 0) close(link.fd);
  link.fd = -1;
  if (link.pid <= 0) return;
  kill(link.pid, SIGHUP);
  // A short grace period for a clean exit, then no more waiting.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(link.pid, nullptr, WNOHANG) == link.pid) {
      link.pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(link.pid, SIGKILL);
  waitpid(link.pid, nullptr, 0);
  link.pid = -1;
}

}  // namespace quillon
