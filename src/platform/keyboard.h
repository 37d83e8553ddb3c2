// The keyboard as the PC BIOS reports it: 16-bit key words, low byte the character code,
// high byte the scan code; extended keys (cursor block, function keys, Alt combinations)
// have character code 0.
#pragma once

#include <cstdint>
#include <deque>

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

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Answered from memory; input is read from the host by the idle wait (IoHub).
  virtual bool KeyPressed() = 0;
  // The next key word; only called after KeyPressed() was true.
  virtual std::uint16_t ReadKeyWord() = 0;
  // The next key word without taking it; 0 when none waits (or the keyboard cannot tell).
  virtual std::uint16_t PeekKeyWord() { return 0; }
};

// Test double: a queue of key words.
class ScriptedKeyboard final : public Keyboard {
 public:
  bool KeyPressed() override { return !keys_.empty(); }
  std::uint16_t ReadKeyWord() override {
    if (keys_.empty()) return 0;
    const std::uint16_t k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::uint16_t PeekKeyWord() override { return keys_.empty() ? 0 : keys_.front(); }
  void PushWord(std::uint16_t w) { keys_.push_back(w); }
  // An ordinary character (scan code 0 unless given).
  void Type(std::uint8_t ch, std::uint8_t scan = 0) {
    PushWord(static_cast<std::uint16_t>(ch | (scan << 8)));
  }
  void Type(const char* s) {
    while (*s) Type(static_cast<std::uint8_t>(*s++));
  }
  void Extended(std::uint8_t scan) { PushWord(static_cast<std::uint16_t>(scan << 8)); }
  std::size_t Pending() const { return keys_.size(); }

 private:
  std::deque<std::uint16_t> keys_;
};

}  // namespace quillon
