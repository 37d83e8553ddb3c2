// The trigger matcher with caret-decoded patterns, as the protocol start strings reach
// it: the input's first lines (up to 15, up to the first NUL) are patterns in caret
// notation, the rest is the received stream. Each fed byte must give exactly the id of
// the last added pattern that the stream now ends with (the history starts as zeros),
// and a second set that takes the stream in blocks (sizes from the stream's own bytes)
// must find the same ids at the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/trigger_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = text.find('\0');
  std::string_view head = text.substr(0, nul);
  const std::string_view stream = nul == std::string_view::npos ? "" : text.substr(nul + 1);

  TriggerSet set;
  std::vector<std::string> patterns;  // as added, id = index + 1
  while (!head.empty() && patterns.size() < TriggerSet::kMaxPatterns) {
    const std::size_t eol = head.find('\n');
    std::string p = DecodeCaretNotation(head.substr(0, eol));
    if (p.size() > TriggerSet::kMaxPatternLength) std::abort();
    set.TriggerAdd(p, static_cast<std::uint8_t>(patterns.size() + 1));
    patterns.push_back(std::move(p));
    head = eol == std::string_view::npos ? "" : head.substr(eol + 1);
  }
  if (set.Count() != static_cast<int>(patterns.size())) std::abort();

  TriggerSet blocks = set;
  std::vector<std::uint8_t> byBlock(stream.size(), 0);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t end = std::min(stream.size(), at + 1 + bytes[at] % 64);
    while (at < end) {
      std::uint8_t id = 0;
      const std::size_t hit = blocks.TriggerScan({bytes + at, end - at}, id);
      const std::size_t taken = hit < end - at ? hit + 1 : end - at;
      if ((id != 0) != (hit < end - at)) std::abort();
      if (id != 0) byBlock[at + hit] = id;
      blocks.TriggerRecord({bytes + at, taken});
      at += taken;
    }
  }

  std::string seen(256, '\0');
  std::size_t at = 0;
  for (char c : stream) {
    const std::uint8_t got = set.TriggerFeed(static_cast<std::uint8_t>(c));
    if (byBlock[at++] != got) std::abort();
    seen += c;
    std::uint8_t want = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      const std::string& p = patterns[i];
      if (!p.empty() && seen.compare(seen.size() - p.size(), p.size(), p) == 0)
        want = static_cast<std::uint8_t>(i + 1);
    }
    if (got != want) std::abort();
    if (got != 0 && !set.HistoryEndsWith(patterns[got - 1])) std::abort();
  }
  return 0;
}
