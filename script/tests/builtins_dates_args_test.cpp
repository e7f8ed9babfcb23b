// Date and time built-ins on known days and at the limits, and the argument built-ins PCOUNT
// and PARAM in running script functions.
#include "base/clock.h"
#include "builtins_fixture.h"
#include "funcky/dates.h"

namespace script::testing {
namespace {

constexpr int32_t k1Oct1995 = 2449992;
constexpr int32_t k1Jan1994 = 2449354;

class Dates : public BuiltinsTest {};

TEST_F(Dates, KnownDaysNamesAndTexts) {
  expectCalls({
      {"DTOC", {L(k1Oct1995)}, S("10/01/95")},
      {"DTOS", {L(k1Oct1995)}, S("19951001")},
      {"DTOC", {L(0)}, S("00/00/00")},
      {"DTOS", {L(-5)}, S("00000000")},
      {"DAY", {L(k1Oct1995)}, L(1)},
      {"MONTH", {L(k1Oct1995)}, L(10)},
      {"YEAR", {L(k1Oct1995)}, L(1995)},
      {"YEAR", {D(k1Jan1994 + 0.7)}, L(1994)},
      {"DAY", {L(funcky::kFirstJulianDay - 1)}, L(0)},
      {"MONTH", {L(funcky::kFirstJulianDay)}, L(1)},
      {"YEAR", {L(funcky::kLastJulianDay)}, L(9999)},
      {"YEAR", {L(funcky::kLastJulianDay + 1)}, L(0)},
      {"DOW", {L(k1Jan1994)}, L(7)},
      {"DOW", {L(k1Oct1995)}, L(1)},
      {"DOW", {L(-3)}, L(6)},
      {"CDOW", {L(k1Jan1994)}, S("Saturday")},
      {"CDOW", {L(k1Jan1994 + 4)}, S("Wednesday")},
      {"CMONTH", {L(k1Oct1995 - 30)}, S("September")},
      {"CMONTH", {L(0)}, S("")},
      {"CTOD", {S("10/01/95")}, L(k1Oct1995)},
      {"CTOD", {S("10/01/1995")}, L(k1Oct1995)},
      {"CTOD", {S("01/01/94")}, L(k1Jan1994)},
      {"CTOD", {S("02/29/00")}, L(funcky::julianDay(2000, 2, 29))},  // below 80: 20xx
      {"CTOD", {S("12/31/79")}, L(funcky::julianDay(2079, 12, 31))},
      {"CTOD", {S("01/01/80")}, L(funcky::julianDay(1980, 1, 1))},
      {"CTOD", {S("02/30/95")}, L(0)},
      {"CTOD", {S("13/01/95")}, L(0)},
      {"CTOD", {S("  /  /  ")}, L(0)},
      {"CTOD", {S("10/01")}, L(0)},
      {"CTOD", {N()}, L(0)},
      {"CTOD", {S("01/01/1583")}, L(0)},
  });
}

TEST_F(Dates, DtocAndCtodRoundTripFrom1980To2079) {
  for (int32_t day = funcky::julianDay(1980, 1, 1); day <= funcky::julianDay(2079, 12, 31); day += 1) {
    const Val text = call("DTOC", {L(day)});
    ASSERT_EQ(text.kind, Val::Str);
    const Val back = call("CTOD", {S(text.text)});
    ASSERT_EQ(back.integer, day) << text.text;
  }
}

TEST_F(Dates, TodayAndTimeFromTheWallClock) {
  base::ScopedVirtualClock clock(0, {1995, 10, 1, 7, 8, 9, 560, 0});
  expectCalls({
      {"DATE", {}, L(k1Oct1995)},
      {"JDATE", {}, L(k1Oct1995)},
      {"DAYOFWEEK", {}, L(1)},
      {"YEAR", {}, L(1995)},
      {"YEAR", {N()}, L(1995)},
      {"SECONDS", {}, L(7 * 3600 + 8 * 60 + 9)},
      {"TIME", {}, S("07:08:09")},
      {"TIMEH", {}, S("07:08:09.56")},
  });
  clock.advance(3 * 3600 * 1000 + 450);
  expectCall({"TIMEH", {}, S("10:08:10.01")});
}

class Arguments : public BuiltinsTest {};

TEST_F(Arguments, PcountAndParamReadTheRunningFunction) {
  struct Case {
    const char* source;
    const char* transcript;
  } cases[] = {
      {"f(1, 'two')\nFUNCTION f(a, b)\nPRINT(PCOUNT(), ' ', PARAM(1), PARAM(2), ' ', PARAM(3), "
       "PARAM(0))\nEND",
       "2 1two (NULL)(NULL)"},
      // After a call of another function, the count is still that of the running one.
      {"f(1, 2)\nFUNCTION f(a, b)\ng()\nPRINT(PCOUNT())\nEND\nFUNCTION g\nPRINT(PCOUNT())\nEND", "02"},
      // Arguments beyond the declared parameters are counted and readable.
      {"f(5, 6, 7)\nFUNCTION f(a)\nPRINT(PCOUNT(), PARAM(1), PARAM(3))\nEND", "357"},
      {"f()\nFUNCTION f(a, b)\nPRINT(PCOUNT(), PARAM(1))\nEND", "0(NULL)"},
      // PARAM gives a copy: changing it leaves the argument alone; arrays stay shared.
      {"x = 'abc'\nf(x)\nPRINT(x)\nFUNCTION f(s)\nc = PARAM(1)\nc = c + 'd'\nPRINT(c, ' ')\nEND", "abcd abc"},
      {"a[1] = 1\nf(a)\nPRINT(a[1])\nFUNCTION f(v)\nc = PARAM(1)\nc[1] = 9\nEND", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(runAlone(c.source), c.transcript);
  }
}

TEST_F(Arguments, OutsideAnyFunctionThereAreNone) {
  expectCalls({
      {"PCOUNT", {}, L(0)},
      {"PARAM", {L(1)}, N()},
      {"PARAM", {N()}, N()},
  });
}

}  // namespace
}  // namespace script::testing
