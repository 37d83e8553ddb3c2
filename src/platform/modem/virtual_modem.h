// The built-in virtual Hayes modem: dials over TCP and speaks telnet.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/port_backend.h"

namespace quillon {

// programDir holds the alias file; the backend is created when a port maps to "modem".
std::unique_ptr<PortBackend> MakeVirtualModem(const std::string& programDir, Clock& clock);

}  // namespace quillon
