// The PC speaker: a tone that sounds until the next call. Durations are the caller's
// waits (Clock::SleepMs), so a note lasts exactly as long as the program waits.
#pragma once

#include <vector>

namespace quillon {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(int hz) = 0;
  virtual void Silence() = 0;
  // False when nothing can be heard (no audio device, sound turned off): then nobody
  // needs to wait for a tone to end.
  virtual bool Audible() const { return true; }
};

class SilentSpeaker final : public Speaker {
 public:
  void Tone(int) override {}
  void Silence() override {}
  bool Audible() const override { return false; }
};

}  // namespace quillon
