// The keyboard double: a queue of key words (key_script.h types scripts into it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "platform/keyboard.h"

namespace quillon {

// Scripted keys for unit tests: a queue of key words.
class ScriptedKeyboard final : public Keyboard {
 public:
  bool KeyPressed() override { return !keys_.empty(); }
  std::uint16_t ReadKeyWord() override {
    if (keys_.empty()) return 0;
    const std::uint16_t k = keys_.front();
    keys_.pop_front();
    if (k == kTextKey) {
      text_ = texts_.front();
      texts_.pop_front();
    }
    return k;
  }
  std::uint16_t PeekKeyWord() override { return keys_.empty() ? 0 : keys_.front(); }
  std::string_view KeyText() const override { return text_; }
  void PushWord(std::uint16_t w) { keys_.push_back(w); }
  // An ordinary character (scan code 0 unless given).
  void Type(std::uint8_t ch, std::uint8_t scan = 0) {
    PushWord(static_cast<std::uint16_t>(ch | (scan << 8)));
  }
  void Type(const char* s) {
    while (*s) Type(static_cast<std::uint8_t>(*s++));
  }
  void Extended(std::uint8_t scan) { PushWord(static_cast<std::uint16_t>(scan << 8)); }
  // A character without a key word, as the host keyboard gives it: kTextKey and its UTF-8.
  void TypeText(std::string utf8) {
    PushWord(kTextKey);
    texts_.push_back(std::move(utf8));
  }
  std::size_t Pending() const { return keys_.size(); }

 private:
  std::deque<std::uint16_t> keys_;
  std::deque<std::string> texts_;
  std::string text_;
};

}  // namespace quillon
