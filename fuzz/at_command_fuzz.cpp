// Types arbitrary bytes at the AT command interpreter with a host that accepts everything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/modem/at_commands.h"
#include "platform/modem/dial_target.h"

namespace {
// Each input goes byte by byte into a fresh AtCommands, which calls this Host for the commands
// that need a line. Dial() also runs the dialled string through the alias lookup and the target
// parser.
struct Host final : quillon::AtHost {
  quillon::AtResult Dial(const std::string& s) override {
    quillon::DialTarget t;
    const std::string cleaned = quillon::CleanDialString(s);
    quillon::ParseDialTarget(quillon::LookupAlias("555 raw:127.0.0.1:1\n", cleaned), t);
    // The port is checked only if the parse succeeds; the alias result above goes unchecked.
    if (quillon::ParseDialTarget(cleaned, t) && (t.port < 0 || t.port > 65535)) std::abort();
    return quillon::AtResult::kPending;
  }
  quillon::AtResult Answer() override { return quillon::AtResult::kNoCarrier; }
  quillon::AtResult Online() override { return quillon::AtResult::kNoCarrier; }
  void HangUp() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillon::AtCommands at;
  Host host;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < size; ++i) {
    at.Feed(data[i], host, out);
    // Replies are dropped past 1,048,576 bytes, which bounds memory on long inputs.
    if (out.size() > 1 << 20) out.clear();
  }
  return 0;
}
