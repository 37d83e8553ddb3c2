// ChildRunner over fork and exec: no shell in between (the program is searched in PATH
// by us, so a file that is no program fails as "bad format" instead of going to sh), the
// host terminal handed to the child and taken back, the line as the child's standard
// input and output when asked. While the child runs the IoHub keeps serving the line
// backends, so a line pump can move data for the child. A started child (Start) has its
// standard error on a pseudo-terminal read through the IoHub and never touches the host
// terminal.
#pragma once

#include "platform/child_runner.h"
#include "platform/io_hub.h"

namespace quillon {

class TerminalGuard;

class PosixChildRunner final : public ChildRunner {
 public:
  // guard: the terminal to hand over, or null to leave the terminal alone (tests).
  PosixChildRunner(IoHub& hub, TerminalGuard* guard) : hub_(hub), guard_(guard) {}

  ChildResult Run(const ChildRequest& request) override;
  std::unique_ptr<WatchedChild> Start(const ChildRequest& request, ChildResult& result) override;

  // The DOS error code for an errno of exec (2 not found, 5 access denied, 8 no memory,
  // 11 bad format).
  static int DosErrorFor(int err);

 private:
  IoHub& hub_;
  TerminalGuard* guard_;
};

}  // namespace quillon
