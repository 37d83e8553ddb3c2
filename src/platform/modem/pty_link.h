// A program on a pseudo-terminal as the virtual modem's connection (the ssh client).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillon {

struct PtyLink {
  int fd = -1;  // the master side, non-blocking
  pid_t pid = -1;
};

// Starts argv[0] (searched in PATH) on a new pseudo-terminal of cols x rows with TERM set
// to term. The pty starts in the normal modes of a terminal (echo, line editing, CR to
// LF, LF to CR LF), so what the program writes before it takes the terminal over (ssh's
// questions and messages) reads as on any terminal; a program such as ssh switches it raw
// itself. raw: the pty starts raw instead, every byte passing unchanged (a local board).
// False when no pseudo-terminal could be made.
bool StartOnPty(const std::vector<std::string>& argv, int cols, int rows, const std::string& term,
                PtyLink& out, bool raw = false);
void ResizePty(const PtyLink& link, int cols, int rows);
// Ends the program (hang-up, then kill) and reaps it; closes the descriptor.
void StopPty(PtyLink& link);

}  // namespace quillon
