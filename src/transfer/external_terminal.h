// The external terminal: the port is released, the configured terminal program runs in
// Quillon's place with its prepared parameters, and the port is taken back when it ends.
#pragma once

#include "transfer/transfer.h"

namespace quillon {

void StartExternalTerminal(Transfers& transfers);

}  // namespace quillon
