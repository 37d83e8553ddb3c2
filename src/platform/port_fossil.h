// The FOSSIL driver over port backends. Each open port has a receive buffer that the IoHub
// fills in blocks, so CharReady, Receive and Carrier are answered from memory; when the
// buffer is empty, CharReady polls once without blocking. A sent byte is written at once
// as far as the descriptor takes it; the rest goes out when the poll finds room.
//
// Carrier is the backend's: a connected call, a running program, CD. When the far side
// ends the call, the drop is reported only once the bytes received up to then (a board's
// last words, the modem's NO CARRIER) have been read; a drop the program causes itself
// (a DTR drop, a command to the modem) counts at once.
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
  bool CallEnding(int port) override;
  void SetDtr(int port, bool raise) override;
  void PurgeOutput(int port) override;
  void PurgeInput(int port) override;
  void FlowControl(int port, std::uint8_t byte) override;
  void Break(int port, bool on) override;
  int ChildLineFd(int port) override;
  void EndChildLine(int port) override;
  void SetTerminalInfo(int port, const std::string& name, int rows) override;
  void SetLocalEcho(int port, bool on) override;
  void SetUtf8(int port, bool on) override;
  bool OutputEmpty(int port) override;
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
    bool up = false;          // the backend's carrier when last looked at
    std::size_t holdFor = 0;  // bytes still to be read before a drop is reported
    bool lent = false;        // a child program has the line
    std::vector<std::uint8_t> in;
    std::size_t pos = 0;
  };

  Port* Open(int port);
  // Looks at the backend's carrier after anything that may have changed it. A drop from
  // the far side keeps the carrier up for what has been received; one of ours does not.
  static void Track(Port& p, bool farSide);
  static void Took(Port& p, std::size_t n);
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
