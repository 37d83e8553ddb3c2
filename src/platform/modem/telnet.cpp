// Telnet (RFC 854/855) as the virtual modem speaks it.
// Accepts: IAC IAC as a data byte 255; WILL/WONT/DO/DONT answered by the RFC 1143 state
// rules (we answer only when an option's state changes, so two sides can never loop);
// BINARY, SGA and ECHO performed by the remote; BINARY, SGA, TTYPE and NAWS by us;
// everything else refused. TTYPE SEND is answered with the one emulation name we have.
// CHARSET (RFC 2066) is agreed both ways on a UTF-8 call, whose REQUEST we answer by
// accepting UTF-8 when the host lists it; on a CP437 call it is refused and so is any
// REQUEST (CP437 has no name hosts know). Translation tables are always refused.
// Deliberate differences: sub-negotiations are kept only up to 64 bytes (the rest is
// skipped); an IAC inside a sub-negotiation followed by anything but SE or IAC ends it
// there, so a truncated one cannot swallow the data that follows. Outside binary mode a
// NUL after CR is dropped on input and CR goes out as CR NUL unless LF follows. IAC
// commands other than negotiation (NOP, GA, AYT, DM, ...) are read and ignored: a Data
// Mark arrives in line, and the data of a Synch before it is dropped by the modem, which
// sees the urgent mark.
#include "platform/modem/telnet.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quillon {

using namespace telnet;

namespace {
constexpr std::size_t kMaxSb = 64;

bool WeAccept(std::uint8_t opt) {
  return opt == kBinary || opt == kSga || opt == kTtype || opt == kNaws;
}
bool HeMayPerform(std::uint8_t opt) { return opt == kBinary || opt == kSga || opt == kEcho; }
}  // namespace

void TelnetCodec::Send3(std::vector<std::uint8_t>& net, std::uint8_t cmd, std::uint8_t opt) {
  net.push_back(kIac);
  net.push_back(cmd);
  net.push_back(opt);
}

void TelnetCodec::Start(bool active, std::vector<std::uint8_t>& net) {
  if (!active) return;
  for (std::uint8_t opt : {kBinary, kSga, kEcho}) {
    him_[opt] = kWantYes;
    Send3(net, kDo, opt);
  }
  for (std::uint8_t opt : {kBinary, kSga, kTtype, kNaws}) {
    us_[opt] = kWantYes;
    Send3(net, kWill, opt);
  }
}

void TelnetCodec::Decode(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& data,
                         std::vector<std::uint8_t>& net) {
  const std::uint8_t* end = p + n;
  while (p < end) {
    switch (st_) {
      case St::kData: {
        const bool binary = him_[kBinary] == kYes;
        if (lastCr_ && !binary && *p == 0) {
          lastCr_ = false;
          ++p;
          break;
        }
        // Copy the longest run without IAC in one go.
        const void* iac = std::memchr(p, kIac, end - p);
        const std::uint8_t* stop = iac ? static_cast<const std::uint8_t*>(iac) : end;
        if (!binary) {
          const void* cr = std::memchr(p, '\r', stop - p);
          if (cr) stop = static_cast<const std::uint8_t*>(cr) + 1;
        }
        if (stop > p) {
          data.insert(data.end(), p, stop);
          lastCr_ = stop[-1] == '\r';
          p = stop;
        } else {
          st_ = St::kIac;
          ++p;
        }
        break;
      }
      case St::kIac: {
        const std::uint8_t c = *p++;
        if (c == kIac) {
          data.push_back(kIac);
          lastCr_ = false;
          st_ = St::kData;
        } else if (c >= kWill) {
          cmd_ = c;
          st_ = St::kOption;
        } else if (c == kSb) {
          st_ = St::kSb;
        } else {
          st_ = St::kData;  // NOP, GA, DM, a stray SE ...
        }
        break;
      }
      case St::kOption:
        OnOption(cmd_, *p++, net);
        st_ = St::kData;
        break;
      case St::kSb:
        sbOpt_ = *p++;
        sb_.clear();
        sbOverflow_ = false;
        st_ = St::kSbData;
        break;
      case St::kSbData: {
        const void* iac = std::memchr(p, kIac, end - p);
        const std::uint8_t* stop = iac ? static_cast<const std::uint8_t*>(iac) : end;
        const std::size_t room = kMaxSb - sb_.size();
        const std::size_t len = static_cast<std::size_t>(stop - p);
        sb_.insert(sb_.end(), p, p + (len < room ? len : room));
        if (len > room) sbOverflow_ = true;
        p = stop;
        if (iac) {
          ++p;
          st_ = St::kSbIac;
        }
        break;
      }
      case St::kSbIac: {
        const std::uint8_t c = *p;
        if (c == kIac) {
          if (sb_.size() < kMaxSb) sb_.push_back(kIac);
          ++p;
          st_ = St::kSbData;
        } else if (c == kSe) {
          ++p;
          // A long list of character sets is still answered, from what was kept of it.
          if (!sbOverflow_ || sbOpt_ == kCharset) OnSubnegotiation(net);
          st_ = St::kData;
        } else {
          st_ = St::kIac;  // a broken sub-negotiation: read this byte as a command
        }
        break;
      }
    }
  }
}

