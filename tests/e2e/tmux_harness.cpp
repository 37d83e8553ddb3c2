/*
 * Drives a terminal program from a test by running tmux commands through the shell, and starts the
 * local servers that such a program calls. A session's constructor makes its directories and a
 * detached tmux server on a private socket; later calls reach that server through the same socket,
 * and the destructor ends it before deleting the directories. Started programs run on their own,
 * so their state is polled against a deadline. Servers report their port through a file that is
 * polled the same way. A failed wait gives false, an empty string or port 0, which callers must
 * check.
 */
#include "tmux_harness.h"

#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quillon::e2e {

namespace {

// Each inner quote closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. An empty string becomes '', which the shell still counts as a word.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The exit status is dropped, so a command that fails without output looks the same as one that
// had nothing to say: both give "".
std::string Run(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// Polls a condition until it holds or the deadline passes. The pause between polls only
// spaces out the checks; no result depends on it.
template <typename F>
bool Until(int timeoutMs, F cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // Tested before the clock, so the condition is tried at least once even with a timeout of 0.
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string TmuxSession::PeerPath(const std::string& name) {
  return std::string(QUILLON_BUILD_DIR) + "/peer_" + name;
}

TmuxSession::TmuxSession(SessionOptions options) : keepHome_(options.keepHome) {
  if (options.home.empty()) {
    char tmpl[] = "/tmp/quillon-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    home_ = std::string(tmpl) + "/";
    ownHome_ = true;
  } else {
    home_ = options.home;
    // File names are appended to home_ directly, so it has to end in a slash.
    if (home_.back() != '/') home_ += '/';
  }
  // A socket name no other session shares, not even one still shutting down: made from a
  // new temporary directory's unique name.
  char sockTmpl[] = "/tmp/quillon-tmux-XXXXXX";
  if (!mkdtemp(sockTmpl)) throw std::runtime_error("mkdtemp");
  socketDir_ = sockTmpl;
  socket_ = socketDir_ + "/socket";
  const std::string conf = home_ + ".tmux.conf";
  {
    std::ofstream f(conf);
    // remain-on-exit keeps the pane after its program ends, so the last screen and #{pane_dead}
    // can still be read. Without the status line the program gets all the rows.
    f << "set -g remain-on-exit on\nset -g status off\nset -g history-limit 100\n";
  }
  // env takes assignments from left to right, so an entry in options.env can replace either of
  // these two. The order of words is assignments, runner, program, args.
  std::string cmd = "env QUILLON_HOME=" + Quote(home_) + " QUILLON_SOUND=off";
  for (const auto& [k, v] : options.env) cmd += " " + Quote(k + "=" + v);
  for (const auto& w : options.runner) cmd += " " + Quote(w);
  if (options.program.empty()) options.program = {QUILLON_BINARY};
  for (const auto& w : options.program) cmd += " " + Quote(w);
  for (const auto& a : options.args) cmd += " " + Quote(a);
  // A shell keeps the exit code in a file (tmux's own record of it is not reliable);
  // the program is the shell's one child.
  cmd += "; echo $? > " + Quote(home_ + ".exit-code");
  // Decided before the program starts, since a configuration file written by the program itself
  // would change the answer.
  const bool firstStart =
      options.program.front() == QUILLON_BINARY && !std::filesystem::exists(home_ + "Quillon.cfg");
  const std::string start = options.cwd.empty() ? "" : " -c " + Quote(options.cwd);
  // cmd is already made of quoted words and is quoted once more as a whole: the shell behind popen
  // takes off the outer layer, and the shell in the pane reads the inner one.
  Tmux("-f " + Quote(conf) + " new-session -d -x 80 -y " + std::to_string(options.rows) + start +
       " " + Quote(cmd));
  if (firstStart && !options.firstStartDialog && WaitFor("(Term. defaults)")) Key("Escape");
}

TmuxSession::~TmuxSession() {
  // The server is reached through the socket, so it must be told to end before socketDir_ is
  // deleted.
  Tmux("kill-server");
  std::error_code ec;
  std::filesystem::remove_all(socketDir_, ec);
  if (ownHome_ && !keepHome_) {
    std::filesystem::remove_all(home_, ec);
  }
}

std::string TmuxSession::Tmux(const std::string& args) {
  // tmux's error messages are discarded, so a pane or server that is gone answers with an empty
  // string.
  return Run("tmux -S " + Quote(socket_) + " " + args + " 2>/dev/null");
}

// A paste buffer goes to the pane in one write; send-keys would send key by key.
void TmuxSession::Type(const std::string& text) {
  Tmux("set-buffer -b typed -- " + Quote(text));
  // -r keeps line feeds as they are, where tmux would otherwise send carriage returns; -d deletes
  // the buffer once pasted.
  Tmux("paste-buffer -d -r -b typed");
}

void TmuxSession::TypeKeyByKey(const std::string& text) {
  // -l sends the character as it is, without looking it up as a key name.
  for (char c : text) Tmux("send-keys -l -- " + Quote(std::string(1, c)));
}

void TmuxSession::Key(const std::string& name) { Tmux("send-keys -- " + Quote(name)); }

void TmuxSession::Resize(int cols, int rows) {
  Tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxSession::PaneFormat(const std::string& format) {
  std::string out = Tmux("display -p " + Quote(format));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TmuxSession::Screen() {
  // "-S -" begins at the oldest line of the history, so rows that have scrolled off can come
  // before the visible ones, and WaitFor can match them.
  std::string raw = Tmux("capture-pane -p -N -S -");
  std::stringstream in(raw);
  std::string line, out;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string TmuxSession::ScreenWithColours() { return Tmux("capture-pane -p -e -N"); }

bool TmuxSession::CursorShown() { return PaneFormat("#{cursor_flag}") == "1"; }

bool TmuxSession::WaitFor(const std::string& text, int timeoutMs) {
  return Until(timeoutMs, [&] { return Screen().find(text) != std::string::npos; });
}

bool TmuxSession::PastGreeting() {
  const auto shown = [this] {
    const std::string screen = Screen();
    return screen.find("(About)") != std::string::npos &&
           screen.find("Press [ANY KEY]") != std::string::npos;
  };
  if (!Until(10000, shown)) return false;
  // Enter is sent only after both texts were seen together, so the key cannot arrive before the
  // window is there to take it.
  Key("Enter");
  return Until(10000, [this] { return Screen().find("(About)") == std::string::npos; });
}

bool TmuxSession::WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  return Until(timeoutMs, cond);
}

bool TmuxSession::Running() {
  const std::string dead = Tmux("display -p '#{pane_dead}'");
  // Tests for a leading 0, so an empty answer counts as not running. WaitExit needs a leading 1,
  // so after KillPane both are false.
  return dead.rfind("0", 0) == 0;
}

std::string TmuxSession::PaneTitle() { return PaneFormat("#{pane_title}"); }

bool TmuxSession::WaitExit(int timeoutMs) {
  return Until(timeoutMs, [&] { return Tmux("display -p '#{pane_dead}'").rfind("1", 0) == 0; });
}

int TmuxSession::ExitCode() {
  std::string code;
  Until(5000, [&] {
    code = ReadHomeFile(".exit-code");
    // The shell creates the file empty and then writes the number with a line end; waiting for
    // that line end avoids reading too early. A program killed by signal 9 usually reads as 137
    // (128 + 9).
    return !code.empty() && code.back() == '\n';
  });
  return code.empty() ? -1 : std::atoi(code.c_str());
}

// The pane's own process is the shell, so the program is looked up as its first child. Gives 0
// when the shell has no child, as after the program's end.
int TmuxSession::Pid() {
  const std::string shell = Tmux("display -p '#{pane_pid}'");
  const int sh = std::atoi(shell.c_str());
  std::ifstream children("/proc/" + std::to_string(sh) + "/task/" + std::to_string(sh) +
                         "/children");
  int pid = 0;
  children >> pid;
  return pid;
}

void TmuxSession::KillPane() { Tmux("kill-pane"); }

bool TmuxSession::Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  // The fields are split at blanks, which relies on a process name without any. A stat file that
  // cannot be read means the process is gone.
  if (!(stat >> pidText >> name >> state)) return true;
  return state == "Z" || state == "X";
}

void TmuxSession::Signal(int sig) {
  const int pid = Pid();
  // A pid of 0 would send the signal to the test's own process group.
  if (pid > 0) kill(pid, sig);
}

std::string TmuxSession::ReadHomeFile(const std::string& name) const {
  std::ifstream f(home_ + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TmuxSession::WaitForHomeFile(const std::string& name, const std::string& text, int timeoutMs) {
  return Until(timeoutMs, [&] { return ReadHomeFile(name).find(text) != std::string::npos; });
}

InetdPeer::InetdPeer(const std::string& dir, const std::vector<std::string>& program, int seconds) {
  // The process id and the object's address keep the port files of peers that live at the same
  // time apart.
  const std::string portFile = dir + "/inetd-" + std::to_string(getpid()) + "-" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".port";
  std::vector<std::string> args = {TmuxSession::PeerPath("inetd"), portFile,
                                   std::to_string(seconds)};
  args.insert(args.end(), program.begin(), program.end());
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit leaves the test's exit handlers and copied output
    // buffers alone.
    _exit(127);
  }
  pid_ = pid;
  Until(10000, [&] {
    std::ifstream f(portFile);
    return static_cast<bool>(f >> port_) && port_ > 0;
  });
  std::error_code ec;
  std::filesystem::remove(portFile, ec);
}

InetdPeer::~InetdPeer() {
  // After a failed fork pid_ is -1, and kill(-1) would signal every process the user may signal.
  if (pid_ <= 0) return;
  // The negative number addresses the process group led by the peer, if there is one; the next
  // call reaches the peer itself either way.
  kill(-pid_, SIGTERM);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

TcpBoard StartTcpBoard(const std::string& portFile, bool refuse) {
  const std::string cmd =
      TmuxSession::PeerPath("e2e_tcp_board") + " " + portFile + (refuse ? " refuse" : "") + " &";
  TcpBoard b;
  // With "&" the shell returns at once, so 0 does not show that the board came up; the port file
  // does.
  if (std::system(cmd.c_str()) != 0) return b;
  Until(10000, [&] {
    std::ifstream f(portFile);
    return f >> b.port >> b.pid && b.port > 0;
  });
  return b;
}

// portFile must not hold a number from an earlier server, as the first poll would return it.
int StartServer(const std::string& command, const std::string& portFile) {
  if (std::system((command + " &").c_str()) != 0) return 0;
  int port = 0;
  Until(10000, [&] {
    std::ifstream f(portFile);
    return static_cast<bool>(f >> port) && port > 0;
  });
  return port;
}

bool OpenOptionsDialog(TmuxSession& s, const std::string& item, const std::string& key,
                       const std::string& open) {
  s.Key("F10");
  // Each key waits for the text that the previous one brings up; keys sent ahead could reach the
  // wrong window.
  if (!s.WaitFor("Options")) return false;
  s.Type("o");
  if (!s.WaitFor(item)) return false;
  s.Type(key);
  return s.WaitFor(open);
}

std::string RunQuillon(const std::string& home, const std::string& words) {
  // words goes in unquoted, so the shell splits and expands it; a caller quotes what must stay
  // together.
  return Run("QUILLON_HOME=" + Quote(home) + " QUILLON_SOUND=off " + Quote(QUILLON_BINARY) + " " +
             words + " 2>&1 </dev/null; echo \"exit=$?\"");
}

int Count(const std::string& s, const std::string& text) {
  int n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" is found twice in
  // "aaa".
  for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
  return n;
}

// Screen() strips trailing blanks, so a line that ends in a blank never matches its rows.
int Rows(const std::string& screen, const std::string& line) {
  std::istringstream in(screen);
  int n = 0;
  for (std::string row; std::getline(in, row);) n += row == line;
  return n;
}

bool SshSetup::Available() {
  return access("/usr/sbin/sshd", X_OK) == 0 &&
         std::system("command -v ssh-keygen >/dev/null") == 0;
}

SshSetup::SshSetup(bool askHostKey, const std::string& shell) {
  const std::string dir = tmp_.path.parent_path().string();  // without the "/" behind
  // sshd running as root wants its privilege separation directory.
  if (geteuid() == 0) mkdir("/run/sshd", 0755);
  // The steps are chained with &&, so ok needs both key pairs and the copy. The empty passphrase
  // lets them run without a prompt.
  ok = std::system(("ssh-keygen -q -t ed25519 -N '' -f " + dir + "/host && ssh-keygen -q " +
                    "-t ed25519 -N '' -f " + dir + "/id && cp " + dir + "/id.pub " + dir +
                    "/authorized_keys")
                       .c_str()) == 0;
  std::ofstream(dir + "/sshd_config")
      << "HostKey " << dir << "/host\nAuthorizedKeysFile " << dir << "/authorized_keys\n"
      << "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
      << "StrictModes no\nPermitRootLogin yes\nPidFile none\nLogLevel ERROR\n"
      << "PrintMotd no\nPrintLastLog no\nForceCommand " << shell << "\n";
  std::ofstream(dir + "/ssh_config")
      << "IdentityFile " << dir << "/id\nStrictHostKeyChecking " << (askHostKey ? "ask" : "no")
      << "\nUserKnownHostsFile " << dir << "/known_hosts\nLogLevel ERROR\n";
  mkdir((dir + "/bin").c_str(), 0755);
  const std::string ssh = dir + "/bin/ssh";
  // The wrapper names the real ssh by its full path; through PATH it would find itself again, as
  // its own directory comes first there.
  std::ofstream(ssh) << "#!/bin/sh\nexec /usr/bin/ssh -F " << dir << "/ssh_config \"$@\"\n";
  chmod(ssh.c_str(), 0755);
  path = dir + "/bin:" + std::getenv("PATH");
  // With -i sshd serves a single connection on its standard input and output, so InetdPeer does
  // the listening.
  sshd = {"/usr/sbin/sshd", "-i", "-f", dir + "/sshd_config"};
  const passwd* me = getpwuid(getuid());
  if (me != nullptr) user = me->pw_name;
  ok = ok && !user.empty();
}

std::string SshSetup::Address(int port) const {
  return "ssh:" + user + "@127.0.0.1:" + std::to_string(port);
}

namespace {
SessionOptions OfflineWithPath(const std::string& path) {
  SessionOptions o;
  o.args = {"/O"};
  o.env["PATH"] = path;
  return o;
}
}  // namespace

// Members are built in the order they are declared: the session needs ssh.path, and the peer needs
// the session's home. Destruction runs backwards, so the peer stops first and the keys go last.
SshCall::SshCall(bool askHostKey)
    : ssh(askHostKey), s(OfflineWithPath(ssh.path)), sshd(s.home(), ssh.sshd) {}

}  // namespace quillon::e2e
