// The operator matrix of the VM: every operator on every value type, numeric collapse,
// 32-bit wrap-around and the defined results of division and conversion edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/tests/vm_fixture.h"
#include "script/vm/operators.h"

namespace script {
namespace {

using testing::Case;
using testing::VmFixture;

using VmOperators = VmFixture;

TEST_F(VmOperators, Matrix) {
  const Case cases[] = {
      // Integers: 32-bit wrap-around, division giving a double only with a remainder.
      {"1 + 2", "3"},
      {"2147483647 + 1", "-2147483648"},
      {"-2147483648 - 1", "2147483647"},
      {"65536 * 65536", "0"},
      {"7 / 2", "D3.5"},
      {"-7 / 2", "D-3.5"},
      {"6 / 3", "2"},
      {"1 / 0", "E35"},
      {"1 % 0", "E35"},
      {"-7 % 3", "-1"},
      {"7 % -3", "1"},
      {"-2147483648 / -1", "-2147483648"},
      {"-2147483648 % -1", "0"},
      {"2 ** 10", "1024"},
      {"2 ** 31", "2147483647"},
      {"2 ** -1", "0"},
      {"1 < 2", "1"},
      {"2 <= 1", "0"},
      {"-1 > -2", "1"},
      {"3 >= 3", "1"},
      {"3 == 3", "1"},
      {"3 != 3", "0"},
      {"12 & 10", "8"},
      {"12 | 10", "14"},
      {"12 ^ 10", "6"},
      {"3 && 0", "0"},
      {"0 && 1", "0"},
      {"0 || 5", "1"},
      {"2 || 0", "1"},
      {"1 << 31", "-2147483648"},
      {"1 << 32", "0"},
      {"1 << 256", "1"},
      {"-1 >> 28", "15"},
      {"-1 >> 255", "0"},
      {"1 . 2", "E33"},
      // Integer on the left: a string on the right is read as a decimal integer.
      {"1 + \"2\"", "3"},
      {"1 + \" 7x\"", "8"},
      {"5 == \"5\"", "1"},
      {"1 + {1}", "E36"},
      {"1 + {|| 1}", "E36"},
      // Doubles, and the collapse of whole results into integers below 2147483647.
      {"1.5 + 1.5", "3"},
      {"0.5 + 1", "D1.5"},
      {"1 + 0.5", "D1.5"},
      {"0.1 + 0.2", "D0.30000000000000004"},
      {"2147483646.0 + 1", "D2147483647"},
      {"-2147483647.0 - 1", "-2147483648"},
      {"-2147483648.0 - 1", "D-2147483649"},
      {"1.0 / 0", "E35"},
      {"7.5 % 2", "1"},
      {"5.5 % 0.5", "E35"},
      {"4 ** 0.5", "2"},
      {"2.5 > 2", "1"},
      {"2 < 2.5", "1"},
      {"2.0 == 2", "1"},
      {"1.5 & 3", "1"},
      {"2.5 << 1", "4"},
      {"1.5 && 0.5", "0"},
      {"1.5 + \"1.5\"", "3"},
      {"1.5 + {1}", "E36"},
      {"{1} + 1.5", "E36"},
      {"{1} + 1", "E33"},
      {"{|| 1} == {|| 1}", "E33"},
      // String on the left: the right value becomes text.
      {"\"AB\" + 1", "\"AB1\""},
      {"\"2\" + 1", "\"21\""},
      {"\"x\" + 1.5", "\"x1.5\""},
      {"\"x\" + 2.0", "\"x2.0\""},
      {"\"x\" + -0.25", "\"x-0.25\""},
      {"\"x\" + NIL", "\"x\""},
      {"\"x\" + (1.5 + 1.5)", "\"x3\""},
      {"\"x\" + {1}", "E36"},
      {"\"abc\" == \"abc\"", "1"},
      {"\"abc\" == \"ABC\"", "0"},
      {"\"ab\" < \"abc\"", "1"},
      {"\"b\" >= \"abc\"", "1"},
      {"\"abc\" != \"abd\"", "1"},
      {"\"b\" $ \"abc\"", "1"},
      {"\"B\" $ \"abc\"", "0"},
      {"\"\" $ \"abc\"", "0"},
      {"\"abc\" $ \"\"", "0"},
      {"\"5\" == 5", "1"},
      {"\"a\" - \"b\"", "E33"},
      {"\"a\" && 1", "E33"},
      {"\"a\" * 2", "E33"},
      {"\"a\" ** 2", "E33"},
      {"\"a\" << 1", "E33"},
      {"1 $ \"1\"", "E33"},
      {"1.5 $ 2", "E33"},
      {"NIL $ \"a\"", "E33"},
      {"{1} != NIL", "1"},
      {"{|| 1} == NIL", "0"},
      {"NIL < {1}", "1"},
      {"\"\" && 1", "0"},
      // NIL: ordered below every other value, equal only to itself; no arithmetic.
      {"NIL == NIL", "1"},
      {"NIL != NIL", "0"},
      {"NIL < 1", "1"},
      {"NIL < NIL", "0"},
      {"NIL <= NIL", "1"},
      {"1 > NIL", "1"},
      {"1 >= NIL", "1"},
      {"NIL != 1", "1"},
      {"NIL + 1", "E33"},
      {"1 + NIL", "E33"},
      {"NIL && 1", "E36"},
      {"{1} || 1", "E36"},
      // Unary operators; `~` keeps 27 bits.
      {"!0", "1"},
      {"!5", "0"},
      {"!NIL", "1"},
      {"!0.5", "1"},
      {"!\"a\"", "E33"},
      {"~0", "134217727"},
      {"~-1", "0"},
      {"~1.9", "134217726"},
      {"~NIL", "E33"},
      // Increments and compound assignments store into their operand.
      {"x := 1, x++", "1"},
      {"x := 1, x++, x", "2"},
      {"x := 1, ++x", "2"},
      {"x := 2147483647, ++x", "-2147483648"},
      {"x := 1.5, --x", "D0.5"},
      {"x := 1, x--, x", "0"},
      {"x := \"a\", x++", "E33"},
      {"x++", "E33"},
      {"x := 5, x += 2", "7"},
      {"x := 5, x -= 7, x", "-2"},
      {"x := \"a\", x += \"b\", x", "\"ab\""},
      {"x := 7, x /= 2", "D3.5"},
      {"x := 1, x <<= 4", "16"},
      {"x := 2, x **= 3", "8"},
      {"x := 7, x %= 0", "E35"},
      {"x := 6, x &= 3, x |= 8, x ^= 1", "11"},
      {"a = b = 3, a + b", "6"},
      // Conditional, sequence and truth.
      {"1 ? 2 : 3", "2"},
      {"0 ? 2 : 3", "3"},
      {"NIL ? 2 : 3", "3"},
      {"\"\" ? 2 : 3", "3"},
      {"0.0 ? 2 : 3", "3"},
      {"{1} ? 2 : 3", "2"},
      {"IIF(1 > 2, \"y\", \"n\")", "\"n\""},
      {"1, 2, 3", "3"},
      {"", "NIL"},
      // Indexing a string gives one character, or NIL past its end; it cannot be assigned.
      {"\"abc\"[0]", "\"a\""},
      {"\"abc\"[2]", "\"c\""},
      {"\"abc\"[5]", "NIL"},
      {"\"abc\"[-1]", "NIL"},
      {"s := \"abc\", s[1] := \"x\"", "E38"},
      {"5[1]", "E27"},
      {"\"abc\"[{1}]", "E34"},
      {"\"abc\"[\"1\"]", "\"b\""},
      {"\"abc\"[1.9]", "\"b\""},
  };
  check(cases);
}

TEST_F(VmOperators, OtherOperatorTables) {
  const Case cases[] = {
      {"1 = 1", "1"},   {"x := 2, x = 2", "1"}, {"NOT 0", "1"},
      {"1 AND 0", "0"}, {"0 OR 2", "1"},        {"1 <> 2", "1"},
  };
  check(cases, OperatorTableId::BasicLike);
  EXPECT_EQ(run("x = 4, x == 4", OperatorTableId::Mixed), "1");
}

TEST(VmNumbers, DoubleText) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {5.0, "5.0"},
      {1.5, "1.5"},
      {-0.25, "-0.25"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {0.001, "1.0e-3"},
      {0.0123, "1.23e-2"},
      {123.456, "123.456"},
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      {1e20, "100000000000000000000.0"},
      {0.0, "0.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) {
    char text[400];
    size_t length = DoubleToText(c.value, text, sizeof text);
    EXPECT_EQ(std::string(text, length), c.text) << c.value;
  }
  char small[4];
  EXPECT_EQ(DoubleToText(123.5, small, sizeof small), 3u);
  EXPECT_STREQ(small, "123");
}

TEST(VmNumbers, ConversionsAreDefinedEverywhere) {
  EXPECT_EQ(TruncateToLong(std::nan("")), 0);
  EXPECT_EQ(TruncateToLong(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TruncateToLong(-1e300), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncateToLong(-2.9), -2);
  EXPECT_EQ(TextToLong(" \t-12x", 6), -12);
  EXPECT_EQ(TextToLong("4294967297", 10), 1);
  EXPECT_EQ(TextToLong("abc", 3), 0);
  EXPECT_EQ(TextToDouble("  1.5e2x", 8), 150.0);
  EXPECT_EQ(TextToDouble("0x10", 4), 0.0);
  EXPECT_EQ(TextToDouble("inf", 3), 0.0);
  EXPECT_EQ(TextToDouble("-.5", 3), -0.5);
  EXPECT_EQ(TextToDouble("2e", 2), 2.0);
  EXPECT_EQ(BaseType(CollapseNumber(std::nan(""))), kTypeDouble);
  EXPECT_EQ(BaseType(CollapseNumber(-0.0)), kTypeLong);
}

}  // namespace
}  // namespace script
