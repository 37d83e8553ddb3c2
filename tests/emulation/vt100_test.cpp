/*
 * Feeds a VT100 emulation the bytes a host would send, compares the screen, cursor, attribute,
 * captured text and replies with fixed values, and then checks what the keys send. Behaviour that
 * one input and one final state can show sits in two tables run through CheckCase, the second on a
 * screen filled with letters so that scrolling is visible. The other tests hold a Terminal
 * themselves, because they change state between feeds, look at it midway, or ask the emulation
 * directly for tab stops and key sequences. Renditions, character sets and modes last from one
 * feed to the next, so the order of feeds matters.
 */
#include "emulation/vt100.h"

#include <gtest/gtest.h>

#include "emu_fixture.h"
#include "platform/keyboard.h"

namespace quillon {
namespace {

using emutest::CheckCase;
using emutest::Ext;
using emutest::kEsc;
using emutest::ScreenCase;
using emutest::Terminal;

// Cases are initialised by field name, so each lists the outcomes it is about and the fields left
// out keep the defaults of ScreenCase. C++ wants the named fields in the order of their
// declaration, attr after rowText for instance. Sequences give the row first: ESC [10;20H is y 10
// and x 20. A literal is split after a hex escape when the next letter is also a hex digit,
// because "\x18C" would be read as a single escape.
TEST(Vt100, ScreenTable) {
  // A glyph in column 80 leaves the cursor there and the next glyph wraps: from ESC [1;78H, abc
  // fills columns 78 to 80 with x still 80, then d lands in column 1 of row 2 and x is 2.
  // Renditions build on 07h: bold adds 08h, blink adds 80h, underline gives 20h and reverse swaps
  // the two halves, so underline with reverse is 02h. Bold stays with the foreground whatever the
  // order, so bold with reverse is 78h and not F0h. After 48;2 three values are skipped, so the
  // last 1 of 48;2;1;4;7;1 is bold.
  const ScreenCase cases[] = {
      {.name = "tab from column 1 to the stop at 9", .input = "\t", .x = 9, .capture = "        "},
      {.name = "tabs move over text without erasing it",
       .input = "abcdefghijk\r\t",
       .x = 9,
       .row = 1,
       .rowText = "abcdefghijk"},
      {.name = "cleared stop: on to 17", .input = "\t" + kEsc + "[g\r\t", .x = 17},
      {.name = "all stops cleared: to the last column", .input = kEsc + "[3g\t", .x = 80},
      {.name = "ESC H sets a stop", .input = kEsc + "[1;5H" + kEsc + "H\r\t", .x = 5},
      {.name = "ESC 7 then D is text after a restore",
       .input = "abc" + kEsc + "7def" + kEsc + "8X",
       .x = 5,
       .row = 1,
       .rowText = "abcXef"},
      {.name = "ESC E is CR LF", .input = "ab" + kEsc + "E", .x = 1, .y = 2},
      {.name = "ESC D keeps the column", .input = "ab" + kEsc + "D", .x = 3, .y = 2},
      {.name = "ESC N and O do nothing", .input = kEsc + "NA", .row = 1, .rowText = "A"},
      {.name = "ESC ( B: ASCII", .input = kEsc + "(BA", .row = 1, .rowText = "A"},
      {.name = "ESC # 3 is shown single", .input = kEsc + "#3A", .row = 1, .rowText = "A"},
      {.name = "ESC Z", .input = kEsc + "Z", .reply = "\x1b[?1;0c"},
      {.name = "ESC [c", .input = kEsc + "[c", .reply = "\x1b[?1;0c"},
      {.name = "ESC [0c", .input = kEsc + "[0c", .reply = "\x1b[?1;0c"},
      {.name = "our own answer coming back", .input = kEsc + "[?1;0c", .reply = ""},
      {.name = "ESC [5n", .input = kEsc + "[5n", .reply = "\x1b[0n"},
      {.name = "ESC [15n", .input = kEsc + "[15n", .reply = "\x1b[?10n"},
      {.name = "ESC [7n has no answer", .input = kEsc + "[7n", .reply = ""},
      {.name = "ESC [6n", .input = kEsc + "[5;10H" + kEsc + "[6n", .reply = "\x1b[5;10R"},
      {.name = "ESC [6n in origin mode counts from the region",
       .input = kEsc + "[5;20r" + kEsc + "[?6h" + kEsc + "[2;3H" + kEsc + "[6n",
       .x = 3,
       .y = 6,
       .reply = "\x1b[2;3R"},
      {.name = "ESC M on row 5 moves up", .input = kEsc + "[5;3H" + kEsc + "M", .x = 3, .y = 4},
      {.name = "K erases from the cursor",
       .input = "abcdefghijkl" + kEsc + "[1;10H" + kEsc + "[K",
       .x = 10,
       .row = 1,
       .rowText = "abcdefghi"},
      {.name = "K in column 1 erases the row",
       .input = "abc\r" + kEsc + "[K",
       .x = 1,
       .row = 1,
       .rowText = ""},
      {.name = "1K erases up to and with the cursor",
       .input = "abcdef" + kEsc + "[1;4H" + kEsc + "[1K",
       .x = 4,
       .row = 1,
       .rowText = "    ef"},
      {.name = "2K",
       .input = "abcdef" + kEsc + "[1;4H" + kEsc + "[2K",
       .x = 4,
       .row = 1,
       .rowText = ""},
      {.name = "J erases from the cursor, not the row",
       .input = "abcdef\r\nxyz" + kEsc + "[1;3H" + kEsc + "[J",
       .x = 3,
       .y = 1,
       .row = 1,
       .rowText = "ab"},
      {.name = "... and the rows below",
       .input = "abcdef\r\nxyz" + kEsc + "[1;3H" + kEsc + "[J",
       .row = 2,
       .rowText = ""},
      {.name = "1J erases up to and with the cursor",
       .input = "abcdef\r\nxyz" + kEsc + "[2;2H" + kEsc + "[1J",
       .x = 2,
       .row = 2,
       .rowText = "  z"},
      {.name = "2J keeps the cursor",
       .input = "ab" + kEsc + "[2J",
       .x = 3,
       .row = 1,
       .rowText = ""},
      {.name = "the last column waits for the next glyph",
       .input = kEsc + "[1;78Habc",
       .x = 80,
       .y = 1,
       .row = 1,
       .rowText = std::string(77, ' ') + "abc"},
      {.name = "which wraps to the next row",
       .input = kEsc + "[1;78Habcd",
       .x = 2,
       .y = 2,
       .row = 2,
       .rowText = "d"},
      {.name = "CR LF after the last column makes one new row, not two",
       .input = kEsc + "[1;79Hab\r\nc",
       .x = 2,
       .y = 2,
       .row = 2,
       .rowText = "c"},
      {.name = "a cursor move cancels the wrap",
       .input = kEsc + "[1;79Hab" + kEsc + "[1;80Hc",
       .x = 80,
       .y = 1,
       .row = 1,
       .rowText = std::string(78, ' ') + "ac"},
      {.name = "autowrap off overwrites the last column",
       .input = kEsc + "[?7l" + kEsc + "[1;78Habcd",
       .x = 80,
       .y = 1,
       .row = 1,
       .rowText = std::string(77, ' ') + "abd"},
      {.name = "right captures only the columns moved",
       .input = kEsc + "[1;78H" + kEsc + "[5C",
       .x = 80,
       .capture = "  "},
      {.name = "left and up stop at 1",
       .input = kEsc + "[3;3H" + kEsc + "[9D" + kEsc + "[9A",
       .x = 1,
       .y = 1},
      {.name = "down stops at the last row", .input = kEsc + "[30B", .y = 24},
      {.name = "large counts are not taken modulo 256", .input = kEsc + "[300C", .x = 80},
      {.name = "row and column", .input = kEsc + "[10;20H", .x = 20, .y = 10},
      {.name = "a position off the screen goes to its edge",
       .input = kEsc + "[3;3H" + kEsc + "[99;99H",
       .x = 80,
       .y = 24},
      {.name = "single parameter is the row", .input = kEsc + "[5f", .x = 1, .y = 5},
      {.name = "empty row: row 1", .input = kEsc + "[;5H", .x = 5, .y = 1},
      {.name = "home", .input = "abc" + kEsc + "[H", .x = 1, .y = 1},
      {.name = "m combines its parameters", .input = kEsc + "[1;5m", .attr = 0x8F},
      {.name = "bold", .input = kEsc + "[1m", .attr = 15},
      {.name = "underline", .input = kEsc + "[4m", .attr = 0x20},
      {.name = "reverse", .input = kEsc + "[7m", .attr = 0x70},
      {.name = "blink", .input = kEsc + "[5m", .attr = 0x87},
      {.name = "bold and reverse", .input = kEsc + "[1m" + kEsc + "[7m", .attr = 0x78},
      {.name = "underline and reverse", .input = kEsc + "[4;7m", .attr = 0x02},
      {.name = "normal", .input = kEsc + "[1;7m" + kEsc + "[m", .attr = 7},
      {.name = "0 in the list starts again", .input = kEsc + "[1;0;4m", .attr = 0x20},
      {.name = "22 and 27 take off bold and reverse", .input = kEsc + "[1;7;22;27m", .attr = 7},
      {.name = "colours are ignored", .input = kEsc + "[1;31;44m", .attr = 15},
      {.name = "the values of 38;5 are not renditions", .input = kEsc + "[38;5;5m", .attr = 7},
      {.name = "nor those of 48;2", .input = kEsc + "[48;2;1;4;7;1m", .attr = 15},
      {.name = "special graphics: a box corner and line",
       .input = kEsc + "(0lqqk" + kEsc + "(Bq",
       .row = 1,
       .rowText = "\xDA\xC4\xC4\xBFq",
       .capture = "\xDA\xC4\xC4\xBFq"},
      {.name = "G1 through SO and SI",
       .input = kEsc + ")0x\x0Ex\x0Fx",
       .row = 1,
       .rowText = "x\xB3x"},
      {.name = "graphics leave letters below 5Fh",
       .input = kEsc + "(0AZ`a~",
       .row = 1,
       .rowText = "AZ\x04\xB1\xFA"},
      {.name = "British: # is the pound", .input = kEsc + "(A#", .row = 1, .rowText = "\x9C"},
      {.name = "the sets of G2 and G3 are not shown",
       .input = kEsc + "*B" + kEsc + "+0" + kEsc + "(%5x",
       .row = 1,
       .rowText = "x"},
      {.name = "insert characters",
       .input = "abcdef\r" + kEsc + "[2@XY",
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
      {.name = "insert mode",
       .input = "abc\r" + kEsc + "[4hXY" + kEsc + "[4lZ",
       .row = 1,
       .rowText = "XYZbc"},
      {.name = "newline mode: LF is CR LF", .input = kEsc + "[20hab\n", .x = 1, .y = 2},
      {.name = "controls inside a sequence act", .input = "ab" + kEsc + "[\b2C", .x = 4, .y = 1},
      {.name = "CAN drops the sequence",
       .input = kEsc + "[3\x18"
                       "C",
       .row = 1,
       .rowText = "C"},
      {.name = "an intermediate byte: the sequence is ignored", .input = kEsc + "[1 CX", .x = 2},
      {.name = "other controls and DEL show nothing",
       .input = std::string("a\x01\x05\x7F") + "b",
       .row = 1,
       .rowText = "ab"},
      {.name = "CP437 glyphs", .input = "\xDB\xB0", .row = 1, .rowText = "\xDB\xB0"},
      {.name = "screen alignment",
       .input = "ab" + kEsc + "#8",
       .x = 1,
       .y = 1,
       .row = 24,
       .rowText = std::string(80, 'E')},
      {.name = "RIS clears and resets",
       .input = "ab" + kEsc + "[1m" + kEsc + "c",
       .x = 1,
       .y = 1,
       .row = 1,
       .rowText = "",
       .attr = 7},
      {.name = "backspace and capture", .input = "ab\b", .x = 2, .capture = "ab\b"},
      {.name = "backspace from the pending wrap",
       .input = kEsc + "[1;80Ha\bb",
       .x = 80,
       .y = 1,
       .row = 1,
       .rowText = std::string(78, ' ') + "ba"},
  };
  // The inputs count on a cursor at row 1, column 1, the default tab stops, ASCII and the normal
  // rendition, so a case must not see what an earlier one left behind. Expected values are chosen
  // to tell a near miss apart: ESC [300C must end in column 80, where a count cut to a byte would
  // be 44 and end in column 45.
  for (const auto& c : cases) CheckCase(terminal::Vt100, c);
}

// Both margins belong to the region: ESC [5;10r covers rows 5 to 10, which start out holding e to
// j. LF on row 10 drops e, so row 5 reads f and row 10 is blank, while d in row 4 and k in row 11
// must stay. ESC [2L on row 6 moves f to row 8 and loses i and j; ESC [2M there brings h up to row
// 6 and blanks rows 9 and 10.
TEST(Vt100, ScrollingRegion) {
  // A case compares a single row, so the names starting with dots repeat an operation to look at
  // another row of its result. In origin mode row 1 is the top margin and a row past the region
  // stops at its bottom: with rows 5 to 10, ESC [20;1H gives y 10. A refused region leaves the
  // whole screen scrolling, so after ESC [5;5r an LF on row 24 brings b up to row 1.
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
      {.name = "DECSTBM homes the cursor", .input = kEsc + "[5;10r", .x = 1, .y = 1},
      {.name = "LF at the region's bottom scrolls the region",
       .input = kEsc + "[5;10r" + kEsc + "[10;1H\n",
       .y = 10,
       .row = 5,
       .rowText = std::string(80, 'f')},
      {.name = "... and leaves the rows below it",
       .input = kEsc + "[5;10r" + kEsc + "[10;1H\n",
       .row = 11,
       .rowText = std::string(80, 'k')},
      {.name = "... and above it",
       .input = kEsc + "[5;10r" + kEsc + "[10;1H\n",
       .row = 4,
       .rowText = std::string(80, 'd')},
      {.name = "... blanking its bottom row",
       .input = kEsc + "[5;10r" + kEsc + "[10;1H\n",
       .row = 10,
       .rowText = ""},
      {.name = "RI at the region's top scrolls it down",
       .input = kEsc + "[5;10r" + kEsc + "[5;1H" + kEsc + "M",
       .y = 5,
       .row = 6,
       .rowText = std::string(80, 'e')},
      {.name = "... losing its bottom row, not the screen's",
       .input = kEsc + "[5;10r" + kEsc + "[5;1H" + kEsc + "M",
       .row = 11,
       .rowText = std::string(80, 'k')},
      {.name = "below the region LF stops at the last row",
       .input = kEsc + "[5;10r" + kEsc + "[24;1H\n",
       .y = 24,
       .row = 24,
       .rowText = std::string(80, 'x')},
      {.name = "ESC E in the region",
       .input = kEsc + "[5;10r" + kEsc + "[10;9H" + kEsc + "E",
       .x = 1,
       .y = 10,
       .row = 9,
       .rowText = std::string(80, 'j')},
      {.name = "wrap at the region's bottom scrolls it",
       .input = kEsc + "[1;2r" + kEsc + "[2;80HAB",
       .x = 2,
       .y = 2,
       .row = 1,
       .rowText = std::string(79, 'b') + "A"},
      {.name = "origin mode: positions count from the region",
       .input = kEsc + "[5;10r" + kEsc + "[?6h" + kEsc + "[1;1H",
       .x = 1,
       .y = 5},
      {.name = "origin mode keeps the cursor in the region",
       .input = kEsc + "[5;10r" + kEsc + "[?6h" + kEsc + "[20;1H",
       .y = 10},
      {.name = "up stops at the region's top",
       .input = kEsc + "[5;10r" + kEsc + "[7;1H" + kEsc + "[9A",
       .y = 5},
      {.name = "a region of one row is refused",
       .input = kEsc + "[5;5r" + kEsc + "[24;1H\n",
       .row = 1,
       .rowText = std::string(80, 'b')},
      {.name = "insert lines push down to the region's bottom",
       .input = kEsc + "[5;10r" + kEsc + "[6;4H" + kEsc + "[2L",
       .x = 1,
       .y = 6,
       .row = 8,
       .rowText = std::string(80, 'f')},
      {.name = "... where the rows fall off",
       .input = kEsc + "[5;10r" + kEsc + "[6;4H" + kEsc + "[2L",
       .row = 11,
       .rowText = std::string(80, 'k')},
      {.name = "delete lines pull up",
       .input = kEsc + "[5;10r" + kEsc + "[6;4H" + kEsc + "[2M",
       .row = 6,
       .rowText = std::string(80, 'h')},
      {.name = "... blanking the region's bottom",
       .input = kEsc + "[5;10r" + kEsc + "[6;4H" + kEsc + "[2M",
       .row = 10,
       .rowText = ""},
      {.name = "insert lines outside the region do nothing",
       .input = kEsc + "[5;10r" + kEsc + "[2;1H" + kEsc + "L",
       .row = 2,
       .rowText = std::string(80, 'b')},
      {.name = "ESC [r is the whole screen again",
       .input = kEsc + "[5;10r" + kEsc + "[r" + kEsc + "[24;1H\n",
       .row = 1,
       .rowText = std::string(80, 'b')},
  };
  // The rows must be filled before the input runs: row 1 holds 80 times a, row 2 b, down to x in
  // row 24. The letter found in a row then tells how far it moved, which blank rows could not
  // show.
  for (const auto& c : cases) CheckCase(terminal::Vt100, c, emutest::FillRows);
}

// ESC 7 has to keep three things at once: the position, the rendition and the character set. Each
// is changed after the save, so a restore that forgets one of them fails its own check.
TEST(Vt100, SaveAndRestoreKeepAttributesAndCharacterSets) {
  Terminal t(terminal::Vt100);
  // The rendition and the set are chosen before ESC 7, since only what is in force at that moment
  // is saved: row 5, column 7, bold with reverse (78h) and line drawing in G0.
  t.Feed(kEsc + "[5;7H" + kEsc + "[1;7m" + kEsc + "(0" + kEsc + "7");
  t.Feed(kEsc + "[m" + kEsc + "(B" + kEsc + "[20;30Hq");
  // A plain q in attribute 7 proves that the saved state was really switched off, so the values
  // after ESC 8 can only come from the restore.
  EXPECT_EQ(t.At(30, 20).ch, 'q');
  EXPECT_EQ(t.At(30, 20).attr, 7);
  t.Feed(kEsc + "8q");
  // The restore goes to column 7 and the q fed with it moves the cursor on by one, hence 8.
  EXPECT_EQ(t.X(), 8);
  EXPECT_EQ(t.Y(), 5);
  // The same byte q is now the horizontal line of the graphics set, C4h in CP437.
  EXPECT_EQ(t.At(7, 5).ch, 0xC4);
  EXPECT_EQ(t.At(7, 5).attr, 0x78);
}

// Text from a host that never sends a rendition is normal, whatever was drawn before.
TEST(Vt100, TheFirstGlyphIsInTheNormalRendition) {
  Terminal t(terminal::Vt100);
  // Changes the console's attribute without the emulation being told, as earlier drawing would.
  // The emulation must set its own rendition before the first glyph instead of taking over what it
  // finds.
  t.fp.console.SetTextAttr(0x1E);
  t.Feed("a");
  EXPECT_EQ(t.At(1, 1).attr, 7);
  // Selecting the emulation again must bring back the normal rendition too. The cursor stays where
  // it was, so the b below lands in column 2.
  t.emu->SelectEmulation(terminal::Vt100);
  t.fp.console.SetTextAttr(0x1E);
  t.Feed(kEsc + "[1mb");
  // Bold is added to the normal 07h and gives 0Fh. Added to the console's 1Eh it would change
  // nothing, as the 08h bit is already set there.
  EXPECT_EQ(t.At(2, 1).attr, 15);
}

TEST(Vt100, ErasedCellsAreNormal) {
  Terminal t(terminal::Vt100);
  // Reverse is switched on after the text and before the erase, so that the current rendition and
  // the normal one differ when ESC [K blanks the row.
  t.Feed("abc" + kEsc + "[7m\r" + kEsc + "[K");
  EXPECT_EQ(t.At(1, 1).attr, 7);
  // Erasing in normal must not reset the rendition: the next glyph is still due in reverse.
  EXPECT_EQ(t.Attr(), 0x70);
}

// TabStop counts columns from 0 while the screen counts from 1, so TabStop(8) is the stop at
// column 9 where the first tab lands. The reset checked here is selecting the emulation again, not
// ESC c.
TEST(Vt100, TabStopsSurviveSequencesAndResetRestoresThem) {
  Terminal t(terminal::Vt100);
  t.Feed(kEsc + "[3g");
  EXPECT_FALSE(t.emu->vt100().TabStop(8));
  t.emu->SelectEmulation(terminal::Vt100);
  // The stops are kept beyond the 80 columns of the screen, every eighth up to index 128. Index 9
  // is tested afterwards because a reset that set every column would pass this loop.
  for (int c = 8; c <= 128; c += 8) EXPECT_TRUE(t.emu->vt100().TabStop(c)) << c;
  EXPECT_FALSE(t.emu->vt100().TabStop(9));
}

// Asks the emulation what a key sends under given modes. An empty string means it has no sequence
// of its own for that key.
TEST(Vt100, Keys) {
  struct KeyCase {
    const char* name;
    std::string modes;  // fed first
    // The key as the PC keyboard gives it, scan code in the high byte and character in the low
    // one. Keypad 7 (4737h) and the main row's 7 (0837h) share the character 37h, so only the scan
    // code can tell them apart.
    std::uint16_t word;
    // True when a command of the program is bound to the key. Page Down then gives way and sends
    // nothing, but F1 still sends PF1.
    bool command;
    std::string sends;
  };
  // In application mode a keypad key sends ESC O and its character plus 40h: 7 is 37h and becomes
  // 77h, w; minus is 2Dh and becomes 6Dh, m.
  const KeyCase cases[] = {
      {"up", "", Ext(scan::Up), false, "\x1b[A"},
      {"down", "", Ext(scan::Down), false, "\x1b[B"},
      {"right", "", Ext(scan::Right), false, "\x1b[C"},
      {"left", "", Ext(scan::Left), false, "\x1b[D"},
      {"up, cursor key mode", kEsc + "[?1h", Ext(scan::Up), false, "\x1bOA"},
      {"left, cursor key mode", kEsc + "[?1h", Ext(scan::Left), false, "\x1bOD"},
      {"cursor key mode off again", kEsc + "[?1h" + kEsc + "[?1l", Ext(scan::Up), false, "\x1b[A"},
      {"home", "", Ext(scan::Home), false, "\x1b[1~"},
      {"insert", "", Ext(scan::Ins), false, "\x1b[2~"},
      {"delete", "", Ext(scan::Del), false, "\x1b[3~"},
      {"end", "", Ext(scan::End), false, "\x1b[4~"},
      {"page up", "", Ext(scan::PgUp), false, "\x1b[5~"},
      {"page down", "", Ext(scan::PgDn), false, "\x1b[6~"},
      {"page down taken by a command", "", Ext(scan::PgDn), true, ""},
      {"F1 is PF1 even with a command", "", Ext(scan::F1), true, "\x1bOP"},
      {"F3 is PF3", "", Ext(scan::F3), false, "\x1bOR"},
      {"F10 is not a VT100 key", "", Ext(scan::F10), false, ""},
      {"Alt-C is not", "", Ext(scan::AltC), false, ""},
      {"keypad 7, numeric", "", 0x4737, false, ""},
      {"keypad 7, application", kEsc + "=", 0x4737, false, "\x1bOw"},
      {"keypad 0, application", kEsc + "=", 0x5230, false, "\x1bOp"},
      {"keypad minus, application", kEsc + "=", 0x4A2D, false, "\x1bOm"},
      {"main row 7, application", kEsc + "=", 0x0837, false, ""},
      {"keypad numeric again", kEsc + "=" + kEsc + ">", 0x4737, false, ""},
  };
  for (const KeyCase& c : cases) {
    // A new terminal for each case, because cursor key and keypad modes stay on until they are
    // switched off and would change what later keys send.
    Terminal t(terminal::Vt100);
    t.Feed(c.modes);
    EXPECT_EQ(t.emu->EmuKeySequence(c.word, c.command), c.sends) << c.name;
  }
  Terminal ansi(terminal::Ansi);
  // The cursor keys have sequences here only under VT100; the same key under ANSI must come back
  // empty.
  EXPECT_EQ(ansi.emu->EmuKeySequence(Ext(scan::Up), false), "") << "ANSI keeps the key file's";
}

// Long parameter lists and sequences are bounded, and the sequence after them is read.
TEST(Vt100, EndlessParametersAreBounded) {
  Terminal t(terminal::Vt100);
  // Far more parameters than a sequence can use, then a number of 1000 digits that no integer type
  // holds. Neither the list nor the value may grow with the input, and the final m must still end
  // the sequence.
  t.Feed(kEsc + "[" + std::string(100000, ';') + std::string(1000, '9') + "m");
  t.Feed(kEsc + "[3;4HA");
  // The A at row 3, column 4 shows that the parser was back to reading new sequences and took both
  // parameters afresh, with nothing left over from the long list.
  EXPECT_EQ(t.At(4, 3).ch, 'A');
}

}  // namespace
}  // namespace quillon
