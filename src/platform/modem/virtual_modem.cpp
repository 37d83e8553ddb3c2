// The virtual Hayes modem. In command mode typed bytes are AT commands (at_commands.cpp);
// ATD connects by TCP with telnet (telnet.cpp), by raw TCP, or runs ssh on a
// pseudo-terminal; online, typed bytes go to the connection and "+++" between two guard
// times returns to command mode. Deliberate differences from a real modem: the guard time
// is met within a twentieth of S12 (so three 330 ms pauses count as the default second);
// a LF or NUL right after the dial command does not abort the dial; while in online
// command mode nothing is read from the connection (TCP holds it back) until ATO.
#include "platform/modem/virtual_modem.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillon {

namespace {
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kReadPerPoll = 1024 * 1024;
constexpr std::size_t kMaxNetOut = 1024 * 1024;  // stop reading while the peer does not read
constexpr std::size_t kMaxHeld = 64 * 1024;
constexpr std::int64_t kRingIntervalMs = 6000;

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

long SpeedOfLineByte(std::uint8_t b) {
  static constexpr long kSpeeds[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  return kSpeeds[b >> 5];
}

int Remaining(std::int64_t at, std::int64_t now) {
  const std::int64_t d = at - now;
  return d <= 0 ? 0 : d > 1000000 ? 1000000 : static_cast<int>(d);
}
}  // namespace

VirtualModem::VirtualModem(const std::string& programDir, Clock& clock,
                           std::shared_ptr<Resolver> resolver)
    : clock_(clock), programDir_(programDir), resolver_(std::move(resolver)), rbuf_(kReadBlock) {
  codec_.SetTerminalName(terminalName_);
}

VirtualModem::~VirtualModem() {
  CloseFd(childEnd_);
  CloseFd(lineEnd_);
  CloseLink();
  CloseFd(incomingFd_);
  CloseFd(listenFd_);
}

void VirtualModem::SetTerminalName(const std::string& name) {
  terminalName_ = name;
  if (!Lent()) codec_.SetTerminalName(name);
}

void VirtualModem::SetScreenRows(int rows) {
  rows_ = std::clamp(rows, 2, 255);
  if (Lent()) return;  // applied when the line comes back
  if (telnet_ && sock_ >= 0) {
    codec_.SetWindowSize(80, rows_ - 1, netOut_);
    WriteNet(sock_);
  }
  ResizePty(pty_, 80, rows_ - 1);
}

void VirtualModem::SetLocalEcho(bool on) {
  if (on == localEcho_) return;
  localEcho_ = on;
  at_.SetFactoryEcho(!on);
  at_.SetEcho(!on);
}

void VirtualModem::SetListenPort(int port, bool raw) {
  listenPort_ = port;
  listenRaw_ = raw;
  CloseFd(listenFd_);
  boundPort_ = 0;
  if (opened_) StartListening();
}

bool VirtualModem::Open() {
  opened_ = true;
  if (listenFd_ < 0) StartListening();
  return true;
}

void VirtualModem::StartListening() {
  if (listenPort_ <= 0 || listenPort_ > 65535) return;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(listenPort_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return;
  }
  listenFd_ = fd;
  boundPort_ = listenPort_;
}

// ---- Commands -------------------------------------------------------------------------

AtResult VirtualModem::Dial(const std::string& dialString) {
  if (phase_ != Phase::kIdle) return AtResult::kError;
  // TERM as telnet would announce it; terminal type names are the same in any case.
  std::string term = terminalName_;
  for (char& c : term) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> program;
  if (ParseProgramTarget(dialString, DemoBoardPath(), program)) {
    // A local program on a raw pseudo-terminal: its output is what the call receives.
    if (!ProgramExists(program[0]) || !StartOnPty(program, 80, rows_ - 1, term, pty_, true))
      return AtResult::kNoDialtone;
    target_ = DialTarget{};
    Connected(-1, false, false);
    return AtResult::kPending;
  }
  const std::string number = CleanDialString(dialString);
  if (number.empty()) return AtResult::kError;
  std::string dest = LookupAlias(ReadAliasFile(programDir_), number);
  if (dest.empty()) {
    if (IsPhoneNumber(number)) return AtResult::kNoDialtone;  // a number nobody listed
    dest = number;
  }
  if (!ParseDialTarget(dest, target_)) return AtResult::kError;
  deadlineMs_ = clock_.MonotonicMs() + std::max(1, at_.Reg(AtCommands::kWaitCarrier)) * 1000LL;

  if (target_.kind == DialTarget::Kind::kSsh) {
    std::vector<std::string> argv = sshCommand_;
    if (target_.port > 0) {
      argv.push_back("-p");
      argv.push_back(std::to_string(target_.port));
    }
    argv.push_back(target_.user.empty() ? target_.host : target_.user + "@" + target_.host);
    if (!StartOnPty(argv, 80, rows_ - 1, term, pty_)) return AtResult::kNoDialtone;
    Connected(-1, false, false);
    return AtResult::kPending;
  }
  addrs_.clear();
  addrIndex_ = 0;
  onlyRefused_ = true;
  NetAddress numeric;
  if (NumericAddress(target_.host, target_.port, numeric)) {
    addrs_.push_back(numeric);
    phase_ = Phase::kConnecting;
    TryNextAddress();
  } else {
    lookup_ = std::make_unique<AsyncLookup>(resolver_, target_.host, target_.port);
    phase_ = Phase::kResolving;
    std::vector<NetAddress> found;
    if (lookup_->fd() < 0 && lookup_->Take(found)) {
      lookup_.reset();
      phase_ = Phase::kIdle;
      return AtResult::kNoDialtone;
    }
  }
  return AtResult::kPending;  // the result follows when the call is made or fails
}

AtResult VirtualModem::Answer() {
  if (phase_ != Phase::kIdle) return AtResult::kError;
  if (incomingFd_ >= 0) {
    AnswerCall();
    return AtResult::kPending;
  }
  if (listenFd_ < 0) return AtResult::kNoCarrier;
  phase_ = Phase::kAnswerWait;
  deadlineMs_ = clock_.MonotonicMs() + std::max(1, at_.Reg(AtCommands::kWaitCarrier)) * 1000LL;
  return AtResult::kPending;
}

AtResult VirtualModem::Online() {
  if (phase_ != Phase::kConnected) return AtResult::kNoCarrier;
  dataMode_ = true;
  escCount_ = 0;
  lastTxMs_ = clock_.MonotonicMs();
  Result(AtResult::kConnect);
  return AtResult::kPending;
}

void VirtualModem::HangUp() {
  CloseLink();
  CloseFd(incomingFd_);
  at_.SetReg(AtCommands::kRingCount, 0);
}

// ---- Connecting -----------------------------------------------------------------------

void VirtualModem::TryNextAddress() {
  while (addrIndex_ < addrs_.size()) {
    const NetAddress& a = addrs_[addrIndex_++];
    const int fd = socket(a.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      onlyRefused_ = false;
      continue;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) == 0 ||
        errno == EINPROGRESS) {
      sock_ = fd;
      return;  // completion shows as writable
    }
    if (errno != ECONNREFUSED) onlyRefused_ = false;
    close(fd);
  }
  phase_ = Phase::kIdle;
  Result(onlyRefused_ && !addrs_.empty() ? AtResult::kBusy : AtResult::kNoCarrier);
}

