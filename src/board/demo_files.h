// The two files of the demo board's file area, made in memory for each call: a text file
// and a binary file holding every byte value. Header-only so that tests can compare what
// arrives with what was sent.
#pragma once

#include <cstdint>
#include <string>

namespace quillon::board {

inline constexpr const char* kTextFileName = "WELCOME.TXT";
inline constexpr const char* kBinaryFileName = "BYTES.BIN";

inline std::string DemoTextFile() {
  return "Welcome to the Quillon demo board.\r\n"
         "\r\n"
         "This file came to you by ZMODEM: the board ran the system's sz, and Quillon\r\n"
         "saw the start of the transfer and ran rz for you. The download directory of\r\n"
         "Quillon's paths setting is where it landed.\r\n"
         "\r\n"
         "Line ends here are CR LF, as boards of the time wrote them.\r\n";
}

// 20000 bytes: each byte value many times, in an order no text conversion leaves alone.
inline std::string DemoBinaryFile() {
  std::string s;
  s.reserve(20000);
  std::uint32_t x = 0x12345678u;
  for (int i = 0; i < 20000; ++i) {
    if (i < 256 * 8) {
      s.push_back(static_cast<char>(i & 0xFF));
    } else {
      x = x * 1103515245u + 12345u;
      s.push_back(static_cast<char>(x >> 24));
    }
  }
  return s;
}

}  // namespace quillon::board
