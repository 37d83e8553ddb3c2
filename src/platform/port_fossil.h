// The FOSSIL driver over port backends. Each open port has a receive buffer that the IoHub
// fills in blocks, so CharReady, Receive and Carrier are answered from memory; when the
// buffer is empty, CharReady polls once without blocking. Sent bytes are queued and go out
// at the next poll (every IoHub wait writes them), or at once when a few KiB have gathered.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fossil.h"
#include "platform/io_hub.h"
#include "platform/port_backend.h"
#include "platform/port_map.h"

namespace quillon {

using BackendMaker = std::function<std::unique_ptr<PortBackend>(const PortSpec&)>;

// The backend for a spec: SerialBackend, the virtual modem or ExecBackend; null for none.
std::unique_ptr<PortBackend> MakePortBackend(const PortSpec& spec, const PortMap& map,
                                             Clock& clock);

class PortFossil final : public Fossil, public PollSource {
 public:
  PortFossil(IoHub& hub, Clock& clock, PortMap map);
  // Tests hand in their own backends.
  PortFossil(IoHub& hub, PortMap map, BackendMaker maker);
  ~PortFossil() override;
  PortFossil(const PortFossil&) = delete;
  PortFossil& operator=(const PortFossil&) = delete;

  std::uint16_t Init(int port) override;
  void Deinit(int port) override;
  void SetLine(int port, std::uint8_t lineByte) override;
  void Send(int port, std::uint8_t byte) override;
  std::uint8_t Receive(int port) override;
  bool CharReady(int port) override;
  bool Carrier(int port) override;
  void SetDtr(int port, bool raise) override;
  void PurgeOutput(int port) override;
  void PurgeInput(int port) override;
  void FlowControl(int port, std::uint8_t byte) override;
  void Break(int port, bool on) override;
  int ChildLineFd(int port) override;
  void EndChildLine(int port) override;
  void SetTerminalInfo(int port, const std::string& name, int rows) override;
  std::span<const std::uint8_t> Peek(int port) override;
  void Consume(int port, std::size_t n) override;

  int AddPollFds(std::vector<pollfd>& fds) override;
  void OnPoll(const pollfd* fds, int count) override;
  int NextDeadlineMs() override;
  void OnTick() override;

  // Received bytes not yet taken.
  std::size_t Buffered(int port) const;

 private:
  struct Port {
    std::unique_ptr<PortBackend> backend;
    bool open = false;
    // A local program's last words stay readable after it ends: its carrier holds until
    // they are taken.
    bool carrierUntilDrained = false;
    std::vector<std::uint8_t> in;
    std::size_t pos = 0;
    std::size_t unflushed = 0;  // bytes sent since the backend was last told to flush
  };

  Port* Open(int port);
  const Port* Find(int port) const;
  void FlushPort(Port& p);
  static void MakeRoom(Port& p);

  IoHub& hub_;
  PortMap map_;
  BackendMaker maker_;
  std::array<std::unique_ptr<Port>, 256> ports_;
  std::vector<std::pair<Port*, int>> polled_;  // per AddPollFds: the port and its fd count
};

}  // namespace quillon
