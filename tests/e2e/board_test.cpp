// The demo board that comes with Quillon, called as a new user would: Alt-D and Enter on
// a fresh home, and the same board as a telnet server reached through the virtual modem.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "board/demo_files.h"
#include "board/welcome_art.h"
#include "config/config_record.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

namespace fs = std::filesystem;

// A new program directory whose one file is the IEMSI records with the default record's
// name filled in (a new directory has none, and then no login is tried), and a directory
// to start in.
struct Home {
  TempDir root{"board-e2e"};
  std::string path = root.File("home/"), down = root.File("down/");
  Home() {
    fs::create_directories(path);
    fs::create_directories(down);
    IemsiRecord records[kIemsiSlots] = {};
    records[0].MenuName = "~Default";
    records[0].HotKey = 'D';
    records[0].UserName = "Dana Demo";
    std::ofstream(path + "Quillon.EMS", std::ios::binary)
        .write(reinterpret_cast<const char*>(records), sizeof records);
  }
};

std::string BoardBinary() { return std::string(QUILLON_BUILD_DIR) + "/quillon-board"; }

// The art's top row as the terminal shows it: each cell's glyph.
std::vector<std::string> ArtTopRow() {
  board::ArtCell cells[board::kArtCols];
  board::ArtRow(0, cells);
  std::vector<std::string> glyphs;
  for (const board::ArtCell& c : cells) glyphs.emplace_back(c.utf8);
  return glyphs;
}

// The screen's first row split into its 80 cells (UTF-8 glyphs; blanks past the text).
std::vector<std::string> TopRowCells(const std::string& screen) {
  const std::string row = screen.substr(0, screen.find('\n'));
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t n = 1;
    const auto b = static_cast<unsigned char>(row[i]);
    if (b >= 0xF0)
      n = 4;
    else if (b >= 0xE0)
      n = 3;
    else if (b >= 0xC0)
      n = 2;
    cells.push_back(row.substr(i, n));
    i += n;
  }
  while (cells.size() < board::kArtCols) cells.emplace_back(" ");
  return cells;
}

TEST(DemoBoard, FirstCallLoginArtDownloadAndGoodbye) {
  Home h;
  SessionOptions o;
  o.home = h.path;
  o.cwd = h.down;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  // The new phonebook's first entry is the demo board.
  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("  0 Quillon demo board")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Press a key to continue..")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Press any key to continue...")) << s.Screen();
  const std::vector<std::string> want = ArtTopRow(), got = TopRowCells(s.Screen());
  ASSERT_EQ(got.size(), want.size()) << s.Screen();
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(got[i], want[i]) << "column " << i + 1 << "\n" << s.Screen();
  s.Key("Enter");
  // The IEMSI login brought the name: no name prompt.
  ASSERT_TRUE(s.WaitFor("Hello, Dana Demo!")) << s.Screen();
  EXPECT_EQ(s.Screen().find("What is your name?"), std::string::npos);
  EXPECT_NE(s.ReadHomeFile("Quillon.log").find("IEMSI: Handshake ok."), std::string::npos)
      << s.ReadHomeFile("Quillon.log");

  s.Type("F");
  ASSERT_TRUE(s.WaitFor("D = download both")) << s.Screen();
  s.Type("D");
  ASSERT_TRUE(s.WaitFor("Ready... Press a key...", 30000)) << s.Screen();
  s.Key("Space");
  ASSERT_TRUE(s.WaitFor("Download done.", 30000)) << s.Screen() << s.ReadHomeFile("Quillon.log");
  // The new home's download folder, not the directory the program started in.
  EXPECT_EQ(ReadFile(h.path + "download/" + board::kTextFileName), board::DemoTextFile());
  EXPECT_EQ(ReadFile(h.path + "download/" + board::kBinaryFileName), board::DemoBinaryFile());
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("D = download both")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Your choice:")) << s.Screen();
  s.Type("G");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
  EXPECT_TRUE(s.WaitForHomeFile("Quillon.log", "STOP: ")) << s.ReadHomeFile("Quillon.log");
}

// The board as a telnet server: the modem's telnet call tells it the terminal type, so it
// does not ask; the login and the menu read as on the direct call.
TEST(DemoBoard, ListeningBoardThroughTheModemsTelnetPath) {
  Home h;
  const std::string portFile = h.down + "board.port", log = h.down + "board.log";
  const int port = StartServer(BoardBinary() + " --listen 0 --calls 1 --timeout 60 --port-file " +
                                   portFile + " --log " + log + " >/dev/null",
                               portFile);
  ASSERT_GT(port, 0);
  SessionOptions o;
  o.home = h.path;
  o.cwd = h.down;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:" + std::to_string(port));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Press any key to continue...")) << s.Screen();
  EXPECT_EQ(TopRowCells(s.Screen()), ArtTopRow()) << s.Screen();
  EXPECT_NE(ReadFile(log).find("call 1: terminal type ANSI"), std::string::npos) << ReadFile(log);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Hello, Dana Demo!")) << s.Screen();
  s.Type("G");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    return ReadFile(log).find("stopped") != std::string::npos;
  })) << ReadFile(log);
  EXPECT_NE(ReadFile(log).find("call 1: ended: goodbye"), std::string::npos) << ReadFile(log);
}

}  // namespace
}  // namespace quillon::e2e
