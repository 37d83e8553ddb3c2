/*
 * Feeds typed characters to the AT command interpreter and compares the bytes it sends back, echo
 * and result codes together. Commands that concern the line go to an AtHost, played here by a fake
 * that records calls and returns fixed results. Settings such as echo and the registers last from
 * one line to the next, so a test that needs the defaults starts with a new AtCommands.
 */
#include "platform/modem/at_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

struct FakeHost final : AtHost {
  AtResult Dial(const std::string& s) override {
    // A pending call has no result yet, so the interpreter must print nothing for it.
    dialed.push_back(s);
    return AtResult::kPending;
  }
  AtResult Answer() override {
    ++answers;
    return AtResult::kNoCarrier;
  }
  AtResult Online() override { return AtResult::kNoCarrier; }
  void HangUp() override { ++hangups; }
  std::vector<std::string> dialed;
  int answers = 0, hangups = 0;
};

std::string Typed(AtCommands& at, FakeHost& host, const std::string& typed) {
  std::vector<std::uint8_t> out;
  for (char c : typed) at.Feed(static_cast<std::uint8_t>(c), host, out);
  return std::string(out.begin(), out.end());
}

TEST(AtCommands, ResultsForTypedLines) {
  struct Case {
    std::string typed, shown;
  };
  // With echo on, the reply starts with the typed line and its \r, followed by the result between
  // \r\n pairs. After V0 the result is just a digit and \r. ATZ brings back both the echo and the
  // S7 value of 50. A/ runs the last line again without waiting for a \r.
  const std::vector<Case> cases = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},  // the line itself is still echoed
      {"ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      {"ATE0V0\rAT\r", "ATE0V0\r0\r0\r"},
      {"ATE0Q1\rATJ\r", "ATE0Q1\r"},
      {"at&d2\r", "at&d2\r\r\nOK\r\n"},
      {"aT\r", "aT\r\r\nOK\r\n"},
      {"ATJ\r", "ATJ\r\r\nERROR\r\n"},
      {"ATE2\r", "ATE2\r\r\nERROR\r\n"},
      {"AT&D4\r", "AT&D4\r\r\nERROR\r\n"},
      {"ATS300=1\r", "ATS300=1\r\r\nERROR\r\n"},
      {"ATS7=256\r", "ATS7=256\r\r\nERROR\r\n"},
      {"AT&C1&K3M1L2X4\r", "AT&C1&K3M1L2X4\r\r\nOK\r\n"},
      {"ATS7=30S7?\r", "ATS7=30S7?\r\r\n030\r\n\r\nOK\r\n"},
      {"ATE0S7=30\rATZ\rATS7?\r", "ATE0S7=30\r\r\nOK\r\n\r\nOK\r\nATS7?\r\r\n050\r\n\r\nOK\r\n"},
      {"ATI\r", "ATI\r\r\nQuillon virtual modem\r\n\r\nOK\r\n"},
      {"noise AT\r", "noise AT\r\r\nOK\r\n"},
      {"ATX\bE0\r", "ATX\b \bE0\r\r\nOK\r\n"},
      {"ATE0\rATJ\rA/", "ATE0\r\r\nOK\r\n\r\nERROR\r\n\r\nERROR\r\n"},
      {"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
      {"AT" + std::string(300, 'M') + "\r", "AT" + std::string(300, 'M') + "\r\r\nERROR\r\n"},
  };
  for (const Case& c : cases) {
    AtCommands at;
    FakeHost host;
    EXPECT_EQ(Typed(at, host, c.typed), c.shown) << c.typed;
  }
}

TEST(AtCommands, DialTakesTheRestOfTheLineAsTyped) {
  AtCommands at;
  FakeHost host;
  EXPECT_EQ(Typed(at, host, "ATE0\rATM1DT ssh:Joe@Board.example:22\r"), "ATE0\r\r\nOK\r\n");
  ASSERT_EQ(host.dialed.size(), 1u);
  // M1 runs first, then D hands over what is left with its space and capitals unchanged.
  EXPECT_EQ(host.dialed[0], "T ssh:Joe@Board.example:22");
}

TEST(AtCommands, HangUpResetAndDtrMode) {
  AtCommands at;
  FakeHost host;
  Typed(at, host, "ATH0\rATH1\rAT&D0S2=1\r");
  // Two H commands ran, but only ATH0 hangs up; ATH1 is accepted without doing so.
  EXPECT_EQ(host.hangups, 1);
  EXPECT_EQ(at.dtrMode(), 0);
  EXPECT_EQ(at.Reg(AtCommands::kEscape), 1);
  Typed(at, host, "ATZ\r");
  EXPECT_EQ(host.hangups, 2);
  EXPECT_EQ(at.dtrMode(), 2);
  EXPECT_EQ(at.Reg(AtCommands::kEscape), '+');
  EXPECT_EQ(at.Reg(AtCommands::kGuard), 50);
}

TEST(AtCommands, NumericConnectCodes) {
  AtCommands at;
  FakeHost host;
  Typed(at, host, "ATV0\r");
  std::vector<std::uint8_t> out;
  // The speed picks the code: a connection at 2400 is 10.
  at.AppendResult(AtResult::kConnect, 2400, out);
  at.AppendResult(AtResult::kBusy, 0, out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "10\r7\r");
}

}  // namespace
}  // namespace quillon
