// Shared body of the emulation fuzz targets: random bytes into the put-char hook as the
// main loop feeds it, then the invariants: the cursor stays inside the emulation area,
// the status line below it is never written, and no byte holds the program longer than
// a tune's limit (bells and notes on the virtual clock, with the sound on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "emulation/emulations.h"
#include "fake_platform.h"

namespace quillon {

// Keeps no records: one byte may ring thousands of tones through AVATAR's repeats.
class CountingSpeaker final : public Speaker {
 public:
  void Tone(int) override { ++tones; }
  void Silence() override {}
  long tones = 0;
};

inline int FuzzEmulation(TerminalType type, const std::uint8_t* data, std::size_t size) {
  FakePlatform fp;
  CountingSpeaker speaker;
  Platform p{fp.clock, fp.video, fp.console, fp.keyboard, fp.fossil,
             fp.idle,  speaker,  fp.child,   fp.dos};
  for (int c = 0; c < 80; ++c) fp.video.Put(c, 24, '=', 0x1F);
  fp.console.SetWindow(1, 1, 80, 24);
  Emulations emu(p);
  emu.SelectEmulation(type);
  for (std::size_t i = 0; i < size; ++i) {
    const std::int64_t before = fp.clock.MonotonicMs();
    emu.EmuPutChar(data[i]);
    if (fp.clock.MonotonicMs() - before > 30000) std::abort();
    const std::string_view text = emu.EmuCaptureText();
    if (text.size() > 255) std::abort();
    if (emu.EmuReplyPending()) emu.EmuTakeReply();
    const int x = fp.console.WhereX(), y = fp.console.WhereY();
    if (x < 1 || x > 80 || y < 1 || y > 24) std::abort();
    if (!(fp.console.viewport() == Viewport{1, 1, 80, 24})) std::abort();
  }
  for (int c = 0; c < 80; ++c)
    if (!(fp.video.At(c, 24) == Cell{'=', 0x1F})) std::abort();
  return 0;
}

}  // namespace quillon
