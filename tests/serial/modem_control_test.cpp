/*
 * Tests modem commands, line setup, hanging up and the two pick lists against a simulated port,
 * clock, keyboard and screen. The fixture fills the configuration and loads the result strings
 * from it, and a test then scripts the modem's replies or queues keys before calling the control.
 * Elapsed simulated time and the count of DTR changes show how many attempts or pulses were made.
 */
#include "serial/modem_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "key_script.h"

namespace quillon {
namespace {

class ModemControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigRecord& c = config_;
    c.ResultBusy = "BUSY";
    c.ResultOk = "OK";
    c.ResultNoAnswer = "NO ANSWER";
    c.ResultError = "ERROR";
    c.ResultVoice = "VOICE";
    c.ResultNoDial = "NO DIALTONE";
    c.ResultNoCarrier = "NO CARRIER";
    c.ResultConnect = "CONNECT";
    c.ResultRinging = "RINGING";
    // In what is sent, '~' produces no byte and '|' becomes a carriage return, so the modem sees
    // "+++ATH" and CR.
    c.HangupString = "~~~+++~~~ATH|";
    c.CtsRts = true;
    session_.port = 1;
    // Must follow the assignments above, because the strings are taken over at this call.
    modem_.LoadModemResults();
  }

  // A modem that answers each command (ended by CR) with the next of answers, and with
  // nothing once they are used up.
  void AnswerCommands(std::vector<std::string> answers) {
    // The answers are copied into the callback, but the counter belongs to the fixture: a test
    // that scripts a second set has to reset commands_, or the new answers start in the middle.
    fake_.fossil.responder = [this, answers](ScriptedFossil& f, std::uint8_t b) {
      if (b != '\r') return;
      if (commands_ < answers.size()) f.Say(answers[commands_]);
      ++commands_;
    };
  }

  FakePlatform fake_;
  SessionState session_;
  ConfigRecord config_;
  ScreenSetup setup_{fake_.video, fake_.console};
  WindowManager windows_{fake_.platform, setup_};
  ModemControl modem_{fake_.platform, session_, config_, windows_};
  std::size_t commands_ = 0;
};

TEST_F(ModemControlTest, OkOnTheSecondAttemptStops) {
  // The first reply begins with the command's echo and ends in ERROR, which neither stops the wait
  // nor shortens it.
  AnswerCommands({"ATZ\r\r\nERROR\r\n", "ATZ\r\r\nOK\r\n"});
  const auto start = fake_.clock.MonotonicMs();
  modem_.ModemCommand(1, "ATZ|");
  EXPECT_EQ(fake_.fossil.sent(), "ATZ\rATZ\r");
  // The first attempt waited its full two seconds, the second ended at the OK.
  EXPECT_GE(fake_.clock.MonotonicMs() - start, 2000);
  EXPECT_LT(fake_.clock.MonotonicMs() - start, 4000);
  // The input is purged once for the whole command, not once per attempt.
  EXPECT_EQ(fake_.fossil.inputPurges, 1);
}

TEST_F(ModemControlTest, ResultsSharingOksIdDoNotAcknowledge) {
  // These results carry the same id as OK in the trigger set, so the id alone cannot acknowledge a
  // command. The empty string is a modem that says nothing.
  for (const char* answer : {"\r\nERROR\r\n", "\r\nBUSY\r\n", "\r\nNO ANSWER\r\n", ""}) {
    SCOPED_TRACE(answer);
    commands_ = 0;
    fake_.fossil.TakeSent();
    // The OK in fourth place must stay unused: three attempts of two seconds each end the command
    // after about six.
    AnswerCommands({answer, answer, answer, "\r\nOK\r\n"});
    const auto start = fake_.clock.MonotonicMs();
    modem_.ModemCommand(1, "AT|");
    EXPECT_EQ(fake_.fossil.sent(), "AT\rAT\rAT\r");
    EXPECT_GE(fake_.clock.MonotonicMs() - start, 6000);
    EXPECT_LT(fake_.clock.MonotonicMs() - start, 7000);
  }
}

TEST_F(ModemControlTest, InputIsPurgedAfterTheCommand) {
  // RING arrives behind the OK in the same reply; it must not be left for the next reader of the
  // line.
  AnswerCommands({"\r\nOK\r\nRING\r\n"});
  modem_.ModemCommand(1, "ATH0|");
  EXPECT_EQ(fake_.fossil.sent(), "ATH0\r");
  EXPECT_EQ(fake_.fossil.Unread(), 0u);
  EXPECT_EQ(fake_.fossil.inputPurges, 1);
}

