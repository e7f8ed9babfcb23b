// What the parser builds: precedence, associativity, calls and their arguments, the
// conditional forms, `->`, code blocks, numbers and the operator-table differences,
// shown as compact listings (ops separated by ';', sub-blocks in braces).
#include <gtest/gtest.h>

#include <sstream>

#include "expr_fixture.h"

namespace script {
namespace {

using enum OperatorTableId;
using testing::ExprFixture;

// One line per op of the listing, without offsets and the names / flag lines.
std::string compact(const std::string& listing) {
  if (listing.starts_with("error") || listing.starts_with("invalid")) return listing;
  std::istringstream lines(listing);
  std::string line;
  std::string out;
  size_t depth = 0;
  while (std::getline(lines, line)) {
    size_t spaces = line.find_first_not_of(' ');
    const size_t level = spaces / 2;
    for (; depth < level; ++depth) out += " {";
    for (; depth > level; --depth) out += " }";
    std::string content = line.substr(spaces);
    if (content.starts_with("names") || content.starts_with("flag")) continue;
    if (content[0] == '+') content = content.substr(content.find(' ') + 1);
    if (!out.empty() && out.back() != '{') out += ";";
    out += " " + content;
  }
  for (; depth > 0; --depth) out += " }";
  return out.empty() ? out : out.substr(1);
}

TEST(ExprParse, Structure) {
  struct Case {
    OperatorTableId table;
    const char* text;
    const char* ops;
  };
  const Case cases[] = {
      {CLike, "a = b = 3", "LOCAL 0 A; LOCAL 1 B; INT 3; OP :=; OP :="},
      {CLike, "a - b - c", "LOCAL 0 A; LOCAL 1 B; OP -; LOCAL 2 C; OP -"},
      {CLike, "a + b * c", "LOCAL 0 A; LOCAL 1 B; LOCAL 2 C; OP *; OP +"},
      {CLike, "(a + b) * c", "LOCAL 0 A; LOCAL 1 B; OP +; LOCAL 2 C; OP *"},
      {CLike, "2 ** 3 * 4", "INT 2; INT 3; OP **; INT 4; OP *"},
      {CLike, "x += y -= 1", "LOCAL 0 X; LOCAL 1 Y; INT 1; OP -=; OP +="},
      {CLike, "a, b", "LOCAL 0 A; OP ,; LOCAL 1 B"},
      {CLike, "f()", "SYMBOL 141 F; OP () 0"},
      {CLike, "f(a,)", "SYMBOL 141 F; OP () 1 { #1 { LOCAL 0 A } }"},
      {CLike, "f(,)", "SYMBOL 141 F; OP () 1 { #1 { } }"},
      {CLike, "f(a ? b : c, d)",
       "SYMBOL 141 F; OP () 1 { #1 { LOCAL 0 A; OP ?: { then { LOCAL 1 B }; else { LOCAL 2 C; OP ,; LOCAL 3 "
       "D } "
       "} } }"},
      {CLike, "f((a ? b : c), d)",
       "SYMBOL 141 F; OP () 2 { #2 { LOCAL 3 D }; #1 { LOCAL 0 A; OP ?: { then { LOCAL 1 B }; else { LOCAL 2 "
       "C } "
       "} } }"},
      {CLike, "f(g(1), 2)",
       "SYMBOL 141 F; OP () 2 { #2 { INT 2 }; #1 { SYMBOL 143 G; OP () 1 { #1 { INT 1 } } } }"},
      {CLike, "(f)(x)", "LOCAL 0 F; OP () 1 { #1 { LOCAL 1 X } }"},
      {CLike, "!f(1)", "SYMBOL 141 F; OP () 1 { #1 { INT 1 } }; OP !"},
      {CLike, "x->f(1)", "SYMBOL 177 X; OP ->; SYMBOL 141 F; OP () 1 { #1 { INT 1 } }; OP <-"},
      {CLike, "FIELD->name", "INT 0; OP ->; FIELD NAME; OP <-"},
      {CLike, "x->(b + c) + d", "SYMBOL 177 X; OP ->; FIELD B; FIELD C; OP +; OP <-; LOCAL 0 D; OP +"},
      {CLike, "a[1][2]", "LOCAL 0 A; OP [] 1 { #1 { INT 1 } }; OP [] 1 { #1 { INT 2 } }"},
      {CLike, "a[i] = b", "LOCAL 0 A; OP [] 1 { #1 { LOCAL 1 I } }; LOCAL 2 B; OP :="},
      {CLike, "a ? b ? c : d : e",
       "LOCAL 0 A; OP ?: { then { LOCAL 1 B; OP ?: { then { LOCAL 2 C }; else { LOCAL 3 D } } }; else { "
       "LOCAL 4 E "
       "} }"},
      {CLike, "x = a > 1 ? 1 : 2",
       "LOCAL 0 X; LOCAL 1 A; INT 1; OP >; OP ?: { then { INT 1 }; else { INT 2 } }; OP :="},
      {CLike, "-5 + x", "INT -5; LOCAL 0 X; OP +"},
      {CLike, "x-1", "LOCAL 0 X; INT 1; OP -"},
      {CLike, "++a * 2", "LOCAL 0 A; OP ++x; INT 2; OP *"},
      {CLike, "a++ * 2", "LOCAL 0 A; OP x++; INT 2; OP *"},
      {CLike, "!a == b", "LOCAL 0 A; OP !; LOCAL 1 B; OP =="},
      {CLike, "~0", "INT 0; OP ~"},
      {CLike, "@a", "LOCAL 0 A; OP @"},
      {CLike, ".T. + .F.", "INT 1; INT 0; OP +"},
      {CLike, "nil", "NIL"},
      {CLike, "1.5 + 2. + .5", "DOUBLE 1.5; DOUBLE 2; OP +; DOUBLE 0.5; OP +"},
      {CLike, "+1.25 * -.5", "DOUBLE 1.25; DOUBLE -0.5; OP *"},
      {CLike, "2147483648", "INT -2147483648"},
      {CLike, "'a' + \"b\"", "STRING \"a\"; STRING \"b\"; OP +"},
      {CLike, "abc_1$ + Abc_1$", "LOCAL 0 ABC_1$; LOCAL 0 ABC_1$; OP +"},
      {CLike, "a.b", "LOCAL 0 A; LOCAL 1 B; OP ."},
      {CLike, "a # b", "LOCAL 0 A; LOCAL 1 B; OP !="},
      {CLike, "{|| f()}", "BLOCK params 0 { SYMBOL 141 F; OP () 0 }"},
      {CLike, "{}", "ARRAY"},
      {CLike, "{,}", "ARRAY { [1] empty; [2] empty }"},
      {CLike, "{1,}", "ARRAY { [1] EXPR { INT 1 }; [2] empty }"},
      {CLike, "{{|a| a}}", "ARRAY { [1] BLOCK params 1 { LOCAL 0 A } }"},
      {CLike, "a ; b", "LOCAL 0 A"},
      {BasicLike, "a = b AND NOT c", "LOCAL 0 A; LOCAL 1 B; OP ==; OP &&? to +19; LOCAL 2 C; OP !; OP &&"},
      {BasicLike, "a and b", "error 32"},
      {BasicLike, "a # b", "LOCAL 0 A; LOCAL 1 B; OP #"},
      {Mixed, "a = b", "LOCAL 0 A; LOCAL 1 B; OP :="},
      {Mixed, "a == b || c", "LOCAL 0 A; LOCAL 1 B; OP ==; OP ||? to +17; LOCAL 2 C; OP ||"},
      {Mixed, "a ? b ?: c", "LOCAL 0 A; OP ?: { then { LOCAL 1 B }; else { LOCAL 2 C } }"},
      {Mixed, "a:b", "LOCAL 0 A; LOCAL 1 B; OP ."},
  };
  for (const Case& c : cases) {
    ExprFixture fixture;
    EXPECT_EQ(compact(fixture.listing(c.text, c.table)), c.ops)
        << "table " << static_cast<int>(c.table) << ": " << c.text;
  }
}

TEST(ExprParse, InlineIfCompilesLikeTheConditional) {
  // The IIF condition is parsed on its own and moved behind what precedes it, so the jump
  // of an `&&` / `||` inside it must still name its own test.
  const std::pair<const char*, const char*> cases[] = {
      {"IIF(a > 1, \"y\", \"n\")", "a > 1 ? \"y\" : \"n\""},
      {"x + IIF(a && b, 1, 2)", "x + (a && b ? 1 : 2)"},
      {"x, y, IIF(a || b && c, 1, 2)", "x, y, (a || b && c ? 1 : 2)"},
      {"f(x, IIF(a && b, 1, 2))", "f(x, (a && b ? 1 : 2))"},
  };
  for (const auto& [inlineIf, conditional] : cases) {
    ExprFixture fixture;
    CompiledExpr left = fixture.compile(inlineIf);
    CompiledExpr right = fixture.compile(conditional);
    ASSERT_TRUE(left.ok() && right.ok()) << inlineIf;
    EXPECT_EQ(left.block, right.block) << inlineIf;
    ExprCodeView view;
    std::string why;
    EXPECT_TRUE(ReadExprCode(left.block, view, &why)) << inlineIf << ": " << why;
  }
}

TEST(ExprParse, MixedEqualsDependsOnAssignment) {
  ExprFixture fixture;
  EXPECT_EQ(compact(fixture.listing("a = b", Mixed, AssignMode::NotAllowed)), "LOCAL 0 A; LOCAL 1 B; OP ==");
  EXPECT_EQ(compact(fixture.listing("a = b", CLike, AssignMode::NotAllowed)), "LOCAL 0 A; LOCAL 1 B; OP :=");
  // The branches of the conditional never assign.
  EXPECT_EQ(compact(fixture.listing("c ? a = 1 ?: 2", Mixed)),
            "LOCAL 0 C; OP ?: { then { LOCAL 1 A; INT 1; OP == }; else { INT 2 } }");
}

TEST(ExprParse, HasSymbolsFlag) {
  struct Case {
    const char* text;
    int flag;
  };
  const Case cases[] = {
      {"a + 1", 0},    {"f()", 1},   {"x ? f() : 1", 1}, {"a[g()]", 1},  {"h(g())", 1},
      {"{|| f()}", 0}, {"{f()}", 1}, {"{{|| f()}}", 0},  {"{{f()}}", 1}, {"cust->name", 1},
  };
  for (const Case& c : cases) {
    ExprFixture fixture;
    CompiledExpr result = fixture.compile(c.text);
    ASSERT_TRUE(result.ok()) << c.text;
    ExprCodeView view;
    ASSERT_TRUE(ReadExprCode(result.block, view)) << c.text;
    EXPECT_EQ(static_cast<int>(view.code[0]), c.flag) << c.text;
  }
}

TEST(ExprParse, CursorStopsAfterTheExpression) {
  struct Case {
    const char* text;
    CommaMode comma;
    const char* rest;
  };
  const Case cases[] = {
      {"a + 1; b", CommaMode::Allowed, "; b"}, {"a, b", CommaMode::EndsExpression, ", b"},
      {"a, b", CommaMode::Allowed, ""},        {"a) + 1", CommaMode::Allowed, ") + 1"},
      {"x : 3", CommaMode::Allowed, ": 3"},    {"f(1, (2, 3)), 4", CommaMode::EndsExpression, ", 4"},
      {"a}", CommaMode::Allowed, "}"},         {"a\nb", CommaMode::Allowed, "\nb"},
  };
  for (const Case& c : cases) {
    ExprFixture fixture;
    const char* cursor = c.text;
    NameTable& names = fixture.names;
    CompiledExpr result =
        CompileExpressionText(ExprContext{names, CLike, 0}, cursor, c.comma, AssignMode::Allowed);
    ASSERT_TRUE(result.ok()) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

TEST(ExprParse, EngineEntryPointsSetTheErrorWord) {
  Engine engine;
  ASSERT_EQ(InitNameTable(engine.names, 100), 1);
  const char* text = "a + ";
  CompiledExpr bad = compileExpression(engine, text, AssignMode::Allowed, 0);
  EXPECT_EQ(bad.error, ScriptError::MissingSymbol);
  EXPECT_TRUE(bad.block.empty());
  EXPECT_EQ(engine.errorCode, 195);
  const char* item = "x := 5, y";
  CompiledExpr good = compileExpressionItem(engine, item, AssignMode::Allowed, 0);
  EXPECT_TRUE(good.ok());
  EXPECT_STREQ(item, ", y");
  // The engine's selected operator table decides what `=` means.
  engine.operatorTable = Mixed;
  const char* compare = "a = 1";
  CompiledExpr mixed = compileExpression(engine, compare, AssignMode::NotAllowed, 0);
  ASSERT_TRUE(mixed.ok());
  EXPECT_EQ(mixed.block.back(), std::byte{kOpEqual});
  FreeNameTable(engine.names);
}

}  // namespace
}  // namespace script
