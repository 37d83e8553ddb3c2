// The terminal description that a host finds for our ANSI emulations: the name the
// program announces (telnet TTYPE, TERM for ssh and local programs, in lower case as
// the virtual modem sets it) looked up in the system's terminfo, and every string
// capability in it either checked on a screen or named below as one the emulation
// does not claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "emu_fixture.h"
// After everything else: term.h defines macros with ordinary names.
#include <curses.h>
#include <term.h>

namespace quillon {
namespace {

using emutest::Terminal;

std::string AnnouncedName() {
  std::string name = TerminalInfo(terminal::Ansi).telnetName;
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

// One capability on a screen whose rows are filled ('a' on row 1, 'b' on row 2 ...) with
// the cursor at column 10, row 5: its parameters, what is sent after it (a delete-line
// without a parameter shows only once the next control character comes), and what the
// screen then shows. Rows are given whole or not checked; -1 is not checked.
struct CapCase {
  const char* cap;
  long p1 = 0, p2 = 0;
  std::string then;
  int x = -1, y = -1;
  std::map<int, std::string> rows;
  int attr = -1;
  const char* before = "";  // sent before the capability (after the cursor is placed)
};

std::string Row(char c, int n = 80) { return std::string(static_cast<std::size_t>(n), c); }
std::string Blanks(int n) { return Row(' ', n); }

// Capabilities the emulation does not claim: keys are what the keyboard sends, not what
// the screen shows; the identification pair u8/u9 is a VT100's and goes unanswered (only
// cursor reports are answered).
const std::set<std::string> kNotClaimed = {
    "kbs", "kcbt", "kcub1", "kcud1", "kcuf1", "kcuu1", "khome", "kich1", "u8", "u9",
};

TEST(AnsiTerminfo, EveryStringCapabilityHolds) {
  int err = 0;
  const std::string name = AnnouncedName();
  ASSERT_EQ(name, "ansi");
  if (setupterm(name.c_str(), 1, &err) != OK)
    GTEST_SKIP() << "no terminfo entry for " << name << " (ncurses-base)";

  const CapCase cases[] = {
      {.cap = "bel", .x = 10, .y = 5},
      {.cap = "blink", .attr = 0x87},
      {.cap = "bold", .attr = 0x0F},
      {.cap = "cbt", .x = 9, .y = 5},
      {.cap = "clear",
       .x = 1,
       .y = 1,
       .rows = {{1, Blanks(80)}, {5, Blanks(80)}, {24, Blanks(80)}}},
      {.cap = "cr", .x = 1, .y = 5},
      {.cap = "cub", .p1 = 3, .x = 7, .y = 5},
      {.cap = "cub1", .x = 9, .y = 5},
      {.cap = "cud", .p1 = 3, .x = 10, .y = 8},
      {.cap = "cud1", .x = 10, .y = 6},
      {.cap = "cuf", .p1 = 3, .x = 13, .y = 5},
      {.cap = "cuf1", .x = 11, .y = 5},
      {.cap = "cup", .p1 = 2, .p2 = 4, .x = 5, .y = 3},
      {.cap = "cuu", .p1 = 3, .x = 10, .y = 2},
      {.cap = "cuu1", .x = 10, .y = 4},
      {.cap = "dch", .p1 = 3, .x = 10, .y = 5, .rows = {{5, Row('e', 77) + Blanks(3)}}},
      {.cap = "dch1", .x = 10, .y = 5, .rows = {{5, Row('e', 79) + Blanks(1)}}},
      {.cap = "dl", .p1 = 2, .y = 5, .rows = {{4, Row('d')}, {5, Row('g')}, {23, Blanks(80)}}},
      {.cap = "dl1", .then = "\r", .y = 5, .rows = {{5, Row('f')}, {24, Blanks(80)}}},
      {.cap = "ech",
       .p1 = 3,
       .x = 10,
       .y = 5,
       .rows = {{5, Row('e', 9) + Blanks(3) + Row('e', 68)}}},
      // Clear to the end of the screen; the cursor's row goes whole (a rule boards' art
      // relies on), the rows above stay.
      {.cap = "ed", .x = 10, .y = 5, .rows = {{4, Row('d')}, {5, Blanks(80)}, {24, Blanks(80)}}},
      {.cap = "el", .x = 10, .y = 5, .rows = {{5, Row('e', 9) + Blanks(71)}}},
      // Clear to the start of the row; the cursor's own column stays (the same rule).
      {.cap = "el1", .x = 10, .y = 5, .rows = {{5, Blanks(9) + Row('e', 71)}}},
      {.cap = "home", .x = 1, .y = 1},
      {.cap = "hpa", .p1 = 19, .x = 20, .y = 5},
      {.cap = "ht", .x = 17, .y = 5},
      {.cap = "hts", .then = "\r\x1b[I", .x = 10, .y = 5, .before = "\x1b[3g"},
      {.cap = "ich",
       .p1 = 3,
       .x = 10,
       .y = 5,
       .rows = {{5, Row('e', 9) + Blanks(3) + Row('e', 68)}}},
      {.cap = "il",
       .p1 = 2,
       .y = 5,
       .rows = {{4, Row('d')}, {5, Blanks(80)}, {6, Blanks(80)}, {7, Row('e')}}},
      {.cap = "il1", .y = 5, .rows = {{5, Blanks(80)}, {6, Row('e')}, {24, Row('w')}}},
      {.cap = "ind", .x = 10, .y = 6},
      {.cap = "indn", .p1 = 3, .x = 10, .y = 5, .rows = {{1, Row('d')}, {22, Blanks(80)}}},
      {.cap = "invis", .attr = 0x11, .before = "\x1b[44m"},
      // There is no printer: the text stays on the screen.
      {.cap = "mc4", .then = "z", .x = 11, .y = 5, .rows = {{5, Row('e', 9) + "z" + Row('e', 70)}}},
      {.cap = "mc5", .then = "z", .x = 11, .y = 5, .rows = {{5, Row('e', 9) + "z" + Row('e', 70)}}},
      {.cap = "nel", .x = 1, .y = 5, .rows = {{1, Row('b')}, {24, Blanks(80)}}},
      {.cap = "op", .attr = 0x07, .before = "\x1b[31;44m"},
      {.cap = "rep",
       .p1 = 'x',
       .p2 = 5,
       .x = 15,
       .y = 5,
       .rows = {{5, Row('e', 9) + "xxxxx" + Row('e', 66)}}},
      {.cap = "rev", .attr = 0x70},
      {.cap = "rin",
       .p1 = 2,
       .x = 10,
       .y = 5,
       .rows = {{1, Blanks(80)}, {2, Blanks(80)}, {3, Row('a')}}},
      {.cap = "rmacs", .attr = 0x07},
      {.cap = "rmpch", .attr = 0x07},
      {.cap = "rmso", .attr = 0x07, .before = "\x1b[7m"},
      {.cap = "rmul", .attr = 0x07, .before = "\x1b[4m"},
      {.cap = "s0ds",
       .then = "z",
       .x = 11,
       .y = 5,
       .rows = {{5, Row('e', 9) + "z" + Row('e', 70)}}},
      {.cap = "s1ds",
       .then = "z",
       .x = 11,
       .y = 5,
       .rows = {{5, Row('e', 9) + "z" + Row('e', 70)}}},
      {.cap = "s2ds",
       .then = "z",
       .x = 11,
       .y = 5,
       .rows = {{5, Row('e', 9) + "z" + Row('e', 70)}}},
      {.cap = "s3ds",
       .then = "z",
       .x = 11,
       .y = 5,
       .rows = {{5, Row('e', 9) + "z" + Row('e', 70)}}},
      {.cap = "setab", .p1 = 4, .attr = 0x17},
      {.cap = "setaf", .p1 = 1, .attr = 0x04},
      {.cap = "sgr", .attr = 0x07, .before = "\x1b[1;31m"},
      {.cap = "sgr0", .attr = 0x07, .before = "\x1b[1;31m"},
      {.cap = "smacs",
       .then = "\xc4",
       .x = 11,
       .y = 5,
       .rows = {{5, Row('e', 9) + "\xc4" + Row('e', 70)}}},
      {.cap = "smpch", .attr = 0x07},
      {.cap = "smso", .attr = 0x70},
      {.cap = "smul", .attr = 0x01},
      {.cap = "tbc", .then = "\x1b[I", .x = 80, .y = 5},
      {.cap = "u7", .x = 10, .y = 5},
      {.cap = "vpa", .p1 = 6, .x = 10, .y = 7},
  };
  std::set<std::string> checked;
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.cap);
    const char* s = tigetstr(const_cast<char*>(c.cap));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s, reinterpret_cast<char*>(-1));
    checked.insert(c.cap);
    const std::string sent = tparm(const_cast<char*>(s), c.p1, c.p2, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
    Terminal t(terminal::Ansi);
    t.FillRows();
    t.Feed("\x1b[5;10H");
    t.Feed(c.before);
    t.Feed(sent);
    t.Feed(c.then);
    if (c.x >= 0) {
      EXPECT_EQ(t.X(), c.x);
    }
    if (c.y >= 0) {
      EXPECT_EQ(t.Y(), c.y);
    }
    for (const auto& [row, text] : c.rows) EXPECT_EQ(t.fp.video.RowText(row - 1), text) << row;
    if (c.attr >= 0) {
      EXPECT_EQ(t.Attr(), c.attr);
    }
    if (std::string(c.cap) == "bel") {
      EXPECT_FALSE(t.fp.speaker.events.empty());
    }
  }

