// Operator semantics shared by the VM loop and its tests: unary operators, numeric collapse,
// the conversions of text to numbers, and double truncation.
#pragma once

#include <cstdint>

#include "script/value.h"

namespace script {

struct Engine;

// Applies unary operator `code` (!, ~, and the four increment forms, which give the new
// value) to a value; the result goes to engine.result. 1, or 0 with error 33.
[[nodiscard]] int ApplyUnaryOperator(Engine& engine, const ValueCell& value, uint8_t code);

// A double result as the language keeps it: an integer when it has no fractional part and
// lies in [-2147483648, 2147483647), else the double.
[[nodiscard]] ValueCell CollapseNumber(double value);

// Truncation toward zero that is defined for every double: NaN gives 0, values beyond the
// 32-bit range give the nearest bound.
[[nodiscard]] int32_t TruncateToLong(double value);

// Blanks and tabs skipped, then an optional sign and decimal digits (32-bit wrap-around).
[[nodiscard]] int32_t TextToLong(const char* text, uint16_t length);
// Blanks and tabs skipped, then a decimal number with optional fraction and exponent; 0 when
// there is none.
[[nodiscard]] double TextToDouble(const char* text, uint16_t length);

}  // namespace script
