// The keyboard as the PC BIOS reports it: 16-bit key words, low byte the character code,
// high byte the scan code; extended keys (cursor block, function keys, Alt combinations)
// have character code 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillon {

// Character codes of the keys that have one.
namespace key {
inline constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Del = 127;
}

// Scan codes of extended keys (character code 0).
namespace scan {
inline constexpr std::uint8_t F1 = 59, F3 = 61, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75,
                              Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83,
                              CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117;
inline constexpr std::uint8_t AltR = 19, AltP = 25, AltS = 31, AltC = 46;
}  // namespace scan

// The word of a typed character that has no key word (no CP437 glyph, or one of the
// control range): an extended key no PC key makes, so whatever does not ask for the text
// takes it as an unknown key and drops it. The character is KeyText() once this word is read.
inline constexpr std::uint16_t kTextKey = 0xFF00;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Answered from memory; input is read from the host by the idle wait (IoHub).
  virtual bool KeyPressed() = 0;
  // The next key word; only called after KeyPressed() was true.
  virtual std::uint16_t ReadKeyWord() = 0;
  // The next key word without taking it; 0 when none waits (or the keyboard cannot tell).
  virtual std::uint16_t PeekKeyWord() { return 0; }
  // The character the last kTextKey read stands for, in UTF-8; empty when the keyboard
  // has none. It goes with its word: a word taken and dropped drops its text too.
  virtual std::string_view KeyText() const { return {}; }
};

}  // namespace quillon
