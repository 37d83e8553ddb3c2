// Typical board output for the benchmarks: colours, cursor moves, erase to end of line,
// box lines, long runs of words ended by CR LF. The same seed gives the same bytes.
#pragma once

#include <cstddef>
#include <string>

namespace quillon {

// avatar: erase-to-end and box lines as AVATAR/0+ codes instead of ANSI.
inline std::string BoardStream(bool avatar, std::size_t size = 256 * 1024) {
  std::string s = "\x1b[2J\x1b[H";
  static const char* const kColours[] = {"\x1b[0;1;33m", "\x1b[0;36m", "\x1b[1;37;44m",
                                         "\x1b[0;32m",   "\x1b[35m",   "\x1b[0m"};
  static const char* const kWords[] = {"Welcome ",  "to ",    "the ",    "board, ", "caller! ",
                                       "Messages ", "Files ", "[Q]uit ", "42 ",     "new "};
  unsigned seed = 1;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  s.reserve(size + 128);
  while (s.size() < size) {
    const unsigned kind = next() % 10;
    if (kind < 2) {
      s += kColours[next() % 6];
    } else if (kind == 2) {
      s += "\x1b[";
      s += std::to_string(1 + next() % 24);
      s += ';';
      s += std::to_string(1 + next() % 60);
      s += 'H';
    } else if (kind == 3) {
      s += avatar ? "\x16\x01\x1e" : "\x1b[K";
    } else if (kind == 4 && avatar) {
      s += "\x19\xc4";
      s.push_back(static_cast<char>(20 + next() % 40));
    } else if (kind == 4) {
      s.append(20 + next() % 40, '\xc4');
    } else {
      for (int w = 0; w < 8; ++w) s += kWords[next() % 10];
      s += "\r\n";
    }
  }
  return s;
}

}  // namespace quillon
