// Telnet for the virtual modem's connections: splits what the network sends into clean data
// and answers to option negotiation, and escapes clean data for sending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

namespace telnet {
inline constexpr std::uint8_t kSe = 240, kNop = 241, kBrk = 243, kSb = 250, kWill = 251,
                              kWont = 252, kDo = 253, kDont = 254, kIac = 255;
inline constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;
inline constexpr std::uint8_t kTtypeIs = 0, kTtypeSend = 1;
inline constexpr std::uint8_t kCharset = 42;  // RFC 2066
inline constexpr std::uint8_t kCharsetRequest = 1, kCharsetAccepted = 2, kCharsetRejected = 3,
                              kCharsetTtableIs = 4, kCharsetTtableRejected = 5;
}  // namespace telnet

class TelnetCodec {
 public:
  // active: we open the negotiation (a call we placed); passive: we only answer.
  void Start(bool active, std::vector<std::uint8_t>& net);

  // Network bytes in; clean data is appended to `data`, our answers to `net`.
  void Decode(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& net);
  // Clean bytes out, escaped for the network.
  void Encode(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& net) const;
  static void AppendBreak(std::vector<std::uint8_t>& net);

  void SetTerminalName(const std::string& name) { terminalName_ = name; }
  // A UTF-8 call: CHARSET is agreed and UTF-8 accepted; otherwise both are refused.
  void SetUtf8(bool on) { utf8_ = on; }
  // Sends the new size at once when the remote has asked for it.
  void SetWindowSize(int cols, int rows, std::vector<std::uint8_t>& net);

  bool RemoteEnabled(std::uint8_t opt) const { return him_[opt] == kYes; }
  bool LocalEnabled(std::uint8_t opt) const { return us_[opt] == kYes; }

 private:
  enum Q : std::uint8_t { kNo, kYes, kWantNo, kWantYes };
  enum class St : std::uint8_t { kData, kIac, kOption, kSb, kSbData, kSbIac };

  void OnOption(std::uint8_t cmd, std::uint8_t opt, std::vector<std::uint8_t>& net);
  void OnSubnegotiation(std::vector<std::uint8_t>& net);
  void OnCharset(std::vector<std::uint8_t>& net);
  void SendNaws(std::vector<std::uint8_t>& net) const;
  static void Send3(std::vector<std::uint8_t>& net, std::uint8_t cmd, std::uint8_t opt);

  std::array<Q, 256> us_{};   // options we perform
  std::array<Q, 256> him_{};  // options the remote performs
  St st_ = St::kData;
  std::uint8_t cmd_ = 0;
  bool lastCr_ = false;
  std::uint8_t sbOpt_ = 0;
  bool sbOverflow_ = false;
  std::vector<std::uint8_t> sb_;
  std::string terminalName_ = "ANSI";
  bool utf8_ = false;
  int cols_ = 80, rows_ = 24;
};

}  // namespace quillon
