// Bytes per second of the emulations on typical board output (colours, cursor moves,
// CR LF, long runs of text), and of libvterm's screen layer on the same stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "board_stream.h"
#include "emulation/emulations.h"
#include "fake_platform.h"
#include "platform/scrollback.h"

#ifdef QUILLON_HAVE_VTERM
#include <vterm.h>
#endif

namespace quillon {
namespace {

void RunOurs(benchmark::State& state, TerminalType type, bool avatar) {
  const std::string stream = BoardStream(avatar);
  FakePlatform fp;
  fp.console.SetWindow(1, 1, 80, 24);
  // As in the program, the lines that scroll off are kept.
  Scrollback kept;
  fp.console.AttachScrollback(&kept, fp.console.viewport());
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

// The console report, plus the ANSI to libvterm ratio at the end. With repetitions the
// medians are compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rates[r.run_name.function_name] = it->second;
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
  if (r.count("Vterm") && r.at("Vterm") > 0) {
    std::printf("libvterm screen: %.1f MB/s\n", r.at("Vterm") / 1e6);
    for (const char* name : {"Ansi", "Avatar", "Tty"})
      if (r.count(name))
        std::printf("%-6s %.1f MB/s, %.2f x libvterm\n", name, r.at(name) / 1e6,
                    r.at(name) / r.at("Vterm"));
  }
  benchmark::Shutdown();
  return 0;
}
