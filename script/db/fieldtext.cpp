// Field texts: the N layout (rounded to the width's significant digits, decimals cut), the
// S text of a double, and the "MM/DD/YY" dates of D fields.
#include "script/db/fieldtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "funcky/dates.h"

namespace script::db {
namespace {

// The decimal digits of |value| rounded to `count` significant digits, and the position of
// the decimal point: value = 0.d1 d2 ... x 10^point.
struct Digits {
  std::string digits;
  int point = 0;
};

Digits significantDigits(double value, int count) {
  Digits out;
  char text[400];
  std::snprintf(text, sizeof text, "%.*e", count - 1, std::fabs(value));
  const char* at = text;
  for (; *at && *at != 'e'; ++at)
    if (*at >= '0' && *at <= '9') out.digits.push_back(*at);
  out.point = (*at == 'e' ? std::atoi(at + 1) : 0) + 1;
  return out;
}

}  // namespace

std::string FormatNumberField(double value, int width, int decimals) {
  if (width <= 0) return {};
  if (!std::isfinite(value)) return std::string(static_cast<size_t>(width), '*');
  if (decimals < 0) decimals = 0;
  const Digits number = significantDigits(value, width);
  const bool negative = value < 0 && number.digits.find_first_not_of('0') != std::string::npos;
  const int first = negative ? 1 : 0;  // the first place a digit may take
  std::string text(static_cast<size_t>(width), ' ');
  auto digit = [&](int k) { return k < static_cast<int>(number.digits.size()) ? number.digits[k] : '0'; };
  int lead = -1;  // where the first digit or zero went
  if (number.digits.find_first_not_of('0') == std::string::npos || number.point < 1 - width) {
    // Zero, or too small to show one digit: zeros in the last places.
    const int zeros = decimals > 0 ? decimals + 2 : 1;
    lead = std::max(width - zeros, first);
    for (int k = lead; k < width; ++k) text[k] = '0';
    if (decimals > 0 && width - decimals - 1 >= 0) text[width - decimals - 1] = '.';
  } else if (number.point < 0) {
    // Below 0.1: "0." and the digits after their leading zeros, as many as fit.
    lead = first;
    for (int k = first; k < width; ++k) text[k] = '0';
    if (first + 1 < width) text[first + 1] = '.';
    for (int k = first + 2 - number.point, n = 0; k < width; ++k, ++n) text[k] = digit(n);
  } else {
    const int room = width - first - (decimals > 0 ? decimals + 1 : 0);
    const int integerDigits = std::max(number.point, 1);
    if (integerDigits <= room) {
      const int pointAt = decimals > 0 ? width - decimals - 1 : width;
      lead = pointAt - integerDigits;
      if (number.point == 0) text[lead] = '0';
      for (int n = 0; n < number.point; ++n) text[lead + n] = digit(n);
      if (decimals > 0) {
        text[pointAt] = '.';
        for (int n = 0; n < decimals; ++n) text[pointAt + 1 + n] = digit(number.point + n);
      }
    } else if (number.point <= width - first) {
      // The integer part takes the front; the point and further digits where room is left.
      lead = first;
      int at = first;
      for (int n = 0; n < number.point; ++n) text[at++] = digit(n);
      if (at < width) {
        text[at++] = '.';
        for (int n = number.point; at < width; ++n) text[at++] = digit(n);
      }
    } else {
      return std::string(static_cast<size_t>(width), '*');
    }
  }
  if (negative && lead > 0) text[lead - 1] = '-';
  return text;
}

std::string FormatDoubleText(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  if (value == 0) return "0.0";
  // The fewest digits (at most 17, what a double holds) that read back as the same value:
  // twenty digits of a binary fraction would show its noise (0.00123 as 1.2299...97e-3).
  Digits number;
  for (int count = 15; count <= 17; ++count) {
    number = significantDigits(value, count);
    if (std::strtod(("0." + number.digits + "e" + std::to_string(number.point)).c_str(), nullptr) ==
        std::fabs(value))
      break;
  }
  std::string digits = number.digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text = value < 0 ? "-" : "";
  auto withPoint = [](std::string whole, std::string fraction) {
    return whole + "." + (fraction.empty() ? "0" : fraction);
  };
  if (number.point >= 1) {
    std::string whole = digits.substr(0, std::min<size_t>(digits.size(), static_cast<size_t>(number.point)));
    whole.append(static_cast<size_t>(number.point) - whole.size(), '0');  // past 20 digits
    const std::string fraction = digits.size() > static_cast<size_t>(number.point)
                                     ? digits.substr(static_cast<size_t>(number.point))
                                     : "";
    return text + withPoint(whole, fraction);
  }
  if (number.point == 0) return text + withPoint("0", digits);
  return text + withPoint(digits.substr(0, 1), digits.substr(1)) + "e" + std::to_string(number.point - 1);
}

std::string FormatDateField(int32_t julian) {
  const funcky::CivilDate date = funcky::civilDate(julian);
  if (date.year == 0 && date.month == 0 && date.day == 0) return std::string(8, ' ');
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", date.month % 100, date.day % 100, date.year % 100);
  return text;
}

int32_t ParseDateField(std::string_view text) {
  if (text.find_first_not_of(" \t") == std::string_view::npos) return 0;
  auto part = [&](size_t at) {
    int number = 0;
    size_t k = at;
    const size_t end = std::min(text.size(), at + 2);
    while (k < end && text[k] == ' ') ++k;
    for (; k < end && text[k] >= '0' && text[k] <= '9'; ++k) number = number * 10 + (text[k] - '0');
    return number;
  };
  const int month = part(0), day = part(3);
  int year = part(6);
  if (year < 80)
    year += 2000;
  else if (year < 1900)
    year += 1900;
  return funcky::julianDay(year, month, day);
}

double ParseNumberText(std::string_view text) {
  std::string copy(text.substr(0, std::min<size_t>(text.size(), 64)));
  const char* at = copy.c_str();
  while (*at == ' ' || *at == '\t') ++at;
  return std::strtod(at, nullptr);
}

}  // namespace script::db
