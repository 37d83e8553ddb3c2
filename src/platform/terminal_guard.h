// The host terminal for the run: UTF-8 locale, curses in raw mode (no signals or flow
// control from the keyboard, no echo, keys decoded by HostKeyboard), and its restoration
// on every way out: the normal end, a stop signal from outside, a crash, a child program.
#pragma once

#include <termios.h>

#include <vector>

#include "platform/io_hub.h"

namespace quillon {

class TerminalGuard final : public PollSource {
 public:
  TerminalGuard() = default;
  ~TerminalGuard() override;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Takes the terminal over and installs the signal handlers. False (nothing changed)
  // when standard input or output is no terminal or curses cannot start. One guard at a
  // time: the signal handlers serve the guard that entered last.
  bool Enter();
  // Puts the terminal back as it was and removes the handlers; safe to call again.
  void Leave();

  // Around a child program: normal screen and cooked mode, then back to raw mode. The
  // display redraws everything on its next frame after Resume().
  void Suspend();
  void Resume();

  bool Entered() const { return entered_; }
  bool Active() const { return entered_ && !suspended_; }
  // The user's locale is UTF-8; if not, output still goes out as UTF-8 and the keyboard
  // also takes a set eighth bit as Alt.
  bool HostUtf8() const { return hostUtf8_; }

  // SIGTERM, SIGHUP or SIGINT arrived: the program should end in order.
  bool StopRequested() const;
  int StopSignal() const;

  // True once after a resize, a continue after a stop, or Resume(): the display must
  // take the new size and draw everything.
  bool TakeRedraw();

  // The display shows its notice instead of the screen (the terminal is too small).
  void SetScreenTooSmall(bool tooSmall) { screenTooSmall_ = tooSmall; }
  bool ScreenTooSmall() const { return screenTooSmall_; }

  // The signal pipe, so a signal wakes the IoHub.
  int AddPollFds(std::vector<pollfd>& fds) override;
  void OnPoll(const pollfd* fds, int count) override;

 private:
  void InstallHandlers();
  void RemoveHandlers();

  bool entered_ = false;
  bool suspended_ = false;
  bool hostUtf8_ = true;
  bool redraw_ = false;
  bool screenTooSmall_ = false;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  termios saved_{};
  void* screen_ = nullptr;  // the curses SCREEN
};

}  // namespace quillon
