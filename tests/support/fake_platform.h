// A whole Platform of test doubles: virtual clock, scripted keyboard and line, recording
// speaker and child runner, the real screen buffer and console, the real Dos services.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "recording_child_runner.h"
#include "scripted_fossil.h"
#include "scripted_keyboard.h"
#include "virtual_idle.h"

namespace quillon {

class RecordingSpeaker final : public Speaker {
 public:
  struct Event {
    int hz;  // 0 for silence
    std::int64_t atMs;
  };
  explicit RecordingSpeaker(const Clock& clock) : clock_(clock) {}
  void Tone(int hz) override { events.push_back({hz, clock_.MonotonicMs()}); }
  void Silence() override { events.push_back({0, clock_.MonotonicMs()}); }
  bool Audible() const override { return audible; }
  std::vector<Event> events;
  bool audible = true;  // false: as with the sound turned off

 private:
  const Clock& clock_;
};

struct FakePlatform {
  VirtualClock clock;
  Video video;
  TextConsole console{video};
  ScriptedKeyboard keyboard;
  ScriptedFossil fossil;
  VirtualIdle idle{clock};
  RecordingSpeaker speaker{clock};
  RecordingChildRunner child;
  Dos dos;
  Platform platform{clock, video, console, keyboard, fossil, idle, speaker, child, dos};

  FakePlatform() { child.clock = &clock; }

  operator Platform&() { return platform; }
};

}  // namespace quillon
