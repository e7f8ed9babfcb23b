// Operator semantics of the VM: binary operators by the type of the left value (string,
// NIL, integer, double), unary operators, numeric collapse, and the text of a double.
// Integer arithmetic wraps around in 32 bits; every conversion of a double is defined.
#include "script/vm/operators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "script/engine.h"
#include "script/optable.h"
#include "script/vm/vm.h"

namespace script {
namespace {

int failWith(Engine& engine, ScriptError code) {
  SetScriptError(engine, code);
  return 0;
}

int setResult(Engine& engine, const ValueCell& value) {
  engine.result = value;
  return 1;
}

int32_t wrap(uint32_t value) {
  return static_cast<int32_t>(value);
}

// The comparison `code` applied to the sign of (left - right).
int32_t compareBySign(int sign, uint8_t code) {
  switch (code) {
    case kOpLess:
      return sign < 0;
    case kOpLessEqual:
      return sign <= 0;
    case kOpGreater:
      return sign > 0;
    case kOpGreaterEqual:
      return sign >= 0;
    case kOpEqual:
      return sign == 0;
    default:
      return sign != 0;
  }
}

// Shift by the low 8 bits of the count; 32 and more gives 0; `>>` shifts zeros in.
int32_t shift(int32_t value, int32_t count, uint8_t code) {
  uint32_t n = static_cast<uint32_t>(count) & 0xFF;
  if (n >= 32) return 0;
  uint32_t bits = static_cast<uint32_t>(value);
  return wrap(code == kOpShiftLeft ? bits << n : bits >> n);
}

// Operators both numeric paths compute on 32-bit integers; false for a code they lack.
bool integerOperator(int32_t left, int32_t right, uint8_t code, int32_t& out) {
  switch (code) {
    case kOpBitAnd:
      out = left & right;
      return true;
    case kOpBitOr:
      out = left | right;
      return true;
    case kOpBitXor:
      out = left ^ right;
      return true;
    case kOpLogicalAnd:
      out = left != 0 && right != 0;
      return true;
    case kOpLogicalOr:
      out = left != 0 || right != 0;
      return true;
    case kOpShiftLeft:
    case kOpShiftRight:
      out = shift(left, right, code);
      return true;
    default:
      return false;
  }
}

// Remainder with the sign of the dividend; INT_MIN % -1 is 0.
int32_t remainder(int32_t left, int32_t right) {
  return right == -1 ? 0 : left % right;
}

int integerBinary(Engine& engine, int32_t left, int32_t right, uint8_t code) {
  uint32_t l = static_cast<uint32_t>(left);
  uint32_t r = static_cast<uint32_t>(right);
  int32_t out = 0;
  switch (code) {
    case kOpAdd:
      return setResult(engine, LongValue(wrap(l + r)));
    case kOpSubtract:
      return setResult(engine, LongValue(wrap(l - r)));
    case kOpMultiply:
      return setResult(engine, LongValue(wrap(l * r)));
    case kOpDivide:
      if (right == 0) return failWith(engine, ScriptError::DivideByZero);
      // INT_MIN / -1 wraps to INT_MIN, as every other 32-bit result does.
      if (right == -1) return setResult(engine, LongValue(wrap(0u - l)));
      if (left % right == 0) return setResult(engine, LongValue(left / right));
      return setResult(engine, DoubleValue(static_cast<double>(left) / right));
    case kOpRemainder:
      if (right == 0) return failWith(engine, ScriptError::DivideByZero);
      return setResult(engine, LongValue(remainder(left, right)));
    case kOpPower:
      return setResult(engine, LongValue(TruncateToLong(std::pow(static_cast<double>(left), right))));
    default:
      if (IsComparisonOperator(code))
        return setResult(engine, LongValue(compareBySign((left > right) - (left < right), code)));
      if (integerOperator(left, right, code, out)) return setResult(engine, LongValue(out));
      return failWith(engine, ScriptError::InvalidOperationForType);
  }
}

int doubleBinary(Engine& engine, double left, double right, uint8_t code) {
  int32_t out = 0;
  switch (code) {
    case kOpAdd:
      return setResult(engine, CollapseNumber(left + right));
    case kOpSubtract:
      return setResult(engine, CollapseNumber(left - right));
    case kOpMultiply:
      return setResult(engine, CollapseNumber(left * right));
    case kOpDivide:
      if (right == 0.0) return failWith(engine, ScriptError::DivideByZero);
      return setResult(engine, CollapseNumber(left / right));
    case kOpRemainder: {
      int32_t divisor = TruncateToLong(right);
      if (divisor == 0) return failWith(engine, ScriptError::DivideByZero);
      return setResult(engine, LongValue(remainder(TruncateToLong(left), divisor)));
    }
    case kOpPower:
      return setResult(engine, CollapseNumber(std::pow(left, right)));
    default:
      if (IsComparisonOperator(code)) {
        double difference = left - right;  // NaN compares as equal: its sign is 0
        return setResult(engine, LongValue(compareBySign((difference > 0) - (difference < 0), code)));
      }
      if (integerOperator(TruncateToLong(left), TruncateToLong(right), code, out))
        return setResult(engine, LongValue(out));
      return failWith(engine, ScriptError::InvalidOperationForType);
  }
}

int nilBinary(Engine& engine, const ValueCell& left, const ValueCell& right, uint8_t code) {
  bool leftNil = BaseType(left) == kTypeNil;
  bool rightNil = BaseType(right) == kTypeNil;
  int32_t out = 0;
  switch (code) {
    case kOpLess:
      out = leftNil && !rightNil;
      break;
    case kOpLessEqual:
      out = leftNil;
      break;
    case kOpGreater:
      out = !leftNil;
      break;
    case kOpGreaterEqual:
      out = rightNil;
      break;
    case kOpEqual:
      out = leftNil && rightNil;
      break;
    case kOpNotEqual:
      out = BaseType(left) != BaseType(right);
      break;
    default:
      return failWith(engine, ScriptError::InvalidOperationForType);
  }
  return setResult(engine, LongValue(out));
}

bool contains(const char* needle, size_t needleLength, const char* haystack, size_t haystackLength) {
  if (needleLength == 0 || haystackLength == 0 || needleLength > haystackLength) return false;
  for (size_t at = 0; at + needleLength <= haystackLength; ++at)
    if (std::memcmp(haystack + at, needle, needleLength) == 0) return true;
  return false;
}

// Writes the decimal digits of `value` (a '-' first when negative) at `out`, as "%d" does,
// and returns their count; `out` must hold 11 bytes. A third of the time of `"ab" + i` went
// to snprintf.
size_t integerText(int32_t value, char* out) {
  char digits[10];
  size_t count = 0;
  // The magnitude in unsigned arithmetic, so INT32_MIN has one too.
  uint32_t rest = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

int stringBinary(Engine& engine, const ValueCell& left, const ValueCell& right, uint8_t code) {
  char number[400];
  const char* text = "";
  size_t length = 0;
  switch (BaseType(right)) {
    case kTypeNil:
      break;
    case kTypeLong:
      length = integerText(right.payload.integer, number);
      text = number;
      break;
    case kTypeString:
      text = right.payload.text;
      length = right.length;
      break;
    case kTypeDouble:
      length = DoubleToText(right.payload.real, number, sizeof number);
      text = number;
      break;
    default:
      return failWith(engine, ScriptError::IllegalOperand);
  }
  if (code == kOpAdd) {
    size_t total = size_t{left.length} + length;
    if (total >= kHalfSpaceBytes) return failWith(engine, ScriptError::OutOfMemory);
    // The allocation may move both texts: they are held in grips and read back after it.
    GripGuard holdLeft(engine, left);
    GripGuard holdRight(engine, BaseType(right) == kTypeString ? right : NilValue());
    if (!holdLeft.ok() || !holdRight.ok()) return 0;
    std::byte* bytes = AllocObject(engine, total + 1);
    if (!bytes) return 0;
    char* joined = reinterpret_cast<char*>(bytes);
    std::memcpy(joined, holdLeft.cell()->payload.text, left.length);
    if (BaseType(right) == kTypeString) text = holdRight.cell()->payload.text;
    std::memcpy(joined + left.length, text, length);
    joined[total] = '\0';
    ValueCell out;
    out.type = kTypeString;
    out.length = static_cast<uint16_t>(total);
    out.payload.text = joined;
    return setResult(engine, out);
  }
  if (code == kOpContains)
    return setResult(engine, LongValue(contains(left.payload.text, left.length, text, length)));
  if (!IsComparisonOperator(code)) return failWith(engine, ScriptError::InvalidOperationForType);
  size_t common = std::min<size_t>(left.length, length);
  int order = common ? std::memcmp(left.payload.text, text, common) : 0;
  if (order == 0) order = (left.length > length) - (left.length < length);
  return setResult(engine, LongValue(compareBySign((order > 0) - (order < 0), code)));
}

// The number a right operand stands for in the numeric paths; false for a type that has none.
bool numberOf(const ValueCell& value, bool asDouble, double& real, int32_t& integer) {
  switch (BaseType(value)) {
    case kTypeLong:
      integer = value.payload.integer;
      real = integer;
      return true;
    case kTypeDouble:
      real = value.payload.real;
      return true;
    case kTypeString:
      if (asDouble)
        real = TextToDouble(value.payload.text, value.length);
      else
        integer = TextToLong(value.payload.text, value.length);
      return true;
    default:
      return false;
  }
}

}  // namespace

ValueCell CollapseNumber(double value) {
  if (value == std::trunc(value) && value < 2147483647.0 && value >= -2147483648.0)
    return LongValue(static_cast<int32_t>(value));
  return DoubleValue(value);
}

int32_t TruncateToLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t TextToLong(const char* text, uint16_t length) {
  size_t at = 0;
  while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < length && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  uint32_t value = 0;
  while (at < length && text[at] >= '0' && text[at] <= '9')
    value = value * 10u + static_cast<uint32_t>(text[at++] - '0');
  return wrap(negative ? 0u - value : value);
}

double TextToDouble(const char* text, uint16_t length) {
  size_t at = 0;
  while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
  // Only the plain decimal form is taken (no hexadecimal, "inf" or "nan" as strtod allows).
  size_t start = at;
  auto digits = [&] {
    size_t from = at;
    while (at < length && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  if (at < length && (text[at] == '-' || text[at] == '+')) ++at;
  size_t mantissa = digits();
  if (at < length && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  size_t end = at;
  if (at < length && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < length && (text[at] == '-' || text[at] == '+')) ++at;
    if (digits() > 0) end = at;
  }
  std::string number(text + start, end - start);
  return std::strtod(number.c_str(), nullptr);
}

size_t DoubleToText(double value, char* out, size_t size) {
  std::string text;
  if (std::isnan(value)) {
    text = "nan";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else if (value == 0) {
    text = "0.0";
  } else {
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.15e", std::fabs(value));
    std::string digits;
    digits += scientific[0];
    digits.append(scientific + 2, 15);
    int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    auto trimmed = [](std::string fraction) {
      while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
      return fraction.empty() ? std::string("0") : fraction;
    };
    if (value < 0) text = "-";
    if (exponent >= 0) {
      size_t whole = static_cast<size_t>(exponent) + 1;
      std::string integer = digits.substr(0, std::min(whole, digits.size()));
      if (whole > digits.size()) integer.append(whole - digits.size(), '0');
      text += integer + "." + trimmed(whole < digits.size() ? digits.substr(whole) : "");
    } else if (exponent == -1) {
      text += "0." + trimmed(digits);
    } else {
      text += digits.substr(0, 1) + "." + trimmed(digits.substr(1)) + "e" + std::to_string(exponent);
    }
  }
  size_t length = std::min(text.size(), size ? size - 1 : 0);
  if (size) {
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
  }
  return length;
}

bool IsTrueValue(const ValueCell& value) {
  switch (BaseType(value)) {
    case kTypeNil:
      return false;
    case kTypeLong:
      return value.payload.integer != 0;
    case kTypeDouble:
      return value.payload.real != 0.0;
    case kTypeString:
      return value.length != 0;
    default:
      return true;
  }
}

int ApplyBinaryOperator(Engine& engine, const ValueCell& left, const ValueCell& rightCell, uint8_t code) {
  const ValueCell* followed = FollowReferences(const_cast<ValueCell*>(&rightCell));
  const ValueCell& right = followed ? *followed : rightCell;
  uint8_t leftType = BaseType(left);
  uint8_t rightType = BaseType(right);
  if (leftType == kTypeString) return stringBinary(engine, left, right, code);
  if (leftType == kTypeNil || rightType == kTypeNil) return nilBinary(engine, left, right, code);
  double leftReal = 0, rightReal = 0;
  int32_t leftInteger = 0, rightInteger = 0;
  if (leftType == kTypeLong && rightType != kTypeDouble) {
    if (!numberOf(right, false, rightReal, rightInteger))
      return failWith(engine, ScriptError::IllegalOperand);
    return integerBinary(engine, left.payload.integer, rightInteger, code);
  }
  if (leftType == kTypeDouble || rightType == kTypeDouble) {
    if (!numberOf(left, true, leftReal, leftInteger) || !numberOf(right, true, rightReal, rightInteger))
      return failWith(engine, ScriptError::IllegalOperand);
    return doubleBinary(engine, leftReal, rightReal, code);
  }
  return failWith(engine, ScriptError::InvalidOperationForType);
}

int ApplyUnaryOperator(Engine& engine, const ValueCell& value, uint8_t code) {
  uint8_t type = BaseType(value);
  bool numeric = type == kTypeLong || type == kTypeDouble;
  int32_t integer = type == kTypeDouble ? TruncateToLong(value.payload.real) : value.payload.integer;
  switch (code) {
    case kOpNot:
      if (type == kTypeNil) return setResult(engine, LongValue(1));
      if (!numeric) break;
      return setResult(engine, LongValue(integer == 0));
    case kOpComplement:
      // The language's complement keeps 27 bits.
      if (!numeric) break;
      return setResult(engine, LongValue(~integer & 0x07FFFFFF));
    case kOpPreIncrement:
    case kOpPostIncrement:
    case kOpPreDecrement:
    case kOpPostDecrement: {
      bool up = IsStepUpOperator(code);
      if (type == kTypeLong) {
        uint32_t bits = static_cast<uint32_t>(value.payload.integer);
        return setResult(engine, LongValue(wrap(up ? bits + 1 : bits - 1)));
      }
      if (type == kTypeDouble)
        return setResult(engine, CollapseNumber(value.payload.real + (up ? 1.0 : -1.0)));
      break;
    }
    default:
      break;
  }
  return failWith(engine, ScriptError::InvalidOperationForType);
}

}  // namespace script