void TelnetCodec::OnOption(std::uint8_t cmd, std::uint8_t opt, std::vector<std::uint8_t>& net) {
  const bool willOrWont = cmd == kWill || cmd == kWont;
  const bool positive = cmd == kWill || cmd == kDo;
  Q& q = willOrWont ? him_[opt] : us_[opt];
  const bool acceptable =
      opt == kCharset ? utf8_ : (willOrWont ? HeMayPerform(opt) : WeAccept(opt));
  const std::uint8_t yes = willOrWont ? kDo : kWill;
  const std::uint8_t no = willOrWont ? kDont : kWont;
  const bool wasYes = q == kYes;
  if (positive) {
    if (q == kNo) {
      if (acceptable) {
        q = kYes;
        Send3(net, yes, opt);
      } else {
        Send3(net, no, opt);
      }
    } else if (q == kWantYes) {
      q = kYes;
    } else if (q == kWantNo) {
      q = kNo;  // the remote contradicts our refusal; it will see the DONT/WONT already sent
    }
  } else {
    if (q == kYes) {
      q = kNo;
      Send3(net, no, opt);
    } else {
      q = kNo;
    }
  }
  if (!willOrWont && opt == kNaws && !wasYes && q == kYes) SendNaws(net);
}

void TelnetCodec::OnSubnegotiation(std::vector<std::uint8_t>& net) {
  if (sbOpt_ == kCharset) return OnCharset(net);
  if (sbOpt_ == kTtype && us_[kTtype] == kYes && !sb_.empty() && sb_[0] == kTtypeSend) {
    net.insert(net.end(), {kIac, kSb, kTtype, kTtypeIs});
    for (char c : terminalName_) {
      const auto b = static_cast<std::uint8_t>(c);
      net.push_back(b);
      if (b == kIac) net.push_back(kIac);
    }
    net.insert(net.end(), {kIac, kSe});
  }
}

void TelnetCodec::OnCharset(std::vector<std::uint8_t>& net) {
  if (sb_.empty()) return;
  if (sb_[0] == kCharsetTtableIs) {
    net.insert(net.end(), {kIac, kSb, kCharset, kCharsetTtableRejected, kIac, kSe});
    return;
  }
  if (sb_[0] != kCharsetRequest) return;
  // REQUEST [ "[TTABLE]" version ] separator name { separator name }
  std::string list(sb_.begin() + 1, sb_.end());
  if (list.starts_with("[TTABLE]")) list.erase(0, std::min<std::size_t>(list.size(), 9));
  std::string accepted;
  if (utf8_ && list.size() > 1) {
    const char sep = list[0];
    std::size_t at = 1;
    while (at <= list.size()) {
      std::size_t end = list.find(sep, at);
      if (end == std::string::npos) {
        if (sbOverflow_) break;  // the last name may be cut short
        end = list.size();
      }
      std::string name = list.substr(at, end - at);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name == "UTF-8" || name == "UTF8") {
        accepted = list.substr(at, end - at);
        break;
      }
      at = end + 1;
    }
  }
  if (accepted.empty()) {
    net.insert(net.end(), {kIac, kSb, kCharset, kCharsetRejected, kIac, kSe});
    return;
  }
  net.insert(net.end(), {kIac, kSb, kCharset, kCharsetAccepted});
  net.insert(net.end(), accepted.begin(), accepted.end());  // a name in ASCII
  net.insert(net.end(), {kIac, kSe});
}

void TelnetCodec::SendNaws(std::vector<std::uint8_t>& net) const {
  net.insert(net.end(), {kIac, kSb, kNaws});
  for (int v : {cols_, rows_}) {
    for (std::uint8_t b : {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}) {
      net.push_back(b);
      if (b == kIac) net.push_back(kIac);
    }
  }
  net.insert(net.end(), {kIac, kSe});
}

void TelnetCodec::SetWindowSize(int cols, int rows, std::vector<std::uint8_t>& net) {
  if (cols == cols_ && rows == rows_) return;
  cols_ = cols;
  rows_ = rows;
  if (us_[kNaws] == kYes) SendNaws(net);
}

void TelnetCodec::Encode(const std::uint8_t* p, std::size_t n,
                         std::vector<std::uint8_t>& net) const {
  const bool binary = us_[kBinary] == kYes;
  const std::uint8_t* end = p + n;
  while (p < end) {
    const void* iac = std::memchr(p, kIac, end - p);
    const std::uint8_t* stop = iac ? static_cast<const std::uint8_t*>(iac) : end;
    if (!binary) {
      const void* cr = std::memchr(p, '\r', stop - p);
      if (cr) stop = static_cast<const std::uint8_t*>(cr);
    }
    net.insert(net.end(), p, stop);
    p = stop;
    if (p == end) break;
    if (*p == kIac) {
      net.push_back(kIac);
      net.push_back(kIac);
    } else {  // CR outside binary mode
      net.push_back('\r');
      if (p + 1 == end || p[1] != '\n') net.push_back(0);
    }
    ++p;
  }
}

void TelnetCodec::AppendBreak(std::vector<std::uint8_t>& net) {
  net.push_back(kIac);
  net.push_back(kBrk);
}

}  // namespace quillon
