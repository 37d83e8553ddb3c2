// Every emulation's scrolling reaches the scrollback through the console.
#include <gtest/gtest.h>

#include "emu_fixture.h"
#include "platform/scrollback.h"

namespace quillon::emutest {
namespace {

// Reads 80 cells from the pointer, so it must point at a full-width line; trailing blanks are
// dropped to ease comparison.
std::string Text(const Cell* line) {
  std::string s;
  for (int i = 0; i < 80; ++i) s.push_back(static_cast<char>(line[i].ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Joins a terminal to a scrollback of its own. The attaching is done in the body, once both
// members exist, and covers the viewport as it is then; a test that resizes the window has to mark
// the area again.
struct Kept {
  Terminal t;
  Scrollback sb;
  Kept(TerminalType type, std::size_t lines = Scrollback::kDefaultLines) : t(type), sb(lines) {
    t.fp.console.AttachScrollback(&sb, t.fp.console.viewport());
  }
};

TEST(ScrollbackEmulations, ThirtyThousandLinesKeepTheNewestWithAttributes) {
  for (TerminalType type : {terminal::Tty, terminal::AnsiBbs}) {
    SCOPED_TRACE(TerminalInfo(type).name);
    Kept k(type);
    std::string stream;
    for (int i = 1; i <= 30000; ++i)
      stream += (type == terminal::AnsiBbs ? "\x1b[1;33m" : "") + std::string("line ") +
                std::to_string(i) + "\r\n";
    k.t.Feed(stream);
    // 29977 lines have scrolled off, more than the buffer holds. Line(0) is the oldest one kept:
    // 19978 to 29977 makes 10000 lines.
    ASSERT_EQ(k.sb.Size(), Scrollback::kDefaultLines);
    // The screen holds 29978..30000 and the empty line under them.
    EXPECT_EQ(Text(k.sb.Line(k.sb.Size() - 1)), "line 29977");
    EXPECT_EQ(Text(k.sb.Line(0)), "line 19978");
    EXPECT_EQ(k.sb.Line(0)[0].attr, type == terminal::AnsiBbs ? 0x0E : 0x07);
  }
}

TEST(ScrollbackEmulations, ClearScreenInAnsiBbsPushesTheScreen) {
  Kept k(terminal::AnsiBbs);
  k.t.Feed("\x1b[31mred line\r\n\x1b[0mplain line\x1b[2J");
  // Two lines, not 24: the blank rows below the text are not pushed.
  ASSERT_EQ(k.sb.Size(), 2u);
  EXPECT_EQ(Text(k.sb.Line(0)), "red line");
  EXPECT_EQ(k.sb.Line(0)[0].attr, 0x04);
  EXPECT_EQ(Text(k.sb.Line(1)), "plain line");
  EXPECT_EQ(k.t.Row(1), "");
}

TEST(ScrollbackEmulations, FiftyLineMode) {
  Kept k(terminal::Tty);
  k.t.fp.video.SetRows(50);
  k.t.fp.console.SetWindow(1, 1, 80, 49);
  // Must follow SetWindow, since the area attached in Kept was that of the 24-row window.
  k.t.fp.console.MarkScrollbackArea();
  std::string stream;
  for (int i = 1; i <= 60; ++i) stream += "row " + std::to_string(i) + "\r\n";
  k.t.Feed(stream);
  ASSERT_EQ(k.sb.Size(), 12u);  // 60 lines and the empty one under them on 49 rows
  EXPECT_EQ(Text(k.sb.Line(11)), "row 12");
  EXPECT_EQ(k.t.Row(1), "row 13");
}

}  // namespace
}  // namespace quillon::emutest
