// The virtual modem's command mode: collects a command line from the typed bytes, runs the
// commands in it and formats result codes. Connecting, hanging up and answering are left
// to the modem through AtHost.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

enum class AtResult : int {
  kOk = 0,
  kConnect = 1,
  kRing = 2,
  kNoCarrier = 3,
  kError = 4,
  kNoDialtone = 6,
  kBusy = 7,
  kNoAnswer = 8,
  kPending = -1,  // the modem reports later (a dial in progress); also: no result at all
};

class AtHost {
 public:
  virtual ~AtHost() = default;
  virtual AtResult Dial(const std::string& dialString) = 0;
  virtual AtResult Answer() = 0;
  virtual AtResult Online() = 0;
  virtual void HangUp() = 0;
};

class AtCommands {
 public:
  enum Register {
    kRingsToAnswer = 0,
    kRingCount = 1,
    kEscape = 2,
    kCr = 3,
    kLf = 4,
    kBs = 5,
    kWaitCarrier = 7,
    kGuard = 12
  };

  AtCommands() { Reset(); }

  // Factory settings (Z, &F).
  void Reset();
  // The echo that the factory settings give (E1 unless set otherwise).
  void SetFactoryEcho(bool on) { factoryEcho_ = on; }
  void SetEcho(bool on) { echo_ = on; }

  // One typed byte in command mode; echo and results are appended to `out`. The byte is
  // echoed when E1 is set or `alsoEcho` is true.
  void Feed(std::uint8_t b, AtHost& host, std::vector<std::uint8_t>& out, bool alsoEcho = false);
  // Runs one command line (the text after "AT").
  AtResult Execute(const std::string& line, AtHost& host, std::vector<std::uint8_t>& out);

  // The result code as the modem shows it with the current V and Q settings.
  void AppendResult(AtResult r, long speed, std::vector<std::uint8_t>& out) const;

  int Reg(int n) const { return s_[n]; }
  void SetReg(int n, int v) { s_[n] = static_cast<std::uint8_t>(v); }
  bool echo() const { return echo_; }
  // DTR handling (&D): 0 ignore, 1 to command mode, 2 hang up, 3 hang up and reset.
  int dtrMode() const { return dtrMode_; }

 private:
  void AppendLine(const std::string& text, std::vector<std::uint8_t>& out) const;

  std::array<std::uint8_t, 256> s_{};
  bool echo_ = true, verbose_ = true, quiet_ = false, factoryEcho_ = true;
  int dtrMode_ = 2;
  // Line assembly.
  bool inLine_ = false, sawA_ = false, overflow_ = false;
  std::string line_, lastLine_;
};

}  // namespace quillon
