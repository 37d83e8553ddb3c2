// The transfer window with the real lrzsz: a paced board whose download shows the figures
// rising, Esc in the middle, a board's file name holding a title sequence, a start string
// that nothing follows, a full disk, uploads and downloads through the demo board and the
// system's telnetd, and a demo tour that leaves the directory it started in alone.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "board/demo_files.h"
#include "config/config_record.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

namespace fs = std::filesystem;

// Every byte value in every position modulo 256, n bytes.
std::string AllBytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i + i / 256) & 0xFF);
  return s;
}

std::string ZmodemBoard() { return TmuxSession::PeerPath("zmodem_board"); }

// The zmodem test board on COM1 through a pseudo-terminal, its files in board/.
struct BoardOnPty {
  TempDir dir{"xwin"};
  std::string root = dir.dir(), board = root + "board/";
  SessionOptions options;
  BoardOnPty() {
    fs::create_directories(board);
    options.args = {"/PORT:1", "/O"};
    options.env["QUILLON_COM1"] = "exec:" + ZmodemBoard() + " " + board;
    options.cwd = root;
  }
};

// "Bytes:     N of T" on the screen: N, or -1.
long long BytesShown(const std::string& screen, long long& total) {
  static const std::regex re("Bytes: +([0-9]+) of ([0-9]+) bytes");
  std::smatch m;
  if (!std::regex_search(screen, m, re)) return -1;
  total = std::stoll(m[2]);
  return std::stoll(m[1]);
}

// The cells of the bar that are done.
int BarCells(const std::string& screen) {
  int n = 0;
  for (std::size_t at = screen.find("\u2588"); at != std::string::npos;
       at = screen.find("\u2588", at + 1))
    ++n;
  return n;
}

TEST(TransferWindow, PacedDownloadShowsItsProgressAndEscStopsItWithTheCallUp) {
  BoardOnPty b;
  // Letters: what is still on its way after the cancel shows as text, which no
  // emulation takes for commands.
  std::ofstream(b.board + "big", std::ios::binary) << std::string(3 << 19, 'p');
  TmuxSession s(b.options);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("paced\r");
  ASSERT_TRUE(s.WaitFor("(Download)")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("File:      big")) << s.Screen();
  // Two looks at the window: the bytes rise and the bar grows while the file comes.
  long long total = 0, first = -1, later = -1;
  int firstBar = 0, laterBar = 0;
  ASSERT_TRUE(TmuxSession::WaitUntil(
      [&] {
        const std::string screen = s.Screen();
        first = BytesShown(screen, total);
        firstBar = BarCells(screen);
        return first > 0 && firstBar > 0;
      },
      20000))
      << s.Screen();
  ASSERT_TRUE(TmuxSession::WaitUntil(
      [&] {
        const std::string screen = s.Screen();
        later = BytesShown(screen, total);
        laterBar = BarCells(screen);
        return later > first && laterBar > firstBar;
      },
      20000))
      << s.Screen();
  EXPECT_EQ(total, 3 << 19);
  EXPECT_LT(later, total) << "still under way";
  EXPECT_NE(s.Screen().find("bytes/s"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find(" left"), std::string::npos) << s.Screen();

  s.Key("Escape");
  ASSERT_TRUE(s.WaitFor("Transfer aborted")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...")) << s.Screen();
  EXPECT_TRUE(s.WaitForHomeFile("Quillon.log", "Transfer aborted"))
      << s.ReadHomeFile("Quillon.log");
  s.Key("Space");
  // The board's sender gives up on the cancel. An sz that was too busy writing to read it
  // may have dropped it with its input: then, as a user would, Ctrl-X again once the
  // board has gone quiet.
  std::string last;
  auto lastLook = std::chrono::steady_clock::now();
  ASSERT_TRUE(TmuxSession::WaitUntil(
      [&] {
        const std::string screen = s.Screen();
        if (screen.find("SENT") != std::string::npos) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLook > std::chrono::seconds(1)) {
          if (screen == last) s.Type(std::string(10, '\x18'));
          last = screen;
          lastLook = now;
        }
        return false;
      },
      60000))
      << s.Screen();
  s.Type("still here\r");
  EXPECT_TRUE(s.WaitFor("still here]")) << s.Screen();
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(log.find("STOP: "), std::string::npos) << log;
  std::error_code ec;
  EXPECT_LT(fs::file_size(s.home() + "download/big", ec), static_cast<std::uintmax_t>(3 << 19));
}

TEST(TransferWindow, ABoardsFileNameCannotTouchTheTerminal) {
  BoardOnPty b;
  TmuxSession s(b.options);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  const std::string title = s.PaneTitle();
  s.Type("evilname\r");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  // ESC as its glyph, BEL as its glyph: the name is shown, never acted on.
  EXPECT_NE(s.Screen().find("a\u2190]0;PWNED\u2022b"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("Done: 1 file received"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.PaneTitle(), title);
  EXPECT_EQ(s.PaneTitle().find("PWNED"), std::string::npos);
  s.Key("Space");
  s.Type("hi\r");
  ASSERT_TRUE(s.WaitFor("hi]")) << s.Screen();
  EXPECT_EQ(s.PaneTitle(), title);
  EXPECT_EQ(ReadFile(s.home() + "download/a\x1b]0;PWNED\x07"
                                "b"),
            "title\n");
}

TEST(TransferWindow, AStartStringThatNothingFollowsEndsByItself) {
  BoardOnPty b;
  TmuxSession s(b.options);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("falsestart\r");
  ASSERT_TRUE(s.WaitFor("(Download)")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Transfer aborted: nothing followed the start within 5 seconds", 20000))
      << s.Screen();
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...")) << s.Screen();
  EXPECT_TRUE(s.WaitForHomeFile("Quillon.log", "Transfer aborted: nothing followed"))
      << s.ReadHomeFile("Quillon.log");
  s.Key("Space");
  s.Type("hello\r");
  EXPECT_TRUE(s.WaitFor("You said: [hello]")) << s.Screen();
}

// A small tmpfs in place of the new home's download folder (the test runs as root; where
// mounting is not allowed it is skipped).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    fs::create_directories(dir);
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=128k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(TransferWindow, AFullDiskIsReportedAsSuch) {
  BoardOnPty b;
  std::ofstream(b.board + "big", std::ios::binary) << AllBytes(1 << 20);
  const std::string home = b.root + "home/";
  SmallDisk disk(home + "download");
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  b.options.home = home;
  TmuxSession s(b.options);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("big\r");
  ASSERT_TRUE(s.WaitFor("Failed: the disk is full; big", 30000)) << s.Screen();
  EXPECT_TRUE(s.WaitForHomeFile("Quillon.log", "Failed: the disk is full; big"))
      << s.ReadHomeFile("Quillon.log");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...")) << s.Screen();
  s.Key("Space");
  s.Type(std::string(10, '\x18'));  // the board's sender may still be waiting
  s.Type("still here\r");
  EXPECT_TRUE(s.WaitFor("still here]")) << s.Screen();
}

// PgUp, ZMODEM, the directory and the one file in it.
void UploadTheFileIn(TmuxSession& s, const std::string& dir) {
  s.Key("PageUp");
  ASSERT_TRUE(s.WaitFor("Zmodem")) << s.Screen();
  s.Type("Z");
  ASSERT_TRUE(s.WaitFor("(Upload directory)")) << s.Screen();
  s.Type("\x19");  // Ctrl-Y: the field emptied first
  s.Type(dir);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("(Directory)")) << s.Screen();
  s.Key("Down");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("(Upload)")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Done: 1 file sent", 30000)) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...")) << s.Screen();
  s.Key("Space");
}

// The file named name somewhere under dir, or empty.
std::string FindFile(const std::string& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.path().filename() == name) return e.path().string();
  return {};
}

