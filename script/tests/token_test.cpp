// Tokenizer, operator tables and keyword matching: tables of text -> tokens / codes.
#include "script/compiler/token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/keywords.h"
#include "script/optable.h"

namespace script {
namespace {

using enum OperatorTableId;

// Reads every token of `text` the way the parser does: an operand is expected at the
// start and after an operator other than a closing bracket. String tokens are shown as
// s:<text>; the final empty token is not listed.
std::vector<std::string> tokens(OperatorTableId table, const char* text) {
  std::vector<std::string> out;
  const char* cursor = text;
  bool expecting = true;
  TokenBuffer token;
  for (int guard = 0; guard < 100; ++guard) {
    ScriptError error = tokenize(cursor, token, expecting ? ExpectOperand::Yes : ExpectOperand::No,
                                 CommaMode::Allowed, table);
    if (error != ScriptError::None) {
      out.push_back("error " + std::to_string(static_cast<int>(error)));
      break;
    }
    if (token.length == 0 && !token.isString) break;
    out.push_back(token.isString ? "s:" + std::string(token.view()) : std::string(token.view()));
    const uint8_t code = token.isString ? 0 : OperatorCode(table, token.view(), expecting);
    expecting = code != 0 && code != kOpCloseParen && code != kOpPostIncrement && code != kOpPostDecrement;
  }
  return out;
}

using Tokens = std::vector<std::string>;

TEST(Tokenizer, TextToTokens) {
  struct Case {
    OperatorTableId table;
    const char* text;
    Tokens expected;
  };
  const Case cases[] = {
      {CLike, "a.b", {"a", ".", "b"}},
      {CLike, "a.5", {"a", ".5"}},
      {CLike, "a $ b", {"a", "$", "b"}},
      {CLike, "a$b", {"a$b"}},
      {CLike, "$a", {"$", "a"}},
      {CLike, "_x1 + 2", {"_x1", "+", "2"}},
      {CLike, "5-3", {"5", "-", "3"}},
      {CLike, "x = -5", {"x", "=", "-5"}},
      {CLike, "- x", {"-", "x"}},
      {CLike, "-.5+1.25", {"-.5", "+", "1.25"}},
      {CLike, "1.2.3", {"1.2", ".3"}},
      {CLike, "0x10", {"16"}},
      {CLike, "0XFFFFFFFF", {"-1"}},
      {CLike, "0x123456789", {"591751049"}},  // digits before the last eight are ignored
      {CLike, "0x", {"0"}},
      {CLike, ".T. .F.", {"1", "0"}},
      {CLike, ".t.", {".", "t", "."}},
      {CLike, "'it\\'s'", {"s:it's"}},
      {CLike, "\"a\\\\b\"", {"s:a\\b"}},
      {CLike, "'a\\nb'", {"s:a\\nb"}},
      {CLike, "'say \"hi\"'", {"s:say \"hi\""}},
      {CLike, "''", {"s:"}},
      {CLike, "a++ + ++b", {"a", "++", "+", "++", "b"}},
      {CLike, "a<<=1", {"a", "<<=", "1"}},
      {CLike, "a**=b", {"a", "**=", "b"}},
      {CLike, "x->y", {"x", "->", "y"}},
      {CLike, "a#b", {"a", "#", "b"}},
      {CLike, "{|a| a}", {"{", "|", "a", "|", "a", "}"}},
      {CLike, "a ; b", {"a"}},
      {CLike, "a\nb", {"a"}},
      {CLike, "\"abc", {"error 49"}},
      {BasicLike, "a and b", {"a", "and", "b"}},
      {BasicLike, "a AND b", {"a", "AND", "b"}},
      {BasicLike, "a==b", {"a", "=", "=", "b"}},
      {BasicLike, "a != b", {"a", "!", "=", "b"}},
      {Mixed, "a ?: b", {"a", "?:", "b"}},
      {Mixed, "a:b", {"a", ":", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokens(c.table, c.text), c.expected) << "table " << static_cast<int>(c.table) << ": " << c.text;
  }
}

TEST(Tokenizer, LineEndsAndCommas) {
  TokenBuffer token;
  const char* text = "\n 5";
  const char* cursor = text;
  ASSERT_EQ(tokenize(cursor, token, ExpectOperand::No, CommaMode::Allowed, CLike), ScriptError::None);
  EXPECT_EQ(token.length, 0u);
  EXPECT_EQ(cursor, text);  // stays at the line end
  ASSERT_EQ(tokenize(cursor, token, ExpectOperand::Yes, CommaMode::Allowed, CLike), ScriptError::None);
  EXPECT_EQ(token.view(), "5");

  const char* list = "  , b";
  cursor = list;
  ASSERT_EQ(tokenize(cursor, token, ExpectOperand::No, CommaMode::EndsExpression, CLike), ScriptError::None);
  EXPECT_EQ(token.length, 0u);
  EXPECT_EQ(*cursor, ',');
  ASSERT_EQ(tokenize(cursor, token, ExpectOperand::No, CommaMode::Allowed, CLike), ScriptError::None);
  EXPECT_EQ(token.view(), ",");
}

TEST(Tokenizer, TokenBufferLimit) {
  const std::string longest(511, 'a');
  const std::string tooLong(512, 'a');
  for (const std::string& body : {longest, tooLong}) {
    for (const std::string& text : {body, "'" + body + "'"}) {
      TokenBuffer token;
      const char* cursor = text.c_str();
      const ScriptError error = tokenize(cursor, token, ExpectOperand::Yes, CommaMode::Allowed, CLike);
      if (body.size() == 511) {
        EXPECT_EQ(error, ScriptError::None);
        EXPECT_EQ(token.length, 511u);
      } else {
        EXPECT_EQ(error, ScriptError::OutOfMemory) << text.size();
      }
    }
  }
}

TEST(Tokenizer, IsIdentifier) {
  EXPECT_EQ(IsIdentifier("a$b_1"), 1);
  EXPECT_EQ(IsIdentifier("_"), 1);
  EXPECT_EQ(IsIdentifier("$a"), 0);
  EXPECT_EQ(IsIdentifier("1a"), 0);
  EXPECT_EQ(IsIdentifier("a-b"), 0);
  EXPECT_EQ(IsIdentifier(""), 0);
  EXPECT_EQ(IsIdentifier("\xE9t\xE9"), 0);  // characters above 127 are in no class
}

TEST(OperatorTables, CodesByTable) {
  struct Case {
    OperatorTableId table;
    const char* token;
    bool expectingOperand;
    uint8_t code;
  };
  const Case cases[] = {
      {CLike, "=", false, kOpAssign},
      {BasicLike, "=", false, kOpEqual},
      {Mixed, "=", false, kOpEqualOrAssign},
      {CLike, "==", false, kOpEqual},
      {BasicLike, "==", false, 0},
      {CLike, ":=", false, kOpAssign},
      {CLike, "#", false, kOpNotEqual},
      {BasicLike, "#", false, kOpBottom},
      {CLike, ":", false, kOpElse},
      {Mixed, ":", false, kOpMember},
      {Mixed, "?:", false, kOpElse},
      {CLike, ".", false, kOpMember},
      {Mixed, ".", false, 0},
      {BasicLike, "AND", false, kOpLogicalAnd},
      {BasicLike, "and", false, 0},
      {CLike, "AND", false, 0},
      {Mixed, "OR", false, kOpLogicalOr},
      {Mixed, "NOT", true, kOpNot},
      {BasicLike, "!", true, 0},
      {CLike, "++", true, kOpPreIncrement},
      {CLike, "++", false, kOpPostIncrement},
      {CLike, "--", true, kOpPreDecrement},
      {CLike, "--", false, kOpPostDecrement},
      {CLike, "~", true, kOpComplement},
      {CLike, "~", false, 0},
      {CLike, "]", false, kOpCloseParen},
      {CLike, "%=", false, kOpRemainderAssign},
      {CLike, "abc", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OperatorCode(c.table, c.token, c.expectingOperand), c.code)
        << "table " << static_cast<int>(c.table) << ": " << c.token;
  }
}

TEST(OperatorTables, Precedences) {
  EXPECT_EQ(StackPrecedence(kOpOpenParen), 0);
  EXPECT_EQ(IncomingPrecedence(kOpOpenParen), 990);
  EXPECT_EQ(IncomingPrecedence(kOpMultiply), 160);
  EXPECT_EQ(IncomingPrecedence(kOpPower), 165);
  EXPECT_EQ(IncomingPrecedence(kOpLogicalOr), 30);
  EXPECT_EQ(IncomingPrecedence(kOpCall), 196);
  EXPECT_EQ(StackPrecedence(200), 0);  // not a code
  for (uint8_t code : {kOpAssign, kOpAddAssign, kOpRemainderAssign, kOpAndAssign, kOpOrAssign, kOpXorAssign,
                       kOpShiftLeftAssign, kOpShiftRightAssign, kOpPowerAssign}) {
    EXPECT_EQ(StackPrecedence(code), 20) << int(code);
    EXPECT_EQ(IncomingPrecedence(code), 20) << int(code);
  }
  // Every text of every table maps to a code the per-code table describes.
  for (OperatorTableId table : {CLike, BasicLike, Mixed}) {
    for (const OperatorRow& row : OperatorTableRows(table)) {
      EXPECT_NE(FindOperatorInfo(row.code), nullptr) << row.text;
    }
  }
  OperatorTableId current = CLike;
  SelectOperatorTable(current, 3);
  EXPECT_EQ(current, Mixed);
  SelectOperatorTable(current, 4);
  EXPECT_EQ(current, Mixed);
  SelectOperatorTable(current, 0);
  EXPECT_EQ(current, Mixed);
}

TEST(Keywords, Matching) {
  struct Case {
    const char* statement;
    uint8_t code;
    size_t consumed;
  };
  const Case cases[] = {
      {"IF x > 1", kStmtIf, 3},       {"if(x)", kStmtIf, 2},         {"ElseIf (x)", kStmtElseIf, 7},
      {"ELSE", kStmtElse, 4},         {"END;", kStmtEnd, 3},         {"ENDIF", kStmtExpression, 0},
      {"LABELX", kStmtExpression, 0}, {"label  top", kStmtLabel, 7}, {"#12", kStmtLineNumber, 1},
      {"#0", kStmtLineNumber, 1},     {"#TABLE2", kStmtTable, 6},    {"#table 3", kStmtTable, 7},
      {"RETURN\r\n", kStmtReturn, 6}, {"assign", kStmtAssign, 6},    {"x = 1", kStmtExpression, 0},
      {"FIELDS", kStmtExpression, 0},
  };
  for (const Case& c : cases) {
    const KeywordMatch match = MatchKeyword(c.statement);
    EXPECT_EQ(match.code, c.code) << c.statement;
    EXPECT_EQ(match.consumed, c.consumed) << c.statement;
  }
}

}  // namespace
}  // namespace script
