// Waiting without spinning. Every loop that finds nothing to do calls Wait(), which blocks
// until a key or line input may be ready, or maxMs have passed, whichever is first.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/clock.h"

namespace quillon {

class Idle {
 public:
  virtual ~Idle() = default;
  virtual void Wait(int maxMs) = 0;
};

// Test double: waiting just moves the virtual clock on. A test that waits for input that
// never comes would spin for ever; past a virtual day of waiting it throws instead.
class VirtualIdle final : public Idle {
 public:
  explicit VirtualIdle(VirtualClock& clock) : clock_(clock) {}
  void Wait(int maxMs) override {
    const int ms = maxMs > 0 ? maxMs : 1;
    clock_.AdvanceMs(ms);
    waited_ += ms;
    if (waited_ > limitMs)
      throw std::runtime_error("waited a virtual day for input that never came");
  }
  VirtualClock& clock() { return clock_; }
  std::int64_t limitMs = 24LL * 3600 * 1000;

 private:
  VirtualClock& clock_;
  std::int64_t waited_ = 0;
};

}  // namespace quillon
