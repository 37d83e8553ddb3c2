// A board that sends and receives files with the system's lrzsz, for end-to-end tests of
// transfers. It talks over its standard input and output (the exec: port backend puts it
// on a pseudo-terminal), or, with --tcp PORTFILE, takes one call on 127.0.0.1 and hands
// it to the system's telnetd, which runs this board for the caller.
//
//   zmodem_board DIR            files to send lie in DIR; received files go to DIR/in/
//   zmodem_board --tcp PORTFILE DIR
//
// Lines from the caller: "send" sends DIR/one and DIR/two with sz ("sendbye" the same, and
// hangs up the moment sz ends), "big" sends DIR/big, "escape" sends DIR/escaped/evil under
// the name "../escaped/evil" (a board trying to write outside the download directory),
// "recv" receives with rz into DIR/in/, "bye" hangs up; anything else is echoed back as
// "You said: [...]". After a transfer the board says "SENT rc" or "RECEIVED rc".
// "paced" sends DIR/big at about 256 KB/s; "evilname" sends a file whose name holds a
// terminal title sequence; "falsestart" writes a ZMODEM start string and then nothing
// (no echo until a line ends in "hello").
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

void Say(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(1, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Runs a program on the board's line and waits; its exit code.
int Run(const std::vector<std::string>& args, const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs sz with its output passed on at about 256 KB/s; the caller's
// answers reach sz directly. sz writes to a raw pseudo-terminal (it wants a terminal on
// both sides). Its exit code.
int RunPaced(const std::vector<std::string>& args) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) return -1;
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, 1);
    close(master);
    close(slave);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  char buf[16384];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once sz has gone
    Say(std::string(buf, static_cast<std::size_t>(n)));
    // 256 KiB a second: a pause as long as these bytes take at that rate.
    const timespec pause{0, static_cast<long>(n) * 1000000000L / (256 * 1024)};
    nanosleep(&pause, nullptr);
  }
  close(master);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Serve(const std::string& dir) {
  termios t{};
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  mkdir((dir + "/in").c_str(), 0755);
  Say("Welcome to the Quillon transfer board\r\n");
  std::string line;
  char c;
  bool quiet = false;
  while (read(0, &c, 1) == 1) {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (quiet) {
      if (line.size() >= 5 && line.compare(line.size() - 5, 5, "hello") == 0) {
        Say("You said: [hello]\r\n");
        quiet = false;
      }
    } else if (line == "bye") {
      Say("Goodbye\r\n");
      return 0;
    } else if (line == "send" || line == "sendbye") {
      const int rc = Run({"sz", "-b", dir + "/one", dir + "/two"}, "");
      if (line == "sendbye") return 0;
      Say("\r\nSENT " + std::to_string(rc) + "\r\n");
    } else if (line == "big") {
      const int rc = Run({"sz", "-b", dir + "/big"}, "");
      Say("\r\nSENT " + std::to_string(rc) + "\r\n");
    } else if (line == "escape") {
      mkdir((dir + "/x").c_str(), 0755);
      mkdir((dir + "/escaped").c_str(), 0755);
      if (FILE* f = std::fopen((dir + "/escaped/evil").c_str(), "w")) {
        std::fputs("evil\n", f);
        std::fclose(f);
      }
      const int rc = Run({"sz", "-b", "-f", "../escaped/evil"}, dir + "/x");
      Say("\r\nSENT " + std::to_string(rc) + "\r\n");
    } else if (line == "paced") {
      const int rc = RunPaced({"sz", "-b", dir + "/big"});
      Say("\r\nSENT " + std::to_string(rc) + "\r\n");
    } else if (line == "evilname") {
      const std::string name = dir +
                               "/a\x1b]0;PWNED\x07"
                               "b";
      if (FILE* f = std::fopen(name.c_str(), "w")) {
        std::fputs("title\n", f);
        std::fclose(f);
      }
      const int rc = Run({"sz", "-b", name}, "");
      Say("\r\nSENT " + std::to_string(rc) + "\r\n");
    } else if (line == "falsestart") {
      Say("Here it comes: **\x18"
          "B00\r\n");
      quiet = true;
    } else if (line == "recv") {
      const int rc = Run({"rz", "-b"}, dir + "/in");
      Say("\r\nRECEIVED " + std::to_string(rc) + "\r\n");
    } else if (!line.empty()) {
      Say("You said: [" + line + "]\r\n");
    }
    line.clear();
  }
  return 0;
}

int Listen(const char* portFile, const std::string& self, const std::string& dir) {
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 1) != 0) return 1;
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string temp = std::string(portFile) + ".tmp";
  if (FILE* f = std::fopen(temp.c_str(), "w")) {
    std::fprintf(f, "%d\n", ntohs(a.sin_port));
    std::fclose(f);
    std::rename(temp.c_str(), portFile);
  }
  pollfd p{ls, POLLIN, 0};
  if (poll(&p, 1, 60000) <= 0) return 1;
  const int fd = accept(ls, nullptr, nullptr);
  close(ls);
  if (fd < 0) return 1;
  for (int i = 0; i < 3; ++i) dup2(fd, i);
  if (fd > 2) close(fd);
  const std::string login = self + " " + dir;
  execl("/usr/sbin/telnetd", "telnetd", "-h", "-E", login.c_str(), static_cast<char*>(nullptr));
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--tcp") return Listen(argv[2], argv[0], argv[3]);
  if (argc == 2) return Serve(argv[1]);
  std::fputs("usage: zmodem_board DIR | zmodem_board --tcp PORTFILE DIR\n", stderr);
  return 2;
}
