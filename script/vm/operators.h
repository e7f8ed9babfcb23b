// Operator semantics shared by the VM loop, the built-ins and the tests: truth, binary and
// unary operators, numeric collapse, the conversions between text and numbers, and double
// truncation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/value.h"

namespace script {

struct Engine;

// Truth of a value for `?` and the statement executor: NIL, 0, 0.0 and "" are false.
[[nodiscard]] bool IsTrueValue(const ValueCell& value);

// Applies binary operator `code` to two values (references of the right one followed) and
// leaves the result in engine.result. The cells must stay valid across an allocation (stack
// cells, grips): string payloads are re-read after it. 1, or 0 with the error set.
[[nodiscard]] int ApplyBinaryOperator(Engine& engine, const ValueCell& left, const ValueCell& right,
                                      uint8_t code);

// The text a double gives in a concatenation: 16 significant digits, trailing zeros dropped
// but one digit kept after the point (5.0, 0.25, 1.0e-3).
[[nodiscard]] size_t DoubleToText(double value, char* out, size_t size);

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
