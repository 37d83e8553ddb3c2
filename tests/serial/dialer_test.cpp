/*
 * Runs the dialer against a scripted modem and a simulated clock, keyboard and screen, and checks
 * what is sent, when, and what the session holds afterwards. Env wires the program's parts
 * together and hands every byte sent to ScriptedModem, which records dial commands and puts the
 * next answer on the line. A test fills phonebook entries, answers and keys first, then calls
 * Dial, which returns only when the run is over. Keys that must arrive in the middle of a run are
 * therefore typed from idle callbacks. Waiting costs simulated time only, so pauses can be
 * measured between recorded dials.
 */
#include "serial/dialer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fake_platform.h"
#include "screen/utils.h"
#include "screen_env.h"
#include "serial/fossil_ops.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A Hayes modem on the scripted line: "AT" gets OK, each dial command the next scripted
// answer; a CONNECT raises the carrier, a DTR drop hangs up.
struct ScriptedModem {
  // One answer is used up per dial command, an empty string included, which stands for a modem
  // that stays silent. Once the queue is empty, further dials get no answer either.
  std::deque<std::string> answers;
  std::vector<std::string> dials;
  std::vector<std::int64_t> dialMs;
  std::function<void()> afterDial;  // runs once the answer is on the line
  std::string line;
  // Must be set before the first dial command, which reads the time through it; Env's constructor
  // does so.
  const Clock* clock = nullptr;

  // Bytes collect until a carriage return completes the command. Commands other than a dial or a
  // plain AT get no reply, so whoever waits for one runs into its own time limit.
  void operator()(ScriptedFossil& f, std::uint8_t b) {
    if (b != '\r') {
      line.push_back(static_cast<char>(b));
      return;
    }
    if (line.rfind("ATD", 0) == 0) {
      dials.push_back(line);
      dialMs.push_back(clock->MonotonicMs());
      const std::string answer = answers.empty() ? "" : answers.front();
      if (!answers.empty()) answers.pop_front();
      f.Say(answer);
      // The carrier is up as soon as the answer is queued, before the dialer has read the CONNECT
      // text.
      if (answer.find("CONNECT") != std::string::npos) f.carrier = true;
      if (afterDial) afterDial();
    } else if (line == "AT") {
      f.Say("OK\r\n");
    }
    // Cleared after every command, known or not, or the next one would be appended to it and no
    // longer match.
    line.clear();
  }
};

// Members are built in the order they are declared, and modem, menus and the dialer's context take
// references to members above them, so moving a declaration can pass on an object that is not
// built yet.
struct Env : ScreenEnv {
  TempDir tmp{"dialer"};
  std::string dir = tmp.dir();
  SessionState session;
  Configuration config;
  Emulations emulations{p};
  ModemControl modem{p, session, config.rec(), wm};
  PendingFeatures pending;
  TriggerSet autodetect;
  MenuBar menus{wm, config, autodetect, pending};
  KeyTable keys{fp.dos};
  SessionLog log{fp.clock, fp.console, fp.dos};
  std::unique_ptr<Phonebook> pb;
  PhonebookEntry current{};
  std::unique_ptr<Dialer> dialer;
  ScriptedModem line;

  Env() {
    fp.clock.Set(2026, 12, 21, 10, 0, 0);
    fp.console.SetWindow(1, 1, 80, 24);
    // The defaults come before LoadModemResults, which takes the result strings from the
    // configuration at the moment it is called; later changes do not reach it.
    SetConfigDefaults(config.block, dir, nullptr);
    log.SetDir(dir);
    keys.KeyTableInit(dir);
    menus.BuildMenus();
    menus.BuildIemsiMenu();
    modem.LoadModemResults();
    pb = std::make_unique<Phonebook>(wm, config, menus, emulations, modem, dir);
    pb->LoadPhonebook(dir + kPhonebookFileName);
    dialer = std::make_unique<Dialer>(
        DialerContext{p, session, config, wm, emulations, modem, menus, keys, log, *pb, current});
    line.clock = &fp.clock;
    // The callback keeps a pointer to this Env, so the object must stay where it was built.
    fp.fossil.responder = [this](ScriptedFossil& f, std::uint8_t b) { line(f, b); };
    // With the alarm on, a successful dial plays tones for about three simulated seconds; only the
    // test of the alarm wants that.
    session.alarm = false;
  }