TEST(TransferWindow, DemoBoardDownloadsAndUploadsAreByteIdentical) {
  TempDir root{"xdemo"};
  const std::string scratch = root.File("scratch/"), up = root.File("up/");
  fs::create_directories(scratch);
  fs::create_directories(up);
  const std::string sent = AllBytes(300000);
  std::ofstream(up + "upload.bin", std::ios::binary) << sent;
  const std::string portFile = root.File("board.port");
  const int port = StartServer(
      std::string(QUILLON_BUILD_DIR) + "/quillon-board --listen 0 --calls 1 " +
          "--timeout 120 --port-file " + portFile + " --scratch " + scratch + " >/dev/null",
      portFile);
  ASSERT_GT(port, 0);
  SessionOptions o;
  o.cwd = root.dir();
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:" + std::to_string(port) + "\r");
  // No IEMSI record is filled in: Enter goes on past the board's login request.
  ASSERT_TRUE(s.WaitFor("log in by IEMSI.")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Press any key to continue...")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("What is your name?")) << s.Screen();
  s.Type("Tess Tester\r");
  ASSERT_TRUE(s.WaitFor("Your choice:")) << s.Screen();
  s.Type("F");
  ASSERT_TRUE(s.WaitFor("D = download both")) << s.Screen();
  s.Type("D");
  ASSERT_TRUE(s.WaitFor("Done: 2 files received", 30000)) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...")) << s.Screen();
  s.Key("Space");
  ASSERT_TRUE(s.WaitFor("Download done.", 30000)) << s.Screen();
  EXPECT_EQ(ReadFile(s.home() + "download/" + board::kTextFileName), board::DemoTextFile());
  EXPECT_EQ(ReadFile(s.home() + "download/" + board::kBinaryFileName), board::DemoBinaryFile());
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("D = download both")) << s.Screen();
  s.Type("U");
  ASSERT_TRUE(s.WaitFor("Start your ZMODEM upload now")) << s.Screen();
  UploadTheFileIn(s, up);
  ASSERT_TRUE(s.WaitFor("Upload done.", 30000)) << s.Screen();
  const std::string got = FindFile(scratch, "upload.bin");
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(ReadFile(got) == sent);
}

