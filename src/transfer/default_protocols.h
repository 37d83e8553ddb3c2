// The protocols a new program directory starts with: ZMODEM, YMODEM and XMODEM through
// the system's lrzsz programs, run by the "lrzsz-driver" script seeded beside them, so a
// first download needs no set-up.
#pragma once

#include <string>

#include "config/config_record.h"
#include "platform/dos.h"

namespace quillon {

inline constexpr char kLrzszDriver[] = "lrzsz-driver";

// The slots for the lrzsz programs found in PATH, driven by driverPath; false (and the
// slots left alone) when rz and sz are not installed.
bool LrzszProtocols(const Dos& dos, const std::string& driverPath,
                    ProtocolDef (&slots)[kProtocolSlots]);

// Writes "Quillon.Pro" with those slots into programDir, unless a protocol file is there
// already (in any case of its name), the driver script is missing, or rz and sz are not
// installed. True when the file was written.
bool SeedProtocolFile(const Dos& dos, const std::string& programDir);

}  // namespace quillon
