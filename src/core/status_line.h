// The status line on the bottom screen row: menu key or doorway mode, online time, speed,
// word format, emulation and the system called. Redrawn from SessionState whenever called.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/session.h"
#include "screen/window.h"

namespace quillon {

inline constexpr std::uint8_t kStatusAttr = 0x30;  // black on cyan

// The nine-character name of a terminal type as the status line shows it.
std::string_view StatusTerminalName(std::uint8_t terminalType);

// entryName: the name of the current phonebook entry, shown while online.
void DrawStatusLine(WindowManager& wm, const SessionState& session, std::string_view entryName);

}  // namespace quillon
