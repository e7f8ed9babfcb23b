// Julian day numbers, date pictures, names, the time of day and the random generators.
#include "funcky/dates.h"

#include <gtest/gtest.h>

#include <set>

#include "base/clock.h"

using namespace funcky;

TEST(Dates, KnownDaysAndLimits) {
  struct Case {
    int year, month, day;
    int32_t julian;
  };
  const Case cases[] = {
      {1994, 1, 1, 2449354},   {1995, 10, 1, 2449992}, {2000, 2, 29, 2451604},  {1584, 1, 1, 2299604},
      {9999, 12, 31, 5373484}, {1980, 1, 1, 2444240},  {2079, 12, 31, 2480764},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.julian);
    EXPECT_EQ(julianDay(c.year, c.month, c.day), c.julian);
    const CivilDate back = civilDate(c.julian);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
  }
  // Outside the range and impossible dates have no day number; small numbers no date.
  EXPECT_EQ(julianDay(1583, 12, 31), 0);
  EXPECT_EQ(julianDay(10000, 1, 1), 0);
  EXPECT_EQ(julianDay(1999, 2, 29), 0);
  EXPECT_EQ(julianDay(1999, 13, 1), 0);
  EXPECT_EQ(julianDay(1999, 4, 31), 0);
  EXPECT_EQ(julianDay(1999, 0, 1), 0);
  for (int32_t small : {0, -5, 2299603, 5373485}) {
    const CivilDate none = civilDate(small);
    EXPECT_EQ(none.year + none.month + none.day, 0) << small;
  }
  // Every day of a long stretch maps back to itself.
  for (int32_t j = 2444240; j <= 2480764; ++j) {
    const CivilDate d = civilDate(j);
    ASSERT_EQ(julianDay(d.year, d.month, d.day), j);
  }
}

TEST(Dates, WeekdaysPicturesAndNames) {
  EXPECT_EQ(julianWeekday(2449354), 7);  // 1 January 1994 was a Saturday
  EXPECT_EQ(julianWeekday(2449992), 1);  // 1 October 1995 a Sunday
  EXPECT_EQ(julianWeekday(-1), 1);       // the modulo stays non-negative
  EXPECT_EQ(julianWeekday(-2), 7);
  EXPECT_EQ(formatDate(2449992, "MM/DD/YY"), "10/01/95");
  EXPECT_EQ(formatDate(2449992, "YYYYMMDD"), "19951001");
  EXPECT_EQ(formatDate(2451545, "DD.MM.YYYY"), "01.01.2000");
  EXPECT_EQ(formatDate(0, "MM/DD/YY"), "00/00/00");
  EXPECT_EQ(weekdayName(1), "Sunday");
  EXPECT_EQ(weekdayName(7), "Saturday");
  EXPECT_EQ(weekdayName(0), "");
  EXPECT_EQ(monthName(9), "September");
  EXPECT_EQ(monthName(13), "");
}

TEST(Dates, TimeOfDayFromTheWallClock) {
  base::ScopedVirtualClock clock(0, {2001, 2, 3, 9, 5, 7, 480, 0});
  EXPECT_EQ(timeOfDay(), "09:05:07");
  EXPECT_EQ(timeOfDayHundredths(), "09:05:07.48");
  EXPECT_EQ(secondsSinceMidnight(), 9 * 3600 + 5 * 60 + 7);
  EXPECT_EQ(hundredthsOfSecond(), 48);
}

TEST(Random, GeneratorsFollowTheirSeeds) {
  randSeed(1);
  // state 1 -> 1 * 214013 + 2531011 = 2745024; bits 16-30 = 41.
  EXPECT_EQ(randNext(), 41);
  EXPECT_EQ(randNext(), 18467);
  randSeed(12345);
  const int first = randNext();
  randSeed(12345);
  EXPECT_EQ(randNext(), first);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    const int v = randNext();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    seen.insert(v);
  }
  EXPECT_GT(seen.size(), 900u);
  // The mixed generator with no entropy steps like the plain one; entropy changes it.
  randomSeed(1);
  EXPECT_EQ(randomNext(0), 41);
  randomSeed(1);
  EXPECT_NE(randomNext(37), 41);
}
