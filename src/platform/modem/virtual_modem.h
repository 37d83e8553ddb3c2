// The built-in virtual Hayes modem: dials over TCP and speaks telnet (or raw TCP, or runs
// ssh on a pseudo-terminal), answers incoming calls on a local port, and hands the clean
// byte stream to protocol drivers. Everything runs in the program's one poll loop (the
// child runner keeps it going while a driver has the line); only a name lookup has a
// short-lived thread of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/modem/at_commands.h"
#include "platform/modem/dial_target.h"
#include "platform/modem/pty_link.h"
#include "platform/modem/resolver.h"
#include "platform/modem/telnet.h"
#include "platform/port_backend.h"
#include "platform/port_map.h"

namespace quillon {

class VirtualModem final : public PortBackend, private AtHost {
 public:
  VirtualModem(const std::string& programDir, Clock& clock,
               std::shared_ptr<Resolver> resolver = std::make_shared<SystemResolver>());
  ~VirtualModem() override;

  // Settings the program applies (any time).
  void SetTerminalName(const std::string& name);  // TTYPE answer, "ANSI" by default
  void SetScreenRows(int rows);                   // NAWS is 80 x (rows - 1)
  void SetTerminalInfo(const std::string& name, int rows) override {
    SetTerminalName(name);
    SetScreenRows(rows);
  }
  // The terminal shows typed keys itself while there is no carrier: the modem's own
  // profile then has no echo (E0), as one would set up a real modem for it, and it echoes
  // only in command mode during a call. Off: E1.
  void SetLocalEcho(bool on) override;
  // The call's character set, for a telnet host that asks for it.
  void SetUtf8(bool on) override {
    utf8_ = on;
    codec_.SetUtf8(on);
  }
  // 127.0.0.1:port answers incoming calls (0: none); raw: no telnet on those calls.
  void SetListenPort(int port, bool raw = false);
  int BoundListenPort() const { return boundPort_; }  // after Open(); 0 when not listening
  void SetRateLimit(bool on) { rateLimit_ = on; }     // receive no faster than the CONNECT speed
  void SetConnectSpeed(long bps) { connectSpeed_ = bps; }  // 0: the line speed
  void SetSshCommand(std::vector<std::string> argv) { sshCommand_ = std::move(argv); }

  // PortBackend.
  bool Open() override;
  void Close() override {}
  int AddPollFds(std::vector<pollfd>& fds) override;
  void OnPoll(const pollfd* fds, int count, std::vector<std::uint8_t>& in) override;
  int NextDeadlineMs() override;
  void OnTick(std::vector<std::uint8_t>& in) override;
  void Write(const std::uint8_t* data, std::size_t n) override;
  void Flush() override;
  std::size_t OutputPending() override;
  bool Carrier() override { return carrier_; }
  void SetLine(std::uint8_t lineByte) override;
  void SetDtr(bool raise) override;
  void FlowControl(std::uint8_t) override {}
  void Break(bool on) override;
  void PurgeOutput() override {}
  void PurgeInput() override;
  // One end of a socketpair carrying the clean stream; the modem owns both ends.
  int ChildLineFd() override;
  void EndChildLine() override;

 private:
  enum class Phase { kIdle, kResolving, kConnecting, kAnswerWait, kConnected };
  enum class Role { kListen, kIncoming, kLookup, kConnect, kLink, kChild };

  // AtHost.
  AtResult Dial(const std::string& dialString) override;
  AtResult Answer() override;
  AtResult Online() override;
  void HangUp() override;

  long Speed() const { return connectSpeed_ > 0 ? connectSpeed_ : lineSpeed_; }
  int LinkFd() const { return sock_ >= 0 ? sock_ : pty_.fd; }
  void Result(AtResult r) { at_.AppendResult(r, Speed(), toTerm_); }
  void StartListening();
  void TryNextAddress();
  void OnConnectReady();
  void Connected(int fd, bool telnet, bool active);
  void CloseLink();
  void LinkLost();
  void AcceptIncoming();
  void AnswerCall();
  // Reads the call into dest (telnet decoded); false when the call has ended.
  bool ReadLink(std::vector<std::uint8_t>& dest);
  void SkipToDataMark();
  void Deliver(std::vector<std::uint8_t>& in);
  void ReleaseHeld(std::vector<std::uint8_t>& in);
  void SendOut(const std::uint8_t* p, std::size_t n);
  bool WriteNet(int fd);
  bool Lent() const { return childEnd_ >= 0; }
  void ReadChild();
  void WriteChild();

  Clock& clock_;
  std::string programDir_;
  std::shared_ptr<Resolver> resolver_;
  AtCommands at_;

  std::string terminalName_ = "ANSI";
  bool utf8_ = false;  // the call's character set, for CHARSET
  int rows_ = 25;
  int listenPort_ = 0, boundPort_ = 0;
  bool listenRaw_ = false;
  bool rateLimit_ = false;
  long connectSpeed_ = 0;
  long lineSpeed_ = 38400;
  std::vector<std::string> sshCommand_{"ssh"};
  bool opened_ = false;
  bool localEcho_ = false;

  Phase phase_ = Phase::kIdle;
  bool dataMode_ = false;
  bool carrier_ = false;
  bool dtr_ = true, dtrDroppedWhileLent_ = false, breakOn_ = false;
  std::int64_t deadlineMs_ = 0;  // dial or answer timeout

  std::unique_ptr<AsyncLookup> lookup_;
  DialTarget target_;
  std::vector<NetAddress> addrs_;
  std::size_t addrIndex_ = 0;
  bool onlyRefused_ = true;

  int sock_ = -1;
  PtyLink pty_;
  bool telnet_ = false;
  TelnetCodec codec_;
  std::vector<std::uint8_t> netOut_;
  std::size_t netHead_ = 0;
  std::vector<std::uint8_t> rbuf_;
  std::vector<std::uint8_t> toTerm_;  // results, echo, and received data waiting its turn

  // Receive rate limit.
  std::vector<std::uint8_t> held_;
  std::size_t heldHead_ = 0;
  double credit_ = 0;
  std::int64_t creditMs_ = 0;

  // "+++" escape.
  int escCount_ = 0;
  std::int64_t escLastMs_ = 0, lastTxMs_ = 0;

  // Incoming calls.
  int listenFd_ = -1, incomingFd_ = -1;
  std::int64_t nextRingMs_ = 0;

  std::vector<Role> roles_;

  // A child program's line: a socketpair, the child's end and ours.
  int childEnd_ = -1, lineEnd_ = -1;
  std::vector<std::uint8_t> toChild_;  // received from the call, not yet taken by the child
  std::size_t childHead_ = 0;
  bool childOpen_ = false;      // the child may still write
  bool childLinkLost_ = false;  // the call ended while the child had the line
  bool childShut_ = false;      // and the child was told
};

// programDir holds the alias file; the backend is created when a port maps to "modem".
// settings: incoming calls and the receive-rate limit (PortMap::Modem).
std::unique_ptr<PortBackend> MakeVirtualModem(const std::string& programDir, Clock& clock,
                                              const ModemSettings& settings);

}  // namespace quillon
