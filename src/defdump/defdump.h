// Defdump: lists the protocol definitions of a "Quillon.Pro" file (or any file of
// ProtocolDef records) as a CP437 text file with CR LF line ends. Kept in a header so the
// program and its tests share it without linking the rest of Quillon.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/file_read.h"

namespace quillon::defdump {

// Messages go to a host terminal, which shows UTF-8; the listing itself stays CP437.
inline constexpr char kBullet[] = "\xE2\x96\xA0";  // CP437 254
// The most records listed: Quillon writes 16; a bigger file is cut there.
inline constexpr std::size_t kMaxRecords = 4096;

// True when both names lead to one existing file.
inline bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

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
  // A FIFO or a device cannot hold Defdump, nor a file that never ends fill the memory:
  // regular files only, at most kMaxRecords records.
  const FileRead in = ReadRegularFile(args[0], kMaxRecords * sizeof(ProtocolDef));
  if (!in.ok) {
    out << kBullet << " Couldn't open " << args[0] << "\n";
    return 0;
  }
  // Writing the listing over the protocol file would destroy the definitions.
  std::ofstream listing;
  if (!SameFile(args[0], args[1])) listing.open(args[1], std::ios::binary | std::ios::trunc);
  if (!listing.is_open()) {
    out << kBullet << " Couldn't open " << args[1] << "\n";
    return 0;
  }

  listing << Heading();
  // A last record shorter than 351 bytes is incomplete and left out.
  for (std::size_t at = 0; at + sizeof(ProtocolDef) <= in.data.size(); at += sizeof(ProtocolDef)) {
    ProtocolDef p;
    std::memcpy(static_cast<void*>(&p), in.data.data() + at, sizeof p);
    listing << ListProtocol(p);
  }
  listing.close();
  // A full disk must not pass for a complete listing.
  if (listing.fail()) out << kBullet << " Couldn't write " << args[1] << "\n";
  return 0;
}

}  // namespace quillon::defdump