void VirtualModem::OnConnectReady() {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(sock_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err == 0) {
    const int fd = sock_;
    sock_ = -1;
    Connected(fd, target_.kind == DialTarget::Kind::kTelnet, true);
    return;
  }
  if (err != ECONNREFUSED) onlyRefused_ = false;
  CloseFd(sock_);
  TryNextAddress();
}

void VirtualModem::Connected(int fd, bool telnet, bool active) {
  if (fd >= 0) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Urgent data stays in the stream (telnet's Data Mark, a raw peer's byte): otherwise
    // the kernel takes one byte out of it and the rest reads wrong.
    setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
  }
  sock_ = fd;
  telnet_ = telnet;
  codec_ = TelnetCodec{};
  codec_.SetTerminalName(terminalName_);
  codec_.SetUtf8(utf8_);
  netOut_.clear();
  netHead_ = 0;
  held_.clear();
  heldHead_ = 0;
  credit_ = 0;
  creditMs_ = lastTxMs_ = clock_.MonotonicMs();
  escCount_ = 0;
  if (telnet_) {
    codec_.SetWindowSize(80, rows_ - 1, netOut_);
    codec_.Start(active, netOut_);
    WriteNet(sock_);
  }
  phase_ = Phase::kConnected;
  dataMode_ = true;
  carrier_ = true;
  Result(AtResult::kConnect);
}

