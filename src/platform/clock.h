// Time of day, calendar and sleeping. Tests use VirtualClock, so nothing waits in real time.
#pragma once

#include <cstdint>

namespace quillon {

struct DateTime {
  int year = 1970, month = 1, day = 1;
  int dayOfWeek = 4;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
  // Milliseconds on a clock that never goes back (for frame pacing and short waits).
  virtual std::int64_t MonotonicMs() const = 0;
  virtual void SleepMs(int ms) = 0;
};

class SystemClock final : public Clock {
 public:
  DateTime Now() const override;
  std::int64_t MonotonicMs() const override;
  void SleepMs(int ms) override;

 private:
  // The calendar fields of the last second asked for: converting to local time is far
  // dearer than reading the clock, and callers ask many times a second.
  mutable long cachedSecond_ = -1;
  mutable DateTime cached_;
};

// A clock that only moves when told to: SleepMs and idle waits advance it.
class VirtualClock final : public Clock {
 public:
  VirtualClock();
  DateTime Now() const override;
  std::int64_t MonotonicMs() const override { return ms_; }
  void SleepMs(int ms) override { AdvanceMs(ms); }

  void AdvanceMs(std::int64_t ms) { ms_ += ms < 0 ? 0 : ms; }
  // Sets the calendar and time of day; the monotonic count keeps running from here.
  void Set(int year, int month, int day, int hour, int minute, int second, int hundredths = 0);

 private:
  std::int64_t epochMs_ = 0;  // local wall time (ms since 1970-01-01) at ms_ == 0
  std::int64_t ms_ = 0;
};

// Weekday of a Gregorian date, 0 = Sunday.
int DayOfWeek(int year, int month, int day);

}  // namespace quillon
