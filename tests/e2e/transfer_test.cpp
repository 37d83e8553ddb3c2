// File transfers with the system's lrzsz: a local board sends and receives with sz and rz
// over a pseudo-terminal (an exec: port) and over telnet through the virtual modem; the
// program's start-string detection starts rz, the upload sends the tagged files with sz.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

namespace fs = std::filesystem;

// A scratch tree: board/ (the board's files, board/in/ what it receives), down/ (where
// the program runs; downloads land in the new home's download folder) and up/ (files to
// upload).
struct Tree {
  TempDir dir{"xfer"};
  std::string root = dir.dir();
  Tree() {
    for (const char* d : {"board", "down", "up"}) fs::create_directory(root + d);
    // Every byte value in every position modulo 256.
    std::string one;
    for (int row = 0; row < 256; ++row)
      for (int col = 0; col < 256; ++col) one += static_cast<char>((row + col) & 0xFF);
    Write("board/one", one);
    Write("board/two", "the second file\r\n\x18\x11\x13\xff");
  }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(root + name, std::ios::binary) << content;
  }
  // Paths relative to the tree, or absolute.
  bool Same(const std::string& a, const std::string& b) const {
    const std::string fa = Full(a), fb = Full(b);
    return fs::exists(fa) && ReadFile(fa) == ReadFile(fb);
  }
  std::string Full(const std::string& p) const { return p[0] == '/' ? p : root + p; }
};

std::string Board() { return TmuxSession::PeerPath("zmodem_board"); }

// The board on COM1 through a pseudo-terminal.
SessionOptions PtyBoard(const Tree& t) {
  SessionOptions o;
  o.args = {"/PORT:1", "/O"};
  o.env["QUILLON_COM1"] = "exec:" + Board() + " " + t.root + "board";
  o.cwd = t.root + "down";
  return o;
}

// Starts the telnet board; its port once it has written it.
int StartTelnetBoard(const Tree& t) {
  const std::string portFile = t.root + "board.port";
  return StartServer(Board() + " --tcp " + portFile + " " + t.root + "board", portFile);
}

// The board sends two files; the start string starts rz; both arrive whole, the log has
// the download, the screen comes back and the line still carries what is typed.
void DownloadTwoFiles(TmuxSession& s, const Tree& t, bool greeted = true) {
  const std::string board = greeted ? "Welcome to the Quillon transfer board" : "You said: [hi]";
  ASSERT_TRUE(s.WaitFor(board)) << s.Screen();
  s.Type("send");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "DOWNLOAD: Zmodem", 20000))
      << s.ReadHomeFile("Quillon.log");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  EXPECT_TRUE(t.Same(s.home() + "download/one", "board/one"));
  EXPECT_TRUE(t.Same(s.home() + "download/two", "board/two"));
  EXPECT_FALSE(fs::exists(t.root + "down/one")) << "nothing lands where the program started";
  s.Key("Space");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    const std::string screen = s.Screen();
    return screen.find("Ready...") == std::string::npos &&
           screen.find(board) != std::string::npos && screen.find("Menu: F10") != std::string::npos;
  })) << s.Screen();
  // The start string was the protocol's: it is not left on the terminal screen.
  EXPECT_EQ(s.Screen().find("**\u2191B00"), std::string::npos) << s.Screen();
  s.Type("still here");
  s.Key("Enter");
  EXPECT_TRUE(s.WaitFor("still here]")) << s.Screen();
}

TEST(Transfers, PtyBoardSendsTwoFiles) {
  Tree t;
  TmuxSession s(PtyBoard(t));
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  DownloadTwoFiles(s, t);
}

