#include "transfer/default_protocols.h"

#include <fstream>

#include "config/config_file.h"
#include "transfer/transfer.h"

namespace quillon {

namespace {

struct Lrzsz {
  const char* menuName;
  char hotKey;
  const char* receiver;
  const char* sender;
  const char* download;
  const char* upload;
  const char* autoDetect;
  bool batch;
};

// Restricted receivers keep every received name inside the download directory, and an
// existing file is never overwritten (the new one gets another name). -vv: the drivers
// report their progress, which the transfer window reads.
constexpr Lrzsz kLrzsz[] = {
    {"~Zmodem", 'Z', "rz", "sz", "rz -vv -b -R -E", "sz -vv -b [UPFILE]", "**^XB00", true},
    {"~Ymodem", 'Y', "rb", "sb", "rb -vv -b -R -E", "sb -vv -b [UPFILE]", "", true},
    {"~Xmodem", 'X', "rx", "sx", "rx -vv -b -R [ASKNAME]", "sx -vv -b [UPFILE]", "", false},
};

}  // namespace

bool LrzszProtocols(const Dos& dos, const std::string& driverPath,
                    ProtocolDef (&slots)[kProtocolSlots]) {
  int slot = 0;
  for (const Lrzsz& l : kLrzsz) {
    if (!DriverExists(dos, l.receiver) || !DriverExists(dos, l.sender)) {
      if (slot == 0) return false;  // ZMODEM comes first or not at all
      continue;
    }
    ProtocolDef& d = slots[slot++];
    d = ProtocolDef{};
    d.MenuName = l.menuName;
    d.HotKey = static_cast<std::uint8_t>(l.hotKey);
    d.DriverProgram = driverPath;
    d.DownloadCmd = l.download;
    d.UploadCmd = l.upload;
    d.AutoDetect = l.autoDetect;
    d.Batch = l.batch;
  }
  return true;
}

bool SeedProtocolFile(const Dos& dos, const std::string& programDir) {
  if (programDir.empty() || dos.Exists(dos.ResolveCase(programDir + kProtocolFileName)))
    return false;
  const std::string driver = programDir + kLrzszDriver;
  // The slot's program field must hold the driver's whole path.
  if (!dos.Exists(driver) || driver.size() > 80) return false;
  ConfigBlock block{};
  if (!LrzszProtocols(dos, driver, block.protocols)) return false;
  std::ofstream out(programDir + kProtocolFileName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(block.protocols), sizeof block.protocols);
  return static_cast<bool>(out);
}

}  // namespace quillon
