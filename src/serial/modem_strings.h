// The modem string language: "|" is CR, "^" + letter a control character, "#" + two hex
// digits a byte, and "~" a pause of 330 ms when sending. Every byte the program puts on
// the line goes through SendModemString. Bytes go out as they are sent; a pause first
// lets them leave (waiting at most 2 seconds), then keeps the line quiet. Esc ends the
// pauses of the string being sent.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quillon {

std::string TranslateModemString(std::string_view s);
void SendModemString(Platform& p, int port, std::string_view s);

}  // namespace quillon
