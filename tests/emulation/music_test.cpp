/*
 * Plays tunes embedded in ANSI output and compares the speaker's events and the fake clock with
 * the expected pitch and timing. ESC [ M opens a tune and 0Eh closes it. A note is held back until
 * a following character shows that no length, dot or sharp belongs to it, so the tunes end in an
 * extra note that is not heard. Octave, tempo, length and articulation live in the player between
 * characters.
 */
#include "emulation/music.h"

#include <gtest/gtest.h>

#include <vector>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::Terminal;
using Events = std::vector<std::pair<int, std::int64_t>>;  // (Hz or 0, at ms)

Events Played(Terminal& t) {
  Events out;
  for (const auto& e : t.fp.speaker.events) out.emplace_back(e.hz, e.atMs);
  return out;
}

TEST(Music, TuneThroughAnsiPlaysEachNoteWhenTheNextArrives) {
  Terminal t(terminal::Ansi);
  // C and D take 500 ms in all, so they start at 0 and 500. The closing 0Eh logs the last silence
  // at 1000 and leaves E pending.
  t.Feed("\x1b[M T120 O3 L4 C D E\x0e");
  // Normal articulation: 7/8 of 500 ms sounds; E waits for a following character.
  EXPECT_EQ(Played(t), (Events{{523, 0}, {0, 438}, {587, 500}, {0, 938}, {0, 1000}}));
  EXPECT_EQ(t.Row(1), "");
  t.Feed("x");
  EXPECT_EQ(t.Row(1), "x");
}

TEST(Music, PendingNotePlaysWithTheNextTune) {
  Terminal t(terminal::Ansi);
  t.Feed("\x1b[MC\x0e");
  // The end of the tune logs a silence but does not play C. The held note outlives the tune and
  // sounds when the D of the next one arrives.
  EXPECT_EQ(Played(t), (Events{{0, 0}}));
  t.Feed("\x1b[MD");
  EXPECT_EQ(Played(t), (Events{{0, 0}, {523, 0}, {0, 438}}));
}

TEST(Music, ArticulationStyles) {
  struct Case {
    const char* tune;
    Events events;
  };
  const Case cases[] = {
      {"MSCD", {{523, 0}, {0, 375}}},      // staccato: 6/8 sounds
      {"MLCDE", {{523, 0}, {587, 500}}},   // legato: no break between notes
      {"MLMNCD", {{523, 0}, {0, 438}}},    // back to normal
      {"MSMBMFCD", {{523, 0}, {0, 375}}},  // B and F change nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tune);
    Terminal t(terminal::Ansi);
    t.Feed(std::string("\x1b[M") + c.tune);
    EXPECT_EQ(Played(t), c.events);
  }
}

TEST(Music, NoteLengthsPitchesAndRefusedValues) {
  struct Case {
    const char* tune;  // the last letter only closes the note before it
    int hz;            // 0: no tone at all
    std::int64_t totalMs;
  };
  // At tempo 120 a quarter is 500 ms, so C8 takes 250. A dot multiplies by 1.5 each time: 750,
  // then 1125. Refused numbers leave the default in force, and a lower-case c adds no note, so
  // "cCD" still lasts 500.
  const Case cases[] = {
      {"C8D", 523, 250},    {"C4.D", 523, 750}, {"C4..D", 523, 1125},   {"L8CD", 523, 250},
      {"T60CD", 523, 1000}, {"C#8D", 554, 250}, {"C+D", 554, 500},      {"D-D", 554, 500},
      {"C-D", 494, 500},    {"B#D", 1047, 500}, {"O0C#D", 70, 500},     {"O6BD", 7902, 500},
      {"O2AD", 440, 500},   {"<CD", 262, 500},  {">CD", 1047, 500},     {"T0CD", 523, 500},
      {"LCD", 523, 500},    {"L0CD", 523, 500}, {"T99999CD", 523, 500}, {"C99999D", 523, 500},
      {"cCD", 523, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tune);
    Terminal t(terminal::Ansi);
    t.Feed(std::string("\x1b[M") + c.tune);
    const Events e = Played(t);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front().first, c.hz);
    // The clock counts the whole note, including the silent part that normal articulation leaves
    // at its end: 500 here, although the tone stops at 438.
    EXPECT_EQ(t.fp.clock.MonotonicMs(), c.totalMs);
  }
}

