// Feeds arbitrary caller bytes to the demo board's telnet side in arbitrary pieces: what it
// answers and what it keeps stay bounded, and escaped data never reads as a command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "board/line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillon::board::TelnetServer server;
  std::vector<std::uint8_t> clean, net;
  server.Start(net);
  const std::size_t greeting = net.size();
  std::size_t at = 0;
  while (at < size) {
    const std::size_t piece = 1 + data[at] % 17;
    const std::size_t n = piece < size - at ? piece : size - at;
    server.Decode(data + at, n, clean, net);
    at += n;
  }
  if (clean.size() > size) std::abort();
  // Every input byte brings at most one small answer (a refusal, or the TTYPE question).
  if (net.size() > greeting + size * 6) std::abort();
  if (server.terminalType().size() > 64) std::abort();
  // The caller's clean bytes, escaped for the wire, come back as they were.
  // (Outside binary mode a CR takes the NUL or LF after it along, so CRs stay out.)
  std::vector<std::uint8_t> noCr, wire, back, answers;
  for (std::uint8_t b : clean)
    if (b != '\r') noCr.push_back(b);
  quillon::board::TelnetServer peer;
  quillon::board::TelnetServer::Encode(noCr.data(), noCr.size(), wire);
  peer.Decode(wire.data(), wire.size(), back, answers);
  if (back != noCr || !answers.empty()) std::abort();
  return 0;
}
