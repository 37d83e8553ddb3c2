/*
 * Checks how line settings and flow control are packed into the bytes a FOSSIL driver takes, and
 * that calls reach the right driver function. The byte builders are compared with tables, while
 * the calls run against a ScriptedFossil that records what it was given.
 */
#include "serial/fossil_ops.h"

#include <gtest/gtest.h>

#include "scripted_fossil.h"

namespace quillon {
namespace {

TEST(LineByte, Table) {
  struct Case {
    std::int32_t speed;
    int data;
    char parity;
    int stop;
    std::uint8_t expected;
  };
  // From the top, the byte holds three bits of speed, two of parity, one for stop bits and two for
  // data bits less five. So 9600 with 6 data bits and no parity is 111 00 0 01, or E1h.
  const Case cases[] = {
      {2400, 8, 'N', 1, 0xA3},   // 101 00 0 11
      {2400, 7, 'E', 1, 0xBA},   // 101 11 0 10
      {300, 8, 'N', 1, 0x43},    // 010
      {600, 8, 'N', 1, 0x63},    // 011
      {1200, 8, 'N', 1, 0x83},   // 100
      {4800, 8, 'N', 1, 0xC3},   // 110
      {9600, 8, 'N', 1, 0xE3},   // 111
      {19200, 8, 'N', 1, 0x03},  // 000
      {38400, 8, 'N', 1, 0x23},  // 001
      {57600, 8, 'N', 1, 0x23},  // not in the table: 001
      {115200, 8, 'N', 1, 0x23},
      {0, 8, 'N', 1, 0x23},
      {2499, 8, 'N', 1, 0xA3},  // whole division by 100
      {9600, 7, 'O', 2, 0xF6},  // 111 10 1 10
      {9600, 5, 'E', 1, 0xF8},  // 111 11 0 00
      {9600, 6, 'N', 1, 0xE1},
      {9600, 8, 'X', 3, 0xE3},  // unknown parity is none, only 2 means two stop bits
      {9600, 8, 'e', 1, 0xE3},  // only the capital letters name a parity
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineByte(c.speed, c.data, c.parity, c.stop), c.expected)
        << c.speed << " " << c.data << c.parity << c.stop;
  }
}

TEST(FlowControlByte, Table) {
  struct Case {
    bool cts, xonSend, xonRecv;
    std::uint8_t expected;
  };
  // The high four bits are set in each result; XON/XOFF sending adds 1, CTS adds 2 and XON/XOFF
  // receiving adds 8, so all three give FBh.
  const Case cases[] = {
      {false, false, false, 0xF0}, {true, false, false, 0xF2}, {false, true, false, 0xF1},
      {false, false, true, 0xF8},  {true, true, true, 0xFB},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowControlByte(c.cts, c.xonSend, c.xonRecv), c.expected);
}

TEST(FlowControl, DoorwayOffAndBack) {
  ScriptedFossil f;
  FlowControlOff(f, 1);
  EXPECT_EQ(f.flowByte, 0xF0);
  // Switching back on needs the settings passed in again, as FlowControlOff is given nothing to
  // restore them from.
  ApplyFlowControl(f, 1, true, false, false);
  EXPECT_EQ(f.flowByte, 0xF2);
}

TEST(FossilCall, DispatchesByFunction) {
  ScriptedFossil f;
  FossilCall(f, 1, FossilFunction::SetLine, 0xA3);
  EXPECT_EQ(f.lineByte, 0xA3);
  // Both values are sent, on and then off, so a call that ignored its argument would fail one of
  // the two checks.
  FossilCall(f, 1, FossilFunction::SetDtr, 1);
  EXPECT_TRUE(f.dtr);
  FossilCall(f, 1, FossilFunction::SetDtr, 0);
  EXPECT_FALSE(f.dtr);
  FossilCall(f, 1, FossilFunction::PurgeOutput, 0);
  EXPECT_EQ(f.outputPurges, 1);
  FossilCall(f, 1, FossilFunction::FlowControl, 0xF8);
  EXPECT_EQ(f.flowByte, 0xF8);
  FossilCall(f, 1, FossilFunction::Break, 1);
  EXPECT_TRUE(f.breaking);
  FossilCall(f, 1, FossilFunction::Break, 0);
  EXPECT_FALSE(f.breaking);
}

}  // namespace
}  // namespace quillon
