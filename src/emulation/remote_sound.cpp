#include "emulation/remote_sound.h"

namespace quillon {

bool TimeBudget::Take(std::int64_t cost, std::int64_t nowMs) {
  if (nowMs > lastMs_) {
    const std::int64_t gained = (nowMs - lastMs_) * perSecond_;
    level_ = gained >= capacity_ - level_ ? capacity_ : level_ + gained;
  }
  lastMs_ = nowMs;
  if (level_ < cost * 1000) return false;
  level_ -= cost * 1000;
  return true;
}

RemoteSound::RemoteSound(Platform& p) : p_(p) {}

void RemoteSound::Bell() {
  if (!Audible() || !bells_.Take(1, p_.clock.MonotonicMs())) return;
  // The PC needed time to reprogram its timer 2001 times; a millisecond's wait every
  // 20 steps gives the chirp the same length.
  Speaker& s = p_.speaker;
  s.Silence();
  for (int f = 1000; f <= 3000; ++f) {
    s.Tone(f);
    if (f % 20 == 0) p_.clock.SleepMs(1);
  }
  s.Silence();
}

bool RemoteSound::Wait(int ms) {
  const std::int64_t end = p_.clock.MonotonicMs() + ms;
  for (std::int64_t now = p_.clock.MonotonicMs(); now < end; now = p_.clock.MonotonicMs()) {
    if (Interrupted()) return false;
    p_.idle.Wait(static_cast<int>(end - now));
  }
  return !Interrupted();
}

bool RemoteSound::Note(int hz, int onMs, int offMs) {
  if (!Audible()) return true;  // nothing to hear: the tune goes on at once
  if (Interrupted() || !tune_.Take(onMs + offMs, p_.clock.MonotonicMs())) {
    p_.speaker.Silence();
    return false;
  }
  if (hz > 0)
    p_.speaker.Tone(hz);
  else if (hz == 0)
    p_.speaker.Silence();
  bool played = false;
  try {
    played = Wait(onMs);
    if (played && offMs != 0) {
      p_.speaker.Silence();
      played = Wait(offMs);
    }
  } catch (const StopUnwind&) {
    p_.speaker.Silence();  // the program ends: not with a tone left sounding
    throw;
  }
  if (!played) p_.speaker.Silence();
  return played;
}

}  // namespace quillon
