// A small inetd for end-to-end tests: listens on 127.0.0.1 on a port the system chooses,
// writes the port number to the file named first, and runs the program named after the
// time limit for each call, with the connection as its standard input, output and error
// (as telnetd and "sshd -i" expect). Everything stops by itself after the time limit:
//   peer_inetd PORTFILE SECONDS PROGRAM [ARGS...]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const int seconds = std::atoi(argv[2]);
  setpgid(0, 0);  // the test ends the whole group
  signal(SIGCHLD, SIG_DFL);
  const int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 4) != 0) return 1;
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string tmp = std::string(argv[1]) + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%d\n", ntohs(a.sin_port));
    std::fclose(f);
    std::rename(tmp.c_str(), argv[1]);
  }
  const time_t end = time(nullptr) + seconds;
  for (;;) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    const time_t now = time(nullptr);
    if (now >= end) break;
    pollfd p{ls, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    const int c = accept(ls, nullptr, nullptr);
    if (c < 0) continue;
    if (fork() == 0) {
      close(ls);
      dup2(c, 0);
      dup2(c, 1);
      dup2(c, 2);
      if (c > 2) close(c);
      alarm(static_cast<unsigned>(end - now + 1));  // survives the exec: the call ends too
      execv(argv[3], argv + 3);
      _exit(127);
    }
    close(c);
  }
  return 0;
}
