// Running another program: Run() waits with the host terminal handed over to the child and
// taken back afterwards; Start() lets it run while the program goes on drawing, with the
// child's standard error on a pseudo-terminal of the program's own. No shell in between.
#pragma once

#include <cstdint>
#include <memory>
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
  int exitCode = 0;  // the child's exit code when it ran (128 + n: ended by signal n)
};

// A child started by ChildRunner::Start. It never sees the host terminal: its standard
// error (and its controlling terminal) is a pseudo-terminal whose output the program reads.
// The idle wait wakes when it writes there and when it ends. Destroying a child that still
// runs kills it.
class WatchedChild {
 public:
  virtual ~WatchedChild() = default;
  // What it wrote to its standard error since the last call; a bounded amount is kept
  // (the newest bytes).
  virtual std::string TakeOutput() = 0;
  // False once it has ended; Result() then holds its exit code.
  virtual bool Running() = 0;
  // Asks it to end (SIGTERM to its process group); if it is still there a second later it
  // is killed.
  virtual void Stop() = 0;
  virtual ChildResult Result() const = 0;
  // The bytes it has read and written so far, as the system counts them (0 where it
  // cannot tell).
  virtual std::uint64_t BytesRead() { return 0; }
  virtual std::uint64_t BytesWritten() { return 0; }
};

// Most bytes of a watched child's output kept between two TakeOutput() calls.
inline constexpr std::size_t kChildOutputMax = 64 * 1024;

class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  virtual ChildResult Run(const ChildRequest& request) = 0;
  // Starts the child without waiting. Null, with result.dosError set, when it could not
  // be started.
  virtual std::unique_ptr<WatchedChild> Start(const ChildRequest& request, ChildResult& result) = 0;
};

}  // namespace quillon
