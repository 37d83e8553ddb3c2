// Shows Video on the host terminal through ncursesw: CP437 glyphs as Unicode, PC
// attributes as colours (16 foregrounds where the terminal has them, else bold for the
// bright ones; blink for bit 7), the cursor and its shape. Only cells that changed since
// the last frame are sent; frames come at most every kFrameMs, and at once when the
// program is about to wait. A terminal smaller than the screen gets a notice instead.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/video.h"

namespace quillon {

class TerminalGuard;

class HostDisplay {
 public:
  static constexpr int kFrameMs = 16;

  // guard must have entered; while it is suspended nothing is drawn. The display tells
  // video the host terminal's size, and guard whether the notice is shown.
  HostDisplay(Video& video, const Clock& clock, TerminalGuard& guard);

  // For IoHub::SetFrameHook: blocking true draws now if anything changed, false only when
  // the last frame is kFrameMs old.
  void Refresh(bool blocking);
  // The next frame draws every cell.
  void Invalidate() { full_ = true; }

  // The notice shown when the terminal is smaller than 80 x rows.
  static std::string SizeNotice(int rows, int cols, int lines);
  // Said after the notice: how to go on (the keyboard takes only that key meanwhile).
  std::string noticeWayOut;

 private:
  void SetUpColours();
  void TakeHostSize();
  void DrawNotice();
  void DrawCells();

  Video& video_;
  const Clock& clock_;
  TerminalGuard& guard_;
  Cell last_[Video::kMaxRows][Video::kCols];
  int lastRows_ = 0;
  bool full_ = true;
  bool coloursReady_ = false;
  bool noticeShown_ = false;
  std::uint64_t lastGeneration_ = 0;
  std::uint64_t lastBeeps_ = 0;
  std::int64_t lastFrameMs_ = 0;
  int lastShape_ = -1;
  // Curses attribute and colour pair for each PC attribute byte.
  unsigned attrOf_[256] = {};
  short pairOf_[256] = {};
};

}  // namespace quillon
