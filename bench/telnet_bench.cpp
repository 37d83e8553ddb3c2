// Receiving 10 MB from a local telnet peer through the virtual modem, next to a plain
// socket read of the same stream (the loopback limit).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/modem/virtual_modem.h"

namespace {

// Both benchmarks take the same payload from a Peer, a one-call server with its own thread,
// started anew each round. Its close ends the receiving loops: the plain read() returns 0, and the
// modem loop stops once the carrier has dropped. Connecting, dialling and the thread's start and
// join are all in the measured time.
constexpr std::size_t kTotal = 10 * 1024 * 1024;

// Board output: mostly text with ANSI colour, an escaped 255 now and then.
std::string Payload() {
  std::string block;
  // A line is 37 bytes, so the block stops at 1772 lines, 65,564 bytes; 160 blocks make 10,490,240
  // bytes, and the resize cuts the last 4,480.
  for (int i = 0; block.size() < 64 * 1024; ++i) {
    block.append("\x1b[1;3");
    block.push_back(static_cast<char>('0' + i % 8));
    // Telnet doubles a data byte of 255, so the modem delivers fewer bytes than were sent; the
    // rates therefore use kTotal, not got.
    block.append("mThe quick brown fox \xff\xff jumps\r\n");
  }
  std::string all;
  while (all.size() < kTotal) all += block;
  all.resize(kTotal);
  return all;
}

// Serves the payload to one caller on 127.0.0.1, then closes.
struct Peer {
  int fd = -1, port = 0;
  std::thread thread;
  explicit Peer(const std::string& payload) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname() then reads back.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 1);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // The thread keeps a reference to payload and the address of this Peer, so the payload must
    // outlive it and the Peer must stay in place.
    thread = std::thread([this, &payload] {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      std::size_t at = 0;
      while (at < payload.size()) {
        const ssize_t n = send(c, payload.data() + at, payload.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(c);
    });
  }
  ~Peer() {
    // Joins first because the thread still uses fd in accept(); without a caller that accept()
    // would keep the join waiting.
    thread.join();
    close(fd);
  }
};

void BM_PlainSocketRead(benchmark::State& state) {
  const std::string payload = Payload();
  std::vector<char> buf(64 * 1024);
  for (auto _ : state) {
    Peer peer(payload);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(peer.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::size_t got = 0;
    for (ssize_t n; (n = read(s, buf.data(), buf.size())) > 0;) got += n;
    benchmark::DoNotOptimize(got);
    close(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_PlainSocketRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VirtualModemReceive(benchmark::State& state) {
  const std::string payload = Payload();
  quillon::SystemClock clock;
  std::vector<std::uint8_t> in;
  std::vector<pollfd> fds;
  for (auto _ : state) {
    Peer peer(payload);
    quillon::VirtualModem modem("/nonexistent-dir/", clock);
    modem.Open();
    const std::string dial = "ATDT127.0.0.1:" + std::to_string(peer.port) + "\r";
    modem.Write(reinterpret_cast<const std::uint8_t*>(dial.data()), dial.size());
    bool wasUp = false;
    std::size_t got = 0;
    // The carrier is still down while the call is being set up, so its absence ends the loop only
    // after it has been seen up once.
    while (!wasUp || modem.Carrier()) {
      fds.clear();
      const int n = modem.AddPollFds(fds);
      // A deadline of 0 is due now, so poll() must not sleep; otherwise it wakes after at most 100
      // ms.
      poll(fds.data(), fds.size(), modem.NextDeadlineMs() == 0 ? 0 : 100);
      modem.OnPoll(fds.data(), n, in);
      modem.OnTick(in);
      wasUp = wasUp || modem.Carrier();
      got += in.size();
      in.clear();  // the port layer's buffer is drained by the program
    }
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}
BENCHMARK(BM_VirtualModemReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
