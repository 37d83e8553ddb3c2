// End-to-end throughput of the real program: bench/e2e_drain.sh runs it in tmux with the
// configuration of a first start, and a board (this program, called with --flood or
// --flood-tcp) that sends 10 MB of real board art and a marker, on a pty as COM1 or over
// the virtual modem; the time from the first byte to the marker on the screen is the
// figure. libvterm interpreting the same 10 MB in-process, in the same run, is the
// yardstick.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "art_stream.h"

#ifdef QUILLON_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kBytes = 10 * 1000 * 1000;
constexpr char kMarker[] = "\r\n\x1b[0mQUILLON-DRAIN-DONE\r\n";

std::string Flood10Mb() { return quillon::ArtFlood(kBytes); }

bool WriteAll(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(1, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The remote side: waits for the go byte, notes the time, floods, then holds the line.
int Flood(const char* stampFile) {
  const std::string stream = Flood10Mb();
  char c;
  if (read(0, &c, 1) != 1) return 1;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::ofstream(stampFile) << (static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec)
                           << "\n";
  if (!WriteAll(stream.data(), stream.size()) || !WriteAll(kMarker, sizeof kMarker - 1)) return 1;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}

// The same board on 127.0.0.1, for a call through the virtual modem: listens on a free
// port, writes its number to portFile, takes one call and floods over it.
int FloodTcp(const char* portFile, const char* stampFile) {
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 1) != 0 ||
      getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 1;
  std::ofstream(portFile) << ntohs(a.sin_port) << "\n";
  const int fd = accept(ls, nullptr, nullptr);
  if (fd < 0) return 1;
  close(ls);
  dup2(fd, 0);
  dup2(fd, 1);
  close(fd);
  return Flood(stampFile);
}

std::string SelfPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? n : 0);
}

// libvterm's screen layer on the same bytes, in blocks as a program reading its line gets
// them; seconds taken, or 0 without libvterm.
double VtermSeconds(const std::string& stream) {
#ifdef QUILLON_HAVE_VTERM
  timespec a{}, b{};
  clock_gettime(CLOCK_MONOTONIC, &a);
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  for (std::size_t at = 0; at < stream.size(); at += 4096)
    vterm_input_write(vt, stream.data() + at, std::min<std::size_t>(4096, stream.size() - at));
  vterm_free(vt);
  clock_gettime(CLOCK_MONOTONIC, &b);
  return static_cast<double>(b.tv_sec - a.tv_sec) +
         static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9;
#else
  (void)stream;
  return 0;
#endif
}

// state.range(0): 0 a local program on a pseudo-terminal, 1 a call through the modem. Each
// round runs the program and then libvterm on the same 10 MB, so both meet the same load
// on a busy machine; the counters give libvterm's rate and our rate as a multiple of it.
void QuillonInTmux(benchmark::State& state) {
  const std::string script =
      (std::filesystem::path(__FILE__).parent_path() / "e2e_drain.sh").string();
  const std::string stream = Flood10Mb();
  double ours = 0, vterm = 0;
  for (auto _ : state) {
    const std::string cmd = "sh '" + script + "' '" + QUILLON_BINARY + "' '" + SelfPath() + "'" +
                            (state.range(0) ? " tcp" : "");
    FILE* f = popen(cmd.c_str(), "r");
    char line[256] = {};
    const bool got = f && std::fgets(line, sizeof line, f);
    const int rc = f ? pclose(f) : -1;
    double seconds = 0;
    const char* at = got ? std::strstr(line, "seconds=") : nullptr;
    if (rc != 0 || !at || std::sscanf(at, "seconds=%lf", &seconds) != 1 || seconds <= 0) {
      state.SkipWithError("e2e_drain.sh failed");
      return;
    }
    state.SetIterationTime(seconds);
    ours += seconds;
    vterm += VtermSeconds(stream);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
  const double rounds = static_cast<double>(state.iterations());
  state.counters["MB/s"] = rounds * kBytes / ours / 1e6;
  if (vterm > 0) {
    state.counters["vterm_MB/s"] = rounds * kBytes / vterm / 1e6;
    state.counters["x_vterm"] = vterm / ours;
  }
}
BENCHMARK(QuillonInTmux)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("modem")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--flood") == 0) return Flood(argv[2]);
  if (argc > 3 && std::strcmp(argv[1], "--flood-tcp") == 0) return FloodTcp(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
