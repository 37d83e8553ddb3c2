// Running another program and waiting for it: no shell in between, the host terminal
// handed over to the child and taken back afterwards.
#pragma once

#include <string>
#include <vector>

namespace quillon {

struct ChildRequest {
  std::vector<std::string> argv;  // argv[0] is the program, searched in PATH
  std::string workDir;            // empty: the current directory
  int lineFd = -1;                // >= 0: the child's standard input and output (the line)
};

struct ChildResult {
  int dosError = 0;  // 0 started; 2 not found, 5 access denied, 8 no memory, 11 bad format
  int exitCode = 0;  // the child's exit code when it ran
};

class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  virtual ChildResult Run(const ChildRequest& request) = 0;
};

}  // namespace quillon
