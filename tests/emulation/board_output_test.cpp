// What boards and hosts really send, through every emulation that reads control
// sequences: sequences end at their final byte, private ones are never requests, bells
// and tunes cannot hold the program, and 50 lines reach the emulations.
#include <gtest/gtest.h>

#include <random>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::CheckCase;
using emutest::kEsc;
using emutest::ScreenCase;
using emutest::Terminal;

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

int Tones(const RecordingSpeaker& s) {
  int n = 0;
  for (const auto& e : s.events) n += e.hz != 0;
  return n;
}

// ^V^Y around `inner`, `levels` deep, each level repeating its pattern `count` times.
std::string Nested(std::string inner, int levels, int count) {
  for (int i = 0; i < levels; ++i)
    inner = Bytes({22, 25, static_cast<int>(inner.size())}) + inner + Bytes({count});
  return inner;
}

constexpr TerminalType kSequenceTypes[] = {terminal::AnsiBbs, terminal::Ansi, terminal::Avatar,
                                           terminal::Vt100};

TEST(BoardOutput, ASequenceEndsAtAnyFinalByte) {
  const ScreenCase cases[] = {
      {.name = "cursor off and on, wrap mode: no text is lost",
       .input = "Line one\r\n" + kEsc + "[?25l Welcome to the board\r\n" + kEsc +
                "[?7h Main menu: (R)ead (P)ost",
       .x = 26,
       .y = 3,
       .row = 2,
       .rowText = " Welcome to the board"},
      {.name = "... the menu line too",
       .input = "Line one\r\n" + kEsc + "[?25l Welcome to the board\r\n" + kEsc +
                "[?7h Main menu: (R)ead (P)ost",
       .row = 3,
       .rowText = " Main menu: (R)ead (P)ost"},
      {.name = "24-bit colour is ignored",
       .input = kEsc + "[1;255;128;0tRGB",
       .x = 4,
       .row = 1,
       .rowText = "RGB",
       .attr = 7},
      {.name = "delete lines from a Unix host is a sequence, not a tune",
       .input = kEsc + "[17Mshown",
       .row = 1,
       .rowText = "shown"},
      {.name = "an intermediate byte stays in the sequence",
       .input = kEsc + "[2 qcursor",
       .row = 1,
       .rowText = "cursor"},
      {.name = "other unknown finals",
       .input = kEsc + "[2Sa" + kEsc + "[=3hb" + kEsc + "[4@c" + kEsc + "[~d",
       .row = 1,
       .rowText = "abcd"},
      {.name = "a known final after an unknown sequence works",
       .input = kEsc + "[?25l" + kEsc + "[3;7Hx",
       .x = 8,
       .y = 3},
  };
  for (TerminalType type : kSequenceTypes) {
    SCOPED_TRACE(int(type));
    for (const auto& c : cases) CheckCase(type, c);
  }
}

TEST(BoardOutput, MusicStartsOnlyRightAfterTheBracket) {
  const ScreenCase cases[] = {
      {.name = "ESC [M is a tune",
       .input = "a" + kEsc + "[MCDE\x0e" + "b",
       .row = 1,
       .rowText = "ab"},
      {.name = "ESC [1M is not: it deletes the line, the text after it shows",
       .input = "a" + kEsc + "[1MCDE\x0e" + "b",
       .row = 1,
       .rowText = "CDE\x0e"
                  "b"},
  };
  for (TerminalType type : {terminal::AnsiBbs, terminal::Ansi, terminal::Avatar}) {
    SCOPED_TRACE(int(type));
    for (const auto& c : cases) CheckCase(type, c);
  }
}

