// Text -> error code for the expression compiler, including the limits that refuse an
// expression instead of overflowing a buffer or a 16-bit field of ExprCode.
#include <gtest/gtest.h>

#include <string>

#include "expr_fixture.h"

namespace script {
namespace {

using enum OperatorTableId;
using testing::ExprFixture;

std::string repeat(const std::string& part, int times, const std::string& separator) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? separator : "") + part;
  return out;
}

TEST(ExprErrors, TextToErrorCode) {
  struct Case {
    OperatorTableId table;
    std::string text;
    int error;
  };
  const std::string arguments32 = repeat("1", 32, ",");
  std::string names32;  // 32 arguments, each a new local
  for (int i = 0; i < 32; ++i) names32 += (i ? "," : "") + std::string("v") + std::to_string(i);
  const Case cases[] = {
      {CLike, "\"abc", 49},
      {CLike, "f('abc)", 49},
      {CLike, "a +", 195},
      {CLike, "- a", 195},
      {CLike, "x = -", 195},
      {Mixed, "x + .", 195},
      {CLike, "!!a", 195},
      {CLike, "@", 195},
      {CLike, "(a + )", 195},
      {CLike, "()", 195},
      {CLike, "a ? b", 195},
      {CLike, ")", 30},
      {CLike, "] + 1", 30},
      {CLike, "(a : b)", 30},
      {CLike, "(a }", 30},
      {CLike, "(a", 132},
      {CLike, "a b", 32},
      {CLike, "a.5", 32},
      {CLike, "a ~ b", 32},
      {CLike, "1abc", 32},
      {CLike, "a 'x'", 32},
      {CLike, "`", 53},
      {BasicLike, "! a", 53},
      {CLike, "f(1 2)", 32},
      {CLike, "f(1 : 2)", 132},
      {CLike, "f(1", 132},
      {CLike, "f(1]", 132},
      {CLike, "f(" + arguments32 + ")", 0},
      {CLike, "f(" + arguments32 + ",)", 0},
      {CLike, "f(" + arguments32 + ",1)", 132},
      {CLike, "a[]", 34},
      {CLike, "a[ ]", 34},
      {CLike, "a[1", 159},
      {CLike, "a[1)", 159},
      {CLike, "a[" + arguments32 + ",1]", 159},
      {CLike, "IIF a", 130},
      {CLike, "if", 130},
      {CLike, "IIF(a, b)", 196},
      {CLike, "IIF(a b, c)", 32},
      {CLike, "IIF(a, b, c", 132},
      {CLike, "IIF(a; b, c)", 196},
      {CLike, "{|a b| a}", 56},
      {CLike, "{|a, 1| a}", 53},
      {CLike, "{|1| a}", 53},
      {CLike, "{|a| a", 156},
      {CLike, "{|a| a)", 156},
      {CLike, "{1 : 2}", 156},
      {CLike, "{1, 2", 156},
      {CLike, "{1 + }", 195},
      {CLike, "f(" + names32 + ")", 0},
      {CLike, "v32 + f(" + names32 + ")", 1},  // a 33rd local
      {CLike, repeat("1", 25, "+"), 0},        // 49 nodes
      {CLike, repeat("1", 26, "+"), 1},        // 51 nodes
      {CLike, std::string(40, '(') + "1" + std::string(40, ')'), 0},
      {CLike, repeat("f(", 40, "") + repeat(")", 40, ""), 0},
      {CLike, repeat("f(", 45, "") + repeat(")", 45, ""), 1},  // nesting beyond the limit
      {CLike, "x + '" + std::string(512, 'a') + "'", 1},
  };
  for (const Case& c : cases) {
    ExprFixture fixture;
    CompiledExpr result = fixture.compile(c.text, c.table);
    EXPECT_EQ(static_cast<int>(result.error), c.error)
        << "table " << static_cast<int>(c.table) << ": " << c.text;
    EXPECT_EQ(result.block.empty(), c.error != 0) << c.text;
    ExprCodeView view;
    if (result.ok()) {
      EXPECT_TRUE(ReadExprCode(result.block, view)) << c.text;
    }
  }
}

// Sizes that do not fit the 16-bit fields are refused, never wrapped.
TEST(ExprErrors, SixteenBitFieldsOverflow) {
  const std::string element = "'" + std::string(500, 'x') + "'";
  struct Case {
    std::string text;
    int error;
  };
  const Case cases[] = {
      {"{" + repeat(element, 120, ",") + "}", 0},  // about 62,000 bytes
      {"{" + repeat(element, 130, ",") + "}", 1},  // the constant's size word would wrap
      {"a && {" + repeat(element, 60, ",") + "}", 0},
      {"a && {" + repeat(element, 70, ",") + "}", 1},  // the && distance would pass 32767
      {"{|| {" + repeat(element, 128, ",") + "}}", 1},
  };
  for (const Case& c : cases) {
    ExprFixture fixture;
    CompiledExpr result = fixture.compile(c.text);
    EXPECT_EQ(static_cast<int>(result.error), c.error) << c.text.size();
    if (result.ok()) {
      ExprCodeView view;
      std::string why;
      EXPECT_TRUE(ReadExprCode(result.block, view, &why)) << why;
    }
  }
}

}  // namespace
}  // namespace script
