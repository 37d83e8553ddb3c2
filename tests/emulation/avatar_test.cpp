/*
 * Runs the AVATAR emulation on its binary commands, which start with ^V (22) or ^Y (25), and on
 * the ANSI sequences it also accepts. Single commands are checked through a case table; commands
 * that work on rectangles, and those that nest, get tests of their own that inspect cells one by
 * one. Two helpers build the input: one turns numbers into bytes, the other wraps a pattern in
 * repeat commands. Several tests end by sending plain text, which shows up correctly only if the
 * command before it took exactly its own bytes.
 */
#include "emulation/avatar.h"

#include <gtest/gtest.h>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::CheckCase;
using emutest::ScreenCase;
using emutest::Terminal;

// Takes ints so that values such as 0x87, 200 or a struct's field can stand in the list; putting
// int variables straight into a list of char would be a narrowing error. Zero bytes are kept as
// well.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// ^V^Y around `inner`, `levels` deep, each level repeating its pattern `count` times.
std::string Nested(std::string inner, int levels, int count) {
  // With "X" and a count of 2, the first pass gives 22 25 1 X 2 and the second puts 22 25 5 before
  // that and another 2 after it. A level adds four bytes, and the length has to fit in one byte,
  // so the pattern being wrapped may not exceed 255.
  for (int i = 0; i < levels; ++i)
    inner = Bytes({22, 25, static_cast<int>(inner.size())}) + inner + Bytes({count});
  return inner;
}

TEST(Avatar, ScreenTable) {
  // The move case starts at row 5, column 10: two up, one down, one left and two right end at row
  // 4, column 11, with a captured blank for each step right. At column 80 a step right captures
  // nothing, unlike the ANSI sequence. An ANSI colour is temporary: over 0x1F a 31 gives 0x14,
  // until the next AVATAR command restores 0x1F. In the pattern with a command, the two bytes 22 3
  // are the pattern and the last 3 its count, so the cursor goes up from row 5 to 2.
  const ScreenCase cases[] = {
      {.name = "^Y repeats, capture holds one",
       .input = Bytes({25, 'A', 5}),
       .x = 6,
       .row = 1,
       .rowText = "AAAAA",
       .capture = "A"},
      {.name = "^Y with count 0", .input = Bytes({25, 'A', 0}), .x = 1, .row = 1, .rowText = ""},
      {.name = "^V^A sets the attribute", .input = Bytes({22, 1, 0x1F}) + "x", .attr = 0x1F},
      {.name = "ANSI colours last until the next AVATAR command",
       .input = Bytes({22, 1, 0x1F}) + "\x1b[31m",
       .attr = 0x14},
      {.name = "... after which the AVATAR attribute is back",
       .input = Bytes({22, 1, 0x1F}) + "\x1b[31m" + Bytes({22, 7}),
       .attr = 0x1F},
      {.name = "^V^B adds blink", .input = Bytes({22, 1, 0x1F, 22, 2}), .attr = 0x9F},
      {.name = "^V^C ^V^D ^V^E ^V^F move",
       .input = "\x1b[5;10H" + Bytes({22, 3, 22, 3, 22, 4, 22, 5, 22, 6, 22, 6}),
       .x = 11,
       .y = 4,
       .capture = "  "},
      {.name = "^V^C stops at row 1", .input = Bytes({22, 3}), .x = 1, .y = 1},
      {.name = "^V^F stops at the last column",
       .input = "\x1b[1;80H" + Bytes({22, 6}),
       .x = 80,
       .capture = ""},
      {.name = "^V^H goes to row, column", .input = Bytes({22, 8, 5, 10}), .x = 10, .y = 5},
      {.name = "^V^H outside is ignored", .input = Bytes({22, 8, 25, 10}), .x = 1, .y = 1},
      {.name = "^V^G erases to the end of the row",
       .input = "abcdef\x1b[1;3H" + Bytes({22, 7}),
       .x = 3,
       .row = 1,
       .rowText = "ab"},
      {.name = "^V^I is accepted and does nothing",
       .input = "a" + Bytes({22, 9}) + "b",
       .row = 1,
       .rowText = "ab"},
      {.name = "^V^N deletes the character under the cursor",
       .input = "abcdef\x1b[1;3H" + Bytes({22, 14}),
       .x = 3,
       .row = 1,
       .rowText = "abdef"},
      {.name = "^V^Y repeats a pattern",
       .input = Bytes({22, 25, 2, 'A', 'B', 3}),
       .row = 1,
       .rowText = "ABABAB"},
      {.name = "^V^Y pattern with a command",
       .input = "\x1b[5;1H" + Bytes({22, 25, 2, 22, 3, 3}),
       .y = 2},
      {.name = "tab captured as eight blanks", .input = "\t", .x = 9, .capture = "        "},
      {.name = "form feed resets the colours and clears",
       .input = Bytes({22, 1, 0x1F}) + "abc\x0c",
       .x = 1,
       .row = 1,
       .rowText = "",
       .attr = 7},
      {.name = "ANSI full erase goes home (BBS flag)", .input = "\x1b[5;5H\x1b[2J", .x = 1, .y = 1},
      {.name = "ANSI cursor report through AVATAR",
       .input = "\x1b[3;7H\x1b[6n",
       .reply = "\x1b[3;7R"},
      {.name = "^V^Q^Q identifies",
       .input = Bytes({22, 17, 17}) + "ok",
       .row = 1,
       .rowText = "ok",
       .reply = "AVT0, Quillon 2.0, Linux"},
  };
  for (const auto& c : cases) CheckCase(terminal::Avatar, c);
}

