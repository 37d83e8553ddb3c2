/*
 * Runs TransferWindow over a driver whose output, end time and exit code come from a script, and
 * checks the outcome, its wording, the screen and the state of the line. Say places output on the
 * script's time scale and Watch records the screen at coming waits; both have to be called before
 * Run, which returns only when the driver has ended or been stopped. Time comes from the fake
 * clock, so a script of 30 seconds can be measured with MonotonicMs. However a run ends, the line
 * lent to the driver has to come back, which childLinesEnded records.
 */
#include "transfer/transfer_window.h"

#include <gtest/gtest.h>

#include "screen_env.h"
#include "temp_dir.h"
#include "transfer/transfer.h"

namespace quillon {
namespace {

// The window over a scripted driver on COM2's line, in a scratch download directory.
struct WindowEnv : ScreenEnv {
  TempDir dir;
  TransferWindow window{p, wm};
  DriverRun run;
  std::vector<std::string> screens;  // the screen at each wait

  WindowEnv() {
    fp.fossil.childLineFd = 9;
    run.argv = {"lrzsz-driver", "rz", "-vv"};
    run.options.workDir = dir.dir();
    // Counted from 0, so 1 is COM2; the same number is expected in childLinesEnded.
    run.options.linePort = 1;
  }
  void Say(std::int64_t atMs, std::string text) {
    fp.child.script.output.push_back({atMs, std::move(text)});
  }
  // Records the screen at the next n waits; at the wait numbered `at` (1-based) runs act.
  void Watch(int n, int at = 0, std::function<void()> act = {}) {
    // Waits are numbered from 1, so the default of 0 for at matches none and act is not run. Each
    // step holds its own copy of act, but whatever act captured by reference has to outlive Run.
    for (int i = 1; i <= n; ++i)
      idle.steps.push_back([this, i, at, act] {
        // Recorded before act, so the picture shows the window as it was before any key typed
        // there.
        screens.push_back(fp.video.Dump());
        if (i == at && act) act();
      });
  }
  // Looks through the recorded screens only, not the present one; a text that appears after the
  // last watched wait is not found.
  bool Shown(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(TransferWindow, ShowsTheDriversFiguresAsTheyComeAndTheFilesDone) {
  WindowEnv e;
  e.Say(0, "rz waiting to receive.\r  \rReceiving: big.bin\r\n");
  // 100000 of 300000 bytes is 33%. At 50000 bytes/s the remaining 200000 take 4 seconds, and after
  // the next line the remaining 100000 take 2.
  e.Say(2000, "\rBytes received:  100000/ 300000   BPS:50000 ETA 00:04  ");
  e.Say(4000, "\rBytes received:  200000/ 300000   BPS:50000 ETA 00:02  ");
  e.Say(5500, "\rBytes received:  300000/ 300000   BPS:50000     \r\r\n\r\nTransfer complete\r\n");
  e.fp.child.script.endMs = 6000;
  e.Watch(8);
  const RunOutcome o = e.window.Run(e.run);
  EXPECT_EQ(o.end, RunEnd::Done);
  EXPECT_EQ(o.words, "Done: 1 file received");
  EXPECT_TRUE(e.Shown("rz waiting to receive.")) << "the driver's messages show";
  EXPECT_TRUE(e.Shown("File:      big.bin"));
  EXPECT_TRUE(e.Shown("Bytes:     100000 of 300000 bytes"));
  EXPECT_TRUE(e.Shown("Bytes:     200000 of 300000 bytes"));
  EXPECT_TRUE(e.Shown("Rate:      50000 bytes/s"));
  EXPECT_TRUE(e.Shown(", 00:00:02 left"));
  // The bar is 60 cells wide: a third done fills 20 and leaves 40.
  EXPECT_TRUE(e.Shown(std::string(20, '\xDB') + std::string(40, '\xB0') + "  33%"));
  EXPECT_TRUE(e.Shown(kStopKeys));
  const std::string last = e.fp.video.Dump();
  EXPECT_NE(last.find("300000 bytes  big.bin"), std::string::npos) << last;
  EXPECT_NE(last.find("Done: 1 file received"), std::string::npos) << last;
  // The driver had the line, and it came back; nothing was sent on it.
  ASSERT_EQ(e.fp.child.started.size(), 1u);
  EXPECT_EQ(e.fp.child.started[0].lineFd, 9);
  EXPECT_EQ(e.fp.fossil.childLinesEnded, std::vector<int>{1});
  EXPECT_EQ(e.fp.fossil.sent(), "");
}

TEST(TransferWindow, EscAndCtrlXStopTheDriverAndCancelOnTheLine) {
  for (const std::uint8_t stopKey : {key::Esc, std::uint8_t{0x18}}) {
    WindowEnv e;
    e.Say(0, "Receiving: big.bin\r\n\rBytes received:   1024/ 900000   BPS:1000 ETA 14:59  ");
    // -1 means the driver never ends by itself, so Run can return only through the stop key.
    e.fp.child.script.endMs = -1;
    // The x comes first to show that other keys are passed over and do not stop the driver.
    e.Watch(3, 2, [&] { e.fp.keyboard.Type('x'), e.fp.keyboard.Type(stopKey); });
    const RunOutcome o = e.window.Run(e.run);
    EXPECT_TRUE(e.fp.child.stopped);
    EXPECT_EQ(o.end, RunEnd::Aborted);
    EXPECT_EQ(o.words, kTransferAborted);
    // Eight CAN bytes (0x18) go out on the line; ZMODEM takes a run of them as a cancel.
    EXPECT_EQ(e.fp.fossil.sent(), std::string(8, '\x18'));
    EXPECT_EQ(e.fp.fossil.childLinesEnded, std::vector<int>{1});
    EXPECT_NE(e.fp.video.Dump().find(kTransferAborted), std::string::npos);
  }
}

TEST(TransferWindow, AnAutodetectedStartThatNothingFollowsEndsByItself) {
  for (const bool autodetected : {true, false}) {
    WindowEnv e;
    e.run.autodetected = autodetected;
    e.Say(0, "rz waiting to receive.");
    e.fp.child.script.endMs = 30000;  // lrzsz's own patience is longer
    const std::int64_t start = e.fp.clock.MonotonicMs();
    const RunOutcome o = e.window.Run(e.run);
    const std::int64_t took = e.fp.clock.MonotonicMs() - start;
    if (autodetected) {
      EXPECT_EQ(o.end, RunEnd::FalseStart);
      // The two extra seconds allow for the steps in which the window waits, so the limit need not
      // be met exactly.
      EXPECT_LT(took, (kFalseStartSeconds + 2) * 1000);
      EXPECT_EQ(e.fp.fossil.sent(), std::string(8, '\x18'));
    } else {
      // The same silence after a start by hand is waited out until the driver ends, and nothing is
      // sent.
      EXPECT_EQ(o.end, RunEnd::Done);
      EXPECT_GE(took, 30000);
      EXPECT_EQ(e.fp.fossil.sent(), "");
    }
  }
  // A transfer under way is not taken for a false start, however long it takes.
  WindowEnv e;
  e.run.autodetected = true;
  // A line naming a file is enough to count as under way; no byte figures are needed.
  e.Say(0, "Receiving: slow.bin\r\n");
  e.fp.child.script.endMs = 30000;
  EXPECT_EQ(e.window.Run(e.run).end, RunEnd::Done);
}

TEST(TransferWindow, EndsAreToldInWords) {
  struct Case {
    const char* said;
    // Codes above 128 mean a signal, less 128: 137 is signal 9. What the driver said goes first,
    // so 134 with a disk message is told as a full disk and not as signal 6.
    int exitCode;
    int keptBytes;  // of big.bin in the download directory; -1 none
    const char* words;
  } cases[] = {
      {"Receiving: big.bin\r\nrz: file close error: No space left on device\r\n", 134, 4096,
       "Failed: the disk is full; big.bin: 4096 bytes kept"},
      {"Receiving: big.bin\r\nrz: file close error: No space left on device\r\n", 134, -1,
       "Failed: the disk is full; big.bin was not kept"},
      {"Receiving: big.bin\r\nrz: garbage on the line\r\n", 128, -1,
       "Failed: rz: garbage on the line"},
      {"", 1, -1, "Failed: The protocol driver ended with exit code 1."},
      {"", 137, -1, "Failed: The protocol driver was stopped by signal 9."},
  };
  for (const Case& c : cases) {
    WindowEnv e;
    // Leaves a partial file behind, whose size the window reports. With -1 there is none, and the
    // words say it was not kept.
    if (c.keptBytes >= 0)
      e.dir.Write("big.bin", std::string(static_cast<std::size_t>(c.keptBytes), 'k'));
    e.Say(0, c.said);
    e.fp.child.script.endMs = 1000;
    e.fp.child.script.exitCode = c.exitCode;
    const RunOutcome o = e.window.Run(e.run);
    EXPECT_EQ(o.end, RunEnd::Failed) << c.words;
    EXPECT_EQ(o.words, c.words);
    EXPECT_EQ(o.exitCode, c.exitCode);
  }
}

TEST(TransferWindow, ABoardsNameShowsAsGlyphs) {
  WindowEnv e;
  // The name contains a terminal sequence that sets a window title. Its bytes have to appear in
  // the cells as characters instead of being acted on. The literal is split after \x07 because b
  // is a hex digit.
  e.Say(0,
        "Receiving: a\x1b]0;PWNED\x07"
        "b\r\n");
  e.fp.child.script.endMs = 1000;
  e.window.Run(e.run);
  bool found = false;
  for (int row = 0; row < e.fp.video.Rows(); ++row)
    found = found || e.Row(row).find(
                         "File:      a\x1b]0;PWNED\x07"
                         "b") != std::string::npos;
  EXPECT_TRUE(found) << e.fp.video.Dump();
}

TEST(TransferWindow, WithoutFiguresTheBytesOnTheLineStandIn) {
  WindowEnv e;
  // The script prints nothing, so this count is the only figure; no total is known and none is
  // shown.
  e.fp.child.script.bytesRead = 54321;
  e.fp.child.script.endMs = 3000;
  e.Watch(2);
  e.window.Run(e.run);
  EXPECT_TRUE(e.Shown("Bytes:     54321 bytes (counted on the line)"));
}

TEST(TransferWindow, AStopRequestEndsTheDriverAndGivesTheLineBack) {
  WindowEnv e;
  e.fp.child.script.endMs = -1;
  // Thrown from inside a wait, so it leaves through Run. The line has to be given back while the
  // exception unwinds, as no code after the wait is reached.
  e.idle.steps.push_back([] { throw StopUnwind{}; });
  EXPECT_THROW(e.window.Run(e.run), StopUnwind);
  EXPECT_EQ(e.fp.fossil.childLinesEnded, std::vector<int>{1});
}

TEST(TransferWindow, ADriverThatCannotStartIsNotStarted) {
  WindowEnv e;
  // The start itself fails, which is told apart from a driver that ran and failed. The line was
  // already lent by then, so it has to be returned here as well.
  e.fp.child.result.dosError = 2;
  const RunOutcome o = e.window.Run(e.run);
  EXPECT_EQ(o.end, RunEnd::NotStarted);
  EXPECT_EQ(e.fp.fossil.childLinesEnded, std::vector<int>{1});
}

}  // namespace
}  // namespace quillon