void VirtualModem::CloseLink() {
  lookup_.reset();
  CloseFd(sock_);
  StopPty(pty_);
  phase_ = Phase::kIdle;
  dataMode_ = false;
  carrier_ = false;
  netOut_.clear();
  netHead_ = 0;
  escCount_ = 0;
}

void VirtualModem::LinkLost() {
  // What was held back by the rate limit still comes before the end of the call.
  toTerm_.insert(toTerm_.end(), held_.begin() + heldHead_, held_.end());
  held_.clear();
  heldHead_ = 0;
  CloseLink();
  Result(AtResult::kNoCarrier);
}

// ---- Incoming calls -------------------------------------------------------------------

void VirtualModem::AcceptIncoming() {
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  const bool free = incomingFd_ < 0 && (phase_ == Phase::kIdle || phase_ == Phase::kAnswerWait);
  if (!free || !dtr_ || Lent()) {
    close(fd);  // busy
    return;
  }
  incomingFd_ = fd;
  if (phase_ == Phase::kAnswerWait) {
    phase_ = Phase::kIdle;
    AnswerCall();
    return;
  }
  at_.SetReg(AtCommands::kRingCount, 0);
  nextRingMs_ = clock_.MonotonicMs();
}

void VirtualModem::AnswerCall() {
  const int fd = incomingFd_;
  incomingFd_ = -1;
  at_.SetReg(AtCommands::kRingCount, 0);
  Connected(fd, !listenRaw_, false);
}

// ---- Data -----------------------------------------------------------------------------

int VirtualModem::AddPollFds(std::vector<pollfd>& fds) {
  roles_.clear();
  auto add = [&](int fd, short events, Role role) {
    fds.push_back(pollfd{fd, events, 0});
    roles_.push_back(role);
  };
  if (listenFd_ >= 0) add(listenFd_, POLLIN, Role::kListen);
  if (incomingFd_ >= 0) add(incomingFd_, POLLRDHUP, Role::kIncoming);
  if (Lent()) {
    // The child's socket and the call, moved here while the child runs.
    if (!childLinkLost_) {
      short ev = netHead_ < netOut_.size() ? POLLOUT : 0;
      if (toChild_.size() - childHead_ < kMaxNetOut) ev |= POLLIN;
      add(LinkFd(), ev, Role::kLink);
    }
    short ev = childHead_ < toChild_.size() ? POLLOUT : 0;
    if (childOpen_ && netOut_.size() - netHead_ < kMaxNetOut) ev |= POLLIN;
    add(lineEnd_, ev, Role::kChild);
    return static_cast<int>(roles_.size());
  }
  if (phase_ == Phase::kResolving && lookup_) add(lookup_->fd(), POLLIN, Role::kLookup);
  if (phase_ == Phase::kConnecting && sock_ >= 0) add(sock_, POLLOUT, Role::kConnect);
  if (phase_ == Phase::kConnected) {
    short ev = netHead_ < netOut_.size() ? POLLOUT : 0;
    const bool room = netOut_.size() - netHead_ < kMaxNetOut && held_.size() < kMaxHeld;
    // POLLPRI: the far side's telnet Synch is pending.
    if (dataMode_ && room) ev |= telnet_ && sock_ >= 0 ? POLLIN | POLLPRI : POLLIN;
    add(LinkFd(), ev, Role::kLink);
  }
  return static_cast<int>(roles_.size());
}

