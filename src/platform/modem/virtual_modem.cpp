#include "platform/modem/virtual_modem.h"

namespace quillon {

std::unique_ptr<PortBackend> MakeVirtualModem(const std::string&, Clock&) { return nullptr; }

}  // namespace quillon
