// The function library's dates and times: Julian Day Numbers (1 January 1994 is 2449354),
// date pictures, day and month names, the time of day as text, and the two random number
// generators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace funcky {

// Dates from 1 January 1584 to 31 December 9999 have day numbers; other dates (and
// impossible ones such as 31 February) give 0.
constexpr int32_t kFirstJulianDay = 2299604;  // 1 January 1584
constexpr int32_t kLastJulianDay = 5373484;   // 31 December 9999

int32_t julianDay(int year, int month, int day);
struct CivilDate {
  int year = 0, month = 0, day = 0;
};
// The date of a day number; all zero outside [kFirstJulianDay, kLastJulianDay].
CivilDate civilDate(int32_t julian);
// 1 Sunday to 7 Saturday: ((julian + 1) mod 7) + 1, the modulo taken non-negative.
int julianWeekday(int32_t julian);

// A date written by a picture: "YYYY" the four-digit year, "YY" its last two digits, "MM"
// the month and "DD" the day in two digits; every other character is copied.
std::string formatDate(int32_t julian, std::string_view picture);

// The library's date picture, set by its caller at start-up for the routines that write a
// date without a picture of their own ("MM/DD/YY" until set).
void setDatePicture(std::string_view picture);
const std::string& datePicture();

// "Sunday" .. "Saturday" for 1-7, "January" .. "December" for 1-12; "" otherwise.
std::string_view weekdayName(int weekday);
std::string_view monthName(int month);

// "HH:MM:SS" and "HH:MM:SS.hh" of the platform's wall clock.
std::string timeOfDay();
std::string timeOfDayHundredths();
int secondsSinceMidnight();
int hundredthsOfSecond();  // 0-99 of the wall clock's current second

// Linear congruential generators (state times 214013 plus 2531011, modulo 2^32; the value
// is the state's bits 16-30, so 0-32767). The plain one is repeatable from its seed; the
// mixed one adds `entropy` to its state before each step. Both start from state 1.
int randNext();
void randSeed(uint32_t seed);
int randomNext(uint32_t entropy);
void randomSeed(uint32_t seed);

}  // namespace funcky
