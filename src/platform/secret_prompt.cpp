/*
 * Shows a prompt on standard error and reads the answer byte by byte with echo off, putting the
 * saved terminal mode back once the read loop ends.
 */
#include "platform/secret_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace quillon {

bool AskSecretOnTerminal(const char* prompt, std::string& answer) {
  answer.clear();
  if (!::isatty(STDIN_FILENO)) return false;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  bool ended = false;
  for (char c; !ended;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n <= 0 || c == '\n' || c == '\r') {
      ended = n > 0;
      break;
    }
    // A longer line is still read to its end, but bytes past 255 are dropped.
    if (answer.size() < 255) answer.push_back(c);
  }
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return ended;
}

}  // namespace quillon
