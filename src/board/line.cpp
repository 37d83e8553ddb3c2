/*
 * Carries bytes between the caller's descriptors and the board, taking telnet framing out on the
 * way in and adding it on the way out. Fill is the one place that reads: it polls, reads, lets
 * Decode part caller data from negotiation replies, and sends those replies at once. Get and
 * ReadSome then take from the buffer it filled. Output from Send and the replies both end in
 * WriteRaw. Nothing here clears gone_ once set, so a failure in either direction stops further
 * traffic in both, though bytes already buffered can still be taken.
 */
#include "board/line.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace quillon::board {

namespace {
constexpr std::uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254,
                       kIac = 255;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24;
constexpr std::size_t kMaxSb = 64;
constexpr int kSendGiveUpMs = 30000;

void Send3(std::vector<std::uint8_t>& net, std::uint8_t cmd, std::uint8_t opt) {
  net.push_back(kIac);
  net.push_back(cmd);
  net.push_back(opt);
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Each request is marked 2 before any answer can arrive, so OnOption takes the caller's agreement
// as the end of the exchange and sends nothing back.
void TelnetServer::Start(std::vector<std::uint8_t>& net) {
  for (std::uint8_t opt : {kEcho, kSga, kBinary}) {
    us_[opt] = 2;
    Send3(net, kWill, opt);
  }
  for (std::uint8_t opt : {kSga, kBinary, kTtype}) {
    him_[opt] = 2;
    Send3(net, kDo, opt);
  }
}

// State 2 means our request is already out, so a reply only settles it; states 0 and 1 mean the
// caller began the change and is owed an answer. After Start, DO ECHO moves us_[1] from 2 to 1
// silently, while a later DONT ECHO finds 1, sends WONT and stores 0.
void TelnetServer::OnOption(std::uint8_t cmd, std::uint8_t opt, std::vector<std::uint8_t>& net) {
  answered_ = true;
  if (cmd == kWill || cmd == kWont) {
    const bool wanted = opt == kSga || opt == kBinary || opt == kTtype;
    std::uint8_t& q = him_[opt];
    if (cmd == kWill) {
      if (q == 1) return;
      if (!wanted) {
        Send3(net, kDont, opt);
        q = 0;
        return;
      }
      if (q == 0) Send3(net, kDo, opt);
      q = 1;
      if (opt == kTtype) {
        // The 1 is the SEND code. Agreeing to the option does not carry the name, so it has to be
        // asked for separately.
        const std::uint8_t ask[] = {kIac, kSb, kTtype, 1, kIac, kSe};
        net.insert(net.end(), ask, ask + sizeof ask);
      }
    } else {
      if (q == 0) return;
      if (q == 1) Send3(net, kDont, opt);
      q = 0;
    }
    return;
  }
  const bool offered = opt == kEcho || opt == kSga || opt == kBinary;
  std::uint8_t& q = us_[opt];
  if (cmd == kDo) {
    if (q == 1) return;
    if (!offered) {
      Send3(net, kWont, opt);
      return;
    }
    if (q == 0) Send3(net, kWill, opt);
    q = 1;
  } else {
    if (q == 0) return;
    if (q == 1) Send3(net, kWont, opt);
    q = 0;
  }
}

bool TelnetServer::terminalTypePending() const {
  // State 2 still awaits WILL or WONT; state 1 awaits the name itself. A refusal stores 0 and so
  // ends the wait.
  return him_[kTtype] == 2 || (him_[kTtype] == 1 && !typeSeen_);
}

void TelnetServer::OnSub(std::vector<std::uint8_t>&) {
  answered_ = true;
  // The 0 is the IS code that precedes the name, so text starts at index 2.
  if (sbLong_ || sb_.size() < 2 || sb_[0] != kTtype || sb_[1] != 0) return;
  typeSeen_ = true;
  terminalType_.clear();
  for (std::size_t i = 2; i < sb_.size(); ++i) {
    const auto c = static_cast<char>(sb_[i]);
    if (c > ' ' && c < 127) terminalType_.push_back(c);
  }
}

// The parser's state lives in members, so a command or a CR pair split between two reads is still
// decoded correctly.
void TelnetServer::Decode(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& data,
                          std::vector<std::uint8_t>& net) {
  for (const std::uint8_t* end = p + n; p < end; ++p) {
    const std::uint8_t c = *p;
    switch (st_) {
      case St::kData:
        if (c == kIac) {
          st_ = St::kIac;
        } else if (lastCr_ && (c == 0 || c == '\n') && him_[kBinary] != 1) {
          lastCr_ = false;  // the NVT's CR NUL or CR LF is one Enter
        } else {
          data.push_back(c);
          lastCr_ = c == '\r';
        }
        break;
      case St::kIac:
        if (c == kIac) {
          data.push_back(kIac);
          st_ = St::kData;
        } else if (c >= kWill) {
          cmd_ = c;
          st_ = St::kOption;
        } else if (c == kSb) {
          sb_.clear();
          sbLong_ = false;
          st_ = St::kSb;
        } else {
          st_ = St::kData;
        }
        break;
      case St::kOption:
        OnOption(cmd_, c, net);
        st_ = St::kData;
        break;
      case St::kSb:
        if (c == kIac) {
          st_ = St::kSbIac;
        } else if (sb_.size() < kMaxSb) {
          sb_.push_back(c);
        } else {
          sbLong_ = true;
        }
        break;
      case St::kSbIac:
        if (c == kSe) {
          OnSub(net);
          st_ = St::kData;
        } else if (c == kIac) {
          if (sb_.size() < kMaxSb) sb_.push_back(kIac);
          st_ = St::kSb;
        } else {
          st_ = St::kIac;  // a broken one ends here; this byte is a command
          // Cancels the loop's advance so that the same byte is read again in the kIac state.
          --p;
        }
        break;
    }
  }
}

void TelnetServer::Encode(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& net) {
  for (std::size_t i = 0; i < n; ++i) {
    net.push_back(p[i]);
    if (p[i] == kIac) net.push_back(kIac);
  }
}

Line::Line(int inFd, int outFd, bool telnet) : inFd_(inFd), outFd_(outFd), isTelnet_(telnet) {
  if (isTelnet_) {
    telnet_.Start(net_);
    WriteRaw(net_.data(), net_.size());
    net_.clear();
  }
}

bool Line::WriteRaw(const std::uint8_t* p, std::size_t n) {
  std::size_t done = 0;
  std::int64_t lastProgress = NowMs();
  while (!gone_ && done < n) {
    // MSG_DONTWAIT makes a full socket return EAGAIN, which leads to the timed poll below;
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
    // process.
    const ssize_t w = isTelnet_ ? send(outFd_, p + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                : write(outFd_, p + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      lastProgress = NowMs();
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The limit counts from the last accepted byte, not from the start, so a slow caller that
      // keeps reading can take a long output.
      const std::int64_t left = lastProgress + kSendGiveUpMs - NowMs();
      if (left <= 0) break;
      pollfd pf{outFd_, POLLOUT, 0};
      poll(&pf, 1, static_cast<int>(left));
      continue;
    }
    break;
  }
  if (done < n) gone_ = true;
  return !gone_;
}

bool Line::Send(std::string_view bytes) {
  if (gone_) return false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (!isTelnet_) return WriteRaw(p, bytes.size());
  net_.clear();
  TelnetServer::Encode(p, bytes.size(), net_);
  return WriteRaw(net_.data(), net_.size());
}

bool Line::Fill(int timeoutMs) {
  if (gone_) return false;
  const std::int64_t until = NowMs() + timeoutMs;
  for (;;) {
    pollfd pf{inFd_, POLLIN, 0};
    const std::int64_t left = until - NowMs();
    const int r = poll(&pf, 1, left < 0 ? 0 : static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    std::uint8_t buf[4096];
    const ssize_t n = read(inFd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      gone_ = true;
      return false;
    }
    // Resets only when everything was consumed; otherwise new bytes go behind the unread ones and
    // head_ stays valid.
    if (head_ == in_.size()) {
      in_.clear();
      head_ = 0;
    }
    if (isTelnet_) {
      net_.clear();
      telnet_.Decode(buf, static_cast<std::size_t>(n), in_, net_);
      if (!net_.empty() && !WriteRaw(net_.data(), net_.size())) return false;
    } else {
      in_.insert(in_.end(), buf, buf + n);
    }
    if (head_ < in_.size()) return true;
    // A read may hold nothing but negotiation, which leaves no data for the caller of Fill, so
    // waiting goes on until the original deadline.
    if (NowMs() >= until) return false;
  }
}

void Line::WaitTerminalType(int timeoutMs) {
  const std::int64_t until = NowMs() + timeoutMs;
  while (isTelnet_ && !gone_ && telnet_.terminalTypePending()) {
    const std::int64_t left = until - NowMs();
    if (left <= 0) return;
    // The result is ignored because typed data also makes Fill return; the loop condition decides
    // whether the answer came.
    Fill(static_cast<int>(left));
  }
}

int Line::Get(int timeoutMs) {
  if (head_ == in_.size() && !Fill(timeoutMs)) return gone_ ? -2 : -1;
  return in_[head_++];
}

bool Line::ReadSome(std::vector<std::uint8_t>& data, int timeoutMs) {
  if (head_ == in_.size()) Fill(timeoutMs);
  // Takes all that is buffered, including bytes left over from Get, so a transfer program misses
  // none that arrived early.
  data.insert(data.end(), in_.begin() + static_cast<std::ptrdiff_t>(head_), in_.end());
  in_.clear();
  head_ = 0;
  return !gone_;
}

}  // namespace quillon::board
