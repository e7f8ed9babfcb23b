// Golden ExprCode bytes for representative expressions, worked out by hand from the
// stored layout, plus their listings. Symbol slots are those of a fresh 4000-slot table
// (F hashes to index 140, CUST to 1916).
#include <gtest/gtest.h>

#include "expr_fixture.h"

namespace script {
namespace {

using testing::ExprFixture;
using testing::hexBytes;
using testing::toHex;

struct Golden {
  const char* text;
  const char* bytes;
};

TEST(ExprGolden, Bytes) {
  const Golden cases[] = {
      // A call with an empty argument: names A B; symbol F; op 76 with three sub-blocks,
      // last argument first.
      {"f(a,,b)",
       "02 00 06 00 16 00 12 00  0C 00 0F 00  00 41 00  00 42 00"
       "01  05 8D 00  02 4C 03  04 00 00 00 01 00  01 00 00  04 00 00 00 00 00"},
      // The conditional: the then and else branches as sub-blocks after op 74.
      {"a > 1 ? \"y\" : \"n\"",
       "01 00 03 00 1D 00 0D 00  0A 00  00 41 00"
       "00  00 00 00  01 01 00 00 00  02 0A  02 4A  06 00 00 04 02 00 79 00  06 00 00 04 02 00 6E 00"},
      {"IIF(a > 1, \"y\", \"n\")",
       "01 00 03 00 1D 00 0D 00  0A 00  00 41 00"
       "00  00 00 00  01 01 00 00 00  02 0A  02 4A  06 00 00 04 02 00 79 00  06 00 00 04 02 00 6E 00"},
      // &&: test 77 jumps 7 bytes from its operand to just after the 18.
      {"a && b",
       "02 00 06 00 0D 00 12 00  0C 00 0F 00  00 41 00  00 42 00"
       "00  00 00 00  02 4D 07 00  00 01 00  02 12"},
      // || around &&: a 78 b 77 c 18 19.
      {"a || b && c",
       "03 00 09 00 16 00 17 00  0E 00 11 00 14 00  00 41 00  00 42 00  00 43 00"
       "00  00 00 00  02 4E 10 00  00 01 00  02 4D 07 00  00 02 00  02 12  02 13"},
      // alias->field: alias symbol, 22, field name (op 11), 23.
      {"cust->name", "00 00 00 00 10 00 08 00  01  05 7D 07  02 16  0B 05 00 4E 41 4D 45 00  02 17"},
      // A code block with parameters a, b: B is local 0, A local 1, C a further local.
      {"{|a, b| a + b + c}",
       "00 00 00 00 2B 00 08 00  00  07 02 00 25 00"
       "03 00 09 00 0E 00 17 00  0E 00 11 00 14 00  00 42 00  00 41 00  00 43 00"
       "00  00 01 00  00 00 00  02 03  00 02 00  02 03"},
      // The array constant {1, "s", {3}, , x + 1}: element types 14, 14, 6, 0, 14.
      {"{1, \"s\", {3}, , x + 1}",
       "00 00 00 00 6A 00 08 00  00  08 68 00"
       "01 00 0E 00 00 0E 00  00 00 00 00 06 00 08 00  00 01 01 00 00 00"
       "02 00 0E 00 00 0E 00  00 00 00 00 06 00 08 00  00 04 02 00 73 00"
       "03 00 06  17 00  01 00 0E 00 00 0E 00  00 00 00 00 06 00 08 00  00 01 03 00 00 00"
       "04 00 00"
       "05 00 0E 00 00 18 00  01 00 03 00 0B 00 0D 00  0A 00  00 58 00  00 00 00 00 01 01 00 00 00 02 03"},
      // A compound assignment.
      {"a += 2", "01 00 03 00 0B 00 0D 00  0A 00  00 41 00  00  00 00 00  01 02 00 00 00  02 23"},
      // Indexing with two indexes, last first.
      {"a[i, 2]",
       "02 00 06 00 15 00 12 00  0C 00 0F 00  00 41 00  00 49 00"
       "00  00 00 00  02 47 02  06 00 00 01 02 00 00 00  04 00 00 00 01 00"},
      // The empty expression: no ops.
      {"", "00 00 00 00 01 00 08 00  00"},
  };
  for (const Golden& c : cases) {
    ExprFixture fixture;
    CompiledExpr result = fixture.compile(c.text);
    ASSERT_TRUE(result.ok()) << c.text << ": error " << static_cast<int>(result.error);
    EXPECT_EQ(toHex(result.block), toHex(hexBytes(c.bytes))) << c.text;
    ExprCodeView view;
    std::string why;
    EXPECT_TRUE(ReadExprCode(result.block, view, &why)) << c.text << ": " << why;
  }
}

TEST(ExprGolden, SymbolsCreatedByCallsAndAliases) {
  ExprFixture fixture;
  ASSERT_TRUE(fixture.compile("f(a,,b)", OperatorTableId::CLike, AssignMode::Allowed, 7).ok());
  ASSERT_TRUE(fixture.compile("cust->name", OperatorTableId::CLike, AssignMode::Allowed, 7).ok());
  EXPECT_EQ(LookupSymbol(fixture.names, "F", 7), 141);
  EXPECT_EQ(GetSymbolKind(fixture.names, 141), kSymbolForward);
  EXPECT_EQ(GetSymbolOwner(fixture.names, 141), 7u);
  EXPECT_EQ(LookupSymbol(fixture.names, "F", 8), 0);  // private to its owner
  EXPECT_EQ(LookupSymbol(fixture.names, "CUST", 0), 1917);
  EXPECT_EQ(GetSymbolKind(fixture.names, 1917), kSymbolAlias);
  EXPECT_EQ(GetSymbolOwner(fixture.names, 1917), 0u);
}

TEST(ExprGolden, CallsBindToVisibleSymbols) {
  ExprFixture fixture;
  const uint16_t builtin = AddSymbol(fixture.names, "G", kSymbolBuiltin, 1, nullptr, 0);
  const uint16_t otherOwners = AddSymbol(fixture.names, "H", kSymbolPublicFunction, 0, nullptr, 9);
  ASSERT_NE(builtin, 0);
  ASSERT_NE(otherOwners, 0);
  CompiledExpr result = fixture.compile("g(h())", OperatorTableId::CLike, AssignMode::Allowed, 5);
  ASSERT_TRUE(result.ok());
  const uint16_t h = LookupSymbol(fixture.names, "H", 5);
  EXPECT_NE(h, otherOwners);  // owner 9's H is not visible to owner 5
  EXPECT_EQ(GetSymbolKind(fixture.names, h), kSymbolForward);
  EXPECT_EQ(GetSymbolKind(fixture.names, builtin), kSymbolBuiltin);  // found, left unchanged
  EXPECT_EQ(DisassembleExprCode(result.block, &fixture.names),
            "names 0:\nflag 1\n+0 SYMBOL " + std::to_string(builtin) + " G\n+3 OP () 1\n  #1\n    flag 1\n" +
                "    +0 SYMBOL " + std::to_string(h) + " H\n    +3 OP () 0\n");
}

TEST(ExprGolden, Listings) {
  struct Case {
    const char* text;
    const char* listing;
  };
  const Case cases[] = {
      {"f(a,,b)",
       "names 2: A B\n"
       "flag 1\n"
       "+0 SYMBOL 141 F\n"
       "+3 OP () 3\n"
       "  #3\n"
       "    flag 0\n"
       "    +0 LOCAL 1 B\n"
       "  #2\n"
       "    flag 0\n"
       "  #1\n"
       "    flag 0\n"
       "    +0 LOCAL 0 A\n"},
      {"a || b && c",
       "names 3: A B C\n"
       "flag 0\n"
       "+0 LOCAL 0 A\n"
       "+3 OP ||? to +21\n"
       "+7 LOCAL 1 B\n"
       "+10 OP &&? to +19\n"
       "+14 LOCAL 2 C\n"
       "+17 OP &&\n"
       "+19 OP ||\n"},
      {"{|x| x * 1.5}",
       "names 0:\n"
       "flag 0\n"
       "+0 BLOCK params 1\n"
       "  names 1: X\n"
       "  flag 0\n"
       "  +0 LOCAL 0 X\n"
       "  +3 DOUBLE 1.5\n"
       "  +12 OP *\n"},
  };
  for (const Case& c : cases) {
    ExprFixture fixture;
    EXPECT_EQ(fixture.listing(c.text), c.listing) << c.text;
  }
}

}  // namespace
}  // namespace script
