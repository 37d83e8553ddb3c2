// End-to-end throughput of the real program: bench/e2e_drain.sh runs it in tmux with COM1
// a local program (this one, called with --flood) that writes 10 MB of board output and
// a marker; the time from the first byte to the marker on the screen is the figure.
// libvterm interpreting the same 10 MB in-process is the yardstick.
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

#include "board_stream.h"

#ifdef QUILLON_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kBytes = 10 * 1000 * 1000;
constexpr char kMarker[] = "\r\n\x1b[0mQUILLON-DRAIN-DONE\r\n";

std::string Flood10Mb() {
  std::string s = quillon::BoardStream(false, kBytes);
  s.resize(kBytes);
  return s;
}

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

// state.range(0): 0 a local program on a pseudo-terminal, 1 a call through the modem.
void QuillonInTmux(benchmark::State& state) {
  const std::string script =
      (std::filesystem::path(__FILE__).parent_path() / "e2e_drain.sh").string();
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
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(QuillonInTmux)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("modem")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#ifdef QUILLON_HAVE_VTERM
void VtermSame10Mb(benchmark::State& state) {
  const std::string stream = Flood10Mb();
  for (auto _ : state) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    // In blocks, as a program reading its line gets them.
    for (std::size_t at = 0; at < stream.size(); at += 4096)
      vterm_input_write(vt, stream.data() + at, std::min<std::size_t>(4096, stream.size() - at));
    vterm_free(vt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(VtermSame10Mb)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--flood") == 0) return Flood(argv[2]);
  if (argc > 3 && std::strcmp(argv[1], "--flood-tcp") == 0) return FloodTcp(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
