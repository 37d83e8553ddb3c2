/*
 * Feeds byte strings to the ANSI emulations and compares the resulting screen with expected cells,
 * cursor, colour, capture text and reply. Nearly all of it is table driven: a case holds an input
 * and the results it pins, and CheckCase plays it against a terminal type, optionally after a
 * setup function has filled the screen. Fields a case leaves out are not compared, which is why
 * two cases often share one input and look at different rows. Tests that need to look between two
 * pieces of input, or at single cells, drive a Terminal by hand. Columns and rows count from 1,
 * and the area is 80 by 24.
 */
#include "emulation/ansi.h"

#include <gtest/gtest.h>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::CheckCase;
using emutest::kEsc;
using emutest::ScreenCase;
using emutest::Terminal;

// Basic behaviour of the plain ANSI type: text, cursor moves, colours, erasing, save and restore,
// tabs, status requests and tunes. The capture strings matter as much as the screen, because some
// moves are recorded as text: three columns left become three backspaces, and three columns right
// become three blanks even when the cursor already stands in column 80 and cannot move.
TEST(Ansi, ScreenTable) {
  // The attr values are PC attribute bytes: foreground in bits 0 to 2, bright in bit 3, background
  // in bits 4 to 6, blink in bit 7. So 1;44;33 gives 0x1E, background 1 with foreground 6 plus 8.
  // Blink is remembered while bold hides it: 5 then 1 gives 0x0F, and a following 32 brings it
  // back as 0x8A. Parameters are kept modulo 256, so 257 moves up one row, from 10 to 9. Seventeen
  // parameters lose the last one, so the 32 after sixteen 1s leaves 15 and not 0x0A.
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
  // Inputs with a NUL need the length given to std::string, since a plain literal would end there.
  // A hex escape followed by a letter such as b is split into two literals, because b would
  // otherwise be read as another hex digit.
  for (const auto& c : cases) CheckCase(terminal::Ansi, c);
}

// What a Unix host sends an "ansi" terminal, beyond what boards send.
TEST(Ansi, HostSequencesTable) {
  // Full rows as FillRows leaves them: row 1 holds a, row 2 b, and so on down to x in row 24. A
  // letter found in another row therefore tells how far that row has moved.
  const std::string a80(80, 'a'), b80(80, 'b'), c80(80, 'c'), d80(80, 'd');
  // Inserting two lines at row 2 moves the b row to row 4, while deleting two there brings the d
  // row up to row 2. ESC [M without a parameter is ambiguous, and the byte after it decides: ESC
  // or CR makes it a delete-line and is then handled itself, while T starts a tune. The position
  // of Z shows the difference. After the delete-line the CR has gone to column 1, so Z lands
  // there; after the tune the CR was swallowed as its end, so Z lands in column 5, where the
  // cursor stood.
  const ScreenCase cases[] = {
      {.name = "ESC 8 is ESC [u's place",
       .input = kEsc + "[3;4H" + kEsc + "[s" + kEsc + "[H" + kEsc + "8",
       .x = 4,
       .y = 3},
      {.name = "inserted characters push the row's end off",
       .input = kEsc + "[1;78H" + kEsc + "[5@",
       .x = 78,
       .row = 1,
       .rowText = std::string(77, 'a')},
      {.name = "delete more than the row holds",
       .input = kEsc + "[1;3H" + kEsc + "[200P",
       .x = 3,
       .row = 1,
       .rowText = "aa"},
      {.name = "erase characters stops at the row's end",
       .input = kEsc + "[1;79H" + kEsc + "[9X",
       .row = 1,
       .rowText = std::string(78, 'a')},
      {.name = "insert lines: the row is blank",
       .input = kEsc + "[2;5H" + kEsc + "[2L",
       .x = 1,
       .y = 2,
       .row = 3,
       .rowText = ""},
      {.name = "insert lines: the rows move down",
       .input = kEsc + "[2;5H" + kEsc + "[2L",
       .row = 4,
       .rowText = b80},
      {.name = "delete lines with a parameter",
       .input = kEsc + "[2;5H" + kEsc + "[2M",
       .x = 1,
       .y = 2,
       .row = 2,
       .rowText = d80},
      {.name = "... blank rows come in at the bottom",
       .input = kEsc + "[2;5H" + kEsc + "[2M",
       .row = 23,
       .rowText = ""},
      {.name = "ESC [M and ESC: a delete-line, and the next sequence works",
       .input = kEsc + "[2;5H" + kEsc + "[M" + kEsc + "[5;6H",
       .x = 6,
       .y = 5,
       .row = 2,
       .rowText = c80},
      {.name = "ESC [M and CR: a delete-line, and the CR works",
       .input = kEsc + "[2;5H" + kEsc + "[M\rZ",
       .x = 2,
       .y = 2,
       .row = 2,
       .rowText = "Z" + std::string(79, 'c')},
      {.name = "a tune stays a tune, its end swallowed",
       .input = kEsc + "[2;5H" + kEsc + "[MT200CDE\rZ",
       .x = 6,
       .y = 2,
       .row = 2,
       .rowText = "bbbbZ" + std::string(75, 'b')},
      {.name = "scroll up",
       .input = kEsc + "[3;4H" + kEsc + "[S",
       .x = 4,
       .y = 3,
       .row = 1,
       .rowText = b80},
      {.name = "scroll up: a blank bottom row",
       .input = kEsc + "[3;4H" + kEsc + "[S",
       .row = 24,
       .rowText = ""},
      {.name = "scroll down",
       .input = kEsc + "[3;4H" + kEsc + "[2T",
       .x = 4,
       .y = 3,
       .row = 3,
       .rowText = a80},
      {.name = "nel: CR and scroll up",
       .input = kEsc + "[24;4H\r" + kEsc + "[S",
       .x = 1,
       .y = 24,
       .row = 23,
       .rowText = std::string(80, 'x')},
  };
  // FillRows is the setup step, so the rows are full before the input arrives. On an empty screen
  // a shifted row and an erased one would look the same.
  for (const auto& c : cases) CheckCase(terminal::Ansi, c, emutest::FillRows);
}

