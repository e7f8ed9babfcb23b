// Dates, times and random numbers of the function library.
#include "funcky/dates.h"

#include <array>
#include <cstdio>

#include "base/clock.h"

namespace funcky {
namespace {

bool isLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : days[static_cast<size_t>(month - 1)];
}

std::string twoDigits(int value) {
  char text[12];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

struct Generator {
  uint32_t state = 1;
  int step() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};
Generator plainGenerator;
Generator mixedGenerator;

}  // namespace

int32_t julianDay(int year, int month, int day) {
  if (year < 1584 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
    return 0;
  // The Gregorian day count of the civil date (Fliegel and Van Flandern, years from March).
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

CivilDate civilDate(int32_t julian) {
  if (julian < kFirstJulianDay || julian > kLastJulianDay) return {};
  const int a = julian + 32044;
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  CivilDate date;
  date.day = e - (153 * m + 2) / 5 + 1;
  date.month = m + 3 - 12 * (m / 10);
  date.year = 100 * b + d - 4800 + m / 10;
  return date;
}

int julianWeekday(int32_t julian) {
  int64_t r = (int64_t{julian} + 1) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

namespace {
std::string& picture() {
  static std::string current = "MM/DD/YY";
  return current;
}
}  // namespace

void setDatePicture(std::string_view text) {
  picture().assign(text);
}

const std::string& datePicture() {
  return picture();
}

std::string formatDate(int32_t julian, std::string_view picture) {
  const CivilDate date = civilDate(julian);
  std::string out;
  for (size_t at = 0; at < picture.size();) {
    std::string_view rest = picture.substr(at);
    if (rest.starts_with("YYYY")) {
      char year[12];
      std::snprintf(year, sizeof year, "%04d", date.year);
      out += year;
      at += 4;
    } else if (rest.starts_with("YY")) {
      out += twoDigits(date.year);
      at += 2;
    } else if (rest.starts_with("MM")) {
      out += twoDigits(date.month);
      at += 2;
    } else if (rest.starts_with("DD")) {
      out += twoDigits(date.day);
      at += 2;
    } else {
      out += picture[at++];
    }
  }
  return out;
}

std::string_view weekdayName(int weekday) {
  static constexpr std::array<std::string_view, 7> names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                            "Thursday", "Friday", "Saturday"};
  return weekday >= 1 && weekday <= 7 ? names[static_cast<size_t>(weekday - 1)] : std::string_view();
}

std::string_view monthName(int month) {
  static constexpr std::array<std::string_view, 12> names = {"January",   "February", "March",    "April",
                                                             "May",       "June",     "July",     "August",
                                                             "September", "October",  "November", "December"};
  return month >= 1 && month <= 12 ? names[static_cast<size_t>(month - 1)] : std::string_view();
}

std::string timeOfDay() {
  const base::LocalDateTime now = base::localNow();
  return twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second);
}

std::string timeOfDayHundredths() {
  const base::LocalDateTime now = base::localNow();
  return twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second) + "." +
         twoDigits(now.millisecond / 10);
}

int secondsSinceMidnight() {
  const base::LocalDateTime now = base::localNow();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

int hundredthsOfSecond() {
  return base::localNow().millisecond / 10;
}

int randNext() {
  return plainGenerator.step();
}
void randSeed(uint32_t seed) {
  plainGenerator.state = seed;
}
int randomNext(uint32_t entropy) {
  mixedGenerator.state += entropy;
  return mixedGenerator.step();
}
void randomSeed(uint32_t seed) {
  mixedGenerator.state = seed;
}

}  // namespace funcky
