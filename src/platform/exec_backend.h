// A local program as the remote side of a port: it runs on a pseudo-terminal in raw mode
// (every byte value passes unchanged), its output is what the port receives and what the
// port sends is its input. Carrier is up while the program runs and its pty is open; a DTR
// drop hangs it up. Closing the port (FOSSIL deinit) leaves it running, so a transfer
// that releases the driver or a program restart does not end the call.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/port_backend.h"
#include "platform/serial_backend.h"

namespace quillon {

// Splits at blanks; double quotes group blanks into one argument and are removed.
std::vector<std::string> SplitCommandLine(std::string_view command);

class ExecBackend final : public PortBackend {
 public:
  // command: program and arguments; workDir: where it runs (empty: the current directory).
  explicit ExecBackend(std::string command, std::string workDir = {});
  ~ExecBackend() override;

  // Starts the program unless it is still running; false when it cannot be started.
  bool Open() override;
  void Close() override;
  int AddPollFds(std::vector<pollfd>& fds) override;
  void OnPoll(const pollfd* fds, int count, std::vector<std::uint8_t>& in) override;
  void OnTick(std::vector<std::uint8_t>& in) override;
  void Write(const std::uint8_t* data, std::size_t n) override;
  void Flush() override;
  std::size_t OutputPending() override { return out_.Size(); }
  bool Carrier() override { return master_ >= 0 && !eof_ && !exited_; }
  void SetLine(std::uint8_t) override {}
  void SetDtr(bool raise) override;
  void FlowControl(std::uint8_t) override {}
  void Break(bool) override {}
  void PurgeOutput() override;
  void PurgeInput() override;
  // While a child program has the pty, this side neither reads nor writes it.
  int ChildLineFd() override;
  void EndChildLine() override { lent_ = false; }

  pid_t pid() const { return pid_; }

 private:
  void ReadAvailable(std::vector<std::uint8_t>& in, bool toTheEnd);
  void Reap();
  void CloseMaster();

  std::string command_;
  std::string workDir_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool eof_ = false;     // every holder of the pty's other side has closed it
  bool exited_ = false;  // the program has ended (reaped)
  bool lent_ = false;    // handed to a child program
  FdWriteQueue out_;
};

}  // namespace quillon
