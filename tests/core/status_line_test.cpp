/*
 * Draws the status line and the information windows on a test screen and compares the resulting
 * cells and text with literal expectations. For the status line, a test fills in a session, calls
 * DrawStatusLine and reads back the bottom screen row, or checks that cursor, colour and output
 * window are as they should be afterwards. The windows block until a key arrives, so their
 * contents are captured from an idle hook, which then types the key that lets the call return.
 * Console positions and viewports count from 1, while video cells count from 0.
 */
#include "core/status_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "core/info_screens.h"
#include "screen_env.h"

namespace quillon {
namespace {

// The session starts without a carrier, at 2400 and with terminal type 2, which the status line
// shows as TTY; tests change only what they are about.
struct Env : ScreenEnv {
  SessionState s;

  Env() {
    s.menuKeyName = "Alt-M ";
    s.speed = 2400;
    s.terminalType = 2;
  }
  // The status row's text; every cell must carry the status colour.
  std::string StatusRow() const {
    // Trailing blanks are trimmed after the colour check, so expected strings end at the last
    // visible character although all 80 cells must be coloured.
    const int row = fp.video.Rows() - 1;
    for (int c = 0; c < 80; ++c) EXPECT_EQ(fp.video.At(c, row).attr, kStatusAttr) << c;
    std::string text = fp.video.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Looks at the screen when the window waits for its key.
  std::string ShownWhileWaiting(const std::function<void()>& show) {
    std::string dump;
    // The dump has to be taken before Enter is typed, because that key closes the window and its
    // text would be gone once show() returns.
    idle.onIdle = [&] {
      dump = fp.video.Dump();
      fp.keyboard.Type(key::Enter);
    };
    show();
    return dump;
  }
};

TEST(StatusLineTest, Offline) {
  Env e;
  e.fp.console.SetWindow(1, 1, 80, 24);
  e.fp.console.GotoXY(10, 5);
  e.fp.console.SetTextAttr(0x07);
  DrawStatusLine(e.wm, e.s, "Not shown offline");
  // The speed is right-aligned in five columns, so 2400 has one extra blank before it, and the
  // system name is dropped while there is no carrier.
  EXPECT_EQ(e.StatusRow(), " Menu: Alt-M  \xB3 * OffLine * \xB3  2400 8N1 \xB3 TTY       \xB3");
  EXPECT_EQ(e.fp.console.WhereX(), 10);
  EXPECT_EQ(e.fp.console.WhereY(), 5);
  EXPECT_EQ(e.fp.console.TextAttr(), 0x07);
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, 24}));
  EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
}

// 25 lines shown where 50 are set: the status line says why where it has room.
TEST(StatusLineTest, SaysWhyFiftyLinesAreNotShown) {
  Env e;
  // A host of 30 rows cannot hold the 50 lines that the setup asks for next.
  e.fp.video.SetHostSize(80, 30);
  e.setup.SetTextMode(true);
  DrawStatusLine(e.wm, e.s, "");
  const std::string row = e.StatusRow();
  EXPECT_EQ(row.substr(0, 53), " Menu: Alt-M  \xB3 * OffLine * \xB3  2400 8N1 \xB3 TTY       \xB3");
  // The normal fields take columns 0 to 52. The 21 characters of the notice start at column 58 and
  // end at 78.
  EXPECT_EQ(row.substr(58), "50 lines need 50 rows");
  e.s.carrier = true;  // a board's long name goes first
  DrawStatusLine(e.wm, e.s, "A Board With A Name");
  // The name starts at column 54 and its 19 characters reach column 72, across the place where the
  // notice would begin.
  EXPECT_EQ(e.StatusRow().find("50 lines"), std::string::npos);
}

TEST(StatusLineTest, OnlineShowsTimeAndSystem) {
  Env e;
  e.fp.clock.Set(2024, 5, 1, 10, 0, 0);
  e.s.carrier = true;
  // The start must be stored before the clock advances: the display is the difference, here 3723
  // seconds, or 01:02:03.
  e.s.onlineStart = SecondsSinceMidnight(e.fp.clock);
  e.s.speed = 19200;
  e.s.eightN1 = false;
  e.s.terminalType = 5;
  e.fp.clock.AdvanceMs((1 * 3600 + 2 * 60 + 3) * 1000);
  DrawStatusLine(e.wm, e.s, "Quillon Support BBS");
  EXPECT_EQ(
      e.StatusRow(),
      " Menu: Alt-M  \xB3 C: 01:02:03 \xB3 19200 7E1 \xB3 AVATAR/0+ \xB3 Quillon Support BBS");
}

