// Bytes per second of the emulations on two streams, each beside libvterm's screen layer
// on the same bytes in the same run: real board art (every file in bench/art/, as boards
// send them) and generated board output (colours, cursor moves, CR LF, runs of text). On
// the art also the program's whole receive step (ArtReceiveStep): the program object with
// the factory configuration of a first start, its loop draining the art from the line.
//
// `emulation_bench --once=NAME` feeds one stream once through one interpreter and
// nothing else, for instruction counts under callgrind (bench/callgrind.sh):
// NAME is an interpreter (ansibbs, ansi, avatar, vt100, vterm, or none for the set-up alone), a
// dash and a stream (art or synthetic); or receive-art, the program's whole receive step
// on the art (receive_step.h), with startup-art its set-up alone; receive-utf8-art and
// startup-utf8-art the same on a UTF-8 call, the art re-encoded in UTF-8.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "art_stream.h"
#include "board_stream.h"
#include "emulation/emulations.h"
#include "fake_platform.h"
#include "platform/cp437.h"
#include "platform/scrollback.h"
#include "receive_step.h"

#ifdef QUILLON_HAVE_VTERM
#include <vterm.h>
#endif

namespace quillon {
namespace {

const std::string& Synthetic(bool avatar) {
  static const std::string ansi = BoardStream(false), avt = BoardStream(true);
  return avatar ? avt : ansi;
}

struct Ours {
  FakePlatform fp;
  Scrollback kept;
  Emulations emu{fp.platform};
  std::size_t captured = 0;

  explicit Ours(TerminalType type) {
    fp.console.SetWindow(1, 1, 80, 24);
    // As in the program, the lines that scroll off are kept.
    fp.console.AttachScrollback(&kept, fp.console.viewport());
    fp.speaker.audible = false;
    emu.SelectEmulation(type);
  }
  void Feed(const std::string& stream) {
    for (char c : stream) {
      emu.EmuPutChar(static_cast<std::uint8_t>(c));
      captured += emu.EmuCaptureText().size();
      if (emu.EmuReplyPending()) emu.EmuTakeReply();
    }
  }
};

void RunOurs(benchmark::State& state, TerminalType type, const std::string& stream) {
  Ours o(type);
  for (auto _ : state) o.Feed(stream);
  benchmark::DoNotOptimize(o.captured);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream.size());
}

void Tty(benchmark::State& s) { RunOurs(s, terminal::Tty, Synthetic(false)); }
void Ansi(benchmark::State& s) { RunOurs(s, terminal::Ansi, Synthetic(false)); }
void Avatar(benchmark::State& s) { RunOurs(s, terminal::Avatar, Synthetic(true)); }
void ArtAnsiBbs(benchmark::State& s) { RunOurs(s, terminal::AnsiBbs, ArtStream()); }
void ArtAvatar(benchmark::State& s) { RunOurs(s, terminal::Avatar, ArtStream()); }
void ArtVt100(benchmark::State& s) { RunOurs(s, terminal::Vt100, ArtStream()); }
// The program's whole receive step on the art, with the factory configuration.
void ArtReceiveStep(benchmark::State& state) {
  ReceiveStep program(ArtStream());
  if (program.AutodetectCount() == 0) state.SkipWithError("no protocols seeded (lrzsz missing)");
  std::size_t bytes = 0;
  for (auto _ : state) bytes += program.Feed();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(Tty);
BENCHMARK(Ansi);
BENCHMARK(Avatar);
BENCHMARK(ArtAnsiBbs);
BENCHMARK(ArtAvatar);
BENCHMARK(ArtVt100);
BENCHMARK(ArtReceiveStep);

#ifdef QUILLON_HAVE_VTERM
struct Vterm {
  VTerm* vt = vterm_new(25, 80);
  Vterm() {
    vterm_set_utf8(vt, 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
  }
  ~Vterm() { vterm_free(vt); }
  void Feed(const std::string& stream) { vterm_input_write(vt, stream.data(), stream.size()); }
};

void RunVterm(benchmark::State& state, const std::string& stream) {
  Vterm v;
  for (auto _ : state) v.Feed(stream);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stream.size());
}
void VtermSynthetic(benchmark::State& s) { RunVterm(s, Synthetic(false)); }
void ArtVterm(benchmark::State& s) { RunVterm(s, ArtStream()); }
BENCHMARK(VtermSynthetic);
BENCHMARK(ArtVterm);
#endif

// The console report, plus the ratios to libvterm at the end. With repetitions the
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

void PrintRatios(const std::map<std::string, double>& r, const char* title, const char* vterm,
                 std::initializer_list<const char*> ours) {
  if (!r.count(vterm) || r.at(vterm) <= 0) return;
  std::printf("%s: libvterm screen %.1f MB/s\n", title, r.at(vterm) / 1e6);
  for (const char* name : ours)
    if (r.count(name))
      std::printf("  %-14s %.1f MB/s, %.2f x libvterm\n", name, r.at(name) / 1e6,
                  r.at(name) / r.at(vterm));
}

int Once(const std::string& name) {
  const bool art = name.ends_with("-art");
  const bool utf8 = name.ends_with("-utf8-art");
  const std::string utf8Art = utf8 ? Cp437ToUtf8(ArtStream()) : std::string();
  const std::string& stream = utf8  ? utf8Art
                              : art ? ArtStream()
                                    : Synthetic(name.starts_with("avatar"));
  std::fprintf(stderr, "%s: %zu bytes\n", name.c_str(), stream.size());
  if (name.starts_with("vterm")) {
#ifdef QUILLON_HAVE_VTERM
    Vterm v;
    v.Feed(stream);
#endif
    return 0;
  }
  if (name.starts_with("none")) return 0;
  if (name.starts_with("startup-") || name.starts_with("receive-")) {
    ReceiveStep program(stream, utf8);
    return name.starts_with("receive-") ? program.Feed() == 0 : 0;
  }
  Ours o(name.starts_with("avatar")    ? terminal::Avatar
         : name.starts_with("ansibbs") ? terminal::AnsiBbs
         : name.starts_with("vt100")   ? terminal::Vt100
                                       : terminal::Ansi);
  o.Feed(stream);
  return o.captured == 0;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--once=", 7) == 0) return quillon::Once(argv[i] + 7);
  benchmark::Initialize(&argc, argv);
  quillon::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  quillon::PrintRatios(reporter.rates, "Real art", "ArtVterm",
                       {"ArtAnsiBbs", "ArtAvatar", "ArtVt100", "ArtReceiveStep"});
  quillon::PrintRatios(reporter.rates, "Generated", "VtermSynthetic", {"Ansi", "Avatar", "Tty"});
  benchmark::Shutdown();
  return 0;
}
