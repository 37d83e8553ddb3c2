/*
 * Measures time of day in tenths or seconds, read from the Clock on each call, and lets countdowns
 * and online times run across midnight. CountdownStart stores a deadline, and NowFor puts the
 * present time on the same scale for the expiry test and the remaining wait.
 */
#include "base/day_clock.h"

namespace quillon {

std::int32_t TenthsSinceMidnight(const Clock& clock) {
  const DateTime t = clock.Now();
  return t.hour * 36000 + t.minute * 600 + t.second * 10 + t.hundredths / 10;
}

void CountdownStart(const Clock& clock, std::int32_t tenths, Countdown& countdown) {
  countdown.deadline = TenthsSinceMidnight(clock) + tenths;
  countdown.wrapped = countdown.deadline >= kTenthsPerDay;
  if (countdown.wrapped) countdown.deadline -= kTenthsPerDay;
}

namespace {
std::int32_t NowFor(const Clock& clock, const Countdown& countdown) {
  std::int32_t now = TenthsSinceMidnight(clock);
  // Until midnight a wrapped deadline belongs to the next day, so now goes negative: 20 tenths
  // started at 863990 give deadline 10, and at 863995 now is -5.
  if (countdown.wrapped && clock.Now().hour != 0) now -= kTenthsPerDay;
  return now;
}
}  // namespace

bool CountdownExpired(const Clock& clock, const Countdown& countdown) {
  return NowFor(clock, countdown) > countdown.deadline;
}

int CountdownRemainingMs(const Clock& clock, const Countdown& countdown) {
  const std::int32_t left = countdown.deadline - NowFor(clock, countdown);
  // Expiry needs now > deadline: one tenth more than the difference.
  return left < 0 ? 0 : (left + 1) * 100;
}

std::int32_t SecondsSinceMidnight(const Clock& clock) {
  const DateTime t = clock.Now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

std::string ElapsedText(const Clock& clock, std::int32_t start) {
  std::int32_t d = SecondsSinceMidnight(clock) - start;
  // Midnight passed since start: 5 - 86390 + 86400 gives 15 seconds.
  if (d < 0) d += 86400;
  auto two = [](std::int32_t v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
  };
  std::string text = two(d / 3600) + ":" + two(d / 60 % 60) + ":" + two(d % 60);
  if (text.size() > 8) text.resize(8);
  return text;
}

}  // namespace quillon
