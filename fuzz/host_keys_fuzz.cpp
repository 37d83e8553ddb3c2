// Bytes from the host terminal, in pieces and at times taken from the input, through the
// key decoder: every byte gives at most one key word, a text key's text is one whole UTF-8
// character that has no key word, and once the ESC delay has passed nothing waits any more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace {

void Take(quillon::KeyDecoder& decoder) {
  if (decoder.TakeKey() != quillon::kTextKey) return;
  const std::string_view text = decoder.KeyText();
  char32_t c = 0;
  if (quillon::DecodeUtf8(text, c) != static_cast<int>(text.size()) || text.size() < 2 ||
      quillon::UnicodeToCp437(c) >= 0x80)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  quillon::KeyDecoder decoder((data[0] & 1) != 0);
  std::int64_t now = 0;
  std::size_t keys = 0, at = 1;
  while (at < size) {
    // A piece of 1 to 16 bytes, read 0 to 70 ms after the one before.
    const std::size_t piece = 1 + (data[at] & 15);
    now += data[at] >> 2;
    ++at;
    const std::size_t n = piece < size - at ? piece : size - at;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), n), now);
    at += n;
    const int deadline = decoder.DeadlineMs(now);
    if (deadline > quillon::KeyDecoder::kEscDelayMs) std::abort();
    decoder.Tick(now);
    while (decoder.HasKey()) {
      Take(decoder);
      ++keys;
    }
  }
  now += quillon::KeyDecoder::kEscDelayMs + 1;
  decoder.Tick(now);
  while (decoder.HasKey()) {
    Take(decoder);
    ++keys;
  }
  if (decoder.Waiting() || decoder.DeadlineMs(now) != -1) std::abort();
  if (keys > size) std::abort();
  return 0;
}
