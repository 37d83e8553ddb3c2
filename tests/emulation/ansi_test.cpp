#include "emulation/ansi.h"

#include <gtest/gtest.h>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::CheckCase;
using emutest::ScreenCase;
using emutest::Terminal;

const std::string kEsc = "\x1b";

TEST(Ansi, ScreenTable) {
  const ScreenCase cases[] = {
      {.name = "text and CR LF",
       .input = "ab\r\ncd",
       .x = 3,
       .y = 2,
       .row = 1,
       .rowText = "ab",
       .capture = "ab\r\ncd"},
      {.name = "text wraps at the last column", .input = std::string(81, 'x'), .x = 2, .y = 2},
      {.name = "up one", .input = kEsc + "[5;10H" + kEsc + "[A", .x = 10, .y = 4},
      {.name = "up stops at row 1", .input = kEsc + "[3;10H" + kEsc + "[9A", .x = 10, .y = 1},
      {.name = "parameters wrap modulo 256", .input = kEsc + "[10;1H" + kEsc + "[257A", .y = 9},
      {.name = "down stops at the last row", .input = kEsc + "[20;1H" + kEsc + "[9B", .y = 24},
      {.name = "left three, captured as backspaces",
       .input = kEsc + "[5;10H" + kEsc + "[3D",
       .x = 7,
       .y = 5,
       .capture = "\b\b\b"},
      {.name = "right at the last column still captures",
       .input = kEsc + "[1;80H" + kEsc + "[3C",
       .x = 80,
       .capture = "   "},
      {.name = "row and column", .input = kEsc + "[10;20H", .x = 20, .y = 10},
      {.name = "a single parameter is the row", .input = kEsc + "[5H", .x = 1, .y = 5},
      {.name = "no parameter is home", .input = "abc" + kEsc + "[H", .x = 1, .y = 1},
      {.name = "empty row is row 1", .input = kEsc + "[3;3H" + kEsc + "[;10f", .x = 10, .y = 1},
      {.name = "position outside the area is ignored",
       .input = kEsc + "[3;3H" + kEsc + "[25;1H",
       .x = 3,
       .y = 3},
      {.name = "ESC with another letter shows the letter",
       .input = kEsc + "XY",
       .row = 1,
       .rowText = "XY"},
      {.name = "ESC ESC [ opens a sequence",
       .input = kEsc + kEsc + "[4C",
       .x = 5,
       .row = 1,
       .rowText = ""},
      {.name = "?25h ends at its h: the next word shows whole",
       .input = kEsc + "[?25hHello",
       .x = 6,
       .y = 1,
       .row = 1,
       .rowText = "Hello"},
      {.name = "SGR 0 resets the foreground index: 1 after it is bright white",
       .input = kEsc + "[31m" + kEsc + "[0m" + kEsc + "[1m",
       .attr = 15},
      {.name = "... as art writes it: 1;30, 0, then 1",
       .input = kEsc + "[1;30mgrey" + kEsc + "[0m " + kEsc + "[1mwhite",
       .attr = 15},
      {.name = "5 then 1 stops blinking", .input = kEsc + "[5m" + kEsc + "[1m", .attr = 0x0F},
      {.name = "... until 32", .input = kEsc + "[5m" + kEsc + "[1m" + kEsc + "[32m", .attr = 0x8A},
      {.name = "all parameters apply in order", .input = kEsc + "[1;44;33m", .attr = 0x1E},
      {.name = "background keeps blink", .input = kEsc + "[5;31m" + kEsc + "[42m", .attr = 0xA4},
      {.name = "underline is blue", .input = kEsc + "[4m", .attr = 0x01},
      {.name = "bold underline is light blue", .input = kEsc + "[1;4m", .attr = 0x09},
      {.name = "reverse", .input = kEsc + "[44;7m", .attr = 0x70},
      {.name = "empty m is 0", .input = kEsc + "[31m" + kEsc + "[m", .attr = 7},
      {.name = "beyond 16 parameters the surplus is ignored",
       .input = kEsc + "[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;32m",
       .attr = 15},
      {.name = "K erases to the end of the row",
       .input = "abcdef" + kEsc + "[1;3H" + kEsc + "[K",
       .x = 3,
       .row = 1,
       .rowText = "ab"},
      {.name = "1K blanks left of the cursor",
       .input = "abcdef" + kEsc + "[1;4H" + kEsc + "[1K",
       .x = 4,
       .row = 1,
       .rowText = "   def"},
      {.name = "2K erases the row",
       .input = "abcdef" + kEsc + "[1;4H" + kEsc + "[2K",
       .x = 4,
       .row = 1,
       .rowText = ""},
      {.name = "J erases whole rows from the cursor's row",
       .input = "ab\r\ncd\r\nef" + kEsc + "[2;2H" + kEsc + "[J",
       .x = 2,
       .y = 2,
       .row = 2,
       .rowText = ""},
      {.name = "J leaves the rows above",
       .input = "ab\r\ncd\r\nef" + kEsc + "[2;2H" + kEsc + "[J",
       .row = 1,
       .rowText = "ab"},
      {.name = "1J erases up to the cursor's row",
       .input = "ab\r\ncd\r\nef" + kEsc + "[2;2H" + kEsc + "[1J",
       .x = 2,
       .y = 2,
       .row = 3,
       .rowText = "ef"},
      {.name = "2J with type 4 keeps the cursor",
       .input = kEsc + "[5;10HX" + kEsc + "[2J",
       .x = 11,
       .y = 5,
       .row = 5,
       .rowText = ""},
      {.name = "u before any s stays", .input = "ab" + kEsc + "[u", .x = 3, .y = 1},
      {.name = "s and u",
       .input = kEsc + "[3;4H" + kEsc + "[s" + kEsc + "[H" + kEsc + "[u",
       .x = 4,
       .y = 3},
      {.name = "tab writes eight blanks", .input = "\t", .x = 9, .capture = "        "},
      {.name = "backspace is not destructive",
       .input = "ab\b",
       .x = 2,
       .row = 1,
       .rowText = "ab",
       .capture = "ab\b"},
      {.name = "form feed clears", .input = "ab\x0c", .x = 1, .row = 1, .rowText = ""},
      {.name = "NUL and ESC show nothing", .input = std::string("a\0b", 3) + kEsc, .x = 3},
      {.name = "6n reports row and column",
       .input = kEsc + "[5;10H" + kEsc + "[6n",
       .reply = "\x1b[5;10R"},
      {.name = "other status requests get no answer", .input = kEsc + "[5n", .reply = ""},
      {.name = "music shows nothing, not even its end",
       .input = "a" + kEsc + "[MP64\x0e" + "b",
       .x = 3,
       .row = 1,
       .rowText = "ab",
       .capture = "ab"},
  };
  for (const auto& c : cases) CheckCase(terminal::Ansi, c);
}

