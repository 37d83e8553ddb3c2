// Builds a board's EMSI_ISI for the tests, with its CRC written out independently of the
// program's packet code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillon {

inline std::uint32_t TestCrc32(const std::string& s) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;  // not complemented
}

// What follows "**EMSI_ISI": length, data, CRC and carriage return.
inline std::string IsiTail(const std::string& data) {
  char len[8], crc[12];
  std::snprintf(len, sizeof len, "%04X", static_cast<unsigned>(data.size()));
  std::snprintf(crc, sizeof crc, "%08X", TestCrc32("EMSI_ISI" + std::string(len) + data));
  return len + data + crc + "\r";
}

inline std::string Isi(const std::string& data) { return "**EMSI_ISI" + IsiTail(data); }

}  // namespace quillon