TEST_F(ModemControlTest, TheOkStringIsTheOneLoadedAtStart) {
  config_.ResultOk = "READY";
  modem_.LoadModemResults();
  config_.ResultOk = "CHANGED";  // edited later: takes effect at the next start
  // The first reply no longer matches, as READY was loaded in place of OK, so a second attempt is
  // sent. CHANGED has no effect without another load.
  AnswerCommands({"\r\nOK\r\n", "\r\nREADY\r\n"});
  modem_.ModemCommand(1, "AT|");
  EXPECT_EQ(fake_.fossil.sent(), "AT\rAT\r");
}

TEST_F(ModemControlTest, ResultIdsForTheDialer) {
  const struct {
    const char* text;
    int id;
  } cases[] = {{"BUSY", 2},    {"OK", 2},          {"NO ANSWER", 2},  {"ERROR", 2},
               {"VOICE", 3},   {"NO DIALTONE", 3}, {"NO CARRIER", 3}, {"CONNECT", 4},
               {"RINGING", 5}, {"CONNEC", 0}};
  for (const auto& c : cases) {
    TriggerSet& set = modem_.results();
    // Without this, characters fed for one case could join with those of the next and complete a
    // result that was not sent.
    set.TriggerClearHistory();
    int last = -1;
    // Only the last character's return value counts, since a result is complete there; "CONNEC"
    // stops one letter short and gives 0.
    for (const char* s = c.text; *s; ++s) last = set.TriggerFeed(static_cast<std::uint8_t>(*s));
    EXPECT_EQ(last, c.id) << c.text;
  }
}

TEST_F(ModemControlTest, OpenLine) {
  ASSERT_TRUE(modem_.OpenLine(1, 2400, 8, 'N', 1));
  EXPECT_EQ(fake_.fossil.lineByte, 0xA3);
  EXPECT_TRUE(fake_.fossil.dtr);
  EXPECT_EQ(fake_.fossil.outputPurges, 1);
  EXPECT_EQ(fake_.fossil.inputPurges, 1);
  // Only CTS/RTS is switched on in the fixture, hence F0h plus 2.
  EXPECT_EQ(fake_.fossil.flowByte, 0xF2);

  EXPECT_FALSE(modem_.OpenLine(0, 2400, 8, 'N', 1));  // no driver for COM1
  fake_.fossil.present = false;
  EXPECT_FALSE(modem_.OpenLine(1, 2400, 8, 'N', 1));
}

TEST_F(ModemControlTest, SetLineParametersUsesTheSessionsPort) {
  config_.CtsRts = false;
  config_.XonXoffRecv = true;
  // False selects 7 data bits with even parity: BAh is 2400 baud with 7E1. The driver is not
  // initialised again, as the zero count below shows.
  modem_.SetLineParameters(2400, false);
  EXPECT_EQ(fake_.fossil.lineByte, 0xBA);
  EXPECT_EQ(fake_.fossil.flowByte, 0xF8);
  EXPECT_EQ(fake_.fossil.inits, 0);
}

TEST_F(ModemControlTest, DropDtrAndBreakTimes) {
  auto start = fake_.clock.MonotonicMs();
  modem_.DropDtr(1);
  EXPECT_EQ(fake_.clock.MonotonicMs() - start, 200);
  // One change for the drop and one for raising it again, so the line ends up ready for the next
  // call.
  EXPECT_EQ(fake_.fossil.dtrChanges, 2);
  EXPECT_TRUE(fake_.fossil.dtr);

  start = fake_.clock.MonotonicMs();
  modem_.SendBreak(1);
  EXPECT_EQ(fake_.clock.MonotonicMs() - start, 150);
  EXPECT_FALSE(fake_.fossil.breaking);
}

TEST_F(ModemControlTest, HangUpPulsesDtrUntilTheCarrierIsGone) {
  fake_.fossil.carrier = true;
  const std::string before = fake_.video.Dump();
  const auto start = fake_.clock.MonotonicMs();
  modem_.HangUp();
  EXPECT_FALSE(fake_.fossil.carrier);
  EXPECT_EQ(fake_.fossil.dtrChanges, 2);
  // Done as soon as the carrier is gone: the DTR pulse, no second of waiting after it.
  EXPECT_EQ(fake_.clock.MonotonicMs() - start, 200);
  EXPECT_EQ(fake_.fossil.sent(), "");
  // The screen must look as it did before the call, so anything shown while hanging up has to be
  // removed again.
  EXPECT_EQ(fake_.video.Dump(), before);
}

