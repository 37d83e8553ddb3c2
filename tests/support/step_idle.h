// An idle wait for screen tests: each wait moves the virtual clock on and, while the
// scripted keys are used up, runs the next step (look at the screen as the dialog waits,
// script the next keys). A test that waits for a key it never scripted fails instead of
// hanging.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/idle.h"

namespace quillon {

class StepIdle final : public Idle {
 public:
  explicit StepIdle(VirtualClock& clock) : clock_(clock) {}
  void Wait(int maxMs) override {
    clock_.AdvanceMs(maxMs > 0 ? maxMs : 1);
    if (onIdle) {
      auto hook = std::move(onIdle);
      onIdle = nullptr;
      hook();
      return;
    }
    if (!steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
      return;
    }
    if (++waits_ > 100000) throw std::runtime_error("waited for a key that was never scripted");
  }
  // Runs at the next wait (before the steps).
  std::function<void()> onIdle;
  std::deque<std::function<void()>> steps;

 private:
  VirtualClock& clock_;
  long waits_ = 0;
};

}  // namespace quillon