TEST(Music, OutsideTheTableIsARestOfTheSameLength) {
  // These notes fall just below octave 0, just above octave 6, or in an octave the table lacks;
  // four steps up from the default 3 give 7.
  const char* tunes[] = {"O0C-D", "O6B#D", "O7CD", "O~CD", ">>>>CD"};
  for (const char* tune : tunes) {
    SCOPED_TRACE(tune);
    Terminal t(terminal::Ansi);
    t.Feed(std::string("\x1b[M") + tune);
    for (const auto& e : t.fp.speaker.events) EXPECT_EQ(e.hz, 0);
    EXPECT_EQ(t.fp.clock.MonotonicMs(), 500);
  }
}

TEST(Music, PauseSoundsNothing) {
  Terminal t(terminal::Ansi);
  t.Feed("\x1b[MP4C");
  // A rest is split 7/8 to 1/8 like a note, hence the single silence at 438 and the clock at 500.
  EXPECT_EQ(Played(t), (Events{{0, 438}}));
  EXPECT_EQ(t.fp.clock.MonotonicMs(), 500);
}

TEST(Music, OctaveStepsStopAtTheEnds) {
  Terminal t(terminal::Ansi);
  t.Feed("\x1b[M>>>>>>>>");
  EXPECT_EQ(t.emu->music().octave(), 8);
  // No new ESC [ M is needed, because the tune above was not closed. Twelve steps down from 8
  // would pass 0, so this reaches the lower stop.
  t.Feed(std::string(12, '<'));
  EXPECT_EQ(t.emu->music().octave(), 0);
}

TEST(Music, SilencedBellSwallowsTheTune) {
  Terminal t(terminal::Ansi);
  t.emu->SetRemoteBell(false);
  t.Feed(
      "\x1b[MT120CDE\x0e"
      "ok");
  for (const auto& e : t.fp.speaker.events) EXPECT_EQ(e.hz, 0);
  // A silenced tune takes no time either: its notes are read and dropped without waiting, and text
  // after 0Eh is drawn again.
  EXPECT_EQ(t.fp.clock.MonotonicMs(), 0);
  EXPECT_EQ(t.Row(1), "ok");
}

TEST(Music, SelectionResetsThePlayer) {
  Terminal t(terminal::Ansi);
  t.Feed("\x1b[MO5T200L8\x0e");
  t.emu->SelectEmulation(terminal::Ansi);
  EXPECT_EQ(t.emu->music().octave(), 3);
  EXPECT_EQ(t.emu->music().tempo(), 120);
  EXPECT_EQ(t.emu->music().length(), 4);
}

TEST(Music, FrequencyTable) {
  // The arguments are octave and semitone, with C as 1 and B as 12. Semitones 0 and 13 and octave
  // 7 lie outside and give 0, which the player treats as a rest.
  EXPECT_EQ(MusicPlayer::Frequency(0, 1), 65);
  EXPECT_EQ(MusicPlayer::Frequency(0, 2), 70);
  EXPECT_EQ(MusicPlayer::Frequency(0, 7), 93);
  EXPECT_EQ(MusicPlayer::Frequency(3, 12), 987);
  EXPECT_EQ(MusicPlayer::Frequency(4, 10), 1760);
  EXPECT_EQ(MusicPlayer::Frequency(6, 12), 7902);
  EXPECT_EQ(MusicPlayer::Frequency(0, 0), 0);
  EXPECT_EQ(MusicPlayer::Frequency(6, 13), 0);
  EXPECT_EQ(MusicPlayer::Frequency(7, 1), 0);
}

}  // namespace
}  // namespace quillon