// Two linked pseudo-terminals from socat stand in for a null-modem cable: the program opens
// one end as a serial device, the board runs on the other. Both are ended at the end.
class NullModem {
 public:
  explicit NullModem(const Tree& t) : device_(t.root + "ttyA") {
    const std::string far = t.root + "ttyB";
    socat_ = Spawn({"socat", "pty,raw,echo=0,link=" + device_, "pty,raw,echo=0,link=" + far}, "");
    TmuxSession::WaitUntil([&] { return fs::exists(device_) && fs::exists(far); });
    board_ = Spawn({Board(), t.root + "board"}, far);
  }
  ~NullModem() {
    for (const pid_t pid : {board_, socat_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  const std::string& device() const { return device_; }

 private:
  // Runs args; with a line, that device is its standard input and output.
  static pid_t Spawn(const std::vector<std::string>& args, const std::string& line) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!line.empty()) {
      const int fd = open(line.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      dup2(fd, 1);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  std::string device_;
  pid_t socat_ = -1, board_ = -1;
};

TEST(Transfers, SerialLineBoardSendsTwoFiles) {
  Tree t;
  NullModem cable(t);
  SessionOptions o;
  o.args = {"/PORT:1", "/O"};
  o.env["QUILLON_COM1"] = cable.device();
  o.cwd = t.root + "down";
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  // The board greeted before the program listened: a typed line shows it is there.
  s.Type("hi");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [hi]")) << s.Screen();
  DownloadTwoFiles(s, t, false);
}

TEST(Transfers, TelnetBoardSendsTwoFilesThroughTheModem) {
  Tree t;
  const int port = StartTelnetBoard(t);
  ASSERT_GT(port, 0);
  SessionOptions o;
  o.args = {"/O"};
  o.cwd = t.root + "down";
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:" + std::to_string(port));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("CONNECT")) << s.Screen();
  DownloadTwoFiles(s, t);
  s.Type("bye");
  s.Key("Enter");
  EXPECT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
}

// The board hangs up as soon as its sender ends, while rz may still be writing: the
// files are whole, the call ends and the program goes on.
TEST(Transfers, TelnetBoardHangingUpAfterTheSendEndsOnlyTheCall) {
  Tree t;
  const int port = StartTelnetBoard(t);
  ASSERT_GT(port, 0);
  SessionOptions o;
  o.args = {"/O"};
  o.cwd = t.root + "down";
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:" + std::to_string(port));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("sendbye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  EXPECT_TRUE(t.Same(s.home() + "download/one", "board/one"));
  EXPECT_TRUE(t.Same(s.home() + "download/two", "board/two"));
  s.Key("Space");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "ONLINE TIME: ")) << s.ReadHomeFile("Quillon.log");
  EXPECT_TRUE(s.Running());
  s.Type("AT");
  s.Key("Enter");
  EXPECT_TRUE(s.WaitFor("OK")) << s.Screen();
}

// A board that names a file outside the download directory gets nothing written there.
TEST(Transfers, BoardCannotWriteOutsideTheDownloadDirectory) {
  Tree t;
  TmuxSession s(PtyBoard(t));
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("escape");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "DOWNLOAD: Zmodem"))
      << s.ReadHomeFile("Quillon.log");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  s.Key("Space");
  EXPECT_FALSE(fs::exists(t.root + "escaped"));
  EXPECT_FALSE(fs::exists(s.home() + "escaped"));
  EXPECT_FALSE(fs::exists(s.home() + "download/evil"));
  s.Type("\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18");
  ASSERT_TRUE(s.WaitFor("SENT")) << s.Screen();
  s.Type("still here");
  s.Key("Enter");
  EXPECT_TRUE(s.WaitFor("still here]")) << s.Screen();
  EXPECT_FALSE(fs::exists(t.root + "escaped"));
}

TEST(Transfers, ThreeTaggedFilesGoUpInOneBatch) {
  Tree t;
  for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"})
    t.Write(std::string("up/") + name, std::string(5000, name[0]) + "\xff\x18\x00 end");
  TmuxSession s(PtyBoard(t));
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("recv");
  s.Key("Enter");
  s.Key("PageUp");  // the upload menu
  ASSERT_TRUE(s.WaitFor("Zmodem")) << s.Screen();
  s.Type("Z");
  ASSERT_TRUE(s.WaitFor("(Upload directory)")) << s.Screen();
  s.Type(t.root + "up");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("(Directory)")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("d.bin")) << s.Screen();
  for (int i = 0; i < 3; ++i) {
    s.Key("Down");
    s.Key("Space");
  }
  s.Key("Down");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "UPLOAD: Zmodem")) << s.ReadHomeFile("Quillon.log");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    EXPECT_TRUE(t.Same(std::string("board/in/") + name, std::string("up/") + name)) << name;
  EXPECT_FALSE(fs::exists(t.root + "board/in/d.bin"));
  EXPECT_EQ(s.ReadHomeFile("UPLOAD.$T$"),
            t.root + "up/a.bin\r\n" + t.root + "up/b.bin\r\n" + t.root + "up/c.bin\r\n");
}