// A UTF-8 call says so after the emulation; a CP437 call shows the line as it always was.
TEST(StatusLineTest, AUtf8CallIsShownAfterTheTerminal) {
  Env e;
  e.s.carrier = true;
  e.s.utf8 = true;
  // The clock does not move after this, so the elapsed time is exactly 00:00:00.
  e.s.onlineStart = SecondsSinceMidnight(e.fp.clock);
  DrawStatusLine(e.wm, e.s, "Unix host");
  EXPECT_EQ(
      e.StatusRow(),
      " Menu: Alt-M  \xB3 C: 00:00:00 \xB3  2400 8N1 \xB3 TTY       \xB3 UTF-8 \xB3 Unix host");
}

TEST(StatusLineTest, DoorwayModeAndTerminalNames) {
  // Indexed by terminal type, with an empty entry for 0, which the loop skips. Names are padded to
  // nine characters so that the closing bar stays in the same column.
  const char* names[] = {"",          "DEBUG    ", "TTY      ", "ANSI BBS ", "ANSI     ",
                         "AVATAR/0+", "VT100    ", "VT52 (?) ", "EXTERNAL "};
  for (std::uint8_t t = 1; t <= 8; ++t) {
    Env e;
    e.s.doorway = true;
    e.s.terminalType = t;
    e.s.speed = 300;
    DrawStatusLine(e.wm, e.s, "");
    // The doorway text is 14 characters wide, just like the menu hint it replaces, so the fields
    // after it do not shift.
    std::string want =
        std::string(" Doorway mode \xB3 * OffLine * \xB3   300 8N1 \xB3 ") + names[t] + " \xB3";
    EXPECT_EQ(e.StatusRow(), want);
  }
}

TEST(StatusLineTest, LongNameIsCutAtTheScreenEdge) {
  Env e;
  e.s.carrier = true;
  e.fp.console.GotoXY(3, 3);
  const auto before = e.fp.video.RowText(0);
  DrawStatusLine(e.wm, e.s, std::string(60, 'N'));
  // From column 54 only 26 of the 60 letters fit, the last in the bottom right cell. Ordinary
  // console output there would move on to a new line and scroll the screen.
  EXPECT_EQ(e.fp.video.At(79, 24), (Cell{'N', kStatusAttr}));
  EXPECT_EQ(e.fp.video.RowText(0), before);  // nothing scrolled
}

