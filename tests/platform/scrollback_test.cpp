/*
 * Checks which lines the scrollback ring receives from a TextConsole and which it keeps. The first
 * test pushes rows straight into the ring; the others drive a console whose terminal area is
 * attached to one. Only rows leaving the top of that area, or cleared from it, may arrive.
 */
#include "platform/scrollback.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_console.h"

namespace quillon {
namespace {

std::string Text(const Cell* line, int n = 80) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(line[i].ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Scrollback, RingKeepsTheNewestLinesUpToItsCapacity) {
  Scrollback sb(3);
  for (int i = 1; i <= 5; ++i) {
    const std::string t = "line " + std::to_string(i);
    Cell row[80];
    for (std::size_t k = 0; k < t.size(); ++k) row[k] = Cell{static_cast<std::uint8_t>(t[k]), 0x1E};
    sb.Push(row, static_cast<int>(t.size()));  // a short row is padded with blanks
  }
  ASSERT_EQ(sb.Size(), 3u);
  // Pushed() counts all five pushes, while Size() stops at the capacity of 3. Line(0) is the
  // oldest line kept.
  EXPECT_EQ(sb.Pushed(), 5u);
  EXPECT_EQ(Text(sb.Line(0)), "line 3");
  EXPECT_EQ(Text(sb.Line(2)), "line 5");
  EXPECT_EQ(sb.Line(2)[0].attr, 0x1E);
  // Padding uses the default cell and not the row's colour 0x1E.
  EXPECT_EQ(sb.Line(2)[79], Cell{});
}

struct Screen {
  Video video;
  TextConsole console{video};
  Scrollback sb{100};
  Screen() {
    // The window comes first, because the viewport handed over on the next line is the area that
    // feeds the scrollback.
    console.SetWindow(1, 1, 80, 24);
    console.AttachScrollback(&sb, console.viewport());
  }
};

TEST(Scrollback, ConsoleKeepsWhatLeavesTheTopOfTheTerminalArea) {
  Screen s;
  s.console.SetTextAttr(0x4E);
  // The line end of row 24 is the first to scroll, so rows 24 to 30 cause seven scrolls and row 8
  // ends at the top.
  for (int i = 1; i <= 30; ++i) s.console.WriteLn("row " + std::to_string(i));
  // 30 lines and the cursor on the line under them: 7 have left the top.
  ASSERT_EQ(s.sb.Size(), 7u);
  EXPECT_EQ(Text(s.sb.Line(0)), "row 1");
  EXPECT_EQ(Text(s.sb.Line(6)), "row 7");
  EXPECT_EQ(s.sb.Line(0)[0].attr, 0x4E);
  EXPECT_EQ(s.video.RowText(0).substr(0, 5), "row 8");
}

TEST(Scrollback, ClearScreenPushesTheShownRowsOnly) {
  Screen s;
  s.console.ClrScr();
  EXPECT_EQ(s.sb.Size(), 0u) << "a blank screen adds nothing";
  s.console.WriteLn("first");
  s.console.WriteLn();
  s.console.WriteLn("third");
  s.console.ClrScr();
  // The empty row between the two texts counts, the blank rows below "third" do not.
  ASSERT_EQ(s.sb.Size(), 3u);
  EXPECT_EQ(Text(s.sb.Line(1)), "");
  EXPECT_EQ(Text(s.sb.Line(2)), "third");
}

TEST(Scrollback, OtherViewportsNeverFeedIt) {
  Screen s;
  s.console.SetWindow(10, 5, 40, 8);  // a window's text area
  for (int i = 0; i < 20; ++i) s.console.WriteLn("dialog text");
  s.console.ClrScr();
  s.console.SetWindow(1, 1, 80, 24);
  s.console.GotoXY(1, 10);
  s.console.DelLine();  // a line deleted inside the area is not scrolled off
  EXPECT_EQ(s.sb.Size(), 0u);
  s.console.GotoXY(1, 1);
  s.console.DelLine();
  EXPECT_EQ(s.sb.Size(), 1u) << "the top line deleted scrolls the area up";
}

}  // namespace
}  // namespace quillon
