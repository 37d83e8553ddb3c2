// Modem strings as the configuration and key definitions hold them, translated and sent:
// the translation never grows the text, and sending puts every byte but "~" on the line,
// with 330 ms of waiting for each "~".
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fake_platform.h"
#include "serial/modem_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view text(reinterpret_cast<const char*>(data), size > 255 ? 255 : size);
  const std::string out = TranslateModemString(text);
  if (out.size() > text.size()) std::abort();
  FakePlatform fp;
  const std::int64_t start = fp.clock.MonotonicMs();
  SendModemString(fp.platform, fp.fossil.existingPort, out);
  std::string line;
  std::size_t pauses = 0;
  for (char c : out) (c == '~' ? ++pauses : (line += c, 0));
  if (fp.fossil.sent() != line) std::abort();
  if (fp.clock.MonotonicMs() - start != static_cast<std::int64_t>(pauses) * 330) std::abort();
  return 0;
}