// ^V^Q needs a second ^Q to be the identification request. With any other byte the count of
// swallowed bytes is exact: one fewer and an x would show, one more and the y would be lost.
TEST(Avatar, UnknownCommandSwallows253Bytes) {
  Terminal t(terminal::Avatar);
  t.Feed(Bytes({22, 17}) + std::string(253, 'x'));
  EXPECT_EQ(t.Row(1), "");
  EXPECT_EQ(t.captured, "");
  t.Feed("y");
  EXPECT_EQ(t.Row(1), "y");
  EXPECT_FALSE(t.emu->EmuReplyPending());
}

TEST(Avatar, ClearArea) {
  Terminal t(terminal::Avatar);
  t.FillRows();
  t.Goto(10, 5);
  // The two sizes are added to the cursor position, and both ends are included: 2 and 3 from
  // column 10, row 5 clear rows 5 to 7 and columns 10 to 13. The blink bit of 0x87 is dropped,
  // both in the cells and in the attribute that stays current.
  t.Feed(Bytes({22, 12, 0x87, 2, 3}));
  // The loops reach one cell past the rectangle on every side, so clearing too much is noticed
  // too.
  for (int y = 4; y <= 8; ++y)
    for (int x = 9; x <= 14; ++x) {
      const bool inside = y >= 5 && y <= 7 && x >= 10 && x <= 13;
      EXPECT_EQ(t.At(x, y).ch, inside ? ' ' : 'a' + y - 1) << x << "," << y;
      if (inside) {
        EXPECT_EQ(t.At(x, y).attr, 0x07);
      }
    }
  EXPECT_EQ(t.X(), 10);
  EXPECT_EQ(t.Y(), 5);
  EXPECT_EQ(t.emu->avatar().currentAttr(), 0x07);
}

TEST(Avatar, FillArea) {
  struct Case {
    int attr;
    int cellAttr, laterAttr;
  };
  // Unlike the clear, a fill with sizes 2 and 3 covers exactly two rows and three columns. The
  // cells keep blink, but the attribute afterwards depends on it: 0x1E leaves the current 0x07
  // alone, while 0x9E makes 0x1E current.
  const Case cases[] = {{0x1E, 0x1E, 0x07}, {0x9E, 0x9E, 0x1E}};
  for (const auto& c : cases) {
    Terminal t(terminal::Avatar);
    t.Feed(Bytes({22, 13, c.attr, '*', 2, 3}));
    EXPECT_EQ(t.Row(1), "***");
    EXPECT_EQ(t.Row(2), "***");
    EXPECT_EQ(t.Row(3), "");
    EXPECT_EQ(t.At(3, 2).attr, c.cellAttr);
    EXPECT_EQ(t.X(), 1);
    EXPECT_EQ(t.Y(), 1);
    EXPECT_EQ(t.Attr(), c.laterAttr);
  }
}

