// A password typed on the controlling terminal without echo, for the few commands that run
// before the program takes the terminal (the dialing-list import).
#pragma once

#include <string>

namespace quillon {

// Writes prompt to standard error and reads one line from standard input with the echo
// off. False when standard input is no terminal (nothing is read then) or at its end.
bool AskSecretOnTerminal(const char* prompt, std::string& answer);

}  // namespace quillon
