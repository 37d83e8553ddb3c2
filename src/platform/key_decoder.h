// Host terminal input to PC BIOS key words (scan code in the high byte, character code in
// the low byte, 0 for extended keys). A pure decoder: fed with the bytes read and the time
// they were read, so tests drive it without a terminal.
//
// Accepted: ASCII and control bytes; UTF-8 characters that have a CP437 glyph at 80-FF,
// any other UTF-8 character as kTextKey with the character as its text; ESC + key as
// Alt + key; the CSI and SS3 key sequences of xterm, tmux and the Linux console with xterm
// modifier parameters (Shift 2, Alt 3, Ctrl 5 ...), the rxvt forms ($ Shift, ^ Ctrl,
// @ Ctrl-Shift, ESC ESC [ for Alt), xterm's modifyOtherKeys (CSI 27;m;c~) and CSI c;m u.
// Unknown complete sequences are dropped whole.
// Differences from a PC keyboard: Shift alone changes no extended key (as the BIOS), a
// sequence with Alt and Ctrl counts as Alt, and keys a terminal cannot tell apart (Ctrl-H
// and Backspace, Ctrl-I and Tab, Ctrl-M and Enter, keypad and main keys) give one word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace quillon {

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of a sequence before it counts as the Esc key.
  static constexpr int kEscDelayMs = 50;

  // utf8: the host sends UTF-8. Otherwise a byte 80-FF is taken as UTF-8 only when it
  // starts a complete, valid character, and else as ASCII with the meta (Alt) bit.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}
  void SetUtf8(bool utf8) { utf8_ = utf8; }

  // Bytes read at nowMs (Clock::MonotonicMs).
  void Feed(std::string_view bytes, std::int64_t nowMs);
  // Resolves what has waited kEscDelayMs: a lone ESC becomes Esc, a cut-off sequence is
  // dropped.
  void Tick(std::int64_t nowMs);
  // Milliseconds until Tick has work to do; -1 when nothing waits.
  int DeadlineMs(std::int64_t nowMs) const;

  bool HasKey() const { return !keys_.empty(); }
  // Bytes wait for more (a lone ESC, part of a sequence): Tick may turn them into keys.
  bool Waiting() const { return !pending_.empty(); }
  std::uint16_t TakeKey();
  std::uint16_t PeekKey() const { return keys_.empty() ? 0 : keys_.front(); }
  // The UTF-8 of the last kTextKey taken.
  std::string_view KeyText() const { return text_; }

 private:
  struct Step {
    std::size_t len;    // bytes used; 0: incomplete, wait for more
    std::uint16_t key;  // 0: nothing to report
    char32_t text = 0;  // the character of a kTextKey
  };
  void Parse(bool timedOut);
  Step DecodeOne(std::string_view s, bool timedOut) const;
  Step DecodeEscape(std::string_view s, bool timedOut) const;
  Step DecodeHigh(std::string_view s, bool timedOut) const;

  bool utf8_;
  std::string pending_;
  std::int64_t pendingSince_ = 0;
  std::deque<std::uint16_t> keys_;
  std::deque<std::string> texts_;  // one for each kTextKey in keys_, in order
  std::string text_;
};

}  // namespace quillon
