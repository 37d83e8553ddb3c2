// The window manager: framed, titled, shadowed pop-ups drawn straight into the screen
// buffer over whatever is there. Each Window keeps the cells it covered, so closing it
// puts the screen back exactly; windows are closed in reverse order of opening.
// Also: saving and restoring any rectangle, a one-line save (the menu bar's line), the
// three "continue" prompts and a status line at the bottom of a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "screen/screen_setup.h"

namespace quillon {

// A saved rectangle of the screen, 0-based inclusive corners, cells row by row.
struct SavedRect {
  std::uint8_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::vector<Cell> Buffer;  // empty when nothing is saved
};

struct Window {
  std::uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // frame, 0-based
  std::string Title;                                      // at most 40 characters
  std::uint8_t ColourSet = 0;
  std::uint8_t SavedCursorX = 1, SavedCursorY = 1;  // 1-based, in SavedViewport
  Viewport SavedViewport;
  std::uint8_t SavedAttr = 7;
  SavedRect Background;

  // False for a window that was refused or has been closed.
  bool IsOpen() const { return !Background.Buffer.empty(); }
  int InnerWidth() const { return Right - Left - 1; }
  int InnerHeight() const { return Bottom - Top - 1; }
};

// One saved line of the current output window (the menu bar's line).
struct LineSave {
  std::uint8_t Row = 1;  // 1-based, in the output window
  std::uint8_t ColourSet = 0;
  std::uint8_t SavedCursorX = 1, SavedCursorY = 1;
  std::uint8_t SavedAttr = 7;
  SavedRect Line;
};

inline constexpr std::uint8_t kNoFrame = 4;

class WindowManager {
 public:
  WindowManager(Platform& platform, ScreenSetup& setup) : p_(platform), setup_(setup) {}

  Platform& platform() { return p_; }
  ScreenSetup& setup() { return setup_; }
  const ColourSet& Colours(int set) const { return setup_.Set(set); }

  // x, y: 1-based column and row of the frame's top-left corner; width, height: the inner
  // area. Returns false (and leaves w closed) when the frame cannot fit on the screen.
  bool OpenWindow(int x, int y, int width, int height, std::string_view title, int colourSet,
                  Window& w);
  void CloseWindow(Window& w);

  void WindowStatus(std::string_view text, const Window& w);
  void PromptEnter(const Window& w);
  // True for stop (Esc or S), false for Enter.
  bool PromptEnterOrStop(const Window& w);
  void PromptAnyKey(const Window& w);

  void RedrawFrame(int style, const Window& w);
  void FrameInactive(const Window& w) { RedrawFrame(Colours(w.ColourSet).inactiveFrame, w); }
  void FrameActive(const Window& w) { RedrawFrame(Colours(w.ColourSet).activeFrame, w); }

  // 0-based inclusive corners; parts off the screen are left out.
  void SaveRect(int x1, int y1, int x2, int y2, SavedRect& r);
  void RestoreRect(SavedRect& r);
  // 0-based; ignored off the screen.
  void PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr);

  // row: 1-based in the current output window.
  void LineSaveOpen(int row, int colourSet, LineSave& l);
  void LineSaveClose(LineSave& l);

  // Writes text at (x, y), 1-based in the current output window, cut at its right edge;
  // never wraps or scrolls, and leaves the text cursor alone.
  void WriteAt(int x, int y, std::string_view text, std::uint8_t attr);
  // Blanks from (x, y) to the right edge of the output window.
  void ClearToEol(int x, int y, std::uint8_t attr);

 private:
  void DrawFrame(int style, const Window& w);
  void DrawShadow(const Window& w);
  void DrawTitle(const Window& w);
  void ShowPrompt(std::string_view text, const Window& w);

  Platform& p_;
  ScreenSetup& setup_;
};

// Shadow colour of a cell's attribute: black background, blink kept, dark foreground.
std::uint8_t ShadowAttr(std::uint8_t attr);

}  // namespace quillon
