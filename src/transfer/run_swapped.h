// Running a child program (protocol driver, external terminal, editor, shell, "$" key
// commands) with the screen saved around it. On this platform nothing is swapped out: the
// program stays in memory and a child always has memory, so SwapInit only reports that
// running children is possible and SwapRelease has nothing to free.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/session.h"
#include "emulation/emulations.h"
#include "platform/platform.h"
#include "screen/window.h"

namespace quillon {

inline constexpr char kSwapError[] = "An error occured while swapping to dos!";

// SwapExec's result when it was not asked to run anything (no program named).
inline constexpr int kNothingToRun = 2;

// The command interpreter: COMSPEC when set, else SHELL, else /bin/sh.
std::string ShellProgram(const Dos& dos);

struct ChildOptions {
  std::string workDir;  // empty: the current directory
  int linePort = -1;    // >= 0: the child gets this port's line as standard input and output
};

class Swapper {
 public:
  Swapper(Platform& p, WindowManager& wm, Emulations& emulations, const SessionState& session)
      : p_(p), wm_(wm), emulations_(emulations), session_(session) {}

  // True on the first call (and again after SwapRelease); a second call changes nothing.
  bool SwapInit();
  void SwapRelease() { ready_ = false; }

  // Runs argv (argv[0] the program) and waits: 0 when it ran, kNothingToRun for an empty
  // program, else the DOS error of the start (2, 5, 8, 11 ...). No screen handling.
  int SwapExec(const std::vector<std::string>& argv, const ChildOptions& options = {});

  // The one way the program runs a child. split true: program is a whole command line
  // (program and arguments, blanks separating, double quotes grouping) and parameters is
  // ignored; split false: program as given, parameters split the same way. Returns
  // SwapExec's result; a failure has been shown in the error window.
  int RunSwapped(std::string_view program, std::string_view parameters, bool split,
                 const ChildOptions& options = {});
  // Same with the arguments already made (macro values kept whole).
  int RunSwapped(const std::vector<std::string>& argv, const ChildOptions& options = {});

  // Starts the emulation afresh after a child had the line (a sequence cut off by the
  // run swallows nothing later).
  void SelectEmulationAgain() { emulations_.SelectEmulation(session_.terminalType); }

  // The child's exit code from the last run that started it; not examined by the program.
  int lastExitCode() const { return lastExitCode_; }

 private:
  Platform& p_;
  WindowManager& wm_;
  Emulations& emulations_;
  const SessionState& session_;
  bool ready_ = false;
  int lastExitCode_ = 0;
};

}  // namespace quillon
