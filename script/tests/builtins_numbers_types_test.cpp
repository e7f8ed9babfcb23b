// Number, type and conversion built-ins through the registry.
#include <limits>

#include "builtins_fixture.h"
#include "funcky/dates.h"

namespace script::testing {
namespace {

class Numbers : public BuiltinsTest {};

TEST_F(Numbers, MathRoundingAndSign) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expectCalls({
      {"ABS", {D(-2.5)}, D(2.5)},
      {"ABS", {L(-4)}, L(4)},  // a whole double result comes back as a long
      {"ABS", {S(" -3")}, L(3)},
      {"ABS", {N()}, Fail(42)},
      {"SQRT", {L(16)}, L(4)},
      {"SQRT", {L(2)}, D(std::sqrt(2.0))},
      {"SQRT", {L(-1)}, D(nan)},
      {"LOG", {L(1)}, L(0)},
      {"LOG10", {L(1000)}, L(3)},
      {"EXP", {L(0)}, L(1)},
      {"SIN", {L(0)}, L(0)},
      {"COS", {L(0)}, L(1)},
      {"ATAN", {L(1)}, D(std::atan(1.0))},
      {"ACOS", {L(1)}, L(0)},
      {"ASIN", {L(2)}, D(nan)},
      {"TAN", {D(0.5)}, D(std::tan(0.5))},
      {"EXP", {L(1000)}, D(std::numeric_limits<double>::infinity())},
      {"ROUND", {D(2.5)}, L(3)},
      {"ROUND", {D(2.4)}, L(2)},
      {"ROUND", {D(-2.5)}, L(-3)},
      {"ROUND", {D(-2.7)}, L(-3)},
      {"ROUND", {D(-2.4)}, L(-2)},
      {"ROUND", {D(1e300)}, L(std::numeric_limits<int32_t>::max())},
      {"ROUND", {D(nan)}, L(0)},
      {"INT", {D(-2.7)}, L(-2)},
      {"INT", {D(2.7)}, L(2)},
      {"INT", {D(-1e300)}, L(std::numeric_limits<int32_t>::min())},
      {"SGN", {L(5)}, L(1)},
      {"SGN", {D(-0.1)}, L(-1)},
      {"SGN", {L(0)}, L(0)},
      {"CHR", {L(65)}, S("A")},
      {"CHR", {L(321)}, S("A")},  // the low 8 bits
      {"ASC", {S("AB")}, L(65)},
      {"ASC", {S("\xe9")}, L(0xE9)},
      {"ASC", {S("")}, L(0)},
  });
}

TEST_F(Numbers, RandomGeneratorsKeepTheirOwnStates) {
  expectCall({"SRAND", {L(1)}, L(0)});
  expectCall({"RAND", {}, L(41)});
  expectCall({"RAND", {}, L(18467)});
  expectCall({"SEED", {L(7)}, L(0)});
  const Val first = call("RANDOM", {});
  ASSERT_EQ(first.kind, Val::Long);
  EXPECT_GE(first.integer, 0);
  EXPECT_LE(first.integer, 32767);
  // RANDOM's steps leave RAND's sequence where it was.
  expectCall({"RAND", {}, L(6334)});
  expectCall({"SRAND", {L(1)}, L(0)});
  expectCall({"RAND", {}, L(41)});
}

class Types : public BuiltinsTest {};

TEST_F(Types, TypeEmptyLenValStrDescend) {
  expectCalls({
      {"TYPE", {S("abc")}, S("C")},
      {"TYPE", {L(1)}, S("N")},
      {"TYPE", {D(1.5)}, S("N")},
      {"TYPE", {N()}, S("U")},
      {"TYPE", {}, Fail(42)},
      {"EMPTY", {N()}, L(1)},
      {"EMPTY", {L(0)}, L(1)},
      {"EMPTY", {D(0)}, L(1)},
      {"EMPTY", {S("   ")}, L(1)},
      {"EMPTY", {S("")}, L(1)},
      {"EMPTY", {S(" a")}, L(0)},
      {"EMPTY", {L(-1)}, L(0)},
      {"EMPTY", {D(0.001)}, L(0)},
      {"LEN", {L(7)}, L(4)},
      {"LEN", {D(7.5)}, L(8)},
      {"LEN", {S("hello")}, L(5)},
      {"LEN", {N()}, L(0)},
      {"VAL", {S("  42abc")}, L(42)},
      {"VAL", {S("-7")}, L(-7)},
      {"VAL", {S("3.0")}, D(3.0)},
      {"VAL", {S(" 2.5e1")}, D(25.0)},
      {"VAL", {S("x.")}, D(0.0)},
      {"VAL", {N()}, L(0)},
      {"STR", {L(-12)}, S("-12")},
      {"STR", {N()}, S("(NULL)")},
      {"STR", {S("t")}, S("t")},
      {"STR", {D(12.0)}, S("12.0")},
      {"STR", {D(0.0)}, S("0.0")},
      {"STR", {D(0.00123)}, S("1.23e-3")},
      {"STR", {D(0.25)}, S("0.25")},
      {"STR", {D(-1234.5)}, S("-1234.5")},
      {"STR", {D(1.0 / 3)}, S("0.3333333333333333")},
      {"STR", {D(1e20)}, S("100000000000000000000.0")},
      {"DESCEND", {L(5)}, L(-5)},
      {"DESCEND", {L(std::numeric_limits<int32_t>::min())}, L(std::numeric_limits<int32_t>::min())},
      {"DESCEND", {D(2.5)}, D(-2.5)},
      {"DESCEND", {S("\x01\x80\xff")}, S("\xff\x80\x01")},
      {"DESCEND", {N()}, N()},
  });
}

TEST_F(Types, TypeAndLenOfScriptValues) {
  EXPECT_EQ(runAlone("a[3] = 1\na[7] = 2\nb = {}\nPRINT(TYPE(a), TYPE(b), LEN(a), LEN(b), TYPE({|x| x}), "
                     "LEN(TYPE('s')))\n"
                     "PRINT(' ', EMPTY(a), STR(a), STR({|| 1}))"),
            "AA70B1 1(ARRAY)(BLOCK)");
}

}  // namespace
}  // namespace script::testing
