#include "base/trigger_set.h"

#include <algorithm>
#include <cstring>

namespace quillon {

void TriggerSet::TriggerReset() { *this = TriggerSet{}; }

void TriggerSet::TriggerClearHistory() {
  std::memset(history_, 0, sizeof history_);
  position_ = 0;
}

void TriggerSet::TriggerAdd(std::string_view pattern, std::uint8_t id) {
  if (nextSlot_ > kMaxPatterns) return;
  Slot& slot = slots_[nextSlot_++];
  slot.pattern.set(pattern);
  slot.id = id;
  slot.last = slot.pattern.len == 0 ? 0 : slot.pattern.text[slot.pattern.len - 1];
}

std::uint8_t TriggerSet::TriggerFeed(std::uint8_t b) {
  const std::uint8_t p = position_;
  history_[p] = b;
  ++position_;  // wraps at 256
  for (int k = nextSlot_ - 1; k >= 1; --k) {
    const Slot& slot = slots_[k];
    // The cheap test first: most bytes end no pattern.
    if (slot.last != b || slot.pattern.len == 0) continue;
    bool equal = true;
    std::uint8_t h = p;
    for (int i = slot.pattern.len - 1; i >= 0 && equal; --i, --h)
      equal = slot.pattern.text[i] == history_[h];
    if (equal) return slot.id;
  }
  return 0;
}

bool TriggerSet::HistoryEndsWith(std::string_view s) const {
  if (s.empty() || s.size() > kMaxPatternLength) return false;
  std::uint8_t h = static_cast<std::uint8_t>(position_ - 1);
  for (std::size_t i = s.size(); i-- > 0; --h)
    if (static_cast<std::uint8_t>(s[i]) != history_[h]) return false;
  return true;
}

std::string DecodeCaretNotation(std::string_view text) {
  std::string s(text.substr(0, std::min(text.size(), TriggerSet::kMaxPatternLength)));
  // A decoded character is never read as a caret again, so the scan moves past it.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '^') continue;
    s.erase(i, 1);
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    s[i] = static_cast<char>(static_cast<unsigned char>(c - 64));
  }
  return s;
}

}  // namespace quillon
