// Bytes per second of the emulations on typical board output (colours, cursor moves,
// CR LF, long runs of text), and of libvterm's screen layer on the same stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "emulation/emulations.h"
#include "fake_platform.h"

#ifdef QUILLON_HAVE_VTERM
#include <vterm.h>
#endif

namespace quillon {
namespace {

std::string BoardStream(bool avatar) {
  std::string s = "\x1b[2J\x1b[H";
  static const char* const kColours[] = {"\x1b[0;1;33m", "\x1b[0;36m", "\x1b[1;37;44m",
                                         "\x1b[0;32m",   "\x1b[35m",   "\x1b[0m"};
  static const char* const kWords[] = {"Welcome ",  "to ",    "the ",    "board, ", "caller! ",
                                       "Messages ", "Files ", "[Q]uit ", "42 ",     "new "};
  unsigned seed = 1;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  while (s.size() < 256 * 1024) {
    const unsigned kind = next() % 10;
    if (kind < 2) {
      s += kColours[next() % 6];
    } else if (kind == 2) {
      s += "\x1b[";
      s += std::to_string(1 + next() % 24);
      s += ';';
      s += std::to_string(1 + next() % 60);
      s += 'H';
    } else if (kind == 3) {
      s += avatar ? std::string("\x16\x01\x1e") : std::string("\x1b[K");
    } else if (kind == 4 && avatar) {
      s += std::string("\x19\xc4") + static_cast<char>(20 + next() % 40);
    } else if (kind == 4) {
      s += std::string(20 + next() % 40, '\xc4');
    } else {
      for (int w = 0; w < 8; ++w) s += kWords[next() % 10];
      s += "\r\n";
    }
  }
  return s;
}

void RunOurs(benchmark::State& state, TerminalType type, bool avatar) {
  const std::string stream = BoardStream(avatar);
  FakePlatform fp;
  fp.console.SetWindow(1, 1, 80, 24);
  Emulations emu(fp.platform);
  emu.SelectEmulation(type);
  std::size_t captured = 0;
  for (auto _ : state) {
    for (char c : stream) {
      emu.EmuPutChar(static_cast<std::uint8_t>(c));
      captured += emu.EmuCaptureText().size();
      if (emu.EmuReplyPending()) emu.EmuTakeReply();
    }
  }
  benchmark::DoNotOptimize(captured);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream.size());
}

void Tty(benchmark::State& s) { RunOurs(s, terminal::Tty, false); }
void Ansi(benchmark::State& s) { RunOurs(s, terminal::Ansi, false); }
void Avatar(benchmark::State& s) { RunOurs(s, terminal::Avatar, true); }
BENCHMARK(Tty);
BENCHMARK(Ansi);
BENCHMARK(Avatar);

#ifdef QUILLON_HAVE_VTERM
void Vterm(benchmark::State& state) {
  const std::string stream = BoardStream(false);
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) vterm_input_write(vt, stream.data(), stream.size());
  vterm_free(vt);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream.size());
}
BENCHMARK(Vterm);
#endif

// The console report, plus the ANSI to libvterm ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rates[r.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  quillon::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& r = reporter.rates;
  if (r.count("Ansi") && r.count("Vterm") && r.at("Vterm") > 0)
    std::printf("ANSI / libvterm bytes per second: %.2f\n", r.at("Ansi") / r.at("Vterm"));
  if (r.count("Avatar") && r.count("Vterm") && r.at("Vterm") > 0)
    std::printf("AVATAR / libvterm bytes per second: %.2f\n", r.at("Avatar") / r.at("Vterm"));
  benchmark::Shutdown();
  return 0;
}
