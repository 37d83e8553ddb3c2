// The host keyboard: standard input read in blocks when the IoHub finds it ready, decoded
// to BIOS key words by KeyDecoder. A pending ESC sets the hub's deadline, so a lone Esc is
// reported after KeyDecoder::kEscDelayMs without any polling loop.
#pragma once

#include "platform/clock.h"
#include "platform/io_hub.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace quillon {

class TerminalGuard;

class HostKeyboard final : public Keyboard, public PollSource {
 public:
  // fd: the terminal (standard input). guard: while it is suspended (a child program has
  // the terminal) the keyboard is not read; may be null.
  HostKeyboard(const Clock& clock, bool utf8, const TerminalGuard* guard = nullptr, int fd = 0);

  bool KeyPressed() override;
  std::uint16_t ReadKeyWord() override;
  std::uint16_t PeekKeyWord() override { return KeyPressed() ? decoder_.PeekKey() : 0; }
  std::string_view KeyText() const override { return decoder_.KeyText(); }

  int AddPollFds(std::vector<pollfd>& fds) override;
  void OnPoll(const pollfd* fds, int count) override;
  int NextDeadlineMs() override;
  void OnTick() override;

  // The terminal has gone away (end of file or a hang-up on standard input).
  bool Closed() const { return closed_; }

  // While the display shows its notice that the terminal is too small, keys act unseen:
  // with this set they are dropped then, all but Alt-X, which asks the program to end.
  bool onlyQuitWhileTooSmall = false;
  bool QuitAsked() const { return quitAsked_; }
  static constexpr std::uint16_t kQuitKey = 0x2D00;  // Alt-X

 private:
  bool Reading() const;

  const Clock& clock_;
  const TerminalGuard* guard_;
  int fd_;
  bool closed_ = false;
  bool quitAsked_ = false;
  KeyDecoder decoder_;
};

}  // namespace quillon
