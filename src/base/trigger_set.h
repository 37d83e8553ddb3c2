// Watches the received stream for up to 15 strings at once (modem results, EMSI strings,
// protocol start strings). Each fed byte is answered with the id of the watched string it
// completes, or 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_image.h"

namespace quillon {

class TriggerSet {
 public:
  static constexpr int kMaxPatterns = 15;
  static constexpr std::size_t kMaxPatternLength = 40;

  // History zeroed, every pattern removed.
  void TriggerReset();
  // History zeroed; the patterns stay.
  void TriggerClearHistory();
  // The pattern is cut to 40 characters; a full set ignores the call. Id 0 means no match.
  void TriggerAdd(std::string_view pattern, std::uint8_t id);
  // Records b; the id of the pattern b completes (the last added wins), else 0.
  // Runs once per received byte: no allocation.
  std::uint8_t TriggerFeed(std::uint8_t b);

  // True when the bytes fed so far end with s (s at most 40 characters, not empty).
  bool HistoryEndsWith(std::string_view s) const;
  int Count() const { return nextSlot_ - 1; }

 private:
  struct Slot {
    PString<kMaxPatternLength> pattern;
    std::uint8_t id = 0;
    std::uint8_t last = 0;  // the pattern's final character, 0 when empty
  };

  std::uint8_t history_[256] = {};
  std::uint8_t position_ = 0;          // where the next byte goes; wraps at 256
  Slot slots_[kMaxPatterns + 1] = {};  // slots 1..15 are used, as numbered
  std::uint8_t nextSlot_ = 1;
};

// Caret notation of user-configured trigger strings: "^" and a character give that
// character's control code (upper case minus 64); a "^" at the end stays. Cut to 40.
std::string DecodeCaretNotation(std::string_view text);

}  // namespace quillon
