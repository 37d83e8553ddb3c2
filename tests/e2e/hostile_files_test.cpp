// Files a board or a stranger leaves behind, met by the real program: description lists
// with escape sequences, NUL names and a million lines, description files that are FIFOs,
// links to /dev/zero or a sparse gigabyte, upload names with a line end in them, archives
// whose entries show nothing, an LHA archive that starts like ARC. Checked where a user
// would see the harm: the tmux pane's title, the log and DESCRIPT.ION read with cat, the
// files that reach the board.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "phonebook_files.h"
#include "serial/phonebook_entry.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

namespace fs = std::filesystem;

const char kPayload[] = "PAYLOAD \x1B]0;X\a evil\rFORGED\x1B[2K";
const char kRefusal[] = "This name holds control characters and cannot be uploaded.";

// The peak memory of a process in kB (VmHWM), 0 when it cannot be read.
long PeakKb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// A file shown with cat in a terminal of its own (a tmux pane, as a user would look at
// the log): the pane's title and screen afterwards.
struct Catted {
  std::string title, titleBefore, screen;
};
Catted CatInTmux(const std::string& file) {
  SessionOptions o;
  o.program = {"sh", "-c", "echo START; read x; cat \"" + file + "\"; echo; echo END-OF-FILE"};
  TmuxSession t(o);
  Catted c;
  t.WaitFor("START");
  c.titleBefore = t.PaneTitle();
  t.Key("Enter");
  TmuxSession::WaitUntil([&] {
    c.screen = t.Screen();
    return c.screen.find("END-OF-FILE") != std::string::npos;
  });
  c.title = t.PaneTitle();
  return c;
}

// The transfer board's tree: board/ what it sends ("send": board/one and board/two),
// board/in/ what it receives, down/ where the program runs and downloads land (the
// program directory home/ has its download folder there), up/ the files to upload.
struct Tree {
  TempDir tmp{"hostile"};
  std::string root = tmp.dir();
  Tree() {
    for (const char* d : {"board", "down", "up", "home"}) fs::create_directory(root + d);
    fs::create_directory_symlink(root + "down", root + "home/download");
    tmp.Write("board/one", "first");
    tmp.Write("board/two", "second");
  }
  SessionOptions Options() const {
    SessionOptions o;
    o.args = {"/PORT:1", "/O"};
    o.env["QUILLON_COM1"] = "exec:" + TmuxSession::PeerPath("zmodem_board") + " " + root + "board";
    o.cwd = root + "down";
    o.home = root + "home/";
    return o;
  }
};

// The board sends its two files; afterwards the program imports what lists lie in down/.
void Download(TmuxSession& s) {
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("send");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  s.Key("Space");
}

std::string Lines(int n, const std::string& line) {
  std::string s;
  s.reserve(static_cast<std::size_t>(n) * line.size());
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// The list line that wrote raw escape sequences into the log and DESCRIPT.ION, and a name
// of NUL bytes that passed the file test: both files stay plain text, and cat shows them
// without a new title or a forged line.
TEST(HostileFiles, DescriptionListWithEscapesAndNulNames) {
  Tree t;
  t.tmp.Write("down/PAYLOAD", "p");
  t.tmp.Write("down/0000ABCD.I01",
              std::string(kPayload) + "\r\n" + std::string("\0\0\0 nul name\r\n", 14));
  TmuxSession s(t.Options());
  const std::string title = s.PaneTitle();
  Download(s);
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "DESC: ")) << s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(s.PaneTitle(), title);

  const std::string desc = t.tmp.Read("down/DESCRIPT.ION");
  EXPECT_EQ(desc, "PAYLOAD ]0;X  evil FORGED [2K\r\n");
  EXPECT_FALSE(t.tmp.Has("down/0000ABCD.I01"));
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_NE(log.find("  FILE: PAYLOAD\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  DESC: ]0;X  evil FORGED [2K\r\n"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "FILE: "), 1) << log;
  for (const std::string& text : {log, desc}) {
    EXPECT_EQ(text.find_first_of(std::string("\x1B\a\0", 3)), std::string::npos);
    EXPECT_EQ(Count(text, "\r"), Count(text, "\r\n"));
  }
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();

  for (const std::string& file : {s.home() + "Quillon.log", t.root + "down/DESCRIPT.ION"}) {
    SCOPED_TRACE(file);
    const Catted c = CatInTmux(file);
    EXPECT_NE(c.title, "X");
    EXPECT_EQ(c.title, c.titleBefore);
    EXPECT_NE(c.screen.find("evil FORGED"), std::string::npos) << c.screen;
    EXPECT_EQ(c.screen.find("\nFORGED"), std::string::npos) << c.screen;
  }
}

