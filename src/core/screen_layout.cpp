/*
 * Works out the terminal area from the screen height and the split-screen setting, so that every
 * caller here shares one calculation.
 */
#include "core/screen_layout.h"

#include <string_view>

namespace quillon {

namespace {
constexpr std::string_view kSplitHeader = "  [Splitscreen debugging]";
constexpr std::uint8_t kSplitHeaderAttr = 0x70;
}  // namespace

bool SplitScreenShown(const Video& video, const SessionState& session) {
  // At exactly 25 rows the header would land on the status line's row, so the split needs more.
  return session.splitScreen && video.Rows() > splitrow::Header;
}

Viewport TerminalViewport(const Video& video, const SessionState& session) {
  // With 50 rows this gives 24 when split, otherwise 49, leaving row 50 to the status line.
  const int last = SplitScreenShown(video, session) ? splitrow::TerminalLast : video.Rows() - 1;
  return Viewport{1, 1, video.Cols(), last};
}

void TerminalArea(TextConsole& console, const Video& video, const SessionState& session) {
  const Viewport v = TerminalViewport(video, session);
  console.SetWindow(v.x1, v.y1, v.x2, v.y2);
  console.MarkScrollbackArea();
}

void DrawSplitHeader(WindowManager& wm) {
  const int cols = wm.platform().video.Cols();
  for (int col = 0; col < cols; ++col) {
    const char ch = col < static_cast<int>(kSplitHeader.size()) ? kSplitHeader[col] : ' ';
    // PutCell counts from 0 while splitrow counts from 1, hence the minus one.
    wm.PutCell(col, splitrow::Header - 1, static_cast<std::uint8_t>(ch), kSplitHeaderAttr);
  }
}

}  // namespace quillon
