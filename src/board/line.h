// The caller's connection: standard input and output (8-bit clean), or a telnet call.
// Reads are bounded and time out; writes give up when the caller stops taking data, so a
// caller that disappears or floods the board never holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::board {

// The answering side of telnet: the board echoes and suppresses go-ahead, asks for binary
// both ways and for the caller's terminal type. Options are answered only when their state
// changes, so two sides never loop; sub-negotiations longer than 64 bytes are skipped.
class TelnetServer {
 public:
  void Start(std::vector<std::uint8_t>& net);
  void Decode(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& net);
  static void Encode(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& net);
  const std::string& terminalType() const { return terminalType_; }
  bool answered() const { return answered_; }  // the caller took part in a negotiation
  // The terminal type was asked for and neither given nor refused yet.
  bool terminalTypePending() const;

 private:
  enum class St : std::uint8_t { kData, kIac, kOption, kSb, kSbIac };
  void OnOption(std::uint8_t cmd, std::uint8_t opt, std::vector<std::uint8_t>& net);
  void OnSub(std::vector<std::uint8_t>& net);

  // 0 no, 1 yes, 2 asked.
  std::uint8_t us_[256] = {};
  std::uint8_t him_[256] = {};
  St st_ = St::kData;
  std::uint8_t cmd_ = 0;
  bool lastCr_ = false;
  std::vector<std::uint8_t> sb_;
  bool sbLong_ = false;
  std::string terminalType_;
  bool typeSeen_ = false;
  bool answered_ = false;
};

class Line {
 public:
  // inFd and outFd may be the same socket. telnet: the call speaks telnet.
  Line(int inFd, int outFd, bool telnet);

  // Sends bytes; false once the caller is gone or has taken nothing for 30 seconds.
  bool Send(std::string_view bytes);
  // The next byte from the caller; -1 when none came within timeoutMs, -2 when the caller
  // is gone.
  int Get(int timeoutMs);
  bool gone() const { return gone_; }
  void MarkGone() { gone_ = true; }

  // For a transfer program: raw bytes the caller sent (telnet removed) are appended to
  // data; waits up to timeoutMs for some. False when the caller is gone.
  bool ReadSome(std::vector<std::uint8_t>& data, int timeoutMs);
  int inFd() const { return inFd_; }
  // Waits up to timeoutMs for a terminal type asked for and not answered yet; what the
  // caller types meanwhile stays for Get.
  void WaitTerminalType(int timeoutMs);

  TelnetServer& telnet() { return telnet_; }
  bool isTelnet() const { return isTelnet_; }

 private:
  bool Fill(int timeoutMs);  // false on timeout or loss
  bool WriteRaw(const std::uint8_t* p, std::size_t n);

  int inFd_, outFd_;
  bool isTelnet_;
  bool gone_ = false;
  TelnetServer telnet_;
  std::vector<std::uint8_t> in_;
  std::size_t head_ = 0;
  std::vector<std::uint8_t> raw_, net_;
};

}  // namespace quillon::board