void VirtualModem::OnPoll(const pollfd* fds, int count, std::vector<std::uint8_t>& in) {
  Deliver(in);
  const std::vector<Role> roles = roles_;
  for (int i = 0; i < count && i < static_cast<int>(roles.size()); ++i) {
    const short re = fds[i].revents;
    if (re == 0) continue;
    switch (roles[i]) {
      case Role::kListen:
        AcceptIncoming();
        break;
      case Role::kIncoming:
        if (incomingFd_ == fds[i].fd) CloseFd(incomingFd_);  // the caller gave up
        break;
      case Role::kLookup: {
        std::vector<NetAddress> found;
        if (phase_ != Phase::kResolving || !lookup_ || !lookup_->Take(found)) break;
        lookup_.reset();
        if (found.empty()) {
          phase_ = Phase::kIdle;
          Result(AtResult::kNoDialtone);
          break;
        }
        addrs_ = std::move(found);
        phase_ = Phase::kConnecting;
        TryNextAddress();
        break;
      }
      case Role::kConnect:
        if (phase_ == Phase::kConnecting && sock_ == fds[i].fd) OnConnectReady();
        break;
      case Role::kLink:
        if (phase_ != Phase::kConnected || LinkFd() != fds[i].fd) break;
        if (re & POLLOUT) WriteNet(fds[i].fd);
        if (!(re & (POLLIN | POLLPRI | POLLHUP | POLLERR))) break;
        if (re & POLLPRI) SkipToDataMark();
        if (Lent()) {
          if (!ReadLink(toChild_)) {
            childLinkLost_ = true;  // NO CARRIER when the line comes back
            carrier_ = false;
          }
          WriteChild();
        } else if (!ReadLink(rateLimit_ ? held_ : in)) {
          if (!rateLimit_) Deliver(in);
          LinkLost();
        }
        break;
      case Role::kChild:
        if (!Lent() || lineEnd_ != fds[i].fd) break;
        if (re & POLLIN) ReadChild();
        if (re & POLLOUT) WriteChild();
        break;
    }
  }
  ReleaseHeld(in);
  Deliver(in);
}

// The telnet Synch: the far side sent urgent data whose mark (its IAC DM) is still ahead.
// What it sent before the mark is dropped unread by the terminal, its telnet commands still
// done; reads stop at the mark by themselves, and the rest goes on as usual.
void VirtualModem::SkipToDataMark() {
  if (!telnet_ || sock_ < 0) return;
  std::vector<std::uint8_t> dropped;
  while (sockatmark(sock_) == 0) {
    const ssize_t n = read(sock_, rbuf_.data(), rbuf_.size());
    if (n <= 0) return;  // the rest has not come yet, or the call is over: the read says
    dropped.clear();
    codec_.Decode(rbuf_.data(), static_cast<std::size_t>(n), dropped, netOut_);
  }
}

bool VirtualModem::ReadLink(std::vector<std::uint8_t>& dest) {
  std::size_t total = 0;
  while (total < kReadPerPoll) {
    const ssize_t n = read(LinkFd(), rbuf_.data(), rbuf_.size());
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      return false;
    if (n < 0) break;
    total += static_cast<std::size_t>(n);
    if (telnet_) {
      codec_.Decode(rbuf_.data(), static_cast<std::size_t>(n), dest, netOut_);
    } else {
      dest.insert(dest.end(), rbuf_.data(), rbuf_.data() + n);
    }
    if (static_cast<std::size_t>(n) < rbuf_.size()) break;
    if (&dest == &held_ && held_.size() >= kMaxHeld) break;
  }
  if (netHead_ < netOut_.size()) WriteNet(LinkFd());
  return true;
}

