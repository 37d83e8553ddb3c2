// Feeds arbitrary bytes to the UTF-8 line decoder: whole, in arbitrary blocks, and in blocks
// that the reader stops taking early (as a key or an action stops the receive loop). All
// three must give the same cells, and no character more than two cells.
// Fuzz budget: runs=20000 max_len=2048
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/utf8_line.h"

namespace {

void Append(std::string& cells, const quillon::LineChar& c) {
  if (c.cellCount > 2 || c.byteCount < 1 || c.byteCount > 4) std::abort();
  cells.append(reinterpret_cast<const char*>(c.cells), c.cellCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  ++data;
  --size;
  std::string whole, pieces, stopped;
  quillon::Utf8LineDecoder a, b, c;
  for (const quillon::LineChar& ch : a.Decode({data, size})) Append(whole, ch);
  for (std::size_t at = 0; at < size;) {
    const std::size_t n = std::min<std::size_t>(1 + data[at] % 7, size - at);
    for (const quillon::LineChar& ch : b.Decode({data + at, n})) Append(pieces, ch);
    at += n;
  }
  // Takes at most `keep` characters of each block, then reads on after what was taken.
  for (std::size_t at = 0, turn = 0; at < size; ++turn) {
    const std::size_t n = std::min<std::size_t>(1 + (seed + turn) % 13, size - at);
    const auto chars = c.Decode({data + at, n});
    const std::size_t keep = std::min<std::size_t>(chars.size(), (seed + turn) % 4);
    for (std::size_t i = 0; i < keep; ++i) Append(stopped, chars[i]);
    const std::size_t taken = c.Taken(keep);
    if (taken > n) std::abort();
    at += taken;
  }
  if (whole != pieces || whole != stopped) std::abort();
  return 0;
}
