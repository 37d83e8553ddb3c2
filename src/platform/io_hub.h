// The one place where the program blocks: a poll() over every input descriptor (the host
// keyboard, the line backends, a child's line pump). Sources read what is ready into their
// own buffers, so the rest of the program answers "key waiting?" and "char ready?" from
// memory. Before blocking, the hub lets the display draw the latest frame.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/idle.h"

namespace quillon {

class PollSource {
 public:
  virtual ~PollSource() = default;
  // Appends the descriptors to watch (events set); returns how many were added.
  virtual int AddPollFds(std::vector<pollfd>& fds) = 0;
  // Called after poll() with this source's entries (same order as added).
  virtual void OnPoll(const pollfd* fds, int count) = 0;
  // Milliseconds until this source needs a call even without input (a pending lone ESC,
  // a guard time, a dial timeout); -1 for none.
  virtual int NextDeadlineMs() { return -1; }
  // Called on every Wait(), ready or not, so sources can act on their deadlines.
  virtual void OnTick() {}
};

class IoHub final : public Idle {
 public:
  IoHub() = default;

  void Add(PollSource* s);
  void Remove(PollSource* s);

  // Called with true before the hub may block (draw now), false on a non-blocking poll
  // (draw if a frame is due).
  void SetFrameHook(std::function<void(bool blocking)> hook) { frameHook_ = std::move(hook); }

  // Asked before and after every Wait(): true once the program must end (a signal, the
  // terminal gone); Wait() then throws StopUnwind.
  void SetStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }

  // Polls every source once; blocks up to maxMs (0: do not block). Throws StopUnwind when
  // the stop check says so.
  void Wait(int maxMs) override;
  // The same poll without the stop check, for the platform's own waits that must run to
  // their end (a child program, refilling a line buffer).
  void Poll(int maxMs);
  // A non-blocking poll: refills the sources' buffers.
  void Pump() { Poll(0); }

 private:
  std::vector<PollSource*> sources_;
  std::vector<pollfd> fds_;
  std::vector<int> counts_;
  std::function<void(bool)> frameHook_;
  std::function<bool()> stopCheck_;
};

}  // namespace quillon
