// The display and keyboard on a real terminal: this test program runs itself inside a
// private tmux server (HostDisplayDemo.Run is the program shown there) and reads the
// screen back with capture-pane. Skipped where tmux is missing.
#include "platform/host_display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/host_keyboard.h"
#include "platform/io_hub.h"
#include "platform/posix_child_runner.h"
#include "platform/terminal_guard.h"
#include "platform/text_console.h"

namespace quillon {
namespace {

std::string Hex4(std::uint16_t w) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", w);
  return buf;
}

// What the demo shows: every glyph in rows 2-5 (64 each), colour samples in row 7, the
// key words typed in row 20.
void DrawDemo(Video& video, TextConsole& con) {
  video.Clear(0x07);
  con.GotoXY(1, 1);
  con.Write("Quillon display check");
  for (int b = 0; b < 256; ++b) video.Put(b % 64, 2 + b / 64, static_cast<std::uint8_t>(b), 0x07);
  const std::uint8_t samples[] = {0x1F, 0x4E, 0x70, 0x8C, 0x0A};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k)
      video.Put(i * 5 + k, 7, static_cast<std::uint8_t>('A' + i), samples[i]);
  video.Put(79, video.Rows() - 1, 'Z', 0x07);  // the bottom-right corner
}

TEST(HostDisplayDemo, Run) {
  if (!std::getenv("QUILLON_HOST_DEMO")) GTEST_SKIP() << "shown in tmux by HostDisplayTmux";
  TerminalGuard guard;
  ASSERT_TRUE(guard.Enter());
  SystemClock clock;
  Video video;
  TextConsole con(video);
  HostDisplay display(video, clock, guard);
  HostKeyboard keyboard(clock, guard.HostUtf8(), &guard);
  IoHub hub;
  PosixChildRunner runner(hub, &guard);
  hub.Add(&guard);
  hub.Add(&keyboard);
  hub.SetFrameHook([&](bool blocking) { display.Refresh(blocking); });
  DrawDemo(video, con);
  std::string typed;
  bool done = false;
  while (!done && !guard.StopRequested() && !keyboard.Closed()) {
    hub.Wait(1000);
    while (keyboard.KeyPressed()) {
      const std::uint16_t k = keyboard.ReadKeyWord();
      if (k == 0x1071) done = true;   // q
      if (k == 0x3062) video.Beep();  // b
      if (k == 0x2E63) {              // c: a child program has the terminal meanwhile
        ChildRequest req;
        req.argv = {"sh", "-c", "echo child-was-here; read x"};
        runner.Run(req);
      }
      if (k == 0x1372) {  // r: 25 <-> 50 rows
        video.SetRows(video.Rows() == 25 ? 50 : 25);
        DrawDemo(video, con);
      }
      if (k == 0x1F73) video.SetShape(CursorShape::Hidden);  // s
      if (k == 0x256B) std::abort();                         // k: a crash
      typed += Hex4(k) + " ";
      if (typed.size() > 75) typed.erase(0, 5);
      con.GotoXY(1, 21);
      con.ClrEol();
      con.Write("keys: " + typed);
    }
  }
  hub.Remove(&keyboard);
  hub.Remove(&guard);
  guard.Leave();
  if (guard.StopRequested()) std::printf("demo ended by signal %d\n", guard.StopSignal());
}

