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
  // The host asked for the cursor to be hidden (ESC [?25l).
  bool CursorHidden() const { return cursorHidden_; }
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

  // A SAUCE record after the art is being passed over: every byte belongs to it.
  bool InSauce() const { return state_ == State::Sauce; }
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

  // Escape: after an ESC; Sequence: after ESC [, where "M" as the first byte starts a
  // tune; Charset: the byte after ESC ( ) * or +; Sauce: after a 1Ah (SauceReader).
  enum class State : std::uint8_t { Text, Escape, Sequence, Music, Charset, Sauce };

  // Passes over a SAUCE record: 1Ah, optionally "COMNT" and comment lines of 64 bytes,
  // then "SAUCE00" and the rest of its 128 bytes. `matched` bytes of `word` came so far.
  struct SauceReader {
    const char* word = nullptr;  // "COMNT" or "SAUCE00"; nullptr: skipping `skip` bytes
    int matched = 0;
    int skip = 0;
    int lines = 0;  // comment lines passed
  };

  void PutSpecial(std::uint8_t b);
  void EscapeByte(std::uint8_t b);
  void Collect(std::uint8_t b);
  void TextControl(std::uint8_t b);
  void MusicByte(std::uint8_t b);
  void SauceByte(std::uint8_t b);
  void NotSauce(std::uint8_t b);
  // The parameters in the order sent (at most max of them); how many there were.
  int Parameters(std::uint8_t* out, int max);
  void Execute(std::uint8_t final);
  std::uint8_t Pop(bool defaultOne);
  void Goto(int x, int y);
  void SetForeground(std::uint8_t c);
  void SetBackground(std::uint8_t c);
  // The foreground colour alone, blink kept.
  void ReplaceForeground(std::uint8_t c);
  // The PC colour of the foreground index, bright when bold.
  std::uint8_t IndexForeground() const;
  // The attribute the rendition flags and the foreground index give (after SGR 27).
  std::uint8_t Rendition() const;
  // 38 or 48 with "5;n" or "2;r;g;b" at values[i]: the nearest of the PC colours; how
  // many values it took after the 38 or 48.
  int ExtendedColour(const std::uint8_t* values, int i, int count);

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
  void InsertCharacters(int x, int y);
  void DeleteCharacters(int x, int y);
  void EraseCharacters(int x, int y);
  void InsertLines(int x, int y);
  void DeleteLines(int x, int y);
  void DeleteLines(int n, int x, int y);
  void ScrollUp(int x, int y);
  void ScrollDown(int x, int y);
  void CursorColumn(int x, int y);
  void CursorRow(int x, int y);
  void Repeat(int x, int y);
  void ForwardTab(int x, int y);
  void BackwardTab(int x, int y);
  void TabClear(int x, int y);
  void SetMode(int x, int y);
  void ResetMode(int x, int y);
  void CursorVisible(bool visible);
  // A "?" sequence that names this mode among its parameters.
  bool PrivateModeNamed(int mode) const;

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
  bool underline_ = false;
  bool reverse_ = false;
  std::uint8_t fgIndex_ = 7;
  std::uint8_t reversedBg_ = 0;  // the background before SGR 7, for SGR 27
  int savedX_ = 0, savedY_ = 0;
  bool tuneHeard_ = false;  // since ESC [M: a music command came
  bool cursorHidden_ = false;
  bool tabStop_[Video::kCols + 1] = {};  // by column, 1-based
  SauceReader sauce_;
  CaptureBuffer capture_;
  EmulationArea area_;
};

}  // namespace quillon