TEST(Ansi, FullEraseLeavesTheCursorByType) {
  const ScreenCase bbs = {.name = "2J with type 3 goes home",
                          .input = kEsc + "[5;10HX" + kEsc + "[2J",
                          .x = 1,
                          .y = 1,
                          .row = 5,
                          .rowText = ""};
  CheckCase(terminal::AnsiBbs, bbs);
}

TEST(Ansi, CursorReportIsPendingUntilTaken) {
  Terminal t(terminal::Ansi);
  t.Feed(kEsc + "[5;10H" + kEsc + "[6");
  EXPECT_FALSE(t.emu->EmuReplyPending());
  t.Feed("n");
  ASSERT_TRUE(t.emu->EmuReplyPending());
  EXPECT_EQ(t.emu->EmuTakeReply(), "\x1b[5;10R");
  EXPECT_FALSE(t.emu->EmuReplyPending());
}

TEST(Ansi, ColoursLandInTheCells) {
  Terminal t(terminal::Ansi);
  t.Feed(kEsc + "[1;31mR" + kEsc + "[0;44mB");
  EXPECT_EQ(t.At(1, 1).ch, 'R');
  EXPECT_EQ(t.At(1, 1).attr, 0x0C);
  EXPECT_EQ(t.At(2, 1).attr, 0x17);
}

TEST(Ansi, LongSequenceWrapsItsBufferSafely) {
  Terminal t(terminal::Ansi);
  t.Feed(kEsc + "[" + std::string(600, '7') + "m" + "z");
  EXPECT_EQ(t.Row(1), "z");
}

}  // namespace
}  // namespace quillon