  // Replaces the whole entry with fresh defaults and returns a reference, so a test can go on to
  // set a speed, key file or terminal type.
  PhonebookEntry& Board(int i, const std::string& number, bool tagged = false) {
    PhonebookEntry& e = pb->image.entries[i];
    e = NewEntry(config.rec());
    e.Name = "Board " + number;
    e.Number = number;
    e.Tagged = tagged;
    return e;
  }
  // Enter on the entry at the cursor, then the whole run.
  bool DialFrom(int cursor) {
    pb->cursor = static_cast<std::uint16_t>(cursor);
    fp.keyboard.Type("\r");
    return dialer->Dial(true);
  }
  // At the first wait that finds text on the screen: keeps the screen, then types.
  void When(const char* text, std::string& screen, const char* keys) {
    // A step that does not find the text queues itself again for a later wait, so the test need
    // not know how many waits come before the question. The screen string is held by reference and
    // must outlive the run.
    idle.steps.push_back([this, text, &screen, keys] {
      if (fp.video.Dump().find(text) == std::string::npos) return When(text, screen, keys);
      screen = fp.video.Dump();
      fp.keyboard.Type(keys);
    });
  }
  // A log that was never written reads as an empty string, which tests use to show that nothing
  // was logged.
  std::string Log() const {
    std::ifstream f(dir + "Quillon.log", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST(Dialer, TaggedEntriesAreTriedInTurnAfterTheCursorWithTheirPauses) {
  Env e;
  e.Board(2, "two", true);
  e.Board(5, "five", true);
  e.Board(9, "nine", true);
  // Dialling starts behind the cursor at 5, so nine is first; the search then wraps round to two,
  // five and nine again. The answers are consumed in that order: nine is busy once and connects on
  // its second turn.
  e.line.answers = {"BUSY\r\n", "NO CARRIER\r\n", "NO ANSWER\r\n", "CONNECT 2400/ARQ\r\n"};
  EXPECT_FALSE(e.DialFrom(5));
  EXPECT_EQ(e.line.dials,
            (std::vector<std::string>{"ATDPnine", "ATDPtwo", "ATDPfive", "ATDPnine"}));
  EXPECT_EQ(e.dialer->tries, 4);
  const std::vector<std::int64_t>& t = e.line.dialMs;
  ASSERT_EQ(t.size(), 4u);
  EXPECT_GE(t[1] - t[0], 5000);  // BUSY: the redial time (5 s)
  EXPECT_LT(t[2] - t[1], 2000);  // NO CARRIER: DTR dropped, at once again
  EXPECT_GE(t[2] - t[1], 1200);
  // NO ANSWER is followed by the redial pause just as BUSY is.
  EXPECT_GE(t[3] - t[2], 5000);
  EXPECT_TRUE(e.fp.fossil.dtr);
  // Only the board that answered leaves the queue, with today's date.
  EXPECT_FALSE(e.pb->image.entries[9].Tagged.get());
  EXPECT_EQ(e.pb->image.entries[9].LastCalled.str(), "21-Dec");
  EXPECT_TRUE(e.pb->image.entries[2].Tagged.get());
  EXPECT_TRUE(e.pb->image.entries[5].Tagged.get());
  EXPECT_TRUE(e.pb->image.entries[5].LastCalled.empty());
  EXPECT_EQ(e.pb->cursor, 9);
  EXPECT_TRUE(e.pb->changed);
  EXPECT_EQ(e.current.Name.str(), "Board nine");
  EXPECT_EQ(e.session.realSpeed, 2400);
  EXPECT_TRUE(e.dialer->errorFree);
  // The text behind CONNECT is kept with its leading blank and without the line end, the same form
  // ParseConnectLine is tested with below.
  EXPECT_EQ(e.session.lastResult, " 2400/ARQ");
  const std::string log = e.Log();
  EXPECT_NE(log.find("> 10:00:"), std::string::npos) << log;
  EXPECT_NE(log.find("  START: " + LogStamp(e.fp.clock).substr(0, 8)), std::string::npos) << log;
  EXPECT_NE(log.find(" nine\r\n> "), std::string::npos) << log;
  EXPECT_NE(log.find("  CONNECT: Board nine\r\n"), std::string::npos) << log;
}

TEST(Dialer, WithoutTagsTheChosenEntryIsRedialledAndRingingKeepsWaiting) {
  Env e;
  e.Board(4, "four");
  // RINGING, even twice, is no final result: the second attempt goes on to its CONNECT, so two
  // dials are enough.
  e.line.answers = {"BUSY\r\n", "RINGING\r\nRINGING\r\nCONNECT 1200\r\n"};
  EXPECT_FALSE(e.DialFrom(4));
  EXPECT_EQ(e.line.dials, (std::vector<std::string>{"ATDPfour", "ATDPfour"}));
  EXPECT_EQ(e.session.realSpeed, 1200);
  EXPECT_FALSE(e.dialer->errorFree);
}

TEST(Dialer, SpaceHangsUpAndRedialsEscGivesUpWithoutALogLine) {
  Env e;
  e.Board(0, "zero");
  e.line.answers = {"RINGING\r\n", "BUSY\r\n"};
  int dtrBefore = 0;
  // While the first attempt waits after RINGING: Space. In the pause after BUSY: Esc.
  e.line.afterDial = [&e, &dtrBefore] {
    dtrBefore = e.fp.fossil.dtrChanges;
    // The modem has already recorded the dial, so a size of 1 means the first attempt.
    const char key = e.line.dials.size() == 1 ? ' ' : '\x1b';
    e.idle.onIdle = [&e, key] { e.fp.keyboard.Type(static_cast<std::uint8_t>(key)); };
  };
  const std::string before = e.fp.video.Dump();
  EXPECT_FALSE(e.DialFrom(0));
  EXPECT_EQ(e.line.dials.size(), 2u);
  EXPECT_EQ(e.dialer->tries, 2);
  EXPECT_GE(e.fp.fossil.dtrChanges, 2);  // dropped and raised after Space
  EXPECT_EQ(e.Log(), "");
  EXPECT_FALSE(e.fp.fossil.carrier);
  EXPECT_EQ(e.fp.video.Dump(), before);  // the dialing window is gone
}

TEST(Dialer, TheDialingWindowShowsTheAttempt) {
  Env e;
  e.Board(3, "127.0.0.1:2323").Speed = 2400;
  e.line.answers = {"RINGING\r\n"};
  std::string screen;
  e.line.afterDial = [&e, &screen] {
    // The window exists only during the run, so its picture is taken at an idle moment, and Esc
    // then ends the run.
    e.idle.onIdle = [&e, &screen] {
      screen = e.fp.video.Dump();
      e.fp.keyboard.Type(key::Esc);
    };
  };
  EXPECT_FALSE(e.DialFrom(3));
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 19u);
  EXPECT_NE(rows[5].find("(Dialing number)"), std::string::npos) << screen;
  // Row 0 is the title line of the window and column 10 its first inner column, so row(2) is
  // screen row 7.
  const auto row = [&rows](int r) { return rows[5 + r].substr(10); };
  EXPECT_EQ(row(2).substr(0, 30), " Dialing: Board 127.0.0.1:2323") << screen;
  EXPECT_EQ(row(3).substr(0, 25), " Number : 127.0.0.1:2323 ") << screen;
  EXPECT_EQ(row(4).substr(0, 15), " Baud   : 2400 ") << screen;
  EXPECT_EQ(row(6).substr(0, 12), " Try    : 1 ") << screen;
  EXPECT_EQ(row(7).substr(0, 18), " Started: 10:00:00") << screen;
  EXPECT_EQ(row(8).substr(0, 11), " Current: 1") << screen;
  EXPECT_EQ(row(10).substr(0, 11), " Result :  ") << screen;  // RINGING cleared it
  EXPECT_NE(screen.find(" Press [ESC] to abort, [SPACE] to continue.."), std::string::npos)
      << screen;
}

TEST(Dialer, ASilentModemEndsTheAttemptAfterTheLimit) {
  Env e;
  e.Board(0, "quiet");
  // The empty first answer makes the first attempt run to its limit; the CONNECT lets the second
  // one end the test.
  e.line.answers = {"", "CONNECT 2400\r\n"};
  EXPECT_FALSE(e.DialFrom(0));
  ASSERT_EQ(e.line.dialMs.size(), 2u);
  const std::int64_t gap = e.line.dialMs[1] - e.line.dialMs[0];
  EXPECT_GE(gap, kResultWaitSeconds * 1000);
  // Three more seconds are allowed for everything that happens between giving up and the next dial
  // command.
  EXPECT_LT(gap, kResultWaitSeconds * 1000 + 3000);
}

TEST(Dialer, ConnectLineGivesSpeedAndErrorCorrection) {
  // Speed and protocol are judged separately: " FAST/ARQ" has no number and gives speed 0, yet ARQ
  // is in the list and counts as error correction. V42BIS is not listed, so " 9600/V42BIS" gives
  // 9600 without it.
  struct Case {
    const char* rest;
    std::int32_t speed;
    bool errorFree;
  } cases[] = {
      {" 2400/ARQ", 2400, true},     {" 14400/ARQ/V32/LAPM", 14400, true},
      {" 9600/V42BIS", 9600, false}, {" 2400/MNP", 2400, true},
      {" 2400/ / ", 2400, false},  // a blank names no protocol
      {" 19200 ", 19200, false},     {"", 0, false},
      {" FAST/ARQ", 0, true},
  };
  for (const Case& c : cases) {
    const ConnectReport r = ParseConnectLine(c.rest, "ARQ MNP");
    EXPECT_EQ(r.speed, c.speed) << c.rest;
    EXPECT_EQ(r.errorFree, c.errorFree) << c.rest;
  }
}

TEST(Dialer, TheConnectionsSpeedIsTakenOverAsConfigured) {
  // The values before the call are the adjust switch, the configured speed, the session's speed
  // and the entry's. Without adjusting, CONNECT 14400 changes only realSpeed: the line stays at
  // 2400 and the session takes the entry's 9600.
  struct Case {
    bool adjust;
    std::int32_t configured, before, entry;
    const char* connect;
    std::int32_t line, speed, realSpeed;
  } cases[] = {
      {true, 38400, 2400, 9600, "CONNECT 19200\r\n", 19200, 19200, 19200},
      {true, 38400, 2400, 9600, "CONNECT\r\n", 9600, 9600, 9600},      // bare: the dialled speed
      {true, 2400, 2400, 9600, "CONNECT 2400\r\n", 2400, 2400, 2400},  // never above Speed
      {false, 38400, 2400, 9600, "CONNECT 14400\r\n", 2400, 9600, 14400},
  };
  for (const Case& c : cases) {
    Env e;
    e.config.rec().AdjustSpeed = c.adjust;
    e.config.rec().Speed = static_cast<std::uint32_t>(c.configured);
    e.session.speed = c.before;
    e.Board(0, "b").Speed = static_cast<std::uint32_t>(c.entry);
    e.line.answers = {c.connect};
    e.DialFrom(0);
    // Comparing line bytes checks the speed the port was really set to, apart from what the
    // session records.
    EXPECT_EQ(e.fp.fossil.lineByte, LineByte(c.line, 8, 'N', 1)) << c.connect;
    EXPECT_EQ(e.session.speed, c.speed) << c.connect;
    EXPECT_EQ(e.session.realSpeed, c.realSpeed) << c.connect;
  }
}

TEST(Dialer, ManualNumbersChooseTheirPredial) {
  // A leading '!' selects ATDT and '@' selects ATDP, and neither is sent as part of the number.
  // Without a mark the number goes out with ATDP.
  struct Case {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"!555-1234\r", "ATDT555-1234"},
      {"@host\r", "ATDPhost"},
      {"127.0.0.1:2323\r", "ATDP127.0.0.1:2323"},
  };
  for (const Case& c : cases) {
    Env e;
    e.line.answers = {"CONNECT 2400\r\n"};
    e.fp.keyboard.Type(c.typed);
    EXPECT_FALSE(e.dialer->Dial(false));
    EXPECT_EQ(e.line.dials, std::vector<std::string>{c.sent}) << c.typed;
    EXPECT_EQ(e.current.Name.str(), "Manual dialed");
  }
  Env none;
  // Enter on an empty number ends the call without sending a dial command.
  none.fp.keyboard.Type("\r");
  EXPECT_FALSE(none.dialer->Dial(false));
  EXPECT_TRUE(none.line.dials.empty());
}

TEST(Dialer, TheEntryBringsItsTerminalTypeKeyFileAndAlarm) {
  Env e;
  // The stream is a temporary, so the file is closed and complete before dialling starts; the
  // entry names it without the extension.
  std::ofstream(e.dir + "BOARD.KEY") << "F5 hello\r\n";
  PhonebookEntry& b = e.Board(7, "bbs");
  b.KeyFile = "BOARD";
  b.Terminal = terminal::Vt100;
  e.session.alarm = true;
  e.line.answers = {"CONNECT 2400\r\n"};
  EXPECT_FALSE(e.DialFrom(7));
  EXPECT_EQ(e.session.terminalType, terminal::Vt100);
  EXPECT_EQ(e.emulations.current(), terminal::Vt100);
  EXPECT_EQ(e.keys.currentFile(), "BOARD");
  std::vector<int> tones;
  for (const RecordingSpeaker::Event& ev : e.fp.speaker.events) tones.push_back(ev.hz);
  ASSERT_GE(tones.size(), 7u);
  // Event 0 is silence, the tones follow from event 1, and the last event must be silence again or
  // the speaker would go on sounding. That is why the duration below is measured from event 1.
  EXPECT_EQ(std::vector<int>(tones.begin(), tones.begin() + 6),
            (std::vector<int>{0, 500, 1000, 1500, 1000, 500}));
  EXPECT_EQ(tones.back(), 0);
  // Three seconds of 200 ms steps.
  EXPECT_NEAR(static_cast<double>(e.fp.speaker.events.back().atMs - e.fp.speaker.events[1].atMs),
              3000, 250);

  Env ext;
  ext.Board(1, "ext").Terminal = terminal::External;
  ext.line.answers = {"CONNECT 2400\r\n"};
  const TerminalType before = ext.emulations.current();
  // Dial returns true for an entry with the external terminal type, and the emulation in use is
  // left alone.
  EXPECT_TRUE(ext.DialFrom(1));
  EXPECT_EQ(ext.emulations.current(), before);
}

TEST(Dialer, AlreadyConnectedAsksAndKeepsTheCurrentEntryOnNo) {
  Env e;
  e.Board(0, "other");
  e.current.Name = "Where I am";
  e.fp.fossil.carrier = true;
  e.pb->cursor = 0;
  // Enter picks the entry and N answers the question that the raised carrier brings up. The picked
  // entry may become the current one only after a yes.
  e.fp.keyboard.Type("\rN");
  EXPECT_FALSE(e.dialer->Dial(true));
  EXPECT_TRUE(e.line.dials.empty());
  EXPECT_EQ(e.current.Name.str(), "Where I am");
}

TEST(Dialer, TheProgramsInADialString) {
  using Programs = std::vector<std::string>;
  // The marker is found in either case and behind a blank. Carriage returns separate commands,
  // each of which can name a program, and an empty command line gives "(nothing)" so that the list
  // is still not empty.
  const std::pair<const char*, Programs> cases[] = {
      {"ATDPbbs.example.org\r", {}},
      {"ATDPexec:door --node 2\r", {"door --node 2"}},
      {"ATDT EXEC:Door\r", {"Door"}},
      {"ATDPx\rATDTexec:sh\r", {"sh"}},  // a second command behind the first
      {"ATDPexec:a\rATDPexec:b\r", {"a", "b"}},
      {"ATDPexec:\r", {"(nothing)"}},
  };
  for (const auto& [dial, programs] : cases)
    EXPECT_EQ(ProgramsInDialString(dial), programs) << dial;
}

// A number from the phonebook that runs a program shows it and asks, once a run; no
// leaves the modem alone. Dialled by hand, nothing is asked.
TEST(Dialer, AProgramFromThePhonebookIsShownAndAskedAboutOnce) {
  Env e;
  e.Board(0, "exec:door --node 2");
  std::string question;
  e.fp.keyboard.Type("\r");
  // The N is typed only when the question is on the screen, which also captures the question's
  // text for the checks below.
  e.When("Run this program?", question, "N");
  EXPECT_FALSE(e.dialer->Dial(true));
  EXPECT_TRUE(e.line.dials.empty());
  EXPECT_NE(question.find("(Run a program?)"), std::string::npos) << question;
  EXPECT_NE(question.find(" This phonebook entry runs a program on this computer:"),
            std::string::npos)
      << question;
  EXPECT_NE(question.find(" door --node 2 "), std::string::npos) << question;
  EXPECT_NE(question.find("Run this program?"), std::string::npos) << question;
  EXPECT_EQ(e.Log().find("START: "), std::string::npos);

  e.line.answers = {"CONNECT 2400\r\n"};
  // The earlier N was not remembered: the same entry asks again and needs the Y.
  e.fp.keyboard.Type("\rY");
  e.dialer->Dial(true);
  EXPECT_EQ(e.line.dials, std::vector<std::string>{"ATDPexec:door --node 2"});
  EXPECT_TRUE(e.dialer->callMade);

  // Agreed once, the same command line runs without a question.
  e.fp.fossil.carrier = false;
  e.line.answers = {"CONNECT 2400\r\n"};
  e.fp.keyboard.Type("\r");
  e.dialer->Dial(true);
  EXPECT_EQ(e.line.dials.size(), 2u);
  // Only Enter was queued, so a repeated question would have had no key to answer it.
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);

  // Typed by hand at Alt-M: the user's own command, not asked about.
  Env m;
  m.line.answers = {"CONNECT 2400\r\n"};
  m.fp.keyboard.Type("exec:other\r");
  m.dialer->Dial(false);
  EXPECT_EQ(m.line.dials, std::vector<std::string>{"ATDPexec:other"});
}

}  // namespace
}  // namespace quillon
