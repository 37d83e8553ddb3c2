/*
 * Runs one poll() pass over the registered sources, handing each its own slice of the shared
 * descriptor array and then a tick. Wait adds the stop check around that pass.
 */
#include "platform/io_hub.h"

#include <algorithm>
#include <cerrno>

namespace quillon {

void IoHub::Add(PollSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void IoHub::Remove(PollSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void IoHub::Wait(int maxMs) {
  // Checked first so a stop already requested never blocks, and again afterwards for one that
  // arrived during the poll.
  if (stopCheck_ && stopCheck_()) throw StopUnwind{};
  Poll(maxMs);
  if (stopCheck_ && stopCheck_()) throw StopUnwind{};
}

void IoHub::Poll(int maxMs) {
  if (frameHook_) frameHook_(maxMs > 0);
  fds_.clear();
  counts_.clear();
  int timeout = maxMs < 0 ? 0 : maxMs;
  // Sources may add or remove themselves while being called: work on a copy.
  const std::vector<PollSource*> sources = sources_;
  for (PollSource* s : sources) {
    counts_.push_back(s->AddPollFds(fds_));
    const int d = s->NextDeadlineMs();
    // The nearest deadline shortens the block: with maxMs 1000 and an ESC due in 50, poll() waits
    // at most 50 ms.
    if (d >= 0 && d < timeout) timeout = d;
  }
  int n = ::poll(fds_.data(), fds_.size(), timeout);
  if (n < 0 && errno != EINTR) n = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (std::find(sources_.begin(), sources_.end(), sources[i]) == sources_.end()) {
      // A source removed during this pass is not called, but its entries are still stepped over:
      // with counts 1, 2, 1 the third slice starts at 3 regardless.
      at += counts_[i];
      continue;
    }
    if (counts_[i] > 0) {
      bool any = false;
      for (int k = 0; k < counts_[i]; ++k) any = any || fds_[at + k].revents != 0;
      if (any) sources[i]->OnPoll(&fds_[at], counts_[i]);
    }
    at += counts_[i];
    sources[i]->OnTick();
  }
}

}  // namespace quillon
