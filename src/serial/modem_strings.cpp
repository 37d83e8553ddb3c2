#include "serial/modem_strings.h"

#include <algorithm>
#include <cstdint>

namespace quillon {

namespace {
constexpr int kPauseMs = 330;
// How long a pause waits at most for the bytes before it to leave (a line that takes
// nothing must not hold the program).
constexpr int kDrainMs = 2000;
// How often the drain looks again when the line gives no sign (a serial driver's queue).
constexpr int kDrainSliceMs = 10;

bool TakeEsc(Platform& p) {
  if (!p.keyboard.KeyPressed() || (p.keyboard.PeekKeyWord() & 0xFF) != key::Esc) return false;
  p.keyboard.ReadKeyWord();
  return true;
}

// A pause on the wire: what was sent before it leaves first, then the line is quiet for
// kPauseMs. False when Esc cut it short.
bool Pause(Platform& p, int port) {
  const std::int64_t drainUntil = p.clock.MonotonicMs() + kDrainMs;
  while (!p.fossil.OutputEmpty(port)) {
    if (TakeEsc(p)) return false;
    const std::int64_t left = drainUntil - p.clock.MonotonicMs();
    if (left <= 0) break;
    p.idle.Wait(static_cast<int>(std::min<std::int64_t>(left, kDrainSliceMs)));
  }
  const std::int64_t until = p.clock.MonotonicMs() + kPauseMs;
  for (;;) {
    if (TakeEsc(p)) return false;
    const std::int64_t left = until - p.clock.MonotonicMs();
    if (left <= 0) return true;
    p.idle.Wait(static_cast<int>(left));
  }
}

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

// Esc during a pause ends the pauses of this string; its bytes still all go out, so an
// init string is never cut in half.
void SendModemString(Platform& p, int port, std::string_view s) {
  bool pauses = true;
  for (char c : s) {
    if (c == '~')
      pauses = pauses && Pause(p, port);
    else
      p.fossil.Send(port, static_cast<std::uint8_t>(c));
  }
}

}  // namespace quillon
