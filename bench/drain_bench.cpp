// How fast the line drains: a local program writes 10 MB into its pty as fast as it can,
// and we take it one byte per CharReady/Receive as the main loop does; a plain read() loop
// on the same kind of pty is the yardstick. The writer is this program itself, started
// with --flood.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/exec_backend.h"
#include "platform/port_fossil.h"

namespace {

// Both benchmarks start this binary again as the child on a pty, count what arrives and turn the
// total into a byte rate. Flood() and the readers share kBytes, and a round that ends with fewer
// bytes is reported as an error. Every round starts its own child, so that start is in the
// measured time.
constexpr long kBytes = 10L * 1000 * 1000;
// Ports count from 0, so index 2 goes with the name QUILLON_COM3 below.
constexpr int kCom3 = 2;

int Flood() {
  static char buf[65536];
  std::memset(buf, 'Q', sizeof buf);
  for (long left = kBytes; left > 0;) {
    // A write may take less than asked, so only n is counted off; after 152 full blocks the last
    // one is 10,000,000 - 9,961,472 = 38,528 bytes.
    const ssize_t n = write(1, buf, left < static_cast<long>(sizeof buf) ? left : sizeof buf);
    if (n <= 0) return 1;
    left -= n;
  }
  return 0;
}

std::string SelfCommand() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink() adds no NUL, so the length comes from n; a failure (-1) gives an empty path.
  return std::string(path, n > 0 ? n : 0) + " --flood";
}

void BM_PortFossilDrain(benchmark::State& state) {
  const std::string spec = "exec:" + SelfCommand();
  long total = 0;
  for (auto _ : state) {
    quillon::SystemClock clock;
    quillon::IoHub hub;
    // The lookup returns a pointer into spec, so spec must outlive it; other names get null.
    quillon::PortFossil fossil(hub, clock, quillon::PortMap("/nonexistent/", [&](const char* name) {
                                 return std::string(name) == "QUILLON_COM3" ? spec.c_str()
                                                                            : nullptr;
                               }));
    if (fossil.Init(kCom3) != quillon::kFossilSignature) {
      state.SkipWithError("no exec port");
      return;
    }
    long got = 0;
    unsigned sum = 0;
    while (got < kBytes) {
      // The carrier is asked about only when no byte is ready, so bytes still waiting are taken
      // before a dropped line ends the round.
      if (fossil.CharReady(kCom3)) {
        sum += fossil.Receive(kCom3);
        ++got;
      } else if (!fossil.Carrier(kCom3)) {
        break;
      } else {
        hub.Wait(100);
      }
    }
    benchmark::DoNotOptimize(sum);
    total += got;
    if (got != kBytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(total);
}
BENCHMARK(BM_PortFossilDrain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadLoop(benchmark::State& state) {
  long total = 0;
  for (auto _ : state) {
    quillon::ExecBackend peer(SelfCommand());
    if (!peer.Open()) {
      state.SkipWithError("no peer");
      return;
    }
    const int fd = peer.ChildLineFd();
    static char buf[65536];
    long got = 0;
    while (got < kBytes) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        got += n;
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 100);
      } else {
        break;
      }
    }
    total += got;
    if (got != kBytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(total);
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must come before the benchmark start, or the child would run the benchmarks instead of
  // writing.
  if (argc > 1 && std::strcmp(argv[1], "--flood") == 0) return Flood();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
