/*
 * Runs commands through the Swapper on test doubles, where the child runner only records a request
 * and answers with a set result. The tests look at the arguments and the line handed to the child,
 * at the screen, cursor and emulation afterwards, and at what is returned when nothing could be
 * started. A wait for a key goes through AnsweringIdle, which saves the screen before it presses
 * one, so the error window is found in the saved screens. The last test checks on its own which
 * shell the environment selects.
 */
#include "transfer/run_swapped.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "fake_platform.h"
#include "transfer/macros.h"

namespace quillon {
namespace {

// Answers a key reader that waits: keeps the screen as it was at that moment (the error
// window) and presses a key. Fails the test instead of hanging if it waits again and again.
class AnsweringIdle final : public Idle {
 public:
  AnsweringIdle(VirtualClock& clock, ScriptedKeyboard& keyboard, const Video& video)
      : clock_(clock), keyboard_(keyboard), video_(video) {}
  void Wait(int maxMs) override {
    // Moves on by at least 1 ms, so that a wait of zero still lets virtual time pass.
    clock_.AdvanceMs(maxMs > 0 ? maxMs : 1);
    if (++waits > 1000) throw std::runtime_error("waited for a key that never came");
    // Keys still in the queue are left for the reader. The screen is saved before the key is
    // typed, since the error window may be gone once the key has been read.
    if (keyboard_.Pending() == 0) {
      screens.push_back(video_.Dump());
      keyboard_.Type(' ');
    }
  }
  std::vector<std::string> screens;
  int waits = 0;

 private:
  VirtualClock& clock_;
  ScriptedKeyboard& keyboard_;
  const Video& video_;
};

// Builds a second Platform from the parts of fp, because the one inside fp waits through
// VirtualIdle and would never press a key. The members refer to one another, so their order
// matters: idle before p, and the swapper after all it is given.
struct Env {
  FakePlatform fp;
  AnsweringIdle idle{fp.clock, fp.keyboard, fp.video};
  Platform p{fp.clock, fp.video,   fp.console, fp.keyboard, fp.fossil,
             idle,     fp.speaker, fp.child,   fp.dos};
  ScreenSetup setup{fp.video, fp.console};
  WindowManager wm{p, setup};
  Emulations emulations{p};
  SessionState session;
  Swapper swapper{p, wm, emulations, session};

