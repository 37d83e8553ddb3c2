// Time of day in tenths of a second since midnight (one day = 864000 tenths), the
// countdowns every wait uses, and the online-time text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace quillon {

inline constexpr std::int32_t kTenthsPerDay = 864000;

struct Countdown {
  std::int32_t deadline = 0;
  bool wrapped = false;
};

std::int32_t TenthsSinceMidnight(const Clock& clock);
void CountdownStart(const Clock& clock, std::int32_t tenths, Countdown& countdown);
bool CountdownExpired(const Clock& clock, const Countdown& countdown);
// Milliseconds until the countdown expires (0 when it has), for idle waits.
int CountdownRemainingMs(const Clock& clock, const Countdown& countdown);
std::int32_t SecondsSinceMidnight(const Clock& clock);
// HH:MM:SS since start (seconds since midnight), wrapping over midnight.
std::string ElapsedText(const Clock& clock, std::int32_t start);

}  // namespace quillon
