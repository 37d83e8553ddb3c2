#include "serial/modem_strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace quillon {
namespace {

TEST(TranslateModemString, Table) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"ATZ|", "ATZ\r"},
      {"^m", "\r"},
      {"^M", "\r"},
      {"^[[A", "\x1B[A"},
      {"#1B", "\x1B"},
      {"#1b", "\x1B"},
      {"#ZZ", std::string(1, '\0')},
      {"#7F!", "\x7F!"},
      {"#1", "#1"},  // too short for a byte: kept
      {"x^", "x^"},
      {"~~~+++~~~ATH|", "~~~+++~~~ATH\r"},
      {"^|", "\x3C"},  // a caret takes the next character whatever it is
      {"||", "\r\r"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateModemString(c.in), c.out) << c.in;
}

TEST(SendModemString, TildePausesAndIsNotSent) {
  FakePlatform fake;
  const auto start = fake.clock.MonotonicMs();
  std::vector<std::pair<char, std::int64_t>> when;
  fake.fossil.responder = [&](ScriptedFossil&, std::uint8_t b) {
    when.emplace_back(static_cast<char>(b), fake.clock.MonotonicMs() - start);
  };
  SendModemString(fake, 1, TranslateModemString("~~~+++~~~ATH|"));
  EXPECT_EQ(fake.fossil.sent(), "+++ATH\r");
  EXPECT_EQ(fake.clock.MonotonicMs() - start, 6 * 330);
  ASSERT_EQ(when.size(), 7u);
  EXPECT_EQ(when.front().second, 990);
  EXPECT_EQ(when.back().second, 1980);
}

// A pause waits for the line to take what was sent, but not for ever; Esc ends the pauses
// of the string (every byte still goes out) and leaves other keys for later.
TEST(SendModemString, PauseWaitsForTheLineBoundedAndEscEndsIt) {
  struct Case {
    const char* name;
    bool lineTakesIt;
    std::vector<std::uint16_t> keys;
    std::int64_t tookMs;
    std::size_t keysLeft;
  };
  const Case cases[] = {
      {"a line that takes it", true, {}, 2 * 330, 0},
      {"a line that takes nothing", false, {}, 2 * (2000 + 330), 0},
      {"Esc", false, {0x011B}, 0, 0},
      {"another key", true, {0x1E61}, 2 * 330, 1},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.fossil.outputEmpty = c.lineTakesIt;
    for (std::uint16_t k : c.keys) fake.keyboard.PushWord(k);
    const auto start = fake.clock.MonotonicMs();
    SendModemString(fake, 1, "a~b~c");
    EXPECT_EQ(fake.fossil.sent(), "abc") << c.name;
    EXPECT_EQ(fake.clock.MonotonicMs() - start, c.tookMs) << c.name;
    EXPECT_EQ(fake.keyboard.Pending(), c.keysLeft) << c.name;
  }
}

}  // namespace
}  // namespace quillon