// The directory command: Alt-F asks for a directory and browses it with its descriptions;
// Esc puts the terminal screen back.
TEST(Transfers, DirectoryCommandBrowsesWithDescriptions) {
  Tree t;
  t.Write("up/report-with-a-long-name.txt", std::string(3000, 'r'));
  t.Write("up/DESCRIPT.ION", "REPORT-WITH-A-LONG-NAME.TXT The yearly report\r\n");
  fs::create_directory(t.root + "up/ARCHIVE");
  TmuxSession s(PtyBoard(t));
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Key("M-f");
  ASSERT_TRUE(s.WaitFor("(Which directory?)")) << s.Screen();
  s.Type(t.root + "up");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("(Directory)")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("report-with-     2Kb The yearly report")) << s.Screen();
  const std::string screen = s.Screen();
  EXPECT_LT(screen.find("ARCHIVE        <DIR>"), screen.find("report-with-")) << screen;
  EXPECT_EQ(screen.find("DESCRIPT.ION"), std::string::npos) << screen;
  s.Key("Escape");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    return s.Screen().find("(Directory)") == std::string::npos;
  })) << s.Screen();
  EXPECT_NE(s.Screen().find("Welcome to the Quillon transfer board"), std::string::npos)
      << s.Screen();
}

// The pid of a child of parent named name, or 0.
int ChildNamed(int parent, const std::string& name) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  for (int pid; children >> pid;) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string c;
    if (comm >> c && c == name) return pid;
  }
  return 0;
}

TEST(Transfers, KilledDriverLeavesAMessageThePartialFileAndTheLine) {
  Tree t;
  t.Write("board/big", std::string(64 << 20, 'x'));
  TmuxSession s(PtyBoard(t));
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("big");
  s.Key("Enter");
  int rz = 0;
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    std::error_code ec;
    rz = ChildNamed(s.Pid(), "rz");
    return rz > 0 && fs::file_size(s.home() + "download/big", ec) > 0 && !ec;
  })) << s.Screen();
  // The driver's own progress reaches the window while it runs.
  EXPECT_TRUE(s.WaitFor("File:      big")) << s.Screen();
  ASSERT_EQ(kill(rz, SIGKILL), 0);
  ASSERT_TRUE(s.WaitFor("The protocol driver was stopped by signal 9.")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...")) << s.Screen();
  s.Key("Space");
  const auto partial = fs::file_size(s.home() + "download/big");
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, 64u << 20);
  // The board's sender gives up on five Ctrl-X, as a user would send them.
  s.Type("\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18");
  ASSERT_TRUE(s.WaitFor("SENT")) << s.Screen();
  s.Type("still here");
  s.Key("Enter");
  EXPECT_TRUE(s.WaitFor("still here]")) << s.Screen();
}

// The terminal going away in the middle of a transfer ends the program in order, and the
// driver with it.
TEST(Transfers, LosingTheTerminalMidTransferEndsTheDriverToo) {
  Tree t;
  t.Write("board/big", std::string(3 << 19, 'p'));
  TmuxSession s(PtyBoard(t));
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("paced\r");
  ASSERT_TRUE(s.WaitFor("File:      big")) << s.Screen();
  const int quillon = s.Pid();
  int rz = 0;
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return (rz = ChildNamed(quillon, "rz")) > 0; }));
  s.KillPane();
  EXPECT_TRUE(TmuxSession::WaitUntil([&] { return TmuxSession::Ended(quillon); }));
  EXPECT_TRUE(TmuxSession::WaitUntil([&] { return TmuxSession::Ended(rz); }));
}

}  // namespace
}  // namespace quillon::e2e
