// Waiting without spinning. Every loop that finds nothing to do calls Wait(), which blocks
// until a key or line input may be ready, or maxMs have passed, whichever is first.
//
// A wait is also where the program learns that it must end: once a stop is requested
// (SIGTERM, SIGHUP or SIGINT from outside, or the terminal gone), Wait() throws StopUnwind,
// and keeps throwing on every later call. Nothing below the program object stops it (a
// routine may catch it to tidy up, such as silencing the speaker, and throw it on), so a
// window, menu, prompt, dialog or countdown loop, however deeply nested, is left at once
// and the program object runs its orderly shutdown. A new wait needs nothing of its own:
// wait through Idle::Wait (ReadKeyEx, ReadKeyTimeout, GiveTimeSlice and IdleSleep all do),
// never in a loop around KeyPressed() alone or with a plain sleep.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace quillon {

// Thrown out of Idle::Wait once the program is asked to end; caught only by the program
// object, which then shuts down in order.
struct StopUnwind {};

class Idle {
 public:
  virtual ~Idle() = default;
  // Throws StopUnwind once a stop is requested.
  virtual void Wait(int maxMs) = 0;
};

// A pause of ms milliseconds on the clock, spent in Idle::Wait so it answers a stop.
inline void IdleSleep(Idle& idle, const Clock& clock, int ms) {
  const std::int64_t end = clock.MonotonicMs() + ms;
  for (std::int64_t left = ms; left > 0; left = end - clock.MonotonicMs())
    idle.Wait(static_cast<int>(left));
}

}  // namespace quillon
