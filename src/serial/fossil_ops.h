// The values the FOSSIL functions take (line byte, flow-control byte) and the operations
// built from them. Every access to the line above this layer goes through Fossil.
#pragma once

#include <cstdint>

#include "platform/fossil.h"

namespace quillon {

// Function numbers (AH) of the calls that take one value and answer nothing.
enum class FossilFunction : std::uint8_t {
  SetLine = 0x00,
  SetDtr = 0x06,
  PurgeOutput = 0x09,
  FlowControl = 0x0F,
  Break = 0x1A,
};

// Flow-control byte with every handshake off (also doorway mode's byte).
inline constexpr std::uint8_t kFlowControlOff = 0xF0;

// Bits 7-5 speed code from speed / 100 (3, 6, 12, 24, 48, 96, 192; anything else is the
// 38400 code 001), bits 4-3 parity ('O' 10, 'E' 11, else none), bit 2 two stop bits
// (stopBits == 2), bits 1-0 data bits (5..8; anything else is taken as 8).
std::uint8_t LineByte(std::int32_t speed, int dataBits, char parity, int stopBits);

// 0xF0 with bit 0 for XON/XOFF obeyed when sending, bit 1 for CTS/RTS, bit 3 for
// XON/XOFF sent when receiving.
std::uint8_t FlowControlByte(bool ctsRts, bool xonXoffSend, bool xonXoffRecv);

void ApplyFlowControl(Fossil& fossil, int port, bool ctsRts, bool xonXoffSend, bool xonXoffRecv);
void FlowControlOff(Fossil& fossil, int port);

// The one-value calls by function number; unknown numbers do nothing.
void FossilCall(Fossil& fossil, int port, FossilFunction function, std::uint8_t value);

}  // namespace quillon
