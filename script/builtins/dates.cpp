// Date and time built-ins over the function library's Julian day numbers: today, the time
// of day, weekdays, names, the parts of a date and the MM/DD/YY and YYYYMMDD texts.
#include "script/builtins/dates.h"

#include <cmath>
#include <string>

#include "funcky/dates.h"
#include "funcky/funcky.h"
#include "script/builtins/support.h"
#include "script/variables.h"

namespace script {
namespace {

using namespace builtins;

int32_t today() {
  const funcky::DosDate date = funcky::todayDate();
  return funcky::julianDay(date.year, date.month, date.day);
}

// The decimal value of characters [from, from + count) of a text (missing ones count as
// absent digits), as the table fields read them.
int digitsAt(std::string_view text, size_t from, size_t count) {
  if (from >= text.size()) return 0;
  return funcky::atoi32(std::string(text.substr(from, count)).c_str());
}

RoutineResult Today(BuiltinFrame&) {  // "L"
  return IntegerResult(today());
}
RoutineResult TodayWeekday(BuiltinFrame&) {  // "I"
  return IntegerResult(funcky::julianWeekday(today()));
}
RoutineResult Seconds(BuiltinFrame&) {  // "L"
  return IntegerResult(funcky::secondsSinceMidnight());
}
RoutineResult TimeText(BuiltinFrame& f) {  // "%bS1%b*12"
  return BufferResult(f.args[0], funcky::timeOfDay());
}
RoutineResult TimeTextHundredths(BuiltinFrame& f) {  // "%bS1%b*13"
  return BufferResult(f.args[0], funcky::timeOfDayHundredths());
}
RoutineResult Weekday(BuiltinFrame& f) {  // "IL"
  return IntegerResult(funcky::julianWeekday(f.args[0].integer));
}
RoutineResult WeekdayName(BuiltinFrame& f) {  // "%bS2L%b*10"
  return BufferResult(f.args[1], funcky::weekdayName(funcky::julianWeekday(f.args[0].integer)));
}
RoutineResult MonthName(BuiltinFrame& f) {  // "%bS2L%b*10"
  return BufferResult(f.args[1], funcky::monthName(funcky::civilDate(f.args[0].integer).month));
}
RoutineResult DayOfMonth(BuiltinFrame& f) {  // "IL"
  return IntegerResult(funcky::civilDate(f.args[0].integer).day);
}
RoutineResult MonthOf(BuiltinFrame& f) {  // "IL"
  return IntegerResult(funcky::civilDate(f.args[0].integer).month);
}

// "L*": ([day number]) the year of the day number; without one (or with NIL) this year.
RoutineResult YearOf(BuiltinFrame& f) {
  if (f.args[0].integer >= 1) {
    const ValueCell& v = *GetArgument(f.engine, 1);
    int32_t day = 0;
    switch (BaseType(v)) {
      case kTypeLong:
        day = v.payload.integer;
        break;
      case kTypeDouble:
        day = std::isfinite(v.payload.real) && std::fabs(v.payload.real) < 1e9
                  ? static_cast<int32_t>(std::trunc(v.payload.real))
                  : 0;
        break;
      case kTypeString:
        day = funcky::atoi32(std::string(CellText(v)).c_str());
        break;
      default:
        return IntegerResult(funcky::todayDate().year);
    }
    return IntegerResult(funcky::civilDate(day).year);
  }
  return IntegerResult(funcky::todayDate().year);
}

RoutineResult DateToText(BuiltinFrame& f) {  // "%bS2L%b*12"
  return BufferResult(f.args[1], funcky::formatDate(f.args[0].integer, "MM/DD/YY"));
}
RoutineResult DateToSortable(BuiltinFrame& f) {  // "%bS2L%b*12"
  return BufferResult(f.args[1], funcky::formatDate(f.args[0].integer, "YYYYMMDD"));
}

// "LC": "MM/DD/YY" or "MM/DD/YYYY"; a two-digit year below 80 is 20xx, else 19xx (as in
// date fields), so every date of 1980-2079 survives DTOC and back.
RoutineResult TextToDate(BuiltinFrame& f) {
  const std::string_view text = ArgText(f.args[0]);
  const int month = digitsAt(text, 0, 2);
  const int day = digitsAt(text, 3, 2);
  int year = 0;
  if (text.size() > 8) {
    year = digitsAt(text, 6, 4);
  } else {
    if (text.size() < 7) return IntegerResult(0);
    year = digitsAt(text, 6, 2);
    year += year < 80 ? 2000 : 1900;
  }
  return IntegerResult(funcky::julianDay(year, month, day));
}

}  // namespace

const BuiltinRow kDateBuiltins[15] = {
    {"TIME", "%bS1%b*12", TimeText},
    {"DAYOFWEEK", "I", TodayWeekday},
    {"JDATE", "L", Today},
    {"SECONDS", "L", Seconds},
    {"TIMEH", "%bS1%b*13", TimeTextHundredths},
    {"CDOW", "%bS2L%b*10", WeekdayName},
    {"CMONTH", "%bS2L%b*10", MonthName},
    {"CTOD", "LC", TextToDate},
    {"DAY", "IL", DayOfMonth},
    {"DOW", "IL", Weekday},
    {"DTOC", "%bS2L%b*12", DateToText},
    {"DTOS", "%bS2L%b*12", DateToSortable},
    {"MONTH", "IL", MonthOf},
    {"DATE", "L", Today},
    {"YEAR", "L*", YearOf},
};

}  // namespace script
