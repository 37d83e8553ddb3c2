// The running session: one instance for the whole program, owned by the program object.
#pragma once

#include <cstdint>
#include <string>

#include "base/day_clock.h"

namespace quillon {

struct SessionState {
  int port = 1;  // FOSSIL port, 0-based; 255 when "PORT:" held no number
  std::int32_t speed = 2400;
  std::int32_t realSpeed = 2400;
  bool eightN1 = true;
  std::uint8_t terminalType = 4;
  bool carrier = false;
  std::int32_t onlineStart = 0;
  Countdown statusCountdown;
  bool stripBit8 = false;
  bool delAsBackspace = false;
  bool doorway = false;
  bool splitScreen = false;
  std::uint8_t splitX = 1, splitY = 1;
  bool quit = false;
  bool alarm = true;
  bool swapAvailable = true;
  bool fiftyLines = false;
  std::string lastResult;              // at most 40 characters
  std::string menuKeyName = "      ";  // 6 characters
  bool birthday = false;
  bool utf8 = false;  // the call's character set: UTF-8 on the line, else CP437
};

}  // namespace quillon
