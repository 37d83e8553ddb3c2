#include "core/screen_layout.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The terminal area leaves the status line free, and rows 25 and below to the split
// screen only where there are more than 25 rows.
TEST(ScreenLayout, TerminalAreaFollowsTheSplitScreen) {
  struct Case {
    int rows;
    bool split;
    Viewport area;
  } cases[] = {
      {25, false, {1, 1, 80, 24}},
      {50, false, {1, 1, 80, 49}},
      {50, true, {1, 1, 80, 24}},
      {25, true, {1, 1, 80, 24}},  // no room: the split view is not shown
  };
  for (const Case& c : cases) {
    Video video;
    video.SetRows(c.rows);
    TextConsole console{video};
    SessionState session;
    session.splitScreen = c.split;
    console.GotoXY(5, 5);
    TerminalArea(console, video, session);
    EXPECT_EQ(console.viewport(), c.area) << c.rows << " " << c.split;
    EXPECT_EQ(TerminalViewport(video, session), c.area);
    EXPECT_EQ(console.WhereX(), 1);
    EXPECT_EQ(console.WhereY(), 1);
    EXPECT_EQ(SplitScreenShown(video, session), c.split && c.rows > 25);
  }
}

}  // namespace
}  // namespace quillon
