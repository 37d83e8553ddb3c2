/*
 * Turns bytes read from the terminal into key words held in the decoder's queue, from which key
 * queries are answered. In each hub pass AddPollFds offers the descriptor, OnPoll feeds what one
 * read returns, and OnTick lets an overdue ESC resolve.
 */
#include "platform/host_keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "platform/terminal_guard.h"

namespace quillon {

HostKeyboard::HostKeyboard(const Clock& clock, bool utf8, const TerminalGuard* guard, int fd)
    : clock_(clock), guard_(guard), fd_(fd), decoder_(utf8) {}

bool HostKeyboard::KeyPressed() {
  // A caller may ask again without a hub pass in between, so an ESC that has waited its 50 ms is
  // resolved here too.
  if (!decoder_.HasKey() && decoder_.Waiting()) decoder_.Tick(clock_.MonotonicMs());
  if (onlyQuitWhileTooSmall && guard_ != nullptr && guard_->ScreenTooSmall()) {
    while (decoder_.HasKey())
      if (decoder_.TakeKey() == kQuitKey) quitAsked_ = true;
    return false;
  }
  return decoder_.HasKey();
}

std::uint16_t HostKeyboard::ReadKeyWord() { return decoder_.TakeKey(); }

bool HostKeyboard::Reading() const { return !closed_ && (guard_ == nullptr || guard_->Active()); }

int HostKeyboard::AddPollFds(std::vector<pollfd>& fds) {
  // With 0 entries the hub skips OnPoll but still calls OnTick, so bytes already pending can
  // resolve.
  if (!Reading()) return 0;
  fds.push_back(pollfd{fd_, POLLIN, 0});
  return 1;
}

void HostKeyboard::OnPoll(const pollfd* fds, int count) {
  if (count < 1 || !Reading()) return;
  // poll() reports POLLHUP and POLLERR unasked; reading then still collects remaining bytes before
  // end of file sets closed_.
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    // One read per wake-up: poll() said it will not block, and what is left over makes
    // the next poll() return at once.
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0)
      decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), clock_.MonotonicMs());
    else if (n == 0 || (errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK))
      closed_ = true;
  } else if (fds[0].revents & POLLNVAL) {
    closed_ = true;
  }
}

int HostKeyboard::NextDeadlineMs() { return decoder_.DeadlineMs(clock_.MonotonicMs()); }

void HostKeyboard::OnTick() { decoder_.Tick(clock_.MonotonicMs()); }

}  // namespace quillon
