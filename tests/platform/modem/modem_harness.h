// Drives a VirtualModem the way the port layer does (poll, then OnPoll and OnTick) on a
// virtual clock, with real sockets on 127.0.0.1, and small loopback peers for it to call.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/modem/virtual_modem.h"

namespace quillon::modem_test {

inline std::int64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A listening socket on 127.0.0.1 with a free port.
struct Listener {
  int fd = -1;
  int port = 0;
  explicit Listener(int backlog = 4) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, backlog);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd >= 0) close(fd);
  }
  // Waits (real time, as a safety net) for one caller; -1 when none came.
  int Accept(int ms = 10000) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

inline int FreePort() {
  Listener l;
  return l.port;
}

inline int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool SendAll(int fd, const std::string& s) {
  std::size_t at = 0;
  while (at < s.size()) {
    const ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads from fd until `pred(data)` holds, the peer closes, or the safety deadline passes.
template <typename Pred>
bool ReadUntil(int fd, std::string& data, Pred pred, int ms = 10000) {
  const std::int64_t until = RealMs() + ms;
  while (!pred(data)) {
    const std::int64_t left = until - RealMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return pred(data);
    data.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

struct ModemRig {
  explicit ModemRig(std::string dir = "/nonexistent-dir/",
                    std::shared_ptr<Resolver> resolver = std::make_shared<SystemResolver>())
      : modem(dir, clock, std::move(resolver)) {
    modem.Open();
  }

  // One turn of the loop; blocks for real at most maxMs (timers run on the virtual clock).
  void Pump(int maxMs = 20) {
    modem.Flush();  // as the port layer does before it polls
    std::vector<pollfd> fds;
    const int n = modem.AddPollFds(fds);
    const int d = modem.NextDeadlineMs();
    const int timeout = d == 0 ? 0 : maxMs;
    const int r = poll(fds.data(), fds.size(), timeout);
    bool any = false;
    for (const pollfd& p : fds) any = any || p.revents != 0;
    if (r > 0 && any) modem.OnPoll(fds.data(), n, in);
    modem.OnTick(in);
  }

  void Type(const std::string& s) {
    modem.Write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    modem.Flush();
  }

  std::string Text() const { return std::string(in.begin(), in.end()); }

  // Pumps until the received text contains `s` (from `from` on); real time only as a net.
  bool WaitFor(const std::string& s, int ms = 10000) {
    const std::int64_t until = RealMs() + ms;
    while (Text().find(s, from) == std::string::npos) {
      if (RealMs() > until) return false;
      Pump();
    }
    from = Text().find(s, from) + s.size();
    return true;
  }

  // Pumps a while without waiting for anything in particular.
  void Settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) Pump(5);
  }

  VirtualClock clock;
  VirtualModem modem;
  std::vector<std::uint8_t> in;
  std::size_t from = 0;
};

}  // namespace quillon::modem_test