void VirtualModem::Deliver(std::vector<std::uint8_t>& in) {
  in.insert(in.end(), toTerm_.begin(), toTerm_.end());
  toTerm_.clear();
}

void VirtualModem::ReleaseHeld(std::vector<std::uint8_t>& in) {
  if (heldHead_ >= held_.size()) return;
  const std::int64_t now = clock_.MonotonicMs();
  const double cps = static_cast<double>(std::max(Speed(), 10L)) / 10.0;
  credit_ = std::min(credit_ + static_cast<double>(now - creditMs_) * cps / 1000.0,
                     std::max(cps / 20.0, 1.0));
  creditMs_ = now;
  std::size_t n = std::min(static_cast<std::size_t>(credit_), held_.size() - heldHead_);
  if (n == 0) return;
  credit_ -= static_cast<double>(n);
  Deliver(in);
  in.insert(in.end(), held_.begin() + heldHead_, held_.begin() + heldHead_ + n);
  heldHead_ += n;
  if (heldHead_ == held_.size()) {
    held_.clear();
    heldHead_ = 0;
  }
}

int VirtualModem::NextDeadlineMs() {
  if (!toTerm_.empty()) return 0;
  const std::int64_t now = clock_.MonotonicMs();
  int best = -1;
  auto consider = [&](int ms) {
    if (best < 0 || ms < best) best = ms;
  };
  if (phase_ == Phase::kResolving || phase_ == Phase::kConnecting || phase_ == Phase::kAnswerWait)
    consider(Remaining(deadlineMs_, now));
  if (incomingFd_ >= 0) consider(Remaining(nextRingMs_, now));
  if (escCount_ == 3) consider(Remaining(escLastMs_ + at_.Reg(AtCommands::kGuard) * 20, now));
  if (heldHead_ < held_.size()) {
    const double cps = static_cast<double>(std::max(Speed(), 10L)) / 10.0;
    const double wait = credit_ >= 1.0 ? 0.0 : (1.0 - credit_) * 1000.0 / cps;
    consider(std::max(10, static_cast<int>(wait) + 1));
  }
  return best;
}

void VirtualModem::OnTick(std::vector<std::uint8_t>& in) {
  const std::int64_t now = clock_.MonotonicMs();
  if ((phase_ == Phase::kResolving || phase_ == Phase::kConnecting) && now >= deadlineMs_) {
    CloseLink();
    Result(AtResult::kNoAnswer);
  } else if (phase_ == Phase::kAnswerWait && now >= deadlineMs_) {
    phase_ = Phase::kIdle;
    Result(AtResult::kNoCarrier);
  }
  if (incomingFd_ >= 0 && now >= nextRingMs_) {
    Result(AtResult::kRing);
    const int rings = at_.Reg(AtCommands::kRingCount) + 1;
    at_.SetReg(AtCommands::kRingCount, std::min(rings, 255));
    nextRingMs_ = now + kRingIntervalMs;
    const int wanted = at_.Reg(AtCommands::kRingsToAnswer);
    if (wanted > 0 && rings >= wanted && phase_ == Phase::kIdle) AnswerCall();
  }
  if (escCount_ == 3 && phase_ == Phase::kConnected && dataMode_) {
    const int guard = at_.Reg(AtCommands::kGuard) * 20;
    if (now - escLastMs_ >= guard - guard / 20) {
      escCount_ = 0;
      dataMode_ = false;
      Result(AtResult::kOk);
    }
  }
  ReleaseHeld(in);
  Deliver(in);
}