// Lists that never end, never open, repeat one line a million times or are 400 MB of one
// line: the download comes back to its prompt, each name is written and logged once, and
// the memory stays small.
TEST(HostileFiles, EndlessAndHugeDescriptionLists) {
  Tree t;
  t.tmp.Write("down/PAYLOAD", "p");
  t.tmp.Write("down/0000AAAA.I01", Lines(1000000, "PAYLOAD The same again\r\n"));
  t.tmp.Write("down/0000BBBB.I01", "two ");
  ASSERT_EQ(truncate((t.root + "down/0000BBBB.I01").c_str(), 400LL << 20), 0);
  ASSERT_EQ(mkfifo((t.root + "down/0000CCCC.I01").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", t.root + "down/0000DDDD.I01");
  TmuxSession s(t.Options());
  Download(s);
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  EXPECT_EQ(t.tmp.Read("down/DESCRIPT.ION"), "PAYLOAD The same again\r\nTWO \r\n");
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(Count(log, "FILE: "), 2) << log;
  EXPECT_FALSE(t.tmp.Has("down/0000AAAA.I01"));
  EXPECT_FALSE(t.tmp.Has("down/0000BBBB.I01"));
  const long peak = PeakKb(s.Pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 200 * 1024) << "kB";
  // The program still answers.
  s.Type("still here");
  s.Key("Enter");
  EXPECT_TRUE(s.WaitFor("still here]")) << s.Screen();
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);
}

// Opens the directory browser (Alt-F) on dir.
void Browse(TmuxSession& s, const std::string& dir) {
  s.Key("M-f");
  ASSERT_TRUE(s.WaitFor("(Which directory?)")) << s.Screen();
  s.Key("C-y");
  s.Type(dir);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("(Directory)")) << s.Screen();
}

// DESCRIPT.ION as a FIFO froze the browser in open(), as a link to /dev/zero or a sparse
// gigabyte it took the memory: the browser lists the directory, answers its keys and
// SIGTERM, and stays small.
TEST(HostileFiles, DescriptionFilesThatNeverEndOrNeverOpen) {
  const struct {
    const char* what;
    void (*make)(const std::string& path);
  } cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"1 GB", [](const std::string& p) {
         std::ofstream(p) << "GAMMA.TXT Described\r\n";
         ASSERT_EQ(truncate(p.c_str(), 1LL << 30), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("browse");
    dir.Write("alpha.txt", "a");
    dir.Write("gamma.txt", "g");
    c.make(dir.File("DESCRIPT.ION"));
    SessionOptions o = BoardOnCom1();
    TmuxSession s(o);
    ASSERT_TRUE(s.PastGreeting()) << s.Screen();
    ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
    Browse(s, dir.dir());
    ASSERT_TRUE(s.WaitFor("gamma.txt")) << s.Screen();
    if (std::string(c.what) == "1 GB") {
      EXPECT_TRUE(s.WaitFor("Described")) << s.Screen();
    }
    s.Key("Down");
    s.Key("+");
    ASSERT_TRUE(s.WaitFor("(File info)")) << s.Screen();
    EXPECT_TRUE(s.WaitFor("Name : alpha.txt")) << s.Screen();
    const long peak = PeakKb(s.Pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 200 * 1024) << "kB";
    s.Signal(SIGTERM);
    ASSERT_TRUE(s.WaitExit()) << s.Screen();
    EXPECT_EQ(s.ExitCode(), 0);
  }
}

// A file named "a<newline>.secret" made the driver send the hidden ".secret": it cannot be
// tagged or picked, the browser says why, and only the tagged file goes up.
TEST(HostileFiles, UploadNamesWithALineEnd) {
  Tree t;
  t.tmp.Write("up/a\n.secret", "decoy");
  t.tmp.Write("up/.secret", "the secret");
  t.tmp.Write("up/b.bin", "bee");
  TmuxSession s(t.Options());
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon transfer board")) << s.Screen();
  s.Type("recv");
  s.Key("Enter");
  s.Key("PageUp");
  ASSERT_TRUE(s.WaitFor("Zmodem")) << s.Screen();
  s.Type("Z");
  ASSERT_TRUE(s.WaitFor("(Upload directory)")) << s.Screen();
  s.Type(t.root + "up");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("b.bin")) << s.Screen();
  // (DIR UP), a?.secret, b.bin: the name shows with its line end as a character.
  EXPECT_TRUE(s.WaitFor("a\u25D9.secret")) << s.Screen();
  s.Key("Down");
  s.Key("Space");
  ASSERT_TRUE(s.WaitFor(kRefusal)) << s.Screen();
  s.Key("Escape");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return s.Screen().find(kRefusal) == std::string::npos; }))
      << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor(kRefusal)) << s.Screen();
  s.Key("Escape");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return s.Screen().find(kRefusal) == std::string::npos; }))
      << s.Screen();
  s.Key("Down");
  s.Key("Space");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "UPLOAD: Zmodem")) << s.ReadHomeFile("Quillon.log");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  EXPECT_EQ(s.ReadHomeFile("UPLOAD.$T$"), t.root + "up/b.bin\r\n");
  EXPECT_EQ(t.tmp.Read("board/in/b.bin"), "bee");
  EXPECT_FALSE(t.tmp.Has("board/in/.secret"));
  EXPECT_EQ(std::distance(fs::directory_iterator(t.root + "board/in"), {}), 1);
  s.Key("Space");
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
}