  // The report that u7 asks for has the form u6 describes (row 5, column 10; its bare %d
  // take the values off a stack, so the column goes in first).
  const std::string report =
      tparm(tigetstr(const_cast<char*>("u6")), 9L, 4L, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  checked.insert("u6");
  {
    Terminal t(terminal::Ansi);
    t.Feed("\x1b[5;10H");
    t.Feed(tigetstr("u7"));
    EXPECT_EQ(t.Reply(), report);
  }

  // sgr with each attribute it knows, as curses combines them: standout, underline,
  // reverse, blink, dim, bold, invisible, protected, alternate characters.
  struct SgrCase {
    long p[9];
    int attr;
  } sgrCases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x70}, {{0, 1, 0, 0, 0, 0, 0, 0, 0}, 0x01},
      {{0, 0, 1, 0, 0, 0, 0, 0, 0}, 0x70}, {{0, 0, 0, 1, 0, 0, 0, 0, 0}, 0x87},
      {{0, 0, 0, 0, 0, 1, 0, 0, 0}, 0x0F}, {{0, 0, 0, 0, 0, 1, 0, 0, 1}, 0x0F},
      {{0, 0, 0, 0, 0, 0, 1, 0, 0}, 0x00}, {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x07},
  };
  for (const SgrCase& c : sgrCases) {
    Terminal t(terminal::Ansi);
    t.Feed("\x1b[32;41m");
    t.Feed(tparm(tigetstr(const_cast<char*>("sgr")), c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5],
                 c.p[6], c.p[7], c.p[8]));
    EXPECT_EQ(t.Attr(), c.attr) << c.p[0] << c.p[1] << c.p[2] << c.p[3] << c.p[5] << c.p[6]
                                << c.p[8];
  }

  // acsc: in the alternate set each line-drawing character is sent as the CP437 byte
  // that shows it.
  const std::string acs = tigetstr("acsc");
  checked.insert("acsc");
  ASSERT_EQ(acs.size() % 2, 0u);
  for (std::size_t i = 0; i < acs.size(); i += 2) {
    Terminal t(terminal::Ansi);
    t.Feed(tigetstr("smacs"));
    t.Feed(std::string(1, acs[i + 1]));
    t.Feed(tigetstr("rmacs"));
    EXPECT_EQ(t.At(1, 1).ch, static_cast<std::uint8_t>(acs[i + 1])) << acs[i];
    EXPECT_EQ(t.X(), 2) << acs[i];
  }

  // Nothing in the description is left unaccounted for.
  for (int i = 0; strnames[i] != nullptr; ++i) {
    const char* s = tigetstr(strnames[i]);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;
    EXPECT_TRUE(checked.count(strnames[i]) || kNotClaimed.count(strnames[i]))
        << strnames[i] << " is in the description but neither checked nor set aside";
  }
  del_curterm(cur_term);
}

}  // namespace
}  // namespace quillon
