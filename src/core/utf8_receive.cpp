// The receive step of a call whose character set is UTF-8: the line's bytes are decoded
// into CP437 cells before the emulation sees them (platform/utf8_line.h).
#include "core/quillon.h"

namespace quillon {

bool Quillon::TakeCell(std::uint8_t ch, const LineChar& c, bool lastCell) {
  if (session_.stripBit8) ch &= 0x7F;
  emu_.EmuPutChar(ch);
  capture_.CaptureAdd(CaptureAsReceived(emu_.EmuCaptureText(), ch, c, lastCell));
  return WatchByte(ch);
}

bool Quillon::ReceiveUtf8(std::span<const std::uint8_t> block, bool fromLine, bool& action) {
  const std::span<const LineChar> chars = utf8In_.Decode(block);
  ByteAction first;  // a wide character's second cell must not wipe out its first's
  std::size_t taken = 0;
  while (taken < chars.size()) {
    const LineChar& c = chars[taken++];
    if (c.cellCount == 0) capture_.CaptureAdd(c.Bytes());  // a combining mark: not drawn
    for (int k = 0; k < c.cellCount; ++k) {
      if (TakeCell(c.cells[k], c, k + 1 == c.cellCount) && !action) {
        action = true;
        first = action_;
      }
    }
    if (fromLine && (action || p_.keyboard.KeyPressed())) break;
  }
  if (action) action_ = first;
  if (fromLine) p_.fossil.Consume(session_.port, utf8In_.Taken(taken));
  return true;
}

}  // namespace quillon
