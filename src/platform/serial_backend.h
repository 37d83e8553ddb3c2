// A real serial port through termios, and the write queue the descriptor backends share.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/port_backend.h"

namespace quillon {

// Output waiting for a non-blocking descriptor. Nothing is ever dropped: what the
// descriptor does not take now stays queued until it has room. Queuing never waits, as a
// send that waited for room would also stop the receiving (and a peer that echoes would
// never make room).
class FdWriteQueue {
 public:
  void Append(const std::uint8_t* data, std::size_t n);
  bool Pending() const { return pos_ < buf_.size(); }
  std::size_t Size() const { return buf_.size() - pos_; }
  void Clear();
  // Writes what the descriptor takes without waiting; false when the descriptor is gone.
  bool WriteSome(int fd);
  // Waits up to ms for everything to be written (before a hang-up or a close).
  void Drain(int fd, int ms);

 private:
  std::vector<std::uint8_t> buf_;
  std::size_t pos_ = 0;
};

// termios speed for the speed code in bits 7-5 of a line byte.
speed_t LineByteSpeed(std::uint8_t lineByte);
// Applies a line byte (speed, data bits, parity, stop bits) to raw-mode settings.
void ApplyLineByte(termios& t, std::uint8_t lineByte);
// Applies a flow-control byte: bit 0 IXON, bit 1 CRTSCTS, bit 3 IXOFF.
void ApplyFlowControlByte(termios& t, std::uint8_t flowByte);

class SerialBackend final : public PortBackend {
 public:
  explicit SerialBackend(std::string device) : device_(std::move(device)) {}
  ~SerialBackend() override;

  bool Open() override;
  void Close() override;
  int AddPollFds(std::vector<pollfd>& fds) override;
  void OnPoll(const pollfd* fds, int count, std::vector<std::uint8_t>& in) override;
  void OnTick(std::vector<std::uint8_t>& in) override;
  void Write(const std::uint8_t* data, std::size_t n) override;
  void Flush() override;
  std::size_t OutputPending() override;
  bool Carrier() override { return carrier_; }
  void SetLine(std::uint8_t lineByte) override;
  void SetDtr(bool raise) override;
  void FlowControl(std::uint8_t byte) override;
  void Break(bool on) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  // While a child program has the device, this side neither reads nor writes it.
  int ChildLineFd() override;
  void EndChildLine() override;

 private:
  void ApplySettings();
  void ReadCarrier();
  void Lost();

  std::string device_;
  int fd_ = -1;
  termios settings_{};
  bool carrier_ = false;
  bool lent_ = false;
  FdWriteQueue out_;
};

}  // namespace quillon
