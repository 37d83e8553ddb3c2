// quillon-board: the small bulletin board that comes with Quillon.
//
//   quillon-board [--log FILE] [--scratch DIR] [--login-time SECONDS]
//                  one call on standard input and output
//   quillon-board --listen PORT [--port-file FILE] [--calls N] [--timeout SECONDS] ...
//
// With --listen it is a telnet server on 127.0.0.1 (PORT 0: a free port); it says the port
// on its standard output ("listening on 127.0.0.1 port N") and in the port file. Each call
// runs in a process of its own, up to four at once. It stops after N calls, after the given
// seconds, or on SIGINT or SIGTERM, ending the calls still on. --log appends the calls'
// events to FILE; --scratch is where each call's scratch directory is made (default /tmp).
// A caller who has not logged in (by IEMSI or with a name) within --login-time seconds
// (default 60) is hung up, so callers that say nothing cannot keep the four lines busy.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "board/board.h"
#include "board/line.h"

namespace {

constexpr int kMaxCalls = 4;

// What a signal handler may touch: a pipe that wakes the server, the socket of a call,
// and for a call on standard input an empty file to put in its place.
int gWakeFd = -1;
int gCallFd = -1;
int gNullFd = -1;

void OnStopSignal(int) {
  if (gWakeFd >= 0) {
    const char one = 1;
    [[maybe_unused]] ssize_t n = write(gWakeFd, &one, 1);
  }
  if (gCallFd >= 0) shutdown(gCallFd, SHUT_RDWR);  // the call sees its line drop
  if (gNullFd >= 0) dup2(gNullFd, 0);              // the same for standard input
}

void Usage() {
  std::fputs(
      "usage: quillon-board [--log FILE] [--scratch DIR] [--login-time SECONDS]\n"
      "       quillon-board --listen PORT [--port-file FILE] [--calls N] [--timeout SECONDS]"
      " [--log FILE] [--scratch DIR] [--login-time SECONDS]\n",
      stderr);
}

int RunCall(int fd, const quillon::board::BoardOptions& options, int number) {
  gCallFd = fd;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  quillon::board::Line line(fd, fd, true);
  quillon::board::BoardOptions o = options;
  o.callNumber = number;
  {
    quillon::board::Session session(line, o);
    session.Run();
  }
  shutdown(fd, SHUT_RDWR);
  close(fd);
  return 0;
}

int Serve(int port, const std::string& portFile, int calls, int seconds,
          const quillon::board::BoardOptions& options) {
  std::FILE* log = options.log;
  const int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (ls < 0 || bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 8) != 0) {
    std::fprintf(stderr, "quillon-board: cannot listen on 127.0.0.1 port %d: %s\n", port,
                 std::strerror(errno));
    return 1;
  }
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const int bound = ntohs(a.sin_port);
  if (!portFile.empty()) {
    const std::string tmp = portFile + ".tmp";
    if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
      std::fprintf(f, "%d\n", bound);
      std::fclose(f);
      std::rename(tmp.c_str(), portFile.c_str());
    }
  }
  const std::string listening = "listening on 127.0.0.1 port " + std::to_string(bound);
  quillon::board::LogLine(log, listening);
  std::printf("%s\n", listening.c_str());
  std::fflush(stdout);

  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  gWakeFd = wake[1];
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 1000000000);
  std::set<pid_t> children;
  int started = 0, ended = 0;
  bool stopping = false;
  while (!stopping && (calls <= 0 || ended < calls)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd p[2] = {{ls, POLLIN, 0}, {wake[0], POLLIN, 0}};
    // Ended calls are noticed within a short time even with no new caller.
    poll(p, 2, static_cast<int>(std::min<long long>(left.count(), 200)));
    if (p[1].revents) stopping = true;
    for (int status = 0;;) {
      const pid_t done = waitpid(-1, &status, WNOHANG);
      if (done <= 0) break;
      if (!children.erase(done)) continue;
      ++ended;
      quillon::board::LogLine(
          log, "call process ended, " + (WIFEXITED(status)
                                             ? "status " + std::to_string(WEXITSTATUS(status))
                                             : "signal " + std::to_string(WTERMSIG(status))));
    }
    if (stopping || !(p[0].revents & POLLIN)) continue;
    const int fd = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (static_cast<int>(children.size()) >= kMaxCalls || (calls > 0 && started >= calls)) {
      const char busy[] = "\r\nThe Quillon demo board is busy. Please call again.\r\n";
      [[maybe_unused]] ssize_t n = send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      close(fd);
      continue;
    }
    const int number = ++started;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ls);
      close(wake[0]);
      close(wake[1]);
      gWakeFd = -1;
      _exit(RunCall(fd, options, number));
    }
    close(fd);
    if (pid > 0) children.insert(pid);
  }
  close(ls);
  for (pid_t c : children) kill(c, SIGTERM);
  for (pid_t c : children) waitpid(c, nullptr, 0);
  quillon::board::LogLine(log, "stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int port = -1, calls = 0, seconds = 0, loginSeconds = 60;
  std::string portFile, logFile, scratch;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--listen" && more) {
      port = std::atoi(argv[++i]);
    } else if (a == "--port-file" && more) {
      portFile = argv[++i];
    } else if (a == "--calls" && more) {
      calls = std::atoi(argv[++i]);
    } else if (a == "--timeout" && more) {
      seconds = std::atoi(argv[++i]);
    } else if (a == "--login-time" && more) {
      loginSeconds = std::atoi(argv[++i]);
      if (loginSeconds <= 0) {
        Usage();
        return 2;
      }
    } else if (a == "--scratch" && more) {
      scratch = argv[++i];
    } else if (a == "--log" && more) {
      logFile = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      Usage();
      return 2;
    }
  }
  quillon::board::BoardOptions o;
  o.log = logFile.empty() ? nullptr : std::fopen(logFile.c_str(), "a");
  o.scratchBase = scratch;
  o.loginSeconds = loginSeconds;
  if (port >= 0) {
    if (port > 65535) {
      Usage();
      return 2;
    }
    return Serve(port, portFile, calls, seconds, o);
  }

  // One call on standard input and output. When that is a terminal it is made raw, so every
  // byte passes; a hang-up shows as the end of the input.
  termios t{};
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  // A hang-up or a stop ends the call as a dropped line does: its scratch directory and
  // a transfer program still running go with it.
  gNullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
  quillon::board::Line line(0, 1, false);
  quillon::board::Session session(line, o);
  session.Run();
  return 0;
}
