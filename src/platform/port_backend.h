// What stands behind one FOSSIL port: a serial device, the virtual telnet modem, or a
// local program on a pseudo-terminal. PortFossil owns the receive buffer; a backend only
// moves bytes in blocks when the IoHub says its descriptors are ready.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/io_hub.h"

namespace quillon {

class PortBackend {
 public:
  virtual ~PortBackend() = default;

  // At FOSSIL init; false when the backend cannot serve (the port then has no driver).
  virtual bool Open() = 0;
  virtual void Close() = 0;

  // Descriptors to poll for input (and for output while Pending() is non-zero).
  virtual int AddPollFds(std::vector<pollfd>& fds) = 0;
  // After poll: read whatever is ready into `in` (appending), write pending output.
  virtual void OnPoll(const pollfd* fds, int count, std::vector<std::uint8_t>& in) = 0;
  virtual int NextDeadlineMs() { return -1; }
  virtual void OnTick(std::vector<std::uint8_t>& /*in*/) {}

  // Queue bytes for sending; the backend writes them without blocking the caller for long.
  virtual void Write(const std::uint8_t* data, std::size_t n) = 0;
  // Push queued output out now, as far as the descriptor takes it without waiting.
  virtual void Flush() = 0;
  // Bytes sent that have not left yet.
  virtual std::size_t OutputPending() { return 0; }

  virtual bool Carrier() = 0;
  virtual void SetLine(std::uint8_t lineByte) = 0;
  virtual void SetDtr(bool raise) = 0;
  virtual void FlowControl(std::uint8_t byte) = 0;
  virtual void Break(bool on) = 0;
  virtual void PurgeOutput() = 0;
  virtual void PurgeInput() {}

  // See Fossil::ChildLineFd.
  virtual int ChildLineFd() = 0;
  virtual void EndChildLine() {}

  // See Fossil::SetTerminalInfo.
  virtual void SetTerminalInfo(const std::string& /*name*/, int /*rows*/) {}
  // See Fossil::SetLocalEcho.
  virtual void SetLocalEcho(bool /*on*/) {}
  // See Fossil::SetUtf8.
  virtual void SetUtf8(bool /*on*/) {}
};

}  // namespace quillon