class HostDisplayTmux : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    socket_ = "quillon-host-" + std::to_string(getpid());
  }
  void TearDown() override { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) {
    const std::string cmd = "tmux -L " + socket_ + " " + args + " 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      pclose(f);
    }
    return out;
  }

  void Start(int rows, const std::string& term) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const std::string conf = "/tmp/" + socket_ + ".conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "set -g remain-on-exit on\nset -g status off\nset -g default-terminal %s\n",
                 term.c_str());
    std::fclose(f);
    Tmux("-f " + conf + " new-session -d -x 80 -y " + std::to_string(rows) +
         " 'env QUILLON_HOST_DEMO=1 LANG=C.UTF-8 " + self + " --gtest_filter=HostDisplayDemo.Run'");
    std::remove(conf.c_str());
  }

  std::string Screen() { return Tmux("capture-pane -p"); }
  std::string ScreenWithAttributes() { return Tmux("capture-pane -p -e"); }

  // Polls until the screen holds text; the pause only spaces out the checks.
  bool WaitFor(const std::string& text, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  bool WaitExit(int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (Tmux("display -p '#{pane_dead}'").rfind("1", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string socket_;
};

TEST_P(HostDisplayTmux, DrawsGlyphsColoursKeysAndRestores) {
  Start(25, GetParam());
  ASSERT_TRUE(WaitFor("Quillon display check")) << Screen();
  const std::string screen = Screen();
  // Glyphs 01-0F at the start of row 2 (00 is a blank), the box block in row 5.
  std::string glyphs = " ";
  for (int b = 1; b < 16; ++b) AppendUtf8(glyphs, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
  EXPECT_NE(screen.find(glyphs), std::string::npos) << screen;
  std::string high;
  for (int b = 0xC0; b < 0x100; ++b) AppendUtf8(high, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
  EXPECT_NE(screen.find(high.substr(0, high.size() - 2)), std::string::npos) << screen;
  const std::string attrs = ScreenWithAttributes();
  EXPECT_NE(attrs.find("44m"), std::string::npos) << attrs;  // blue background
  EXPECT_NE(attrs.find("5m"), std::string::npos) << attrs;   // blink

  // Keys typed in tmux arrive as BIOS words.
  Tmux("send-keys F1 C-Left M-a");
  ASSERT_TRUE(WaitFor("keys: 3B00 7300 1E00")) << Screen();
  Tmux("send-keys Escape");  // alone: Esc once the delay has passed
  ASSERT_TRUE(WaitFor("1E00 011B")) << Screen();
  Tmux("send-keys a BTab F12 Home C-c C-z C-s");
  ASSERT_TRUE(WaitFor("011B 1E61 0F00 8600 4700 2E03 2C1A 1F13")) << Screen();

  // Too small: a notice; large enough again: the screen comes back.
  Tmux("resize-window -x 60 -y 25");
  ASSERT_TRUE(WaitFor("Quillon needs a terminal of at least 80x25 (now 60x25)")) << Screen();
  Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(WaitFor("Quillon display check")) << Screen();

  // 50 rows need a taller terminal.
  Tmux("send-keys r");
  ASSERT_TRUE(WaitFor("at least 80x50 (now 80x25)")) << Screen();
  Tmux("send-keys r");
  ASSERT_TRUE(WaitFor("Quillon display check")) << Screen();

  // A child program gets the normal screen and the keyboard; afterwards ours is back.
  Tmux("send-keys c");
  ASSERT_TRUE(WaitFor("child-was-here")) << Screen();
  EXPECT_EQ(Screen().find("Quillon display check"), std::string::npos);
  Tmux("send-keys x Enter");
  ASSERT_TRUE(WaitFor("Quillon display check")) << Screen();
  Tmux("send-keys z");
  ASSERT_TRUE(WaitFor("2C7A")) << Screen();  // the child's keys stayed with it

  Tmux("send-keys q");
  ASSERT_TRUE(WaitExit()) << Screen();
  EXPECT_EQ(Screen().find("Quillon display check"), std::string::npos) << "alternate screen left";
}

TEST_P(HostDisplayTmux, StopSignalEndsInOrder) {
  Start(25, GetParam());
  ASSERT_TRUE(WaitFor("Quillon display check")) << Screen();
  const int pid = std::atoi(Tmux("display -p '#{pane_pid}'").c_str());
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  ASSERT_TRUE(WaitExit()) << Screen();
  const std::string screen = Screen();
  EXPECT_NE(screen.find("demo ended by signal 15"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Quillon display check"), std::string::npos) << screen;
}

TEST_P(HostDisplayTmux, CrashLeavesTheScreenUsable) {
  Start(25, GetParam());
  ASSERT_TRUE(WaitFor("Quillon display check")) << Screen();
  Tmux("send-keys k");
  ASSERT_TRUE(WaitExit()) << Screen();
  EXPECT_EQ(Screen().find("Quillon display check"), std::string::npos) << Screen();
}

// A 16-colour terminal with many pairs, and an 8-colour one with 64 pairs.
INSTANTIATE_TEST_SUITE_P(Terminals, HostDisplayTmux, testing::Values("tmux-256color", "screen"),
                         [](const auto& info) {
                           return std::string(info.param) == "screen" ? std::string("screen")
                                                                      : std::string("tmux256");
                         });

}  // namespace
}  // namespace quillon
