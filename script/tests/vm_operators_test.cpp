// The operator matrix of the VM: every operator on every value type, numeric collapse,
// 32-bit wrap-around and the defined results of division and conversion edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/tests/expr_corpus.h"
#include "script/tests/vm_fixture.h"
#include "script/vm/operators.h"

namespace script {
namespace {

using testing::Case;
using testing::VmFixture;

using VmOperators = VmFixture;

TEST_F(VmOperators, Matrix) {
  const auto& cases = script::testing::kOperatorCases;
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
