// The noises a board may make on the caller's speaker: the bell and the tunes of ANSI
// music. Received bytes must never hold the program for long, so both are limited per
// second of real time, a note has a maximum length, a key ends a tune (and a stop
// request, which the idle wait throws as StopUnwind), and when nothing can be heard
// nothing waits at all.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace quillon {

// A bucket that refills with real time: at most `capacity` at once, `perSecond` more
// for every second that passes.
class TimeBudget {
 public:
  TimeBudget(std::int64_t capacity, std::int64_t perSecond)
      : capacity_(capacity * 1000), perSecond_(perSecond), level_(capacity * 1000) {}

  // Takes `cost` when that much is there at `nowMs`.
  bool Take(std::int64_t cost, std::int64_t nowMs);

 private:
  // In thousandths, so that every millisecond adds perSecond of them.
  std::int64_t capacity_, perSecond_, level_;
  std::int64_t lastMs_ = 0;
};

class RemoteSound {
 public:
  // Bells: at most four a second (a burst of four, then one every 250 ms); each chirp
  // lasts about 100 ms, so bells take at most 0.4 s of each second.
  static constexpr int kBellsPerSecond = 4;
  // A note, its pause included, lasts at most this long (a whole note at tempo 120).
  static constexpr int kMaxNoteMs = 2000;
  // Tunes: 20 s of music at a stretch, refilled by a quarter of a second per second of
  // real time, so music holds the program at most about 27 s in one go and a quarter of
  // the time after that; a note the budget cannot pay for ends the tune.
  static constexpr int kTuneBurstMs = 20000;
  static constexpr int kTuneMsPerSecond = 250;

  explicit RemoteSound(Platform& p);

  // False when the sound is off, there is no audio device, or the run is muted.
  bool Audible() const { return !muted && p_.speaker.Audible(); }
  // The remote bell: a rising chirp from 1000 to 3000 Hz in 1 Hz steps, about a tenth
  // of a second long; nothing at all when inaudible or over the limit.
  void Bell();
  // A note's "frequency" that leaves the speaker as it is (a rest).
  static constexpr int kRest = -1;
  // One note of a tune: hz (0: silence) sounds onMs, then silence for offMs (with offMs
  // 0 the tone runs on into the next note). False when the note was not played to its
  // end: a key was typed or the tune budget is spent; the speaker is then silent.
  bool Note(int hz, int onMs, int offMs);
  Speaker& speaker() { return p_.speaker; }

  // No remote bell and no music at all (the QUIET word on the command line).
  bool muted = false;

 private:
  bool Interrupted() const { return p_.keyboard.KeyPressed(); }
  // Waits ms through the idle wait, so keys and stop requests are seen; false when a key
  // was typed.
  bool Wait(int ms);

  Platform& p_;
  TimeBudget bells_{kBellsPerSecond, kBellsPerSecond};
  TimeBudget tune_{kTuneBurstMs, kTuneMsPerSecond};
};

}  // namespace quillon
