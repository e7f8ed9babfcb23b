// Number built-ins: the C library's functions, rounding, sign, character codes and the two
// random generators of the function library.
#include "script/builtins/numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "funcky/dates.h"
#include "script/builtins/support.h"

namespace script {
namespace {

using namespace builtins;

// A double as a long: NaN gives 0, values beyond the range the nearest end of it.
int32_t clampedLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// "LD": halves go away from zero on both sides (2.5 -> 3, -2.5 -> -3).
RoutineResult Round(BuiltinFrame& f) {
  return IntegerResult(clampedLong(std::round(f.args[0].real)));
}

// "LD": truncated toward zero.
RoutineResult IntegerPart(BuiltinFrame& f) {
  return IntegerResult(clampedLong(std::trunc(f.args[0].real)));
}

// "ID": -1, 0 or 1.
RoutineResult Sign(BuiltinFrame& f) {
  const double v = f.args[0].real;
  return IntegerResult(v < 0 ? -1 : v > 0 ? 1 : 0);
}

// "CI": the character of a code (its low 8 bits).
RoutineResult CharacterOf(BuiltinFrame& f) {
  const char c = static_cast<char>(f.args[0].integer & 0xFF);
  return TextResult(std::string_view(&c, 1));
}

// "IC": the code of the first character, 0 for "".
RoutineResult CodeOf(BuiltinFrame& f) {
  const std::string_view text = ArgText(f.args[0]);
  return IntegerResult(text.empty() ? 0 : static_cast<unsigned char>(text[0]));
}

// "I" and "II": the repeatable generator and its seed; the clock-mixed one and its seed.
RoutineResult Rand(BuiltinFrame&) {
  return IntegerResult(funcky::randNext());
}
RoutineResult SeedRand(BuiltinFrame& f) {
  funcky::randSeed(static_cast<uint32_t>(f.args[0].integer));
  return IntegerResult(0);
}
RoutineResult Random(BuiltinFrame&) {
  return IntegerResult(funcky::randomNext(static_cast<uint32_t>(funcky::hundredthsOfSecond())));
}
RoutineResult SeedRandom(BuiltinFrame& f) {
  funcky::randomSeed(static_cast<uint32_t>(f.args[0].integer));
  return IntegerResult(0);
}

}  // namespace

// The "DD" rows are the C library's functions of the same names (radians, LOG natural).
// NOLINTNEXTLINE(bugprone-macro-parentheses): the expansion is a value, not an expression.
#define CORVANE_MATH_ROW(name, function) RoutineRow<+[](double v) { return function(v); }>(name, "DD")

const BuiltinRow kNumberBuiltins[20] = {
    CORVANE_MATH_ROW("ABS", std::fabs),
    CORVANE_MATH_ROW("SIN", std::sin),
    CORVANE_MATH_ROW("COS", std::cos),
    CORVANE_MATH_ROW("TAN", std::tan),
    CORVANE_MATH_ROW("ATAN", std::atan),
    CORVANE_MATH_ROW("ACOS", std::acos),
    CORVANE_MATH_ROW("ASIN", std::asin),
    CORVANE_MATH_ROW("LOG", std::log),
    CORVANE_MATH_ROW("LOG10", std::log10),
    CORVANE_MATH_ROW("EXP", std::exp),
    CORVANE_MATH_ROW("SQRT", std::sqrt),
    {"ROUND", "LD", Round},
    {"INT", "LD", IntegerPart},
    {"SGN", "ID", Sign},
    {"CHR", "CI", CharacterOf},
    {"ASC", "IC", CodeOf},
    {"RAND", "I", Rand},
    {"RANDOM", "I", Random},
    {"SEED", "II", SeedRandom},
    {"SRAND", "II", SeedRand},
};

#undef CORVANE_MATH_ROW

}  // namespace script
