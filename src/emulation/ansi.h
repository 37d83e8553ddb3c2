// The ANSI emulation of terminal types 3 (ANSI BBS) and 4 (ANSI), and the fallback
// interpreter of AVATAR/0+.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "emulation/common.h"
#include "emulation/music.h"
#include "emulation/remote_sound.h"
#include "platform/platform.h"

namespace quillon {

class AnsiEmulation {
 public:
  AnsiEmulation(Platform& p, MusicPlayer& music, RemoteSound& sound);

  // Everything to its initial state; rereads the area size; resets the music player.
  void Reset();
  void PutChar(std::uint8_t b) {
    // A board's output is plain text and the parameters of colour sequences: keep both
    // paths short and inline.
    if (state_ == State::Text) {
      if (b > 27) {
        TeletypeWrite(console_, b);
        capture_.Set(static_cast<char>(b));
        return;
      }
      if (b == 27) {
        state_ = State::Escape;
        return;
      }
    } else if (state_ == State::Sequence) {
      if ((b < 0x40 || b > 0x7E) && index_ != 255) {
        seq_[++index_] = b;
        return;
      }
    } else if (state_ == State::Escape && b == '[') {
      index_ = 1;
      seq_[1] = '[';
      wrapped_ = false;
      state_ = State::Sequence;
      return;
    }
    PutSpecial(b);
  }
  // What PutBlock must leave to an emulation on top of ANSI (AVATAR): the bytes it takes
  // itself, and so the bytes that a sequence's parameters may gather here.
  struct BytesOnTop {
    std::array<bool, 256> taken{};
    std::array<bool, 256> parameter{};  // every byte but a final one (40h..7Eh), less those
  };
  static constexpr BytesOnTop Leaving(std::initializer_list<std::uint8_t> taken) {
    BytesOnTop t;
    for (std::uint8_t b : taken) t.taken[b] = true;
    for (int b = 0; b < 256; ++b) t.parameter[b] = (b < 0x40 || b > 0x7E) && !t.taken[b];
    return t;
  }
  static const BytesOnTop kNothingOnTop;

  // Bytes as PutChar takes them one by one, with the capture text of all of them gathered
  // (CaptureBuffer's block mode). Returns how many it took: all, or fewer when the
  // capture text has no room for another byte's or a byte made a reply pending (the
  // caller takes both, then hands in the rest), or before a byte the emulation on top
  // takes.
  std::size_t PutBlock(const std::uint8_t* bytes, std::size_t n,
                       const BytesOnTop& onTop = kNothingOnTop);

  bool ReplyPending() const { return reply_.pending; }
  std::string TakeReply() { return reply_.Take(); }
  std::string_view CaptureText() { return capture_.Take(); }
  bool CaptureEmpty() const { return capture_.Empty(); }

  bool bellSilenced = false;
  // ESC [2J leaves the cursor at the top left (types 3 and 5).
  bool bbs = false;

 private:
  // A control sequence's handler, by its final byte (40h..7Eh); x, y: the cursor.
  using Handler = void (AnsiEmulation::*)(int x, int y);
  static const std::array<Handler, 63> kHandlers;

  // Escape: after an ESC, which only a "[" makes more than nothing; Sequence: after
  // ESC [, where "M" as the first byte starts a tune.
  enum class State : std::uint8_t { Text, Escape, Sequence, Music };

  void PutSpecial(std::uint8_t b);
  void Collect(std::uint8_t b);
  void TextControl(std::uint8_t b);
  // The parameters in the order sent (at most max of them); how many there were.
  int Parameters(std::uint8_t* out, int max);
  void Execute(std::uint8_t final);
  std::uint8_t Pop(bool defaultOne);
  void Goto(int x, int y);
  void SetForeground(std::uint8_t c);
  void SetBackground(std::uint8_t c);

  void CursorUp(int x, int y);
  void CursorDown(int x, int y);
  void CursorForward(int x, int y);
  void CursorBackward(int x, int y);
  void CursorPosition(int x, int y);
  void EraseInDisplay(int x, int y);
  void EraseInLine(int x, int y);
  void SelectGraphicRendition(int x, int y);
  void DeviceStatusReport(int x, int y);
  void SaveCursor(int x, int y);
  void RestoreCursor(int x, int y);

  TextConsole& console_;
  Video& video_;
  RemoteSound& sound_;
  MusicPlayer& music_;

  State state_ = State::Text;
  std::uint8_t seq_[256] = {};
  std::uint8_t index_ = 0;  // wraps from 255 to 0 by design
  bool wrapped_ = false;    // this sequence has overwritten its own beginning
  Reply reply_;
  bool bold_ = false;
  bool blink_ = false;
  std::uint8_t fgIndex_ = 7;
  int savedX_ = 0, savedY_ = 0;
  CaptureBuffer capture_;
  EmulationArea area_;
};

}  // namespace quillon
