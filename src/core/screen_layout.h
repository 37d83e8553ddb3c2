// The rows of the program's screen: the terminal area on top, the status line on the last
// row. With split-screen debugging on a screen of more than 25 rows, the terminal area
// keeps rows 1-24, row 25 is the split-screen header, and the received bytes are shown
// from row 26 down to the row above the status line.
#pragma once

#include <cstdint>

#include "base/session.h"
#include "platform/text_console.h"
#include "platform/video.h"
#include "screen/window.h"

namespace quillon {

namespace splitrow {
inline constexpr int TerminalLast = 24;  // the terminal area's last row
inline constexpr int Header = 25;        // "[Splitscreen debugging]"
inline constexpr int ViewFirst = 26;     // the first row of the received bytes
}  // namespace splitrow

// True when the split screen is on and the screen has room for it.
bool SplitScreenShown(const Video& video, const SessionState& session);
// Where the board's output goes (1-based, inclusive).
Viewport TerminalViewport(const Video& video, const SessionState& session);
// Makes the terminal area the console's window (the cursor goes to its top left).
void TerminalArea(TextConsole& console, const Video& video, const SessionState& session);
// The header row in reverse video across the screen.
void DrawSplitHeader(WindowManager& wm);

}  // namespace quillon
