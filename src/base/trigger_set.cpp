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
  if (slot.pattern.len == 0) return;  // never matches
  endsWith_[slot.last] = true;
  const std::uint8_t first = slot.pattern.text[0];
  const bool firstPattern = longest_ == 0;
  startsWith_[first] = static_cast<std::uint16_t>(startsWith_[first] | (1u << (nextSlot_ - 1)));
  longest_ = std::max<std::size_t>(longest_, slot.pattern.len);
  if (firstPattern)
    sharedFirst_ = first;
  else if (sharedFirst_ != first)
    sharedFirst_ = -1;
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

std::uint8_t TriggerSet::MatchAt(std::span<const std::uint8_t> bytes, std::size_t at) const {
  const std::uint8_t b = bytes[at];
  for (int k = nextSlot_ - 1; k >= 1; --k) {
    const Slot& slot = slots_[k];
    if (slot.last != b || slot.pattern.len == 0) continue;
    // Pattern byte i stands `back` bytes before `at`: in the block, or before it in the
    // history (position_ is where the block's first byte goes).
    bool equal = true;
    for (int i = slot.pattern.len - 1, back = 0; i >= 0 && equal; --i, ++back) {
      const std::size_t d = static_cast<std::size_t>(back);
      const std::uint8_t h =
          d <= at ? bytes[at - d] : history_[static_cast<std::uint8_t>(position_ - (d - at))];
      equal = slot.pattern.text[i] == h;
    }
    if (equal) return slot.id;
  }
  return 0;
}

std::size_t TriggerSet::TriggerScan(std::span<const std::uint8_t> bytes, std::uint8_t& id) const {
  id = 0;
  const std::size_t n = bytes.size();
  if (longest_ == 0) return n;
  // Near the block's start a pattern may have begun in the history: byte by byte there.
  const std::size_t edge = std::min(n, longest_ - 1);
  for (std::size_t at = 0; at < edge; ++at)
    if (endsWith_[bytes[at]] && (id = MatchAt(bytes, at)) != 0) return at;
  // Further on, a pattern lies wholly in the block: only where one of the first bytes
  // stands can one begin. The earliest end wins, and at the same end the highest slot.
  std::size_t best = n;
  int bestSlot = 0;
  const std::uint8_t* const data = bytes.data();
  for (std::size_t start = 0; start < n && start <= best; ++start) {
    if (sharedFirst_ >= 0) {
      const void* hit = std::memchr(data + start, sharedFirst_, n - start);
      if (hit == nullptr) break;
      start = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
      if (start > best) break;
    }
    std::uint16_t slots = startsWith_[data[start]];
    for (int k = 0; slots != 0; ++k, slots >>= 1) {
      if (!(slots & 1)) continue;
      const Slot& slot = slots_[k];
      const std::size_t end = start + slot.pattern.len - 1;
      if (end >= n || end < edge || end > best || (end == best && k < bestSlot)) continue;
      if (std::memcmp(data + start, slot.pattern.text, slot.pattern.len) != 0) continue;
      best = end;
      bestSlot = k;
    }
  }
  if (bestSlot != 0) id = slots_[bestSlot].id;
  return best;
}

void TriggerSet::TriggerRecord(std::span<const std::uint8_t> bytes) {
  // Only the last 256 bytes stay in the ring.
  const std::size_t skip = bytes.size() > sizeof history_ ? bytes.size() - sizeof history_ : 0;
  position_ = static_cast<std::uint8_t>(position_ + skip);
  for (std::size_t i = skip; i < bytes.size();) {
    const std::size_t run = std::min(bytes.size() - i, sizeof history_ - position_);
    std::memcpy(history_ + position_, bytes.data() + i, run);
    position_ = static_cast<std::uint8_t>(position_ + run);
    i += run;
  }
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
