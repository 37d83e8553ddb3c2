// The VT52 emulation of terminal type 7.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulation/common.h"
#include "emulation/remote_sound.h"
#include "platform/platform.h"

namespace quillon {

// Bytes enter through PutChar and take effect on the console at once. What goes back to the host
// waits in reply_, and captured text in capture_, until the caller takes it.
class Vt52Emulation {
 public:
  Vt52Emulation(Platform& p, RemoteSound& sound);

  void Reset();
  void PutChar(std::uint8_t b);

  bool ReplyPending() const { return reply_.pending; }
  std::string TakeReply() { return reply_.Take(); }
  std::string_view CaptureText() { return capture_.Take(); }

  bool bellSilenced = false;

 private:
  // An ESC command's handler, by its letter (40h..5Fh); x, y: the cursor.
  using Handler = void (Vt52Emulation::*)(int x, int y);
  // Letters without a handler stay null; EscCommand then returns false and PutChar treats the byte
  // as ordinary input.
  static const std::array<Handler, 32> kCommands;

  bool EscCommand(std::uint8_t b);
  void CursorUp(int x, int y);
  void CursorDown(int x, int y);
  void CursorRight(int x, int y);
  void CursorLeft(int x, int y);
  void CursorHome(int x, int y);
  void ReverseLineFeed(int x, int y);
  void EraseToEndOfScreen(int x, int y);
  void EraseToEndOfLine(int x, int y);
  void Identify(int x, int y);
  void Accepted(int x, int y);  // known, and does nothing

  TextConsole& console_;
  Video& video_;
  RemoteSound& sound_;

  // A byte run as a command is not stored here, so an ESC stays in force after it.
  std::uint8_t prev_ = 0;
  Reply reply_;
  CaptureBuffer capture_;
  // Read again from video_ at each PutChar, so the cursor limits follow the current screen size.
  EmulationArea area_;
};

}  // namespace quillon