TEST_F(ModemControlTest, HangUpSendsTheHangupStringToAModemThatIgnoresDtr) {
  fake_.fossil.carrier = true;
  fake_.fossil.dtrDropHangsUp = false;
  std::string line;
  // The callback appends to a local string by reference, so that string has to live until HangUp
  // has returned. The carrier falls only at the complete ATH command.
  fake_.fossil.responder = [&line](ScriptedFossil& f, std::uint8_t b) {
    line.push_back(static_cast<char>(b));
    if (line.ends_with("ATH\r")) f.carrier = false;
  };
  modem_.HangUp();
  EXPECT_EQ(fake_.fossil.sent(), "+++ATH\r");
  // The hang-up string is sent only after pulses have failed to drop the carrier, and each pulse
  // counts as two changes.
  EXPECT_EQ(fake_.fossil.dtrChanges, 6);  // three pulses
  EXPECT_FALSE(fake_.fossil.carrier);
}

TEST_F(ModemControlTest, EscEndsTheHangUpOfAStubbornModem) {
  fake_.fossil.carrier = true;
  fake_.fossil.dtrDropHangsUp = false;
  // One key is read after each pulse: 'x' after the first, Esc after the second, which makes four
  // changes and ends the attempt before the hang-up string is sent.
  fake_.keyboard.Type('x');
  fake_.keyboard.Type(key::Esc);
  modem_.HangUp();
  EXPECT_EQ(fake_.fossil.dtrChanges, 4);  // the first key is discarded, Esc ends
  EXPECT_TRUE(fake_.fossil.carrier);
  EXPECT_EQ(fake_.fossil.sent(), "");
}

// Keys for the pick lists, then an Esc, so a list that wants more keys ends instead of
// waiting for ever; the caller checks that this Esc is left over.
void TypeThenEsc(ScriptedKeyboard& keyboard, std::string_view keys) {
  TypeKeys(keyboard, keys);
  keyboard.Type(key::Esc);
}

bool OnlyTheEscLeft(ScriptedKeyboard& keyboard) {
  // More than one key left means the list ended too early, none that it read too far. The rest is
  // drained so the next case starts with an empty keyboard.
  const bool left = keyboard.Pending() == 1;
  while (keyboard.Pending() > 0) keyboard.ReadKeyWord();
  return left;
}

TEST_F(ModemControlTest, SpeedPickList) {
  const struct {
    std::int32_t current;
    const char* keys;
    std::int32_t result;
  } cases[] = {
      {2400, "<Enter>", 2400},
      {2400, "<Down><Enter>", 9600},
      {38400, "<Down><Enter>", 300},
      {2400, "9", 19200},
      {9600, "2", 1200},
      {2400, "<Esc>", 2400},
      {2400, "<Left>", 2400},
      {4800, "<Enter>", 300},
      {300, "<Esc>", 300},
  };
  const std::string before = fake_.video.Dump();
  for (const auto& c : cases) {
    TypeThenEsc(fake_.keyboard, c.keys);
    EXPECT_EQ(modem_.ChooseSpeed(c.current), c.result) << c.current << " " << c.keys;
    EXPECT_TRUE(OnlyTheEscLeft(fake_.keyboard));
    EXPECT_EQ(fake_.video.Dump(), before);
  }
}

TEST_F(ModemControlTest, LineSettingPickList) {
  const struct {
    bool current;
    const char* keys;
    // True stands for 8 data bits and false for 7. Unlike the speed list, Esc does not keep the
    // current value: it gives false even when the setting was true.
    bool result;
  } cases[] = {
      {true, "<Enter>", true},
      {false, "<Enter>", false},
      {true, "7", false},
      {false, "8", true},
      {true, "<Esc>", false},
      {false, "<Esc>", false},
      {false, "<Left><Enter>", true},
      {true, "<Right><Enter>", false},
  };
  const std::string before = fake_.video.Dump();
  for (const auto& c : cases) {
    TypeThenEsc(fake_.keyboard, c.keys);
    EXPECT_EQ(modem_.ChooseLineSetting(c.current), c.result) << c.current << " " << c.keys;
    EXPECT_TRUE(OnlyTheEscLeft(fake_.keyboard));
    EXPECT_EQ(fake_.video.Dump(), before);
  }
}

}  // namespace
}  // namespace quillon