TEST(TransferWindow, TelnetdUploadsAndDownloadsAreByteIdentical) {
  TempDir root{"xtelnetd"};
  const std::string board = root.File("board/"), up = root.File("up/");
  fs::create_directories(board);
  fs::create_directories(up);
  const std::string sent = AllBytes(200000);
  std::ofstream(up + "upload.bin", std::ios::binary) << sent;
  std::ofstream(board + "one", std::ios::binary) << AllBytes(150000);
  std::ofstream(board + "two", std::ios::binary) << "the second file\r\n\x18\x11\x13\xff";
  SessionOptions o;
  o.cwd = root.dir();
  TmuxSession s(o);
  InetdPeer telnetd(s.home(), {"/usr/sbin/telnetd", "-h", "-E", ZmodemBoard() + " " + board});
  ASSERT_GT(telnetd.port(), 0);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:" + std::to_string(telnetd.port()) + "\r");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("send\r");
  ASSERT_TRUE(s.WaitFor("Done: 2 files received", 30000)) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...")) << s.Screen();
  s.Key("Space");
  EXPECT_TRUE(ReadFile(s.home() + "download/one") == ReadFile(board + "one"));
  EXPECT_TRUE(ReadFile(s.home() + "download/two") == ReadFile(board + "two"));
  s.Type("hi\r");
  ASSERT_TRUE(s.WaitFor("hi]")) << s.Screen();  // after what rz left on the line
  s.Type("recv\r");
  UploadTheFileIn(s, up);
  ASSERT_TRUE(s.WaitFor("RECEIVED 0", 30000)) << s.Screen();
  EXPECT_TRUE(ReadFile(board + "in/upload.bin") == sent);
}

// What git says of the checkout: changed and untracked files.
std::string GitStatus(const TempDir& scratch) {
  const std::string out = scratch.File("git-status");
  const std::string cmd = "git -C " + std::string(QUILLON_SOURCE_DIR) +
                          " status --porcelain --untracked-files=all >" + out + " 2>/dev/null";
  return std::system(cmd.c_str()) == 0 ? ReadFile(out) : "git failed";
}

// The demo tour started in the checkout, as `make run` does, with a new program directory:
// the downloads and the scrollback file go to the home's download folder, and the Paths
// dialog shows the new folders.
TEST(TransferWindow, DemoTourLeavesTheStartDirectoryAlone) {
  const TempDir scratch{"xtour"};
  const std::string before = GitStatus(scratch);
  SessionOptions o;
  o.cwd = QUILLON_SOURCE_DIR;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT demo\r");
  // No IEMSI record is filled in: Enter goes on past the board's login request.
  ASSERT_TRUE(s.WaitFor("log in by IEMSI.")) << s.Screen();
  s.Key("Enter");
  // The board's questions, whichever it asks, until its menu.
  const struct {
    const char* asked;
    const char* answer;
  } answers[] = {{"Which codes does your terminal show?", "V"},
                 {"Press any key to continue...", "\r"},
                 {"What is your name?", "Tess Tester\r"}};
  ASSERT_TRUE(TmuxSession::WaitUntil(
      [&] {
        const std::string screen = s.Screen();
        if (screen.find("Your choice:") != std::string::npos) return true;
        for (const auto& a : answers)
          if (screen.find(a.asked) != std::string::npos) {
            s.Type(a.answer);
            TmuxSession::WaitUntil([&] { return s.Screen() != screen; }, 2000);
          }
        return false;
      },
      20000))
      << s.Screen();
  s.Type("F");
  ASSERT_TRUE(s.WaitFor("D = download both")) << s.Screen();
  s.Type("D");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  s.Key("Space");
  ASSERT_TRUE(s.WaitFor("Download done.", 30000)) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("D = download both")) << s.Screen();
  s.Key("M-u");
  ASSERT_TRUE(s.WaitFor("(live screen)")) << s.Screen();
  s.Type("W");
  ASSERT_TRUE(s.WaitFor("Saved as " + s.home() + "download/scrollback-")) << s.Screen();
  // Esc takes the message away, then the viewer.
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    const std::string screen = s.Screen();
    if (screen.find("Saved as") == std::string::npos &&
        screen.find("Scrollback:") == std::string::npos)
      return true;
    s.Key("Escape");
    TmuxSession::WaitUntil([&] { return s.Screen() != screen; }, 1000);
    return false;
  })) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Your choice:")) << s.Screen();
  s.Type("G");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
  EXPECT_TRUE(fs::exists(s.home() + "download/" + board::kTextFileName));
  EXPECT_EQ(GitStatus(scratch), before);

  ASSERT_TRUE(OpenOptionsDialog(s, "Paths and files", "p", "(Paths and files)")) << s.Screen();
  EXPECT_NE(s.Screen().find("Download dir.: " + s.home() + kDownloadFolder), std::string::npos)
      << s.Screen();
  EXPECT_NE(s.Screen().find("Upload dir.  : " + s.home() + kUploadFolder), std::string::npos)
      << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
