// The ANSI emulation of terminal types 3 (ANSI BBS) and 4 (ANSI), and the fallback
// interpreter of AVATAR/0+.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emulation/common.h"
#include "emulation/music.h"
#include "platform/platform.h"

namespace quillon {

class AnsiEmulation {
 public:
  AnsiEmulation(Platform& p, MusicPlayer& music);

  // Everything to its initial state; rereads the area size; resets the music player.
  void Reset();
  void PutChar(std::uint8_t b) {
    // Most of a board's output is plain text: keep that path short and inline.
    if (state_ == State::Text && b > 27 && b != '[') {
      prev_ = b;
      TeletypeWrite(console_, b);
      capture_.Set(static_cast<char>(b));
      return;
    }
    PutSpecial(b);
  }

  bool ReplyPending() const { return reply_.pending; }
  std::string TakeReply() { return reply_.Take(); }
  std::string_view CaptureText() { return capture_.Take(); }

  bool bellSilenced = false;
  // ESC [2J leaves the cursor at the top left (types 3 and 5).
  bool bbs = false;

 private:
  enum class State : std::uint8_t { Text, Sequence, Music };

  void PutSpecial(std::uint8_t b);
  void Execute(std::uint8_t letter);
  std::uint8_t Pop(bool defaultOne);
  void Goto(int x, int y);
  void Rendition();
  void SetForeground(std::uint8_t c);
  void SetBackground(std::uint8_t c);

  TextConsole& console_;
  Speaker& speaker_;
  Clock& clock_;
  MusicPlayer& music_;

  State state_ = State::Text;
  std::uint8_t prev_ = 0;
  std::uint8_t seq_[256] = {};
  std::uint8_t index_ = 0;  // wraps from 255 to 0 by design
  Reply reply_;
  bool bold_ = false;
  bool blink_ = false;
  std::uint8_t fgIndex_ = 7;
  int savedX_ = 0, savedY_ = 0;
  CaptureBuffer capture_;
  EmulationArea area_;
};

}  // namespace quillon