TEST(StatusLineTest, OutputWindowAfterwards) {
  struct Case {
    bool split, fifty;
    int bottom;
  } cases[] = {{false, false, 24}, {true, false, 24}, {false, true, 49}, {true, true, 24}};
  // The bottom is the row above the status line, 24 or 49, except that a split screen on 50 rows
  // keeps it at 24. The status line itself stays on the last row either way, where column 1 holds
  // the M of "Menu".
  for (const Case& c : cases) {
    Env e;
    if (c.fifty) e.fp.video.SetRows(50);
    e.s.splitScreen = c.split;
    DrawStatusLine(e.wm, e.s, "");
    EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, c.bottom}));
    EXPECT_EQ(e.fp.video.At(1, e.fp.video.Rows() - 1).ch, 'M');
  }
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so the tests of this fixture do not see each other's
    // help files.
    dir_ = std::filesystem::temp_directory_path() /
           ("quillon_help_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Dir() const { return dir_.string() + "/"; }
  void WriteHelp(const std::string& name, const std::string& text) {
    // Binary mode keeps the CR LF pairs as given, and the temporary stream is closed at the end of
    // the statement, so the file is complete before it is read.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::filesystem::path dir_;
};

TEST_F(HelpTest, FirstTwentyLinesAndFullLines) {
  Env e;
  std::string text;
  for (int i = 1; i <= 25; ++i) {
    std::string line = "line " + std::to_string(i);
    // 78 characters exactly fill the window between its two borders, the case where a wrap plus
    // the line end could leave an empty row.
    if (i == 3) line = std::string(78, '=');
    if (i == 5) line = std::string(90, 'x');  // longer than 80: the rest is skipped
    text += line + "\r\n";
  }
  WriteHelp("QUILLON.HLP", text);  // found without regard to case
  const std::string shown = e.ShownWhileWaiting([&] { ShowHelp(e.wm, Dir()); });
  std::vector<std::string> rows;
  std::string row;
  for (char c : shown) {
    if (c == '\n')
      rows.push_back(row), row.clear();
    else
      row += c;
  }
  // Stops the test here on a wrong count, since the checks below index rows directly.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(0, 20), "\xC9\xCD(Quillon 2.0 help)");
  EXPECT_EQ(rows[1], "\xBAline 1" + std::string(72, ' ') + "\xBA");
  EXPECT_EQ(rows[3], "\xBA" + std::string(78, '=') + "\xBA");
  EXPECT_EQ(rows[4].substr(0, 7), "\xBAline 4");  // no empty row after the full line
  // 80 characters of line 5 fill one row and two more on the next.
  EXPECT_EQ(rows[5], "\xBA" + std::string(78, 'x') + "\xBA");
  EXPECT_EQ(rows[6].substr(0, 3), "\xBAxx");
  EXPECT_EQ(rows[7].substr(0, 7), "\xBAline 6");
  EXPECT_EQ(rows[21].substr(0, 8), "\xBAline 20");
  EXPECT_EQ(rows[22].substr(0, 31), "\xBA Press [ANY KEY] to continue..");
  EXPECT_EQ(shown.find("line 21"), std::string::npos);
  EXPECT_EQ(e.fp.video.RowText(3), std::string(80, ' '));  // closed again
}

TEST_F(HelpTest, MissingFile) {
  Env e;
  // No help file was written to the directory, so the error window must appear in place of the
  // help window, whose title ends in "help)".
  const std::string shown = e.ShownWhileWaiting([&] { ShowHelp(e.wm, Dir()); });
  EXPECT_NE(shown.find("(ERROR)"), std::string::npos);
  EXPECT_NE(shown.find(" Sorry, no help available! "), std::string::npos);
  EXPECT_EQ(shown.find("help)"), std::string::npos);
}

TEST(InfoScreensTest, AboutKeepsTheGlyphByte) {
  Env e;
  std::string shown;
  Cell glyph;
  e.idle.onIdle = [&] {
    shown = e.fp.video.Dump();
    // The cell is read directly because its colour is checked as well as its byte, and it must be
    // read before the key closes the window.
    glyph = e.fp.video.At(1 + 40, 7 + 4);
    e.fp.keyboard.Type('x');
  };
  ShowAbout(e.wm);
  EXPECT_NE(shown.find("(About)"), std::string::npos);
  EXPECT_NE(shown.find("Vantorix Quillon package"), std::string::npos);
  EXPECT_NE(shown.find("Release: 8 Jun 1992"), std::string::npos);
  EXPECT_EQ(glyph, (Cell{0xE2, e.setup.Set(1).lineAttr}));
  EXPECT_EQ(e.fp.video.At(0, 6).ch, ' ');
}

TEST(InfoScreensTest, GeneralInfo) {
  Env e;
  // Ports are stored from 0 and shown from 1, so this one appears as Comport 2.
  e.s.port = 1;
  e.s.realSpeed = 38400;
  e.s.lastResult = "CONNECT 2400";
  e.s.delAsBackspace = true;
  const std::string shown = e.ShownWhileWaiting([&] {
    ShowGeneralInfo(e.wm, e.s, GeneralInfo{"ANSI BBS", "BOARD", "Quillon Support"});
  });
  // Each expected text begins with the border character, which also pins it to the window's left
  // edge.
  for (const char* line :
       {"\xBA Current settings:", "\xBA   Comport        : 2 ",
        "\xBA   Speed          : 2400, real: 38400 ", "\xBA   TerminalType   : ANSI BBS ",
        "\xBA   Key file used  : BOARD.KEY ", "\xBA   Keyboard mode  : Normal ",
        "\xBA   BackSpace sends: DEL ", "\xBA   Bit 8 is       : Used ",
        "\xBA   Got resultstr  : CONNECT 2400 ", "\xBA   Last called    : Quillon Support ",
        "\xBA   Screenlength   : 25 ", "\xBA   4Dos detected  : No 4Dos found.. ",
        "\xBA   Desqview       : not used. "})
    EXPECT_NE(shown.find(line), std::string::npos) << line;
}

TEST(InfoScreensTest, CreditsAndBirthday) {
  Env e;
  std::string credits = e.ShownWhileWaiting([&] { ShowCredits(e.wm); });
  EXPECT_NE(credits.find("(Vantorix)"), std::string::npos);
  EXPECT_NE(credits.find("https://quillon.example.org"), std::string::npos);
  EXPECT_NE(credits.find("free software"), std::string::npos);
  // The second call installs its own idle hook, so this text comes from the birthday window alone.
  std::string birthday = e.ShownWhileWaiting([&] { ShowBirthday(e.wm); });
  EXPECT_NE(birthday.find("(Congratulations)"), std::string::npos);
  EXPECT_NE(birthday.find("C O N G R A T U L A T I O N S ! !"), std::string::npos);
  EXPECT_NE(birthday.find("         Vantorix Software"), std::string::npos);
}

}  // namespace
}  // namespace quillon
