// Defdump: lists the protocol definitions of a "Quillon.Pro" file (or any file of
// ProtocolDef records) as a CP437 text file with CR LF line ends. Kept in a header so the
// program and its tests share it without linking the rest of Quillon.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "config/config_record.h"

namespace quillon::defdump {

// Messages go to a host terminal, which shows UTF-8; the listing itself stays CP437.
inline constexpr char kBullet[] = "\xE2\x96\xA0";  // CP437 254

inline std::string Heading() {
  const std::string bar(77, '\xC4');
  std::string title = "\xB3" + std::string(19, ' ') + "Protocol definitions for Quillon 2.0";
  title.resize(78, ' ');
  title += '\xB3';
  return "\xDA" + bar + "\xBF\r\n" + title + "\r\n\xC0" + bar + "\xD9\r\n\r\n";
}

// The ten lines of a used slot; a free slot (empty MenuName) gives nothing.
inline std::string ListProtocol(const ProtocolDef& p) {
  if (p.MenuName.empty()) return "";
  auto yesNo = [](const Bool8& b) { return std::string(b.b != 0 ? "Yes" : "No"); };
  return "Menuname     : " + p.MenuName.str() + "\r\n" + "Program      : " + p.DriverProgram.str() +
         "\r\n" + "Download     : " + p.DownloadCmd.str() + "\r\n" +
         "Upload       : " + p.UploadCmd.str() + "\r\n" + "AutoDetect   : " + p.AutoDetect.str() +
         "\r\n" + "Close fossil : " + yesNo(p.CloseFossil) + "\r\n" +
         "Batch        : " + yesNo(p.Batch) + "\r\n" + "Bidirectional: " + yesNo(p.Bidirectional) +
         "\r\n" + "Clean line   : " + yesNo(p.ErrorFreeOnly) + "\r\n\r\n";
}

// args are the command-line parameters after the program name. Always returns 0, the
// program's exit code.
inline int RunDefdump(const std::vector<std::string>& args, std::ostream& out) {
  out << "Protocol to text converter for Quillon 2.0\n"
      << "Lists the protocol definitions of a Quillon.Pro file as text.\n";
  if (args.size() < 2) {
    out << " Usage: Defdump <Protocol filename> <Output filename>\n";
    return 0;
  }
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(args[0], ec)) in.open(args[0], std::ios::binary);
  if (!in.is_open()) {
    out << kBullet << " Couldn't open " << args[0] << "\n";
    return 0;
  }
  std::ofstream listing(args[1], std::ios::binary | std::ios::trunc);
  if (!listing.is_open()) {
    out << kBullet << " Couldn't open " << args[1] << "\n";
    return 0;
  }

  listing << Heading();
  // A last record shorter than 351 bytes is incomplete and left out.
  char raw[sizeof(ProtocolDef)];
  while (in.read(raw, sizeof raw)) {
    ProtocolDef p;
    std::memcpy(static_cast<void*>(&p), raw, sizeof p);
    listing << ListProtocol(p);
  }
  listing.close();
  // A full disk must not pass for a complete listing.
  if (listing.fail()) out << kBullet << " Couldn't write " << args[1] << "\n";
  return 0;
}

}  // namespace quillon::defdump
