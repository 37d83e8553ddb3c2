/*
 * Checks time-of-day arithmetic on a clock that each test sets and advances by hand. Countdowns
 * count tenths of a second since midnight and elapsed text counts whole seconds, so several cases
 * cross midnight, where both counts restart at 0.
 */
#include "base/day_clock.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(DayClock, TenthsAndSecondsSinceMidnight) {
  VirtualClock clock;
  clock.Set(2026, 1, 2, 13, 14, 15, 67);
  // The last argument of Set is in hundredths: 67 gives 6 full tenths, cut rather than rounded.
  EXPECT_EQ(TenthsSinceMidnight(clock), 13 * 36000 + 14 * 600 + 150 + 6);
  EXPECT_EQ(SecondsSinceMidnight(clock), 13 * 3600 + 14 * 60 + 15);
}

TEST(DayClock, CountdownExpiresOnlyWhenStrictlyPast) {
  VirtualClock clock;
  clock.Set(2026, 1, 2, 10, 0, 0);
  Countdown c;
  CountdownStart(clock, 20, c);
  clock.AdvanceMs(2000);  // exactly at the deadline
  EXPECT_FALSE(CountdownExpired(clock, c));
  clock.AdvanceMs(100);
  EXPECT_TRUE(CountdownExpired(clock, c));
}

TEST(DayClock, CountdownAcrossMidnight) {
  VirtualClock clock;
  clock.Set(2026, 1, 2, 23, 59, 59);
  Countdown c;
  CountdownStart(clock, 30, c);  // 3 s: the deadline lies after midnight
  EXPECT_TRUE(c.wrapped);
  // 23:59:59 is tenth 863990; adding 30 gives 864020, less the day's 864000 leaves 20.
  EXPECT_EQ(c.deadline, 20);
  // Now (863990) is numerically past 20, so only the wrapped flag keeps this from expiring at
  // once.
  EXPECT_FALSE(CountdownExpired(clock, c));
  clock.AdvanceMs(1500);  // 00:00:00.5 of the next day
  EXPECT_FALSE(CountdownExpired(clock, c));
  EXPECT_GT(CountdownRemainingMs(clock, c), 0);
  // 3.1 s after the start it is tenth 21, one past the deadline.
  clock.AdvanceMs(1600);
  EXPECT_TRUE(CountdownExpired(clock, c));
  EXPECT_EQ(CountdownRemainingMs(clock, c), 0);
}

TEST(DayClock, ElapsedText) {
  struct Case {
    int startHour, startMinute, startSecond;
    int nowHour, nowMinute, nowSecond;
    const char* text;
  } cases[] = {
      {10, 0, 0, 11, 5, 9, "01:05:09"},
      {10, 0, 0, 10, 0, 0, "00:00:00"},
      {23, 59, 0, 0, 1, 30, "00:02:30"},  // over midnight
      {0, 0, 1, 23, 59, 59, "23:59:58"},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    clock.Set(2026, 3, 4, c.startHour, c.startMinute, c.startSecond);
    const std::int32_t start = SecondsSinceMidnight(clock);
    // The date stays the same even for the midnight case: 90 - 86340 is negative, and a day's
    // 86400 seconds bring it to 150, or 00:02:30.
    clock.Set(2026, 3, 4, c.nowHour, c.nowMinute, c.nowSecond);
    EXPECT_EQ(ElapsedText(clock, start), c.text);
  }
}

TEST(DayClock, CalendarOfTheVirtualClock) {
  VirtualClock clock;
  clock.Set(2000, 2, 28, 23, 59, 59);
  clock.AdvanceMs(1000);
  const DateTime t = clock.Now();
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);  // 2000 was a leap year
  // Days count from Sunday as 0, so this is a Tuesday.
  EXPECT_EQ(t.dayOfWeek, 2);
  EXPECT_EQ(DayOfWeek(1993, 5, 5), 3);
}

}  // namespace
}  // namespace quillon
