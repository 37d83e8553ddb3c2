// A one-call board on 127.0.0.1 for end-to-end tests of the virtual modem. It listens on
// a free port, writes the port number to the file named on its command line, takes one
// call, greets, answers every line, and ends on "bye" (or after 60 s without a call).
// Telnet commands from the caller are read and ignored.
// With "refuse" as the second word the port is taken but calls are refused until the
// board gets SIGUSR1; its process id follows the port number in the file then.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
void Say(int fd, const std::string& s) { (void)!write(fd, s.data(), s.size()); }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool refuse = argc > 2 && std::string(argv[2]) == "refuse";
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, nullptr);
  // Bound but not listening, a port refuses every call.
  if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
  if (!refuse && listen(ls, 1) != 0) return 1;
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  if (FILE* f = std::fopen((std::string(argv[1]) + ".tmp").c_str(), "w")) {
    std::fprintf(f, "%d %d\n", ntohs(a.sin_port), static_cast<int>(getpid()));
    std::fclose(f);
    std::rename((std::string(argv[1]) + ".tmp").c_str(), argv[1]);
  }
  if (refuse) {
    const timespec wait{60, 0};
    if (sigtimedwait(&usr1, nullptr, &wait) != SIGUSR1 || listen(ls, 1) != 0) return 1;
  }
  pollfd p{ls, POLLIN, 0};
  if (poll(&p, 1, 60000) <= 0) return 1;
  const int fd = accept(ls, nullptr, nullptr);
  close(ls);
  Say(fd, "Welcome to the Quillon telnet test board\r\n");
  std::string line;
  unsigned char c;
  int skip = 0;
  bool sub = false;
  while (read(fd, &c, 1) == 1) {
    if (skip > 0) {
      --skip;
      continue;
    }
    if (c == 255) {  // IAC: WILL/WONT/DO/DONT take one more byte, SB runs to SE
      unsigned char cmd;
      if (read(fd, &cmd, 1) != 1) break;
      if (cmd >= 251 && cmd <= 254) skip = 1;
      if (cmd == 250) sub = true;
      if (cmd == 240) sub = false;
      continue;
    }
    if (sub) continue;
    if (c == '\r' || c == '\n' || c == 0) {
      if (line == "bye") {
        Say(fd, "Goodbye\r\n");
        close(fd);
        return 0;
      }
      if (!line.empty()) Say(fd, "You said: [" + line + "]\r\n");
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  return 0;
}
