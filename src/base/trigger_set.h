// Watches the received stream for up to 15 strings at once (modem results, EMSI strings,
// protocol start strings). Each fed byte is answered with the id of the watched string it
// completes, or 0.
#pragma once

#include <cstdint>
#include <span>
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

  // A block of received bytes at once, as TriggerFeed would take them one by one. Scan
  // records nothing: it returns the index of the first byte that completes a pattern,
  // with that pattern's id in `id` (bytes.size() and 0 when none does). Record then
  // takes the bytes into the history, as far as the caller handled them. A block costs a
  // search for the patterns' first bytes, plus a look back at where the last block ended.
  std::size_t TriggerScan(std::span<const std::uint8_t> bytes, std::uint8_t& id) const;
  void TriggerRecord(std::span<const std::uint8_t> bytes);

  // True when the bytes fed so far end with s (s at most 40 characters, not empty).
  bool HistoryEndsWith(std::string_view s) const;
  int Count() const { return nextSlot_ - 1; }

 private:
  struct Slot {
    PString<kMaxPatternLength> pattern;
    std::uint8_t id = 0;
    std::uint8_t last = 0;  // the pattern's final character, 0 when empty
  };

  // The id of the slot that byte `at` of `bytes` completes (the highest slot wins), with
  // the history standing before the block; 0 for none.
  std::uint8_t MatchAt(std::span<const std::uint8_t> bytes, std::size_t at) const;

  std::uint8_t history_[256] = {};
  std::uint8_t position_ = 0;          // where the next byte goes; wraps at 256
  Slot slots_[kMaxPatterns + 1] = {};  // slots 1..15 are used, as numbered
  std::uint8_t nextSlot_ = 1;
  // For TriggerScan: the slots (bit k for slot k) whose pattern begins with a byte, the
  // bytes that end one; the longest pattern; the one first byte all patterns share, or -1.
  std::uint16_t startsWith_[256] = {};
  bool endsWith_[256] = {};  // a pattern's last byte
  std::size_t longest_ = 0;
  int sharedFirst_ = -1;
};

// Caret notation of user-configured trigger strings: "^" and a character give that
// character's control code (upper case minus 64); a "^" at the end stays. Cut to 40.
std::string DecodeCaretNotation(std::string_view text);

}  // namespace quillon
