// Waiting without spinning. Every loop that finds nothing to do calls Wait(), which blocks
// until a key or line input may be ready, or maxMs have passed, whichever is first.
#pragma once

#include "platform/clock.h"

namespace quillon {

class Idle {
 public:
  virtual ~Idle() = default;
  virtual void Wait(int maxMs) = 0;
};

// Test double: waiting just moves the virtual clock on.
class VirtualIdle final : public Idle {
 public:
  explicit VirtualIdle(VirtualClock& clock) : clock_(clock) {}
  void Wait(int maxMs) override { clock_.AdvanceMs(maxMs > 0 ? maxMs : 1); }
  VirtualClock& clock() { return clock_; }

 private:
  VirtualClock& clock_;
};

}  // namespace quillon
