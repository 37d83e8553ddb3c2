/*
 * Checks what Emulations does across terminal types: selection, the bell, replies, and the plain
 * Debug and TTY output. Bytes go in through Terminal::Feed, and the results are read back from the
 * fake screen, the speaker's event list, the captured text and the reply hooks. Several tests put
 * state into one emulation and then select another, so the order of feeding and selecting is what
 * they test.
 */
#include "emulation/emulations.h"

#include <gtest/gtest.h>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::Terminal;

// Speaker events with 0 Hz are silences, so a bell that is off may still log events and yet count
// as 0 tones here.
int Tones(const Terminal& t) {
  int n = 0;
  for (const auto& e : t.fp.speaker.events) n += e.hz != 0;
  return n;
}

TEST(Emulations, StartsAsAnsi) {
  Terminal t(terminal::Ansi);
  Emulations fresh(t.fp.platform);
  EXPECT_EQ(fresh.current(), terminal::Ansi);
  EXPECT_STREQ(fresh.CurrentName(), "ANSI     ");
}

TEST(Emulations, BellSweepRisesFrom1000To3000Hz) {
  Terminal t(terminal::Tty);
  t.Feed("\a");
  const auto& e = t.fp.speaker.events;
  // One silence, 2001 tones from 1000 to 3000 Hz in steps of 1, and a closing silence: 1 + 2001 +
  // 1 = 2003.
  ASSERT_EQ(e.size(), 2003u);
  EXPECT_EQ(e.front().hz, 0);
  EXPECT_EQ(e[1].hz, 1000);
  EXPECT_EQ(e[2001].hz, 3000);
  EXPECT_EQ(e.back().hz, 0);
  EXPECT_EQ(t.Row(1), "");
}

TEST(Emulations, SilencedBellInEveryTypeUntilTheTypeIsChosenAgain) {
  for (TerminalType type = 1; type <= 7; ++type) {
    SCOPED_TRACE(int(type));
    Terminal t(type);
    t.emu->SetRemoteBell(false);
    t.Feed("\a");
    EXPECT_EQ(Tones(t), 0);
    // A reset allows the bell again; Debug and TTY have none, so theirs stays off.
    t.emu->SelectEmulation(type);
    t.Feed("\a");
    EXPECT_EQ(Tones(t), type <= terminal::Tty ? 0 : 2001);
    EXPECT_EQ(t.fp.video.Beeps(), 0u);
  }
}

TEST(Emulations, TtyAfterAnsiShowsEscapeSequencesRaw) {
  Terminal t(terminal::Ansi);
  // Leaves a sequence half read, so the switch to TTY happens while ANSI is still waiting for its
  // end.
  t.Feed("\x1b[");
  t.emu->SelectEmulation(terminal::Tty);
  t.Feed("\x1b[1mA");
  EXPECT_EQ(t.Row(1), "\x1b[1mA");
  EXPECT_EQ(t.Attr(), 7);
  EXPECT_EQ(t.captured, "");  // ANSI's capture no longer fills
}

TEST(Emulations, TtyControls) {
  struct Case {
    const char* name;
    int startX;
    std::string input;
    int x, y;
    std::string row1, row2;
  };
  const Case cases[] = {
      {"tab at 76: five blanks fill 76-80, three wrap", 76, "\t", 4, 2, "", ""},
      {"NUL ignored, BS not destructive", 1, std::string("ab\0\b", 4), 2, 1, "ab", ""},
      {"form feed clears", 1, "ab\r\ncd\x0c", 1, 1, "", ""},
      {"CR LF and other controls", 1, "a\x01\r\nb", 2, 2, "a\x01", "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal t(terminal::Tty);
    t.Goto(c.startX, 1);
    t.Feed(c.input);
    EXPECT_EQ(t.X(), c.x);
    EXPECT_EQ(t.Y(), c.y);
    // The tab case starts at column 76 and leaves row 1 blank, so its proof is the cursor: 76 + 8
    // cells runs past column 80 to column 4 of row 2.
    if (c.startX == 1) {
      EXPECT_EQ(t.Row(1), c.row1);
    }
    EXPECT_EQ(t.Row(2), c.row2);
  }
}

TEST(Emulations, DebugShowsControlCodesAsNumbers) {
  Terminal t(terminal::Debug);
  t.Feed(std::string("\r\nA\0\x1f", 5));
  EXPECT_EQ(t.Row(1), "#13#10A#0#31");
  // The six cells of "#13#10" come first, which puts the A, in attribute 15, at cell 7.
  const std::uint8_t attrs[] = {8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.At(i + 1, 1).attr, attrs[i]) << i;
  EXPECT_EQ(t.Attr(), 8);  // left as set
}

TEST(Emulations, DebugWrapsInsteadOfBreakingLines) {
  Terminal t(terminal::Debug);
  for (int i = 0; i < 27; ++i) t.Feed("\r");  // 27 x "#13" = 81 cells
  EXPECT_EQ(t.Y(), 2);
  EXPECT_EQ(t.X(), 2);
}

TEST(Emulations, ExternalKeepsThePreviousEmulationDrawingButNeverAnswers) {
  Terminal t(terminal::Ansi);
  t.emu->SelectEmulation(terminal::External);
  EXPECT_EQ(t.emu->current(), terminal::External);
  EXPECT_STREQ(t.emu->CurrentName(), "EXTERNAL ");
  t.Feed("ab\x1b[5;10H\x1b[6n");
  EXPECT_EQ(t.Row(1), "ab");
  EXPECT_EQ(t.X(), 10);
  EXPECT_EQ(t.captured, "ab");
  EXPECT_FALSE(t.emu->EmuReplyPending());
  EXPECT_EQ(t.emu->EmuTakeReply(), "\x1b[5;10R");  // the previous take-reply hook stays
}

TEST(Emulations, DebugAndTtyNeverAnswer) {
  for (TerminalType type : {terminal::Debug, terminal::Tty}) {
    // VT52 answers ESC Z, so a reply is already waiting when the type changes; it must not
    // survive, and the second ESC Z must not raise one.
    Terminal t(terminal::Vt52);
    t.Feed("\x1bZ");
    t.emu->SelectEmulation(type);
    t.Feed("\x1bZ");
    EXPECT_FALSE(t.emu->EmuReplyPending());
  }
}

TEST(Emulations, SelectionKeepsScreenAndAttribute) {
  Terminal t(terminal::Ansi);
  t.Feed("hello\x1b[1;33m");
  t.emu->SelectEmulation(terminal::Vt100);
  EXPECT_EQ(t.Row(1), "hello");
  EXPECT_EQ(t.Attr(), 14);
  t.emu->SelectEmulation(0);  // not a type: nothing changes
  EXPECT_EQ(t.emu->current(), terminal::Vt100);
}

TEST(Emulations, SetRemoteBellResetsTheMusicPlayer) {
  Terminal t(terminal::Ansi);
  // Moves octave and tempo off their defaults of 3 and 120; otherwise the checks below would pass
  // without a reset.
  t.Feed("\x1b[MO5T90\x0e");
  t.emu->SetRemoteBell(true);
  EXPECT_EQ(t.emu->music().octave(), 3);
  EXPECT_EQ(t.emu->music().tempo(), 120);
}

}  // namespace
}  // namespace quillon
