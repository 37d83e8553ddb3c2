// Runs the real quillon binary in a private tmux server at 80 columns, with a fresh
// QUILLON_HOME, so tests can type keys, read the screen and send signals.
// Waiting is always for a condition (text on the screen, the program's end) with a
// deadline; nothing waits a fixed time.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace quillon::e2e {

struct SessionOptions {
  std::vector<std::string> args;           // words after the program name
  std::vector<std::string> runner;         // words before it (setpriv ... to run as another user)
  std::map<std::string, std::string> env;  // extra environment (QUILLON_COM1=exec:...)
  int rows = 25;
  bool keepHome = false;  // leave the home directory for inspection
  std::string home;       // empty: a new temporary directory
  std::string cwd;        // where the program starts; empty: the test's own directory
  // A home without a Quillon.cfg starts with the Term. defaults dialog; unless the test
  // wants it, the session leaves it with Esc, keeping the factory settings.
  bool firstStartDialog = false;
  // Runs this command instead of quillon (with args after it): a plain pane of the same
  // tmux, the reference terminal that a program shown through Quillon is compared with.
  std::vector<std::string> program;
};

class TmuxSession {
 public:
  explicit TmuxSession(SessionOptions options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Literal text in one write, as a terminal sends a word typed fast or pasted (the
  // program reads it in one read). "\r" in it is Enter.
  void Type(const std::string& text);
  // The same text one key at a time: each key is a write of its own.
  void TypeKeyByKey(const std::string& text);
  // tmux key names: "Enter", "Escape", "F10", "M-x", "PageDown", "C-c".
  void Key(const std::string& name);

  // The window takes a new size, as a terminal window dragged larger or smaller.
  void Resize(int cols, int rows);
  // What tmux says of the pane for a format ("#{pane_title}"), without the line end.
  std::string PaneFormat(const std::string& format);

  // The visible screen, one line per row, trailing blanks removed.
  std::string Screen();
  // The visible screen as tmux's capture-pane -e gives it: every cell, with the SGR
  // sequences of its colours and attributes (ParseCells in screen_cells.h reads it).
  std::string ScreenWithColours();
  // The terminal's cursor is shown (tmux's cursor flag for the pane).
  bool CursorShown();
  // True once text is on the screen; false when the deadline passes.
  bool WaitFor(const std::string& text, int timeoutMs = 10000);
  // Waits for the greeting window that start-up shows, closes it with Enter and waits until
  // it is gone; false when it does not come or does not go.
  bool PastGreeting();
  // True once cond() holds; false when the deadline passes.
  static bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 10000);
  // True once the program has ended; its exit code then comes from ExitCode().
  bool WaitExit(int timeoutMs = 10000);
  int ExitCode();
  bool Running();
  // The pane's title as tmux keeps it (what a program's title sequences set), without the
  // line end.
  std::string PaneTitle();

  void Signal(int sig);
  int Pid();
  // Closes the pane as a closed terminal window would: its pseudo-terminal goes away.
  void KillPane();
  // True once the process has ended (gone, or a zombie waiting for its parent).
  static bool Ended(int pid);

  const std::string& home() const { return home_; }
  std::string ReadHomeFile(const std::string& name) const;
  // True once the file in the home directory holds text.
  bool WaitForHomeFile(const std::string& name, const std::string& text, int timeoutMs = 10000);

  // Path of a test peer program (tests/peers/NAME.cpp) in the build folder.
  static std::string PeerPath(const std::string& name);

 private:
  std::string Tmux(const std::string& args);

  std::string socketDir_;
  std::string socket_;
  std::string home_;
  bool ownHome_ = false;
  bool keepHome_ = false;
};

// Offline (/O), with COM1 the local test board (peer_e2e_board) on a pseudo-terminal.
inline SessionOptions BoardOnCom1() {
  SessionOptions o;
  o.args = {"/PORT:1", "/O"};
  o.env["QUILLON_COM1"] = "exec:" + TmuxSession::PeerPath("e2e_board");
  return o;
}

// peer_inetd serving calls on 127.0.0.1 with a program (telnetd, "sshd -i"); it and its
// calls end with the test, and by themselves after `seconds`.
class InetdPeer {
 public:
  InetdPeer(const std::string& dir, const std::vector<std::string>& program, int seconds = 120);
  ~InetdPeer();
  InetdPeer(const InetdPeer&) = delete;
  InetdPeer& operator=(const InetdPeer&) = delete;
  int port() const { return port_; }  // 0 when it did not start

 private:
  int pid_ = -1;
  int port_ = 0;
};

// The one-call test board on 127.0.0.1 (peer_e2e_tcp_board, on a port picked free),
// refusing calls until SIGUSR1 when asked to. port is 0 when it did not start.
struct TcpBoard {
  int port = 0;
  int pid = 0;
};
TcpBoard StartTcpBoard(const std::string& portFile, bool refuse = false);

// Runs a shell command line in the background: a server on 127.0.0.1 that writes the port it
// listens on to portFile. The port once written; 0 when it did not start or write it in time.
int StartServer(const std::string& command, const std::string& portFile);

// A call to the system's sshd on 127.0.0.1: a host key and a user key made for the test, an
// sshd configuration whose shell is `shell`, and an ssh that uses them first in `path`
// (give it to the session as PATH). Serve it with InetdPeer(home, sshd). askHostKey: ssh
// asks about the new host key, as it would a new user.
class SshSetup {
 public:
  explicit SshSetup(bool askHostKey, const std::string& shell = "/bin/sh");
  static bool Available();  // sshd and ssh-keygen installed
  // The address to dial: "ssh:USER@127.0.0.1:PORT", USER the one running the test.
  std::string Address(int port) const;
  bool ok = false;  // the keys were made and the user is known
  std::string path;
  std::vector<std::string> sshd;
  std::string user;

 private:
  TempDir tmp_{"ssh"};
};

// Quillon offline (/O) with ssh set up for it, and the system's sshd serving on 127.0.0.1.
struct SshCall {
  explicit SshCall(bool askHostKey);
  SshSetup ssh;
  TmuxSession s;
  InetdPeer sshd;
  std::string Address() const { return ssh.Address(sshd.port()); }
};

// In a running program at its terminal screen: the menu bar (F10), Options, then the item
// shown as `item` by its key, until the dialog shows `open`. False when a step does not show.
bool OpenOptionsDialog(TmuxSession& s, const std::string& item, const std::string& key,
                       const std::string& open);

// Runs the program outside tmux with words after it, as from a shell (QUILLON_HOME the home,
// no sound, nothing on its input): what it wrote, then "exit=N".
std::string RunQuillon(const std::string& home, const std::string& words);

// Occurrences of text in s.
int Count(const std::string& s, const std::string& text);
// Screen rows that are exactly `line` (an echoed command, a result code).
int Rows(const std::string& screen, const std::string& line);

}  // namespace quillon::e2e
