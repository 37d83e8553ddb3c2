// Shared body of the emulation fuzz targets: random bytes into the put-char hook as the
// main loop feeds it, then the invariants: the cursor stays inside the emulation area and
// the status line below it is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "emulation/emulations.h"
#include "fake_platform.h"

namespace quillon {

inline int FuzzEmulation(TerminalType type, const std::uint8_t* data, std::size_t size) {
  FakePlatform fp;
  for (int c = 0; c < 80; ++c) fp.video.Put(c, 24, '=', 0x1F);
  fp.console.SetWindow(1, 1, 80, 24);
  Emulations emu(fp.platform);
  emu.SelectEmulation(type);
  for (std::size_t i = 0; i < size; ++i) {
    emu.EmuPutChar(data[i]);
    const std::string_view text = emu.EmuCaptureText();
    if (text.size() > 255) std::abort();
    if (emu.EmuReplyPending()) emu.EmuTakeReply();
    fp.speaker.events.clear();  // bells would pile up millions of records
    const int x = fp.console.WhereX(), y = fp.console.WhereY();
    if (x < 1 || x > 80 || y < 1 || y > 24) std::abort();
    if (!(fp.console.viewport() == Viewport{1, 1, 80, 24})) std::abort();
  }
  for (int c = 0; c < 80; ++c)
    if (!(fp.video.At(c, 24) == Cell{'=', 0x1F})) std::abort();
  return 0;
}

}  // namespace quillon
