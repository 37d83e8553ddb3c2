#include "serial/modem_strings.h"

#include "screen/utils.h"

namespace quillon {

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string TranslateModemString(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '|') {
      out.push_back('\r');
    } else if (c == '^' && i + 1 < s.size()) {
      char next = s[++i];
      if (next >= 'a' && next <= 'z') next = static_cast<char>(next - 32);
      out.push_back(static_cast<char>(static_cast<unsigned char>(next) - 64));
    } else if (c == '#' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      out.push_back(hi < 0 || lo < 0 ? '\0' : static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void SendModemString(Platform& p, int port, std::string_view s) {
  for (char c : s) {
    if (c == '~')
      WaitMs(p, 330);
    else
      p.fossil.Send(port, static_cast<std::uint8_t>(c));
  }
}

}  // namespace quillon
