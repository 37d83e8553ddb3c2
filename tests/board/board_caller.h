// A caller for the demo board's tests: a descriptor to the board (a TCP call or a socket
// on its standard input and output), reads that wait for text with a deadline, and the
// board program started with a log and a scratch directory that the test owns.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace quillon::board_test {

inline std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// True once cond() holds, looked at every 20 ms; false at the deadline.
template <typename Cond>
bool WaitUntil(Cond cond, int timeoutMs = 10000) {
  const std::int64_t until = NowMs() + timeoutMs;
  while (!cond()) {
    if (NowMs() >= until) return false;
    pollfd none{-1, 0, 0};
    poll(&none, 0, 20);
  }
  return true;
}

struct Caller {
  int fd = -1;
  std::string got;  // everything received, telnet commands included

  Caller() = default;
  explicit Caller(int f) : fd(f) {}
  ~Caller() { Hang(); }
  void Hang() {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  static int Dial(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(s);
      return -1;
    }
    return s;
  }

  bool Send(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = write(fd, s.data() + done, s.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Reads until text has arrived after position `from_`; false at the deadline or the end.
  bool Expect(const std::string& text, int timeoutMs = 10000) {
    const std::int64_t until = NowMs() + timeoutMs;
    for (;;) {
      const auto at = got.find(text, from_);
      if (at != std::string::npos) {
        from_ = at + text.size();
        return true;
      }
      const std::int64_t left = until - NowMs();
      if (left <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return got.find(text, from_) != std::string::npos;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  // True once the board has closed the call.
  bool ExpectEnd(int timeoutMs = 10000) {
    const std::int64_t until = NowMs() + timeoutMs;
    for (;;) {
      const std::int64_t left = until - NowMs();
      if (left <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return true;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }

  // From the connect to the main menu: no IEMSI answer, ANSI, past the art, a name.
  bool ToMainMenu(const std::string& name) {
    return Expect("**EMSI_IRQ8E08\r") && Send("\r") && Expect("[A]: ") && Send("a") &&
           Expect("Press any key to continue") && Send(" ") && Expect("What is your name? ") &&
           Send(name + "\r") && Expect("Your choice: ");
  }

 private:
  std::size_t from_ = 0;
};

// The board program, listening on a free port or on a socket as its standard input and
// output; it stops with the test (and by itself after a minute).
struct BoardProcess {
  TempDir dir;
  pid_t pid = -1;
  int port = 0;
  int out = -1;  // its standard output

  std::string log() const { return ReadFile(dir.dir() + "board.log"); }
  std::string scratch() const { return dir.dir() + "scratch"; }
  int ScratchEntries() const {
    int n = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(scratch(), ec)) ++n;
    return n;
  }

  // args: after the program name; lineFd >= 0: the board's standard input and output.
  void Start(std::vector<std::string> args, int lineFd = -1) {
    std::filesystem::create_directories(scratch());
    args.insert(args.end(), {"--log", dir.dir() + "board.log", "--scratch", scratch()});
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      alarm(60);
      if (lineFd >= 0) {
        dup2(lineFd, 0);
        dup2(lineFd, 1);
      } else {
        dup2(p[1], 1);
      }
      std::vector<char*> argv{const_cast<char*>(BOARD_BINARY)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(p[1]);
    out = p[0];
  }

  // Listening: the port from the board's first line of output.
  bool Listen(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--listen", "0", "--timeout", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    Start(args);
    std::string line;
    const std::int64_t until = NowMs() + 10000;
    while (line.find('\n') == std::string::npos && NowMs() < until) {
      pollfd pf{out, POLLIN, 0};
      if (poll(&pf, 1, 1000) <= 0) continue;
      char c[256];
      const ssize_t n = read(out, c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<std::size_t>(n));
    }
    const auto at = line.find("port ");
    if (at == std::string::npos) return false;
    port = std::stoi(line.substr(at + 5));
    return port > 0;
  }

  // True once the program has ended by itself within the deadline; its exit status then
  // in `status`.
  bool WaitExit(int& status, int timeoutMs = 15000) {
    const std::int64_t until = NowMs() + timeoutMs;
    while (NowMs() < until) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      pollfd none{-1, 0, 0};
      poll(&none, 0, 20);
    }
    return false;
  }

  ~BoardProcess() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

}  // namespace quillon::board_test
