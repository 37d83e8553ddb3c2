// The dial-target parser on its own, on what follows ATD: a target it accepts has a host
// and a port that TCP can use, and cleaning a dial string never makes it longer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/modem/dial_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string s(reinterpret_cast<const char*>(data), size);
  const std::string clean = CleanDialString(s);
  if (clean.size() > s.size()) std::abort();
  IsPhoneNumber(s);
  for (const std::string* text : {&s, &clean}) {
    DialTarget t;
    if (!ParseDialTarget(*text, t)) continue;
    if (t.host.empty()) std::abort();
    if (t.port < 0 || t.port > 65535) std::abort();
    if (t.port == 0 && t.kind != DialTarget::Kind::kSsh) std::abort();
  }
  return 0;
}
