// Waiting without spinning. Every loop that finds nothing to do calls Wait(), which blocks
// until a key or line input may be ready, or maxMs have passed, whichever is first.
//
// A wait is also where the program learns that it must end: once a stop is requested
// (SIGTERM, SIGHUP or SIGINT from outside, or the terminal gone), Wait() throws StopUnwind,
// and keeps throwing on every later call. Nothing below the program object catches it, so
// a window, menu, prompt, dialog or countdown loop, however deeply nested, is left at once
// and the program object runs its orderly shutdown. A new wait needs nothing of its own:
// wait through Idle::Wait (ReadKeyEx, ReadKeyTimeout, GiveTimeSlice, WaitMs, IdleSleep all
// do), never
// in a loop around KeyPressed() alone or a plain sleep.
#pragma once

#include <cstdint>
#include <stdexcept>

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

// Test double: waiting just moves the virtual clock on. A test that waits for input that
// never comes would spin for ever; past a virtual day of waiting it throws instead.
class VirtualIdle final : public Idle {
 public:
  explicit VirtualIdle(VirtualClock& clock) : clock_(clock) {}
  void Wait(int maxMs) override {
    if (stop) throw StopUnwind{};
    const int ms = maxMs > 0 ? maxMs : 1;
    clock_.AdvanceMs(ms);
    waited_ += ms;
    if (waited_ > limitMs)
      throw std::runtime_error("waited a virtual day for input that never came");
  }
  VirtualClock& clock() { return clock_; }
  // A stop from outside: every wait from now on throws StopUnwind.
  bool stop = false;
  std::int64_t limitMs = 24LL * 3600 * 1000;

 private:
  VirtualClock& clock_;
  std::int64_t waited_ = 0;
};

}  // namespace quillon