// Saved positions, edits within a row, absolute columns and rows, tab stops and repeats, starting
// from an empty screen. Targets beyond the area are clamped here, column 200 to 80 and row 99 to
// 24, whereas the row and column sequence in ScreenTable ignores a position outside.
TEST(Ansi, CursorColumnsRowsTabsAndRepeat) {
  // The initial tab stops lie eight columns apart, at 9, 17 and so on. From column 3 one tab
  // forward reaches 9 and captures six blanks; from column 20 one tab back reaches 17 and two
  // reach 9. With the stop at 9 cleared, a tab from column 1 goes on to 17, and with no stops left
  // it runs to column 80. These sequences just move the cursor, but the tab byte writes eight
  // blanks over the text, which is why "abcdefghij" ends up with only ij visible. A repeat of 4
  // adds four copies to the x already written, leaving the cursor in column 6.
  const ScreenCase cases[] = {
      {.name = "ESC 7 and ESC 8",
       .input = "abc" + kEsc + "7def" + kEsc + "8X",
       .x = 5,
       .row = 1,
       .rowText = "abcXef"},
      {.name = "insert characters",
       .input = "abcdef\r" + kEsc + "[2@XY",
       .x = 3,
       .row = 1,
       .rowText = "XYabcdef"},
      {.name = "delete characters",
       .input = "abcdef\r" + kEsc + "[2P",
       .x = 1,
       .row = 1,
       .rowText = "cdef"},
      {.name = "erase characters",
       .input = "abcdef\r" + kEsc + "[2X",
       .x = 1,
       .row = 1,
       .rowText = "  cdef"},
      {.name = "column", .input = kEsc + "[5;10H" + kEsc + "[3G", .x = 3, .y = 5},
      {.name = "column with `", .input = kEsc + "[5;10H" + kEsc + "[20`", .x = 20, .y = 5},
      {.name = "column beyond the last",
       .input = kEsc + "[5;10H" + kEsc + "[200G",
       .x = 80,
       .y = 5},
      {.name = "row", .input = kEsc + "[5;10H" + kEsc + "[7d", .x = 10, .y = 7},
      {.name = "row beyond the last", .input = kEsc + "[5;10H" + kEsc + "[99d", .x = 10, .y = 24},
      {.name = "repeat",
       .input = "x" + kEsc + "[4b",
       .x = 6,
       .row = 1,
       .rowText = "xxxxx",
       .capture = "xxxxx"},
      {.name = "repeat with nothing written before",
       .input = kEsc + "[4b",
       .x = 1,
       .row = 1,
       .rowText = ""},
      {.name = "tab forward", .input = kEsc + "[1;3H" + kEsc + "[I", .x = 9, .capture = "      "},
      {.name = "two tabs forward", .input = kEsc + "[1;3H" + kEsc + "[2I", .x = 17},
      {.name = "tab forward stops at the last column",
       .input = kEsc + "[1;79H" + kEsc + "[I",
       .x = 80},
      {.name = "tab back", .input = kEsc + "[1;20H" + kEsc + "[Z", .x = 17},
      {.name = "two tabs back", .input = kEsc + "[1;20H" + kEsc + "[2Z", .x = 9},
      {.name = "tab back stops at column 1", .input = kEsc + "[1;5H" + kEsc + "[Z", .x = 1},
      {.name = "a tab stop set with ESC H",
       .input = kEsc + "[1;5H" + kEsc + "H\r" + kEsc + "[I",
       .x = 5},
      {.name = "one tab stop cleared",
       .input = kEsc + "[1;9H" + kEsc + "[g\r" + kEsc + "[I",
       .x = 17},
      {.name = "all tab stops cleared", .input = kEsc + "[3g" + kEsc + "[I", .x = 80},
      {.name = "ESC ( B chooses no character set",
       .input = "a" + kEsc + "(Bb" + kEsc + ")0c",
       .row = 1,
       .rowText = "abc"},
      {.name = "printer on and off are ignored",
       .input = kEsc + "[5ia" + kEsc + "[4i",
       .row = 1,
       .rowText = "a"},
      {.name = "the tab byte still writes eight blanks",
       .input = "abcdefghij\r\t",
       .x = 9,
       .row = 1,
       .rowText = "        ij"},
  };
  for (const auto& c : cases) CheckCase(terminal::Ansi, c);
}