TEST(Avatar, ScrollAreaUpAndDown) {
  struct Case {
    const char* name;
    std::string cmd;
    std::string rows;  // first letter of rows 1..6
  };
  // After the command come the number of lines, then top, left, bottom and right. Scrolling rows 2
  // to 4 up by one loses b and blanks row 4; scrolling down loses d and blanks row 2. Row 1 and
  // the rows from 5 on must stay.
  const Case cases[] = {
      {"up", Bytes({22, 10, 1, 2, 1, 4, 80}), "acd ef"},
      {"down", Bytes({22, 11, 1, 2, 1, 4, 80}), "a bcef"},
      {"up more lines than rows", Bytes({22, 10, 200, 2, 1, 4, 80}), "a   ef"},
      // Not a valid rectangle: the rows go at the cursor's row (3) of the whole area.
      {"invalid rectangle", Bytes({22, 10, 1, 4, 1, 2, 80}), "abdefg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal t(terminal::Avatar);
    t.FillRows();
    t.Goto(7, 3);
    t.Feed(c.cmd);
    std::string firsts;
    for (int y = 1; y <= 6; ++y) firsts += static_cast<char>(t.At(1, y).ch);
    EXPECT_EQ(firsts, c.rows);
    EXPECT_EQ(t.X(), 7);
    EXPECT_EQ(t.Y(), 3);
  }
}

TEST(Avatar, DeleteCharacterKeepsTheLastCellsAttribute) {
  Terminal t(terminal::Avatar);
  // The video counts from 0 and the fixture from 1, so this is column 80 of row 1. After the
  // delete z has moved to column 79, and the blank that comes in behind it keeps 0x4E.
  t.fp.video.Put(79, 0, 'z', 0x4E);
  t.Goto(1, 1);
  t.Feed(Bytes({22, 14}));
  EXPECT_EQ(t.At(80, 1).ch, ' ');
  EXPECT_EQ(t.At(80, 1).attr, 0x4E);
  EXPECT_EQ(t.At(79, 1).ch, 'z');
}

TEST(Avatar, NestedRepeatsFollowAFewLevels) {
  Terminal t(terminal::Avatar);
  // Four levels that double their pattern give 2 to the power of 4, 16 characters.
  t.Feed(Nested("X", 4, 2));
  EXPECT_EQ(t.Row(1), std::string(16, 'X'));
}

TEST(Avatar, DeepNestingStopsSafely) {
  Terminal t(terminal::Avatar);
  // With a count of 1 the X would appear once if every level were followed; the empty row shows
  // that expansion gave up before reaching it.
  t.Feed(Nested("X", 50, 1));  // 204 bytes, within the command limit
  EXPECT_EQ(t.Row(1), "");
  t.Feed("ok");
  EXPECT_EQ(t.Row(1), "ok");
}

TEST(Avatar, ExplosiveRepeatsAreBounded) {
  Terminal t(terminal::Avatar);
  // 255^8 characters if followed literally.
  t.Feed(Nested("X", AvatarEmulation::kMaxNesting, 255));
  // How many X were drawn before the limit is left open. The form feed clears them, and "ok" in
  // row 1 proves that the emulation is reading normal input again.
  t.Feed(Bytes({12}) + "ok");
  EXPECT_EQ(t.Row(1), "ok");
}

TEST(Avatar, CaptureFallsBackToAnsi) {
  Terminal t(terminal::Avatar);
  // One step right comes from an AVATAR command and one from an ANSI sequence, and each adds a
  // blank to the same capture text.
  t.Feed("ab" + Bytes({22, 6}) + "\x1b[C");
  EXPECT_EQ(t.captured, "ab  ");
}

}  // namespace
}  // namespace quillon