  Env() {
    fp.fossil.carrier = true;
    // Port 1 is the fossil double's existing port; for other ports it gives -1 as the line.
    fp.fossil.childLineFd = 7;  // the line a child program gets on port 1
    session.terminalType = terminal::Ansi;
    // Fills the screen so that neighbouring cells differ in character and attribute, which makes a
    // blank or shifted restore show. Row 1, column 2 gets 'A' + 5 = 'F' with attribute 9.
    for (int r = 0; r < fp.video.Rows(); ++r)
      for (int c = 0; c < fp.video.Cols(); ++c)
        fp.video.Put(c, r, static_cast<std::uint8_t>('A' + (r * 3 + c) % 26),
                     static_cast<std::uint8_t>((r * 7 + c) & 0xFF));
  }
  std::vector<Cell> Snapshot() const {
    std::vector<Cell> cells;
    for (int r = 0; r < fp.video.Rows(); ++r)
      for (int c = 0; c < fp.video.Cols(); ++c) cells.push_back(fp.video.At(c, r));
    return cells;
  }
  // Exactly one saved screen means that the error was shown once and that a single key closed it.
  bool ErrorShown() const {
    return idle.screens.size() == 1 && idle.screens[0].find(kSwapError) != std::string::npos;
  }
};

using Args = std::vector<std::string>;

TEST(RunSwapped, SplitsTheCommandLine) {
  struct Case {
    std::string program, parameters;
    bool split;
    Args argv;
  };
  // With split set, the program text is the whole command line and the parameters are ignored.
  // Without it, the program is one path, blanks included, and only the parameters are split.
  const Case cases[] = {
      {"  /bin/prog   a  \"b  c\"   d ", "ignored", true, {"/bin/prog", "a", "b  c", "d"}},
      {"\"/opt/my tools/x\" y", "", true, {"/opt/my tools/x", "y"}},
      {"/opt/my tools/x", "a   \"b c\"", false, {"/opt/my tools/x", "a", "b c"}},
      {"/usr/bin/sz", "", false, {"/usr/bin/sz"}},
      {"/usr/bin/sz", "  -b  -e  ", false, {"/usr/bin/sz", "-b", "-e"}},
  };
  for (const Case& c : cases) {
    Env env;
    EXPECT_EQ(env.swapper.RunSwapped(c.program, c.parameters, c.split), 0);
    ASSERT_EQ(env.fp.child.requests.size(), 1u) << c.program;
    EXPECT_EQ(env.fp.child.requests[0].argv, c.argv) << c.program;
    EXPECT_EQ(env.fp.child.requests[0].workDir, "");
    EXPECT_EQ(env.fp.child.requests[0].lineFd, -1);
    EXPECT_FALSE(env.ErrorShown());
  }
}

TEST(RunSwapped, WorkDirectoryAndLineHandOver) {
  Env env;
  env.swapper.RunSwapped("/usr/bin/rz", "-b", false, {.workDir = "/home/u/down/", .linePort = 1});
  ASSERT_EQ(env.fp.child.requests.size(), 1u);
  EXPECT_EQ(env.fp.child.requests[0].workDir, "/home/u/down/");
  EXPECT_EQ(env.fp.child.requests[0].lineFd, 7);
  EXPECT_EQ(env.fp.fossil.childLinesEnded, std::vector<int>{1});

  // A port without a line to hand over is not taken back either.
  env.swapper.RunSwapped("/usr/bin/rz", "", false, {.workDir = "", .linePort = 0});
  // The second run adds no entry to the list, which still holds only the port of the first run.
  EXPECT_EQ(env.fp.child.requests[1].lineFd, -1);
  EXPECT_EQ(env.fp.fossil.childLinesEnded, std::vector<int>{1});
}

TEST(RunSwapped, ScreenCursorAndAttributeComeBack) {
  // With 2 the start fails and the error window opens as well, so the screen has to come back on
  // both paths.
  for (int dosError : {0, 2}) {
    Env env;
    env.fp.child.result.dosError = dosError;
    TextConsole& con = env.fp.console;
    con.SetWindow(1, 3, 80, 20);
    con.GotoXY(10, 5);
    con.SetTextAttr(0x1E);
    env.fp.video.SetShape(CursorShape::Insert);
    const std::vector<Cell> before = env.Snapshot();

    env.swapper.RunSwapped("/bin/prog", "", false);

    EXPECT_EQ(env.Snapshot(), before) << dosError;
    EXPECT_EQ(con.viewport(), (Viewport{1, 3, 80, 20}));
    EXPECT_EQ(con.WhereX(), 10);
    EXPECT_EQ(con.WhereY(), 5);
    // Video counts from 0 over the whole screen, the console from 1 within its window. With the
    // window's top at row 3, position (10, 5) is column 9 and row 2 + 4 = 6.
    EXPECT_EQ(env.fp.video.CursorX(), 9);
    EXPECT_EQ(env.fp.video.CursorY(), 6);
    EXPECT_EQ(con.TextAttr(), 0x1E);
    EXPECT_EQ(env.fp.video.Shape(), CursorShape::Insert);
  }
}

TEST(RunSwapped, StartFailureShowsTheError) {
  for (int dosError : {2, 5, 8, 11}) {
    Env env;
    env.fp.child.result.dosError = dosError;
    EXPECT_EQ(env.swapper.RunSwapped("/no/such/prog", "x", false), dosError);
    // One request only: a failed start is not tried again.
    EXPECT_EQ(env.fp.child.requests.size(), 1u);
    EXPECT_TRUE(env.ErrorShown()) << dosError;
  }
}

TEST(RunSwapped, ChildExitCodeIsNoError) {
  Env env;
  // A child that ran and ended with 3 did start, so the result is 0 and no window opens; its code
  // is kept apart in lastExitCode.
  env.fp.child.result = {.dosError = 0, .exitCode = 3};
  EXPECT_EQ(env.swapper.RunSwapped("/bin/false", "", false), 0);
  EXPECT_TRUE(env.idle.screens.empty());
  EXPECT_EQ(env.swapper.lastExitCode(), 3);
}

TEST(RunSwapped, EmptyProgramRunsNothing) {
  struct Case {
    std::string program;
    bool split;
  };
  for (const Case& c : {Case{"", false}, Case{"  ", false}, Case{"", true}, Case{"   ", true}}) {
    Env env;
    const std::vector<Cell> before = env.Snapshot();
    // The parameters are not taken for a program when the program is blank, whichever way the line
    // is read.
    EXPECT_EQ(env.swapper.RunSwapped(c.program, "file.txt", c.split), kNothingToRun);
    EXPECT_TRUE(env.fp.child.requests.empty());
    EXPECT_TRUE(env.ErrorShown()) << '"' << c.program << '"';
    EXPECT_EQ(env.Snapshot(), before);
  }
}

TEST(RunSwapped, SelectsTheEmulationAgain) {
  Env env;
  // The session's type wins over whatever the emulations were left at.
  env.session.terminalType = terminal::Vt52;
  env.swapper.RunSwapped("/bin/prog", "", false);
  EXPECT_EQ(env.emulations.current(), terminal::Vt52);

  // A sequence cut off before the run does not swallow what comes after it.
  env.session.terminalType = terminal::Ansi;
  env.emulations.SelectEmulation(terminal::Ansi);
  env.fp.console.SetWindow(1, 1, 80, 24);
  env.fp.console.GotoXY(5, 5);
  // ESC and '[' open a control sequence that 'Z' would end. As the run selects the emulation
  // afresh, the 'Z' is printed at (5, 5) instead, which is cell (4, 4) counted from 0.
  env.emulations.EmuPutChar(0x1B);
  env.emulations.EmuPutChar('[');
  env.swapper.RunSwapped("/bin/prog", "", false);
  env.emulations.EmuPutChar('Z');
  EXPECT_EQ(env.fp.video.At(4, 4).ch, 'Z');
}

TEST(RunSwapped, DollarCommandKeepsMacroValuesWhole) {
  Env env;
  ConfigRecord config;
  config.DownloadDir = "/home/u/my down/";
  MacroSet macros{env.session, config, env.fp.dos};
  // Passes a finished argument list, which is not split again. The blank in the directory and the
  // one in the quoted name therefore stay inside one argument.
  env.swapper.RunSwapped(macros.ExpandCommand("/usr/bin/unzip -l [DOWNDIR]\"new file.zip\""));
  ASSERT_EQ(env.fp.child.requests.size(), 1u);
  EXPECT_EQ(env.fp.child.requests[0].argv,
            (Args{"/usr/bin/unzip", "-l", "/home/u/my down/new file.zip"}));
}

TEST(Swapper, SwapInitOnceUntilReleased) {
  Env env;
  EXPECT_TRUE(env.swapper.SwapInit());
  EXPECT_FALSE(env.swapper.SwapInit());
  env.swapper.SwapRelease();
  // A second release in a row does no harm: the next SwapInit succeeds as after a single one.
  env.swapper.SwapRelease();
  EXPECT_TRUE(env.swapper.SwapInit());
  // Running needs no set-up on this platform.
  Env fresh;
  EXPECT_EQ(fresh.swapper.RunSwapped("/bin/prog", "", false), 0);
}

TEST(ShellProgram, ComspecThenShellThenBinSh) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  // The environment belongs to the whole process, so both values are copied before the cases
  // overwrite them and are put back at the end.
  std::vector<Saved> saved;
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  struct Case {
    const char *comspec, *shell, *expected;
  };
  // An empty COMSPEC counts as unset, so the choice falls to SHELL.
  const Case cases[] = {
      {"/bin/dash", "/bin/bash", "/bin/dash"},
      {nullptr, "/bin/bash", "/bin/bash"},
      {"", "/bin/bash", "/bin/bash"},
      {nullptr, nullptr, "/bin/sh"},
  };
  Dos dos;
  for (const Case& c : cases) {
    c.comspec ? setenv("COMSPEC", c.comspec, 1) : unsetenv("COMSPEC");
    c.shell ? setenv("SHELL", c.shell, 1) : unsetenv("SHELL");
    // EXPECT rather than ASSERT, because leaving the test here would skip the restoring below.
    EXPECT_EQ(ShellProgram(dos), c.expected);
  }
  for (const Saved& s : saved) s.value ? setenv(s.name, s.value->c_str(), 1) : unsetenv(s.name);
}

}  // namespace
}  // namespace quillon