// The codes that switch a rendition off, and the extended colours reduced to the 16 of a text
// screen. Switching off has to bring back what was there before: underline replaces the foreground
// with blue, yet 24 after 33;4 returns to 6.
TEST(Ansi, MoreRenditions) {
  // Reverse is a fixed 0x70, so 27 can only get back to 0x16 if the colours of 33;44 were kept
  // aside. Conceal copies the background into the foreground, hence 0x11. In the 256 colour cube,
  // 196 is 16 + 5 * 36, full red, and 21 is 16 + 5, full blue. White as a background becomes 7 and
  // not 15, because the fourth background bit is blink. A colour uses up its own parameters: in
  // 38;5;196;1 the 1 is still bold, and in the cut short 38;5 the 5 must not turn into blink.
  const ScreenCase cases[] = {
      {.name = "22 ends bold", .input = kEsc + "[1;31m" + kEsc + "[22m", .attr = 0x04},
      {.name = "24 ends underline", .input = kEsc + "[33;4m" + kEsc + "[24m", .attr = 0x06},
      {.name = "24 without underline keeps the colour",
       .input = kEsc + "[1;4m" + kEsc + "[32m" + kEsc + "[24m",
       .attr = 0x0A},
      {.name = "25 ends blink", .input = kEsc + "[5;32m" + kEsc + "[25m", .attr = 0x02},
      {.name = "27 ends reverse", .input = kEsc + "[33;44;7m" + kEsc + "[27m", .attr = 0x16},
      {.name = "23 and 26 change nothing", .input = kEsc + "[31m" + kEsc + "[23;26m", .attr = 0x04},
      {.name = "39 default foreground", .input = kEsc + "[31;44m" + kEsc + "[39m", .attr = 0x17},
      {.name = "39 when bold", .input = kEsc + "[1;31;44m" + kEsc + "[39m", .attr = 0x1F},
      {.name = "49 default background", .input = kEsc + "[31;44m" + kEsc + "[49m", .attr = 0x04},
      {.name = "8 conceals", .input = kEsc + "[44m" + kEsc + "[8m", .attr = 0x11},
      {.name = "256 colours: 196 is red", .input = kEsc + "[38;5;196m", .attr = 0x04},
      {.name = "256 colours: 9 is bright red", .input = kEsc + "[38;5;9m", .attr = 0x0C},
      {.name = "256 colours: a light grey", .input = kEsc + "[38;5;250m", .attr = 0x07},
      {.name = "256 colours: a dark grey", .input = kEsc + "[38;5;238m", .attr = 0x08},
      {.name = "true colour yellow", .input = kEsc + "[38;2;255;255;0m", .attr = 0x0E},
      {.name = "a background from the cube", .input = kEsc + "[48;5;21m", .attr = 0x17},
      {.name = "a bright background never blinks",
       .input = kEsc + "[48;2;255;255;255m",
       .attr = 0x77},
      {.name = "what follows the colour applies", .input = kEsc + "[38;5;196;1m", .attr = 0x0C},
      {.name = "38 cut short changes nothing", .input = kEsc + "[38;5m", .attr = 0x07},
      {.name = "a colour keeps blink", .input = kEsc + "[5m" + kEsc + "[38;5;2m", .attr = 0x82},
  };
  for (const auto& c : cases) CheckCase(terminal::Ansi, c);
}

