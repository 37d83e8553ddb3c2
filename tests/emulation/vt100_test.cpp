#include "emulation/vt100.h"

#include <gtest/gtest.h>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::CheckCase;
using emutest::ScreenCase;
using emutest::Terminal;

const std::string kEsc = "\x1b";

void FillRows(Terminal& t) { t.FillRows(); }

TEST(Vt100, ScreenTable) {
  const ScreenCase cases[] = {
      {.name = "tab from column 1 to the stop at 8", .input = "\t", .x = 8, .capture = "       "},
      {.name = "tab on a stop does nothing", .input = "\t\t", .x = 8, .capture = "       "},
      {.name = "cleared stop: on to 16", .input = "\t" + kEsc + "[g\t", .x = 16},
      {.name = "all stops cleared: to the last column", .input = kEsc + "[3g\t", .x = 80},
      {.name = "ESC H sets a stop", .input = kEsc + "[1;5H" + kEsc + "H\r\t", .x = 5},
      {.name = "ESC 7 then D is an index",
       .input = kEsc + "[3;5H" + kEsc + "7D",
       .x = 5,
       .y = 4,
       .row = 3,
       .rowText = ""},
      {.name = "ESC E is CR LF", .input = "ab" + kEsc + "E", .x = 1, .y = 2},
      {.name = "ESC N and O end the command", .input = kEsc + "NA", .row = 1, .rowText = "A"},
      {.name = "ESC ( B skips the B", .input = kEsc + "(BA", .row = 1, .rowText = "A"},
      {.name = "ESC # 8 skips the 8", .input = kEsc + "#8A", .row = 1, .rowText = "A"},
      {.name = "ESC Z", .input = kEsc + "Z", .reply = "\x1b[?1;0c"},
      {.name = "ESC [c", .input = kEsc + "[c", .reply = "\x1b[?1;0c"},
      {.name = "ESC [0c", .input = kEsc + "[0c", .reply = "\x1b[?1;0c"},
      {.name = "ESC [5n", .input = kEsc + "[5n", .reply = "\x1b[0n"},
      {.name = "ESC [15n", .input = kEsc + "[15n", .reply = "\x1b[?10n"},
      {.name = "ESC [7n has no answer", .input = kEsc + "[7n", .reply = ""},
      {.name = "ESC [6n", .input = kEsc + "[5;10H" + kEsc + "[6n", .reply = "\x1b[5;10R"},
      {.name = "ESC M on row 5 moves up", .input = kEsc + "[5;3H" + kEsc + "M", .x = 3, .y = 4},
      {.name = "K also blanks left of the cursor",
       .input = "abcdefghijkl" + kEsc + "[1;10H" + kEsc + "[K",
       .x = 9,
       .row = 1,
       .rowText = "abcdefgh"},
      {.name = "K in column 1 erases the row",
       .input = "abc\r" + kEsc + "[K",
       .x = 1,
       .row = 1,
       .rowText = ""},
      {.name = "1K",
       .input = "abcdef" + kEsc + "[1;4H" + kEsc + "[1K",
       .x = 4,
       .row = 1,
       .rowText = "   def"},
      {.name = "2K",
       .input = "abcdef" + kEsc + "[1;4H" + kEsc + "[2K",
       .x = 4,
       .row = 1,
       .rowText = ""},
      {.name = "no wrap: the last column is overwritten",
       .input = kEsc + "[1;78Habcd",
       .x = 80,
       .y = 1,
       .row = 1,
       .rowText = std::string(77, ' ') + "abd"},
      {.name = "CR LF continues on the next row",
       .input = kEsc + "[1;80Hab\r\nc",
       .x = 2,
       .y = 2,
       .row = 2,
       .rowText = "c"},
      {.name = "right captures only the columns moved",
       .input = kEsc + "[1;78H" + kEsc + "[5C",
       .x = 80,
       .capture = "  "},
      {.name = "left and up stop at 1",
       .input = kEsc + "[3;3H" + kEsc + "[9D" + kEsc + "[9A",
       .x = 1,
       .y = 1},
      {.name = "down stops at the last row", .input = kEsc + "[30B", .y = 24},
      {.name = "row and column", .input = kEsc + "[10;20H", .x = 20, .y = 10},
      {.name = "single parameter is the row", .input = kEsc + "[5f", .x = 1, .y = 5},
      {.name = "home", .input = "abc" + kEsc + "[H", .x = 1, .y = 1},
      {.name = "J keeps the cursor",
       .input = "ab\r\ncd" + kEsc + "[1;2H" + kEsc + "[J",
       .x = 2,
       .y = 1,
       .row = 2,
       .rowText = ""},
      {.name = "2J keeps the cursor",
       .input = "ab" + kEsc + "[2J",
       .x = 3,
       .row = 1,
       .rowText = ""},
      {.name = "m uses the last parameter only", .input = kEsc + "[1;5m", .attr = 0x87},
      {.name = "bold", .input = kEsc + "[1m", .attr = 15},
      {.name = "underline", .input = kEsc + "[4m", .attr = 0x20},
      {.name = "reverse", .input = kEsc + "[7m", .attr = 0x70},
      {.name = "normal", .input = kEsc + "[7m" + kEsc + "[m", .attr = 7},
      {.name = "modes and regions are ignored",
       .input = kEsc + "[?7h" + kEsc + "[1;5rA",
       .x = 2,
       .y = 1,
       .row = 1,
       .rowText = "A"},
      {.name = "backspace and capture", .input = "ab\b", .x = 2, .capture = "ab\b"},
  };
  for (const auto& c : cases) CheckCase(terminal::Vt100, c);
}

TEST(Vt100, ReverseIndexAndIndexScroll) {
  const ScreenCase cases[] = {
      {.name = "ESC M on row 1 pushes the screen down",
       .input = kEsc + "[1;3H" + kEsc + "M",
       .x = 3,
       .y = 1,
       .row = 1,
       .rowText = ""},
      {.name = "... row 2 holds the old row 1",
       .input = kEsc + "M",
       .row = 2,
       .rowText = std::string(80, 'a')},
      {.name = "ESC D on the last row scrolls up",
       .input = kEsc + "[24;5H" + kEsc + "D",
       .x = 5,
       .y = 24,
       .row = 23,
       .rowText = std::string(80, 'x')},
  };
  for (const auto& c : cases) CheckCase(terminal::Vt100, c, FillRows);
}

TEST(Vt100, TabStopsSurviveSequencesAndResetRestoresThem) {
  Terminal t(terminal::Vt100);
  t.Feed(kEsc + "[3g");
  EXPECT_FALSE(t.emu->vt100().TabStop(8));
  t.emu->SelectEmulation(terminal::Vt100);
  for (int c = 8; c <= 128; c += 8) EXPECT_TRUE(t.emu->vt100().TabStop(c)) << c;
  EXPECT_FALSE(t.emu->vt100().TabStop(9));
}

}  // namespace
}  // namespace quillon