// A board's call name with escape sequences: the dialer's CONNECT line shows them in caret
// form, and the pane keeps its title.
TEST(HostileFiles, LogLinesShowControlCharactersInCaretForm) {
  const TempDir homeDir("e2e");
  PhonebookImage image{};
  image.entries[0] = TestEntry("\x1B]0;X\aEVIL\rFORGED", "demo");
  image.entries[0].IemsiNumber = 16;
  WritePhonebook(homeDir.dir(), image);
  SessionOptions o;
  o.args = {"/O", "/QUIET"};
  o.home = homeDir.dir();
  TmuxSession s(o);
  const std::string title = s.PaneTitle();
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(DialFirstEntry(s, "FORGED", 20000)) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "CONNECT: ^[]0;X^GEVIL^MFORGED\r\n"))
      << s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(s.PaneTitle(), title);
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  const Catted c = CatInTmux(s.home() + "Quillon.log");
  EXPECT_EQ(c.title, c.titleBefore);
  EXPECT_NE(c.screen.find("CONNECT: ^[]0;X^GEVIL^MFORGED"), std::string::npos) << c.screen;
}

// Opens the archive viewer on the second entry of the browser (the first is "(DIR UP)").
void ViewSecond(TmuxSession& s, const std::string& dir, const std::string& name) {
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
  Browse(s, dir);
  ASSERT_TRUE(s.WaitFor(name)) << s.Screen();
  s.Key("Down");
  s.Type("-");
  ASSERT_TRUE(s.WaitFor("(Contents)")) << s.Screen();
}

// A ZIP whose entries all have names over 128 bytes showed nothing for a long time and
// ignored Esc: its pages come to the prompt, S stops, and SIGTERM ends the program there.
TEST(HostileFiles, ZipOfNamesTooLongToShow) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip not installed";
  const TempDir tmp("longzip");
  const std::string dir = tmp.dir();
  fs::create_directory(dir + "src");
  for (int i = 0; i < 1500; ++i) tmp.Write("src/" + std::string(130, 'n') + std::to_string(i));
  ASSERT_EQ(std::system(("cd " + dir + "src && zip -q -0 ../long.zip * && cd .. && rm -r src").c_str()),
            0);
  SessionOptions o = BoardOnCom1();
  TmuxSession s(o);
  ViewSecond(s, dir, "long.zip");
  ASSERT_TRUE(s.WaitFor("Press [ENTER] to continue or [S]top to quit.")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("File: long.zip     : ZIP")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Press [ENTER] to continue or [S]top to quit.")) << s.Screen();
  s.Type("S");
  ASSERT_TRUE(s.WaitFor("Press [ENTER] to continue..")) << s.Screen();
  EXPECT_EQ(s.Screen().find("[S]top"), std::string::npos) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return s.Screen().find("(Contents)") == std::string::npos; }))
      << s.Screen();
  // Again, and the stop request while the viewer is open.
  s.Type("-");
  ASSERT_TRUE(s.WaitFor("Press [ENTER] to continue or [S]top to quit.")) << s.Screen();
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);
}

// lha's level 0 header for a four-letter name is 26 bytes, so the archive starts with
// 1Ah: shown as LHA with its entries, not as ARC with " * Error in file *".
TEST(HostileFiles, LhaLevelZeroThatStartsLikeArc) {
  if (std::system("command -v lha >/dev/null 2>&1") != 0) GTEST_SKIP() << "lha not installed";
  const TempDir tmp("lha0");
  const std::string dir = tmp.dir();
  tmp.Write("abcd", "hello\n");
  tmp.Write("e.txt", "hello hello hello hello hello\n");
  ASSERT_EQ(std::system(("cd " + dir + " && lha a0 t0.lzh abcd e.txt >/dev/null && rm abcd e.txt").c_str()), 0);
  ASSERT_EQ(tmp.Read("t0.lzh")[0], '\x1A');
  SessionOptions o = BoardOnCom1();
  TmuxSession s(o);
  ViewSecond(s, dir, "t0.lzh");
  ASSERT_TRUE(s.WaitFor("Press [ENTER] to continue..")) << s.Screen();
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("File: t0.lzh       : LHA"), std::string::npos) << screen;
  EXPECT_NE(screen.find("   abcd"), std::string::npos) << screen;
  EXPECT_NE(screen.find("   e.txt"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Error in file"), std::string::npos) << screen;
  s.Key("Enter");
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
