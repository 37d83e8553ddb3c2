// The ANSI music player on its own: the tune language character by character, as the
// ANSI emulation hands it over (bytes of 32 and above). Every tone is one of the frequency
// table's (an octave outside the table gives silence, not a stray frequency), and no note
// waits longer than a note may last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "emulation/music.h"
#include "emulation/remote_sound.h"
#include "fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  FakePlatform fp;
  RecordingSpeaker& speaker = fp.speaker;
  RemoteSound sound(fp.platform);
  MusicPlayer music(sound);
  music.Reset();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 32) {
      music.Reset();
      continue;
    }
    const std::int64_t before = fp.clock.MonotonicMs();
    music.Feed(data[i]);
    if (fp.clock.MonotonicMs() - before > RemoteSound::kMaxNoteMs) std::abort();
    for (const RecordingSpeaker::Event& e : speaker.events)
      if (e.hz < 0 || e.hz > 7902) std::abort();
    speaker.events.clear();
  }
  return 0;
}