TEST(BoardOutput, APrivateMarkerIsNeverARequest) {
  struct Case {
    TerminalType type;
    std::string input, reply;
  } cases[] = {
      {terminal::Ansi, kEsc + "[?6n", ""},
      {terminal::Ansi, kEsc + "[6n", "\x1b[1;1R"},
      {terminal::Avatar, kEsc + "[?6n", ""},
      {terminal::Vt100, kEsc + "[?1;0c", ""},  // our own answer, echoed back
      {terminal::Vt100, kEsc + "[>c", ""},
      {terminal::Vt100, kEsc + "[?6n", ""},
      {terminal::Vt100, kEsc + "[?5n", ""},
      {terminal::Vt100, kEsc + "[c", "\x1b[?1;0c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(1));
    CheckCase(c.type, {.name = "request", .input = c.input, .reply = c.reply});
  }
}

// A board that echoes everything it gets: one answer, and the exchange stops.
TEST(BoardOutput, AnEchoingBoardGetsOneAnswer) {
  for (TerminalType type : kSequenceTypes) {
    Terminal t(type);
    std::string toSend = type == terminal::Vt100 ? kEsc + "[c" : kEsc + "[6n";
    int answers = 0;
    for (int round = 0; round < 100 && !toSend.empty(); ++round) {
      t.Feed(toSend);
      toSend = t.Reply();
      answers += !toSend.empty();
    }
    EXPECT_EQ(answers, 1) << int(type);
  }
}

// The streams that once froze the program. With the sound on they end within a second
// of virtual time (a tune within one note's limit); with it off nothing waits at all.
TEST(BoardOutput, BellsAndTunesCostBoundedTime) {
  std::mt19937 random(11);
  std::string noise(100000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  struct Case {
    const char* name;
    TerminalType type;
    std::string input;
    std::int64_t maxMs;  // with the sound on
  } cases[] = {
      {"^Y repeats 255 bells", terminal::Avatar, Bytes({25, 7, 255}), 1000},
      {"nested repeats of bells", terminal::Avatar, Nested("\a", 3, 255), 1000},
      {"nested repeats of bell repeats", terminal::Avatar, Nested(Bytes({25, 7, 255}), 2, 255),
       1000},
      {"a page of bells", terminal::Ansi, std::string(2000, '\a'), 1000},
      {"bells in VT100", terminal::Vt100, std::string(2000, '\a'), 1000},
      {"bells in VT52", terminal::Vt52, std::string(2000, '\a'), 1000},
      {"bells in TTY", terminal::Tty, std::string(2000, '\a'), 1000},
      {"random bytes", terminal::Avatar, noise, 1000},
      {"a note of hours", terminal::Ansi, kEsc + "[MT1L1MLC.........D\x01", 2000},
      {"repeated notes", terminal::Avatar, kEsc + "[M" + Nested("L1C", 3, 255) + "\x01", 27000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool audible : {true, false}) {
      Terminal t(c.type);
      t.fp.speaker.audible = audible;
      t.Feed(c.input + "ok");
      EXPECT_LE(t.fp.clock.MonotonicMs(), audible ? c.maxMs : 0);
      if (!audible) {
        EXPECT_EQ(Tones(t.fp.speaker), 0);
      }
    }
  }
}

TEST(BoardOutput, ALongTuneIsCutAndTheNextOneSoundsLater) {
  Terminal t(terminal::Ansi);
  // 40 whole notes of 2 s each: 20 s of music at a stretch and what refills meanwhile,
  // then the budget is spent and the rest of the tune is dropped.
  t.Feed(kEsc + "[MT120L1" + std::string(40, 'C') + "\x01");
  const std::int64_t played = t.fp.clock.MonotonicMs();
  EXPECT_GE(played, 20000);
  EXPECT_LE(played, 27000);
  // A minute later there is time for a tune again.
  t.fp.clock.AdvanceMs(60000);
  const std::size_t before = t.fp.speaker.events.size();
  t.Feed(kEsc + "[MT120L4CD\x01");
  EXPECT_GT(t.fp.speaker.events.size(), before);
  EXPECT_EQ(t.fp.clock.MonotonicMs(), played + 60000 + 500);
}

TEST(BoardOutput, MutedRunsHaveNoBellAndNoMusic) {
  for (TerminalType type = terminal::Debug; type <= terminal::Vt52; ++type) {
    Terminal t(type);
    t.emu->sound().muted = true;
    t.emu->SelectEmulation(type);  // a reset allows the bell flag again; muted stays
    t.Feed("\a" + kEsc + "[MT120CDE\x01");
    EXPECT_EQ(Tones(t.fp.speaker), 0) << int(type);
    EXPECT_EQ(t.fp.clock.MonotonicMs(), 0) << int(type);
  }
}

// An idle wait that wakes every 10 ms, as the real one does when input arrives, and at
// a given time types a key or, as a signal does, throws the stop request.
class WakeAt final : public Idle {
 public:
  WakeAt(VirtualClock& clock, ScriptedKeyboard& keyboard, std::int64_t atMs, bool stop)
      : clock_(clock), keyboard_(keyboard), atMs_(atMs), stop_(stop) {}
  void Wait(int maxMs) override {
    clock_.AdvanceMs(maxMs < 10 ? maxMs : 10);
    if (clock_.MonotonicMs() < atMs_ || done_) return;
    done_ = true;
    if (stop_) throw StopUnwind{};
    keyboard_.Type('k');
  }

 private:
  VirtualClock& clock_;
  ScriptedKeyboard& keyboard_;
  std::int64_t atMs_;
  bool stop_, done_ = false;
};

TEST(BoardOutput, AKeyEndsATuneAndTheNextTunePlays) {
  FakePlatform fp;
  WakeAt idle(fp.clock, fp.keyboard, 300, false);
  Platform p{fp.clock, fp.video,   fp.console, fp.keyboard, fp.fossil,
             idle,     fp.speaker, fp.child,   fp.dos};
  fp.console.SetWindow(1, 1, 80, 24);
  Emulations emu(p);
  auto feed = [&emu](const std::string& bytes) {
    for (char c : bytes) emu.EmuPutChar(static_cast<std::uint8_t>(c));
  };
  feed(kEsc + "[MT1L1MLC.........DEFGAB\x01" + "after");
  EXPECT_EQ(fp.clock.MonotonicMs(), 300);
  ASSERT_FALSE(fp.speaker.events.empty());
  EXPECT_EQ(fp.speaker.events.back().hz, 0);  // silent again
  EXPECT_EQ(fp.video.RowText(0).substr(0, 5), "after");
  EXPECT_EQ(fp.keyboard.Pending(), 1u);  // the key is left for the program
  fp.keyboard.ReadKeyWord();
  feed(kEsc + "[MT120L4CD\x01");
  EXPECT_EQ(fp.clock.MonotonicMs(), 800);
}

TEST(BoardOutput, AStopRequestLeavesATuneSilent) {
  FakePlatform fp;
  WakeAt idle(fp.clock, fp.keyboard, 300, true);
  Platform p{fp.clock, fp.video,   fp.console, fp.keyboard, fp.fossil,
             idle,     fp.speaker, fp.child,   fp.dos};
  fp.console.SetWindow(1, 1, 80, 24);
  Emulations emu(p);
  const std::string bytes = kEsc + "[MT1L1MLCD";
  EXPECT_THROW(for (char c : bytes) emu.EmuPutChar(static_cast<std::uint8_t>(c)), StopUnwind);
  EXPECT_EQ(fp.clock.MonotonicMs(), 300);
  ASSERT_FALSE(fp.speaker.events.empty());
  EXPECT_EQ(fp.speaker.events.back().hz, 0);
}

void FiftyLines(Terminal& t) {
  t.fp.video.SetRows(50);
  t.fp.console.SetWindow(1, 1, 80, 49);
}

TEST(BoardOutput, FiftyLinesReachTheEmulations) {
  const ScreenCase cases[] = {
      {.name = "row 40", .input = kEsc + "[40;5H", .x = 5, .y = 40},
      {.name = "down to row 49", .input = kEsc + "[99B", .y = 49},
      {.name = "report from row 49",
       .input = kEsc + "[49;1H" + kEsc + "[6n",
       .reply = "\x1b[49;1R"},
  };
  for (TerminalType type : kSequenceTypes) {
    SCOPED_TRACE(int(type));
    for (const auto& c : cases) CheckCase(type, c, FiftyLines);
    // Row 50 is the status line: a position there is ignored, or in VT100 (as a VT100
    // does with any position off its screen) the last row of the area.
    const bool vt100 = type == terminal::Vt100;
    CheckCase(type,
              {.name = "row 50 is the status line", .input = kEsc + "[50;1H", .y = vt100 ? 49 : 1},
              FiftyLines);
    // Selected in 50 lines, back to 25: row 40 is outside again.
    Terminal t(type);
    FiftyLines(t);
    t.emu->SelectEmulation(type);
    t.fp.video.SetRows(25);
    t.fp.console.SetWindow(1, 1, 80, 24);
    t.Feed(kEsc + "[40;5H" + kEsc + "[3;3H" + kEsc + "[40;5H");
    EXPECT_EQ(t.X(), vt100 ? 5 : 3);
    EXPECT_EQ(t.Y(), vt100 ? 24 : 3);
  }
}

TEST(BoardOutput, AvatarRectanglesAreClippedToTheArea) {
  struct Case {
    const char* name;
    std::string cmd;
    std::string firsts;  // first letter of rows 1..24
  } cases[] = {
      {"scroll up reaching row 25", Bytes({22, 10, 1, 2, 1, 25, 80}), "acdefghijklmnopqrstuvwx "},
      {"scroll down reaching column 200", Bytes({22, 11, 1, 22, 1, 24, 200}),
       "abcdefghijklmnopqrstu vw"},
      {"scroll wholly below the area", Bytes({22, 10, 1, 30, 1, 40, 80}),
       "abcdefghijklmnopqrstuvwx"},
      {"clear reaching below the area", "\x1b[20;1H" + Bytes({22, 12, 7, 10, 3}),
       "abcdefghijklmnopqrs     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal t(terminal::Avatar);
    t.FillRows();
    for (int col = 0; col < 80; ++col) t.fp.video.Put(col, 24, '=', 0x1F);
    t.Feed(c.cmd);
    std::string firsts;
    for (int y = 1; y <= 24; ++y) firsts += static_cast<char>(t.At(1, y).ch);
    EXPECT_EQ(firsts, c.firsts);
    EXPECT_EQ(t.Row(25), std::string(80, '='));
    EXPECT_EQ(t.At(5, 1).ch, 'a');  // the rest of row 1 is untouched
  }
}

}  // namespace
}  // namespace quillon