void VirtualModem::Write(const std::uint8_t* data, std::size_t n) {
  if (Lent()) return;                 // the child has the line
  const std::uint8_t* run = nullptr;  // start of bytes going online
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[i];
    if (phase_ == Phase::kConnected && dataMode_) {
      if (!run) run = data + i;
      const std::int64_t now = clock_.MonotonicMs();
      const int guard = at_.Reg(AtCommands::kGuard) * 20;
      const int esc = at_.Reg(AtCommands::kEscape);
      const bool escChar = esc <= 127 && b == esc;
      if (escChar && escCount_ == 0 && now - lastTxMs_ >= guard - guard / 20) {
        escCount_ = 1;
      } else if (escChar && escCount_ > 0 && escCount_ < 3 && now - escLastMs_ < guard) {
        ++escCount_;
      } else {
        escCount_ = 0;
      }
      escLastMs_ = lastTxMs_ = now;
      continue;
    }
    if (run) {
      SendOut(run, static_cast<std::size_t>(data + i - run));
      run = nullptr;
    }
    if (phase_ == Phase::kResolving || phase_ == Phase::kConnecting ||
        phase_ == Phase::kAnswerWait) {
      if (b == '\n' || b == 0) continue;
      CloseLink();  // a key aborts the dial, as on a real modem
      Result(AtResult::kNoCarrier);
      continue;
    }
    // During a call the terminal does not echo: the modem does, whatever E says.
    at_.Feed(b, *this, toTerm_, localEcho_ && phase_ == Phase::kConnected);
  }
  if (run) SendOut(run, static_cast<std::size_t>(data + n - run));
}

void VirtualModem::SendOut(const std::uint8_t* p, std::size_t n) {
  if (telnet_) {
    codec_.Encode(p, n, netOut_);
  } else {
    netOut_.insert(netOut_.end(), p, p + n);
  }
  // Sent by Flush() or when the poll reports room, so typed bytes go out in blocks.
}

