// The VT100 emulation of terminal type 6.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulation/common.h"
#include "emulation/remote_sound.h"
#include "platform/platform.h"

namespace quillon {

class Vt100Emulation {
 public:
  Vt100Emulation(Platform& p, RemoteSound& sound);

  void Reset();
  void PutChar(std::uint8_t b);

  bool ReplyPending() const { return reply_.pending; }
  std::string TakeReply() { return reply_.Take(); }
  std::string_view CaptureText() { return capture_.Take(); }

  bool TabStop(int col) const { return col >= 0 && col < 132 && tabs_[col]; }
  bool bellSilenced = false;

 private:
  enum class State : std::uint8_t { Text, Sequence, Skip };

  // A control sequence's handler, by its final byte (40h..7Eh); x, y: the cursor.
  using Handler = void (Vt100Emulation::*)(int x, int y);
  static const std::array<Handler, 63> kHandlers;

  // An ESC command's handler, by its byte (20h..7Fh); b: that byte, x, y: the cursor.
  using Command = void (Vt100Emulation::*)(std::uint8_t b, int x, int y);
  static const std::array<Command, 96> kCommands;

  bool EscCommand(std::uint8_t b);
  void EndCommand(std::uint8_t b, int x, int y);
  void SkipArgument(std::uint8_t b, int x, int y);
  void Accepted(std::uint8_t b, int x, int y);  // known, and does nothing
  void Identify(std::uint8_t b, int x, int y);
  void Index(std::uint8_t b, int x, int y);
  void NextLine(std::uint8_t b, int x, int y);
  void TabSet(std::uint8_t b, int x, int y);
  void ReverseIndex(std::uint8_t b, int x, int y);
  void OpenSequence(std::uint8_t b, int x, int y);
  void Text(std::uint8_t b);
  void Execute(std::uint8_t final);

  void CursorUp(int x, int y);
  void CursorDown(int x, int y);
  void CursorForward(int x, int y);
  void CursorBackward(int x, int y);
  void CursorPosition(int x, int y);
  void EraseInDisplay(int x, int y);
  void EraseInLine(int x, int y);
  void SelectGraphicRendition(int x, int y);
  void TabClear(int x, int y);
  void DeviceAttributes(int x, int y);
  void DeviceStatusReport(int x, int y);
  std::uint8_t Pop(bool defaultOne);
  void Goto(int x, int y) {
    if (x >= 1 && y >= 1 && x <= area_.cols && y <= area_.rows) console_.GotoXY(x, y);
  }

  TextConsole& console_;
  Video& video_;
  RemoteSound& sound_;

  State state_ = State::Text;
  std::uint8_t prev_ = 0;
  std::uint8_t seq_[256] = {};
  std::uint8_t index_ = 0;  // wraps from 255 to 0 by design
  bool tabs_[132] = {};
  Reply reply_;
  CaptureBuffer capture_;
  EmulationArea area_;
};

}  // namespace quillon