// Cursor visibility is private mode 25, checked in the three types that read ANSI sequences and
// share this handling. The steps build on each other, so their order matters: each one starts from
// the shape the previous one left.
TEST(Ansi, CursorHidesAndShows) {
  for (TerminalType type : {terminal::Ansi, terminal::AnsiBbs, terminal::Avatar}) {
    Terminal t(type);
    t.Feed(kEsc + "[?25l");
    EXPECT_EQ(t.fp.video.Shape(), CursorShape::Hidden);
    t.Feed(kEsc + "[?25h");
    EXPECT_EQ(t.fp.video.Shape(), CursorShape::Normal);
    // The 25 is second in the list here, so looking at the first parameter alone would miss it. It
    // also hides the cursor again for the next step, which sends sequences that must not show it.
    t.Feed(kEsc + "[?7;25l");
    EXPECT_EQ(t.fp.video.Shape(), CursorShape::Hidden);
    t.Feed(kEsc + "[25h" + kEsc + "[?125h");  // no "?", another mode
    EXPECT_EQ(t.fp.video.Shape(), CursorShape::Hidden);
    // A new emulation starts with the cursor shown.
    t.emu->SelectEmulation(type);
    EXPECT_EQ(t.fp.video.Shape(), CursorShape::Normal);
  }
}

