// The idle double of unit tests without screens (step_idle.h is the one for dialogs).
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/idle.h"

namespace quillon {

// Waiting just moves the virtual clock on. A test that waits for input that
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
