/*
 * Gives the time of day from the system or from a counter that moves only on request. SystemClock
 * converts through localtime_r and reuses the fields within one second. VirtualClock does its own
 * calendar arithmetic: Set turns a date into milliseconds through DaysFromCivil, and Now turns
 * them back through FromEpochMs.
 */
#include "platform/clock.h"

#include <ctime>
#include <thread>

namespace quillon {

namespace {

// Days from 1970-01-01 to the given date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from 1 March, so the leap day comes last; January and February belong to the
  // year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 April has month number 1, and (153 * 1 + 2) / 5 = 31 days
  // precede it.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

DateTime FromEpochMs(std::int64_t ms) {
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms becomes day -1 with
  // 86399999 ms, the end of 1969-12-31.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  // civil_from_days
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  DateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.hundredths = static_cast<int>(rest / 10 % 100);
  return t;
}

}  // namespace

int DayOfWeek(int year, int month, int day) {
  const std::int64_t d = DaysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
  // d % 7 can be as low as -6, and adding 11 keeps the sum positive: day 0 gives 11 % 7 = 4,
  // Thursday, and day -1 gives 3.
  return static_cast<int>(((d % 7) + 11) % 7);
}

DateTime SystemClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Only the hundredths can differ within the same second, so they are taken fresh.
  if (ts.tv_sec == cachedSecond_) {
    DateTime t = cached_;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return t;
  }
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.dayOfWeek = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  cachedSecond_ = ts.tv_sec;
  cached_ = t;
  return t;
}

std::int64_t SystemClock::MonotonicMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

VirtualClock::VirtualClock() { Set(2026, 6, 15, 12, 0, 0); }

void VirtualClock::Set(int year, int month, int day, int hour, int minute, int second,
                       int hundredths) {
  const std::int64_t wall = DaysFromCivil(year, month, day) * 86400000 +
                            (hour * 3600 + minute * 60 + second) * 1000LL + hundredths * 10;
  // Only the offset changes, so MonotonicMs does not jump when the date is set, even backwards.
  epochMs_ = wall - ms_;
}

DateTime VirtualClock::Now() const { return FromEpochMs(epochMs_ + ms_); }

}  // namespace quillon