// A SAUCE record after the art: never drawn, whatever its fields hold (a file size of
// 0Ch, ESC [2J in a comment), in every emulation that shows art.
TEST(Ansi, SauceRecordIsNotDrawn) {
  // The record starts with its seven letter mark and is filled up to 128 bytes. Form feeds serve
  // as filler because a single one that leaked to the screen would clear it, and "art" would be
  // missing from row 1.
  std::string record = "SAUCE00" + std::string("Title\x0c") + kEsc + "[2J";
  record.resize(128, '\x0c');
  // A comment line is 64 bytes and carries something harmful for each type: an ANSI full erase,
  // the AVATAR command that sets attribute 1Fh, and ^Y bytes as filler, which start an AVATAR
  // repeat. The attr = 7 in the cases below catches the colour change.
  std::string comment = kEsc + "[2J" + "\x16\x01\x1f" + "a comment line";
  comment.resize(64, '\x19');
  // The cases fall into two groups. A complete record, with or without comment lines, vanishes
  // from both screen and capture, and the text after it continues right behind "art". Where the
  // bytes after 1Ah turn out to be something else, those held back must reappear in order, 1Ah
  // included, and a sequence that interrupts the word still takes effect. With 1Ah twice, the
  // first one is shown and the second opens the record.
  const ScreenCase cases[] = {
      {.name = "the record",
       .input = "art\x1a" + record + "after",
       .row = 1,
       .rowText = "artafter",
       .attr = 7,
       .capture = "artafter"},
      {.name = "two comment lines and the record",
       .input = "art\x1a"
                "COMNT" +
                comment + comment + record + "after",
       .row = 1,
       .rowText = "artafter",
       .attr = 7,
       .capture = "artafter"},
      {.name = "a comment line that begins like SAUCE00",
       .input = "art\x1a"
                "COMNT" +
                ("SAUCE" + comment.substr(5)) + record + "after",
       .row = 1,
       .rowText = "artafter"},
      {.name = "a lone 1Ah shows as before",
       .input = "a\x1a"
                "b",
       .row = 1,
       .rowText = "a\x1a"
                  "b",
       .capture = "a\x1a"
                  "b"},
      {.name = "1Ah and a word that is not SAUCE00",
       .input = "a\x1aSAUb",
       .row = 1,
       .rowText = "a\x1aSAUb",
       .capture = "a\x1aSAUb"},
      {.name = "1Ah and a word that is not COMNT",
       .input = "a\x1a"
                "COMb",
       .row = 1,
       .rowText = "a\x1a"
                  "COMb"},
      {.name = "1Ah and a sequence",
       .input = "a\x1aS" + kEsc + "[31mb",
       .row = 1,
       .rowText = "a\x1aSb",
       .attr = 4},
      {.name = "1Ah twice",
       .input = "a\x1a\x1aSAUCE00" + record.substr(7) + "b",
       .row = 1,
       .rowText = "a\x1a"
                  "b"},
  };
  // The same cases have to hold for all three types, so the trace names the type to tell which one
  // failed.
  for (TerminalType type : {terminal::AnsiBbs, terminal::Ansi, terminal::Avatar}) {
    SCOPED_TRACE(int(type));
    for (const auto& c : cases) CheckCase(type, c);
  }
}

// The counterpart of the "2J with type 4" case in ScreenTable. The input is the same and row 5 is
// erased in both, but the BBS type then puts the cursor at 1,1 instead of leaving it at 11,5.
TEST(Ansi, FullEraseLeavesTheCursorByType) {
  const ScreenCase bbs = {.name = "2J with type 3 goes home",
                          .input = kEsc + "[5;10HX" + kEsc + "[2J",
                          .x = 1,
                          .y = 1,
                          .row = 5,
                          .rowText = ""};
  CheckCase(terminal::AnsiBbs, bbs);
}

// A report is produced by the final byte: "[6" alone leaves nothing pending, and the n completes
// it. Taking the reply also clears it, so a caller that polls does not send the same answer twice.
TEST(Ansi, CursorReportIsPendingUntilTaken) {
  Terminal t(terminal::Ansi);
  t.Feed(kEsc + "[5;10H" + kEsc + "[6");
  EXPECT_FALSE(t.emu->EmuReplyPending());
  t.Feed("n");
  ASSERT_TRUE(t.emu->EmuReplyPending());
  EXPECT_EQ(t.emu->EmuTakeReply(), "\x1b[5;10R");
  EXPECT_FALSE(t.emu->EmuReplyPending());
}

// Checks the attribute stored with each character, not just the current one. R is written in
// bright red, 0x0C. The 0 in 0;44 then drops both bold and red before the blue background is set,
// so B gets 0x17, and R keeps what it was written with.
TEST(Ansi, ColoursLandInTheCells) {
  Terminal t(terminal::Ansi);
  t.Feed(kEsc + "[1;31mR" + kEsc + "[0;44mB");
  EXPECT_EQ(t.At(1, 1).ch, 'R');
  EXPECT_EQ(t.At(1, 1).attr, 0x0C);
  EXPECT_EQ(t.At(2, 1).attr, 0x17);
}

// Six hundred digits are more than the sequence collector holds. The sequence must still last
// until its m, so that none of the digits reach the screen and the z after it is ordinary text in
// column 1.
TEST(Ansi, LongSequenceWrapsItsBufferSafely) {
  Terminal t(terminal::Ansi);
  t.Feed(kEsc + "[" + std::string(600, '7') + "m" + "z");
  EXPECT_EQ(t.Row(1), "z");
}

}  // namespace
}  // namespace quillon
