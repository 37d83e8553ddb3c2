// The AVATAR/0+ emulation of terminal type 5, on top of the ANSI emulation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulation/ansi.h"
#include "emulation/common.h"
#include "emulation/remote_sound.h"
#include "platform/platform.h"

namespace quillon {

class AvatarEmulation {
 public:
  // ^V^Y inside ^V^Y is followed this many levels deep; deeper ones are dropped.
  static constexpr int kMaxNesting = 8;
  // Characters that one received byte may produce through repeats and fills.
  static constexpr long kWorkPerByte = 1L << 17;
  static constexpr std::string_view kIdentification = "AVT0, Quillon 2.0, Linux";

  AvatarEmulation(Platform& p, AnsiEmulation& ansi, RemoteSound& sound);

  // The command collector, the bell and the capture text; the current attribute stays.
  void Reset();
  void PutChar(std::uint8_t b) {
    if (!collecting_ && b > 25) {
      ansi_.PutChar(b);  // not an AVATAR byte: straight to ANSI
      return;
    }
    work_ = kWorkPerByte;
    Put(b);
  }
  // Bytes as PutChar takes them one by one; returns how many it took. Bytes that only
  // pass through to ANSI go to ANSI's block; a byte AVATAR does something with, or one of
  // a command, alone, so each is followed by the caller's look at the capture text and
  // the reply as before.
  std::size_t PutBlock(const std::uint8_t* bytes, std::size_t n);

  std::string_view CaptureText() {
    if (!capture_.Empty()) return capture_.Take();
    return ansi_.CaptureText();
  }
  // The identification (answer to ^V^Q^Q) first, else the ANSI answer.
  bool ReplyPending() const { return id_.pending || ansi_.ReplyPending(); }
  std::string TakeReply();

  std::uint8_t currentAttr() const { return currentAttr_; }
  bool bellSilenced = false;

 private:
  // A ^V command by its code: its length in bytes, ^V and code included, and its
  // handler (x, y: the cursor). Codes without a handler are handled while collecting.
  struct Command {
    std::uint8_t length;
    void (AvatarEmulation::*run)(int x, int y);
  };
  static const std::array<Command, 26> kCommands;

  void Put(std::uint8_t b);
  void Collect(std::uint8_t b);
  void Execute();
  void RepeatCharacter(int x, int y);
  void SetAttribute(int x, int y);
  void Blink(int x, int y);
  void CursorUp(int x, int y);
  void CursorDown(int x, int y);
  void CursorLeft(int x, int y);
  void CursorRight(int x, int y);
  void ClearToEndOfLine(int x, int y);
  void CursorPosition(int x, int y);
  void ScrollUp(int x, int y);
  void ScrollDown(int x, int y);
  void ScrollArea(bool up, int x, int y);
  void ClearArea(int x, int y);
  void FillArea(int x, int y);
  void RepeatPattern(int x, int y);
  void DeleteChar();
  bool Spend() { return work_ > 0 ? (--work_, true) : false; }
  bool InArea(int x, int y) const { return x >= 1 && y >= 1 && x <= area_.cols && y <= area_.rows; }

  TextConsole& console_;
  Video& video_;
  RemoteSound& sound_;
  AnsiEmulation& ansi_;

  bool collecting_ = false;
  std::uint8_t cmd_[255] = {};
  int len_ = 0;
  int expected_ = 0;
  std::uint8_t currentAttr_ = 7;
  CaptureBuffer capture_;
  Reply id_;
  EmulationArea area_;
  int depth_ = 0;
  long work_ = 0;
};

}  // namespace quillon
