#include "base/clock.h"

#include <gtest/gtest.h>

using namespace base;

TEST(Clock, VirtualTicksWrapModulo2To32AndCompareByDifference) {
  ScopedVirtualClock scoped(0xFFFFFF00u);
  EXPECT_EQ(tickCount(), 0xFFFFFF00u);
  uint32_t before = tickCount();
  scoped.advance(0x200);
  EXPECT_EQ(tickCount(), 0x100u);
  // Callers compare ticks by unsigned difference, which stays right across the wrap.
  EXPECT_EQ(static_cast<uint32_t>(tickCount() - before), 0x200u);
}

TEST(Clock, VirtualWallClockAdvancesAcrossMidnightMonthAndLeapDay) {
  ScopedVirtualClock scoped(0, {2024, 2, 28, 23, 59, 59, 500});
  LocalDateTime start = localNow();
  EXPECT_EQ(start.dayOfWeek, 3);  // 2024-02-28 was a Wednesday
  scoped.advance(500);
  EXPECT_EQ(localNow(), (LocalDateTime{2024, 2, 29, 0, 0, 0, 0, 4}));
  scoped.advance(86400000);
  EXPECT_EQ(localNow(), (LocalDateTime{2024, 3, 1, 0, 0, 0, 0, 5}));
  scoped.advance(3 * 3600000 + 61001);
  EXPECT_EQ(localNow(), (LocalDateTime{2024, 3, 1, 3, 1, 1, 1, 5}));
  EXPECT_EQ(tickCount(), 500u + 86400000u + 3 * 3600000u + 61001u);
}

TEST(Clock, RealSourcesReturnAfterTheVirtualOneIsRemoved) {
  {
    ScopedVirtualClock scoped(0, {1999, 12, 31});
    EXPECT_EQ(localNow().year, 1999);
  }
  EXPECT_GE(localNow().year, 2020);
  uint32_t a = tickCount();
  uint32_t b = tickCount();
  EXPECT_LT(static_cast<uint32_t>(b - a), 1000u);
}

TEST(Clock, NestedVirtualClocksRestoreTheOuterOne) {
  ScopedVirtualClock outer(1000, {2010, 6, 15, 12, 0, 0, 0});
  {
    ScopedVirtualClock inner(5, {1990, 1, 2});
    EXPECT_EQ(tickCount(), 5u);
    EXPECT_EQ(localNow().year, 1990);
  }
  EXPECT_EQ(tickCount(), 1000u);
  EXPECT_EQ(localNow().year, 2010);
}

TEST(Clock, DosWordsAndBiosTicks) {
  LocalDateTime when{2026, 12, 21, 15, 4, 59, 999};
  EXPECT_EQ(dosDateWord(when), ((2026 - 1980) << 9) | (12 << 5) | 21);
  EXPECT_EQ(dosTimeWord(when), (15 << 11) | (4 << 5) | 29);  // seconds rounded down to even
  LocalDateTime back = fromDosWords(dosDateWord(when), dosTimeWord(when));
  EXPECT_EQ(back, (LocalDateTime{2026, 12, 21, 15, 4, 58, 0, 1}));
  EXPECT_EQ(dosDateWord({1970, 5, 5}), (0 << 9) | (5 << 5) | 5);    // clamped to 1980
  EXPECT_EQ(dosDateWord({2200, 5, 5}), (127 << 9) | (5 << 5) | 5);  // clamped to 2107
  EXPECT_EQ(biosTicksSinceMidnight({2026, 1, 1, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(biosTicksSinceMidnight({2026, 1, 1, 12, 0, 0, 0}), 0x1800B0u / 2);
  EXPECT_EQ(biosTicksSinceMidnight({2026, 1, 1, 23, 59, 59, 999}), 0x1800AFu);
}

TEST(Clock, CivilDaysRoundTrip) {
  for (int64_t days : {-719468LL, -1LL, 0LL, 3652LL, 11016LL, 20819LL, 2932896LL}) {
    int y, m, d;
    civilFromDays(days, y, m, d);
    EXPECT_EQ(daysFromCivil(y, m, d), days);
  }
  EXPECT_EQ(daysFromCivil(1980, 1, 1), 3652);
  EXPECT_EQ(dayOfWeek(1970, 1, 1), 4);
  EXPECT_EQ(dayOfWeek(1969, 12, 28), 0);
}
