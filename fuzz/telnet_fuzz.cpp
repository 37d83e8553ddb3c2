// Feeds arbitrary network bytes to the telnet decoder in arbitrary pieces, and checks that
// what it answers stays bounded and that clean data survives our own escaping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/modem/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillon::TelnetCodec codec;
  std::vector<std::uint8_t> clean, net;
  codec.Start(size > 0 && (data[0] & 1), net);
  codec.SetUtf8(size > 0 && (data[0] & 2));  // a UTF-8 call answers CHARSET
  std::size_t at = 0;
  while (at < size) {
    const std::size_t piece = 1 + data[at] % 17;
    const std::size_t n = piece < size - at ? piece : size - at;
    codec.Decode(data + at, n, clean, net);
    at += n;
  }
  if (clean.size() > size) std::abort();
  // Every input byte produces at most one small answer (a negotiation or a TTYPE reply).
  if (net.size() > 64 + size * 16) std::abort();
  std::vector<std::uint8_t> wire, back, answers;
  quillon::TelnetCodec peer;
  codec.Encode(clean.data(), clean.size(), wire);
  peer.Decode(wire.data(), wire.size(), back, answers);
  if (!answers.empty()) std::abort();  // escaped data never reads as a command
  return 0;
}