bool VirtualModem::WriteNet(int fd) {
  while (fd >= 0 && netHead_ < netOut_.size()) {
    const ssize_t n =
        fd == sock_ && sock_ >= 0
            ? send(fd, netOut_.data() + netHead_, netOut_.size() - netHead_, MSG_NOSIGNAL)
            : write(fd, netOut_.data() + netHead_, netOut_.size() - netHead_);
    if (n > 0) {
      netHead_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // full, or broken: reading shows the end of the call
  }
  if (netHead_ == netOut_.size()) {
    netOut_.clear();
    netHead_ = 0;
  } else if (netHead_ > 65536 && netHead_ * 2 > netOut_.size()) {
    netOut_.erase(netOut_.begin(), netOut_.begin() + static_cast<std::ptrdiff_t>(netHead_));
    netHead_ = 0;
  }
  return netHead_ == 0 && netOut_.empty();
}

// Never waits: the port layer flushes on every loop turn, and what the peer cannot take yet
// goes out when the poll reports room.
void VirtualModem::Flush() {
  if (Lent() || phase_ != Phase::kConnected) return;
  WriteNet(LinkFd());
}

// ---- Line controls --------------------------------------------------------------------

void VirtualModem::SetLine(std::uint8_t lineByte) { lineSpeed_ = SpeedOfLineByte(lineByte); }

void VirtualModem::SetDtr(bool raise) {
  const bool falling = dtr_ && !raise;
  dtr_ = raise;
  if (!falling) return;
  if (Lent()) {
    dtrDroppedWhileLent_ = true;
    return;
  }
  const int mode = at_.dtrMode();
  if (mode == 0) return;
  if (mode == 1) {
    if (phase_ == Phase::kConnected && dataMode_) {
      dataMode_ = false;
      escCount_ = 0;
      Result(AtResult::kOk);
    }
    return;
  }
  const bool busy = phase_ != Phase::kIdle;
  HangUp();
  if (busy) Result(AtResult::kNoCarrier);
  if (mode == 3) at_.Reset();
}

void VirtualModem::Break(bool on) {
  const bool rising = on && !breakOn_;
  breakOn_ = on;
  if (!rising || Lent() || phase_ != Phase::kConnected || !telnet_) return;
  TelnetCodec::AppendBreak(netOut_);
  WriteNet(sock_);
}

// Drops what the far side sent that is still held back. The modem's own words (echo,
// result codes) stay: a NO CARRIER or the OK to ATH comes after the drop that purges.
void VirtualModem::PurgeInput() {
  held_.clear();
  heldHead_ = 0;
}

std::size_t VirtualModem::OutputPending() {
  return Lent() || phase_ != Phase::kConnected ? 0 : netOut_.size() - netHead_;
}

// ---- Hand-over to a child program -----------------------------------------------------

int VirtualModem::ChildLineFd() {
  if (Lent()) return childEnd_;
  if (phase_ != Phase::kConnected) return -1;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  // The child inherits its end through dup2, which drops close-on-exec.
  childEnd_ = sv[0];
  lineEnd_ = sv[1];
  SetNonBlocking(lineEnd_);
  escCount_ = 0;
  dataMode_ = true;
  childOpen_ = true;
  childLinkLost_ = childShut_ = false;
  toChild_.clear();
  childHead_ = 0;
  // Held terminal data is older than the hand-over: it goes to the screen afterwards.
  return childEnd_;
}

// What the child wrote goes to the call, as typed bytes do.
void VirtualModem::ReadChild() {
  for (;;) {
    const ssize_t n = read(lineEnd_, rbuf_.data(), rbuf_.size());
    if (n > 0) {
      SendOut(rbuf_.data(), static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < rbuf_.size()) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) childOpen_ = false;  // the child's end of data
    break;
  }
  if (!childLinkLost_) WriteNet(LinkFd());
}

void VirtualModem::WriteChild() {
  while (childHead_ < toChild_.size()) {
    const ssize_t n = write(lineEnd_, toChild_.data() + childHead_, toChild_.size() - childHead_);
    if (n > 0) {
      childHead_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // full: the poll says when there is room
    }
  }
  toChild_.clear();
  childHead_ = 0;
  if (childLinkLost_ && !childShut_) {
    shutdown(lineEnd_, SHUT_WR);  // the child reads the end of the call
    childShut_ = true;
  }
}

void VirtualModem::EndChildLine() {
  if (!Lent()) return;
  // What the child wrote last still goes out, within a short time.
  if (childOpen_) ReadChild();
  for (int rounds = 0; !childLinkLost_ && rounds < 40 && !WriteNet(LinkFd()); ++rounds) {
    pollfd p{LinkFd(), POLLOUT, 0};
    if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
    if (p.revents & (POLLERR | POLLHUP)) break;
  }
  // Data the child did not take is shown on the screen.
  toTerm_.insert(toTerm_.end(), toChild_.begin() + static_cast<std::ptrdiff_t>(childHead_),
                 toChild_.end());
  toChild_.clear();
  childHead_ = 0;
  CloseFd(childEnd_);
  CloseFd(lineEnd_);
  if (childLinkLost_) {
    LinkLost();
  } else if (dtrDroppedWhileLent_ && !dtr_) {
    dtr_ = true;
    SetDtr(false);
  }
  childLinkLost_ = dtrDroppedWhileLent_ = false;
  if (telnet_ && sock_ >= 0) {
    codec_.SetTerminalName(terminalName_);
    codec_.SetWindowSize(80, rows_ - 1, netOut_);
    WriteNet(sock_);
  }
}

// ---- Factory --------------------------------------------------------------------------

std::unique_ptr<PortBackend> MakeVirtualModem(const std::string& programDir, Clock& clock,
                                              const ModemSettings& settings) {
  auto modem = std::make_unique<VirtualModem>(programDir, clock);
  if (settings.listenPort > 0) modem->SetListenPort(settings.listenPort, settings.listenRaw);
  modem->SetRateLimit(settings.rateLimit);
  return modem;
}

}  // namespace quillon
