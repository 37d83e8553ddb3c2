/*
 * Packs line settings and handshake choices into the single bytes the FOSSIL driver takes, and
 * passes such bytes on to it. LineByte and FlowControlByte only compute; the other public
 * functions act on the port. No state is kept here.
 */
#include "serial/fossil_ops.h"

namespace quillon {

namespace {

std::uint8_t SpeedCode(std::int32_t speed) {
  switch (speed / 100) {
    case 3:
      return 0b010;
    case 6:
      return 0b011;
    case 12:
      return 0b100;
    case 24:
      return 0b101;
    case 48:
      return 0b110;
    case 96:
      return 0b111;
    case 192:
      return 0b000;
    default:
      return 0b001;  // 38400 and every speed the table does not know
  }
}

}  // namespace

// 9600 8N1 gives 111 00 0 11, or 0xE3; 2400 7E1 gives 101 11 0 10, or 0xBA.
std::uint8_t LineByte(std::int32_t speed, int dataBits, char parity, int stopBits) {
  std::uint8_t b = static_cast<std::uint8_t>(SpeedCode(speed) << 5);
  if (parity == 'O') b |= 0b10 << 3;
  if (parity == 'E') b |= 0b11 << 3;
  if (stopBits == 2) b |= 1 << 2;
  b |= (dataBits >= 5 && dataBits <= 8) ? dataBits - 5 : 0b11;
  return b;
}

// The upper four bits stay set whatever is chosen: CTS/RTS alone gives 0xF2, and nothing chosen
// gives kFlowControlOff.
std::uint8_t FlowControlByte(bool ctsRts, bool xonXoffSend, bool xonXoffRecv) {
  std::uint8_t b = 0xF0;
  if (xonXoffSend) b |= 0x01;
  if (ctsRts) b |= 0x02;
  if (xonXoffRecv) b |= 0x08;
  return b;
}

void ApplyFlowControl(Fossil& fossil, int port, bool ctsRts, bool xonXoffSend, bool xonXoffRecv) {
  fossil.FlowControl(port, FlowControlByte(ctsRts, xonXoffSend, xonXoffRecv));
}

void FlowControlOff(Fossil& fossil, int port) { fossil.FlowControl(port, kFlowControlOff); }

// For DTR and break, any value but 0 means on; PurgeOutput ignores the value.
void FossilCall(Fossil& fossil, int port, FossilFunction function, std::uint8_t value) {
  switch (function) {
    case FossilFunction::SetLine:
      fossil.SetLine(port, value);
      break;
    case FossilFunction::SetDtr:
      fossil.SetDtr(port, value != 0);
      break;
    case FossilFunction::PurgeOutput:
      fossil.PurgeOutput(port);
      break;
    case FossilFunction::FlowControl:
      fossil.FlowControl(port, value);
      break;
    case FossilFunction::Break:
      fossil.Break(port, value != 0);
      break;
  }
}

}  // namespace quillon
