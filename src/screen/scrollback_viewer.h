// The scrollback viewer: a full-screen view over the terminal area of the lines that left
// its top, followed by the live screen. Up/Down move a line, PgUp/PgDn a page, Home the
// oldest line, End the live screen; F (or /) finds text, searching from the view towards
// older lines, and again with the same key for the next match; W writes everything to a
// text file; Esc goes back to the live screen exactly as it was.
//
// The line is still read while the viewer is open: `receive` runs the program's receive
// path with the live screen in place, so what arrives is drawn into the terminal screen
// underneath and into the scrollback, and the viewer says that new text has come.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/scrollback.h"
#include "screen/window.h"

namespace quillon {

// What one call of the receive hook did.
enum class ReceiveResult : std::uint8_t {
  Nothing,   // no byte was waiting
  Received,  // bytes were shown
  Leave,     // something arrived that needs the screen (a download, a login): close now
};

struct ScrollbackViewerContext {
  WindowManager& wm;
  Scrollback& scrollback;
  Viewport area;  // the terminal area, 1-based
  std::function<ReceiveResult()> receive;
  std::string saveDir;                     // where W writes the text file, ends in "/"
  std::function<std::string()> fileStamp;  // "YYYYMMDD-HHMMSS" for the file name
};

// Runs the viewer until Esc (or until receive asks to leave).
void ViewScrollback(ScrollbackViewerContext c);

// The whole scrollback and then the rows of the live area, as UTF-8 text lines with their
// trailing blanks removed.
std::string ScrollbackText(const Scrollback& sb, const Video& video, const Viewport& area);

}  // namespace quillon
