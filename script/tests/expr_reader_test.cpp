// The validating ExprCode reader: compiled blocks pass, damaged ones are refused with a
// reason, and no truncation or byte flip makes it read outside the block.
#include <gtest/gtest.h>

#include <random>

#include "expr_fixture.h"

namespace script {
namespace {

using testing::ExprFixture;
using testing::hexBytes;

// A block using every op: locals, symbols, strings, doubles, NIL, fields, calls with
// arguments, the conditional, index lists, &&, code blocks and nested array constants.
const char* const kEverything = "f(a, b ? 'x' : {1, {|p| p}, {NIL}}) && c->d[2] || 1.5 + e++";

TEST(ExprReader, AcceptsCompiledBlocks) {
  ExprFixture fixture;
  CompiledExpr result = fixture.compile(kEverything);
  ASSERT_TRUE(result.ok());
  ExprCodeView view;
  std::string why;
  ASSERT_TRUE(ReadExprCode(result.block, view, &why)) << why;
  EXPECT_EQ(view.nameCount, 3);  // C is an alias and D a field name: neither is a local
  ASSERT_EQ(view.names.size(), 3u);
  EXPECT_EQ(view.names[0], "A");
  EXPECT_EQ(view.names[2], "E");
  EXPECT_EQ(view.code.size(), view.codeLength);
}

TEST(ExprReader, RefusesDamagedBlocks) {
  // "a[1] && b": names A B.
  const std::string good =
      "02 00 06 00 18 00 12 00  0C 00 0F 00  00 41 00  00 42 00"
      "00  00 00 00  02 47 01 06 00 00 01 01 00 00 00  02 4D 07 00  00 01 00  02 12";
  {
    ExprFixture fixture;
    CompiledExpr result = fixture.compile("a[1] && b");
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.block, hexBytes(good));
  }
  struct Case {
    size_t offset;
    uint8_t value;
    const char* why;
  };
  const Case cases[] = {
      {6, 0x13, "code offset does not follow the names"},
      {4, 0x19, "code length does not match the block size"},
      {8, 0x0D, "name offset out of place"},
      {17, 0x41, "name entry not terminated"},
      {18, 0x02, "has-symbols flag is neither 0 nor 1"},
      {20, 0x02, "local index beyond the name table"},
      {22, 0x03, "bad op at 4"},  // op byte 3 does not exist
      {23, 0x63, "bad op at 4"},  // operator code 99 does not exist
      {23, 0x01, "bad op at 4"},  // `(` never reaches compiled code
      {26, 0x07, "bad op at 4"},  // sub-block longer than the block
      {25, 0x00, "empty sub-block"},
      {35, 0x40, "jump out of the block"},
      {35, 0x06, "jump into the middle of an op"},
      {35, 0x00, "jump out of the block"},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> block = hexBytes(good);
    block[c.offset] = static_cast<std::byte>(c.value);
    ExprCodeView view;
    std::string why;
    EXPECT_FALSE(ReadExprCode(block, view, &why)) << c.offset;
    EXPECT_EQ(why, c.why) << "offset " << c.offset;
    EXPECT_TRUE(DisassembleExprCode(block).starts_with("invalid ExprCode: ")) << c.offset;
  }
}

TEST(ExprReader, TruncationsAndByteFlipsStayInBounds) {
  ExprFixture fixture;
  CompiledExpr result = fixture.compile(kEverything);
  ASSERT_TRUE(result.ok());
  const std::vector<std::byte>& block = result.block;
  ExprCodeView view;
  for (size_t size = 0; size < block.size(); ++size) {
    // A copy of exactly `size` bytes, so the sanitizer sees any read past it.
    std::vector<std::byte> truncated(block.begin(), block.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_FALSE(ReadExprCode(truncated, view)) << size;
    (void)DisassembleExprCode(truncated);
  }
  std::mt19937 random(12345);
  for (size_t at = 0; at < block.size(); ++at) {
    for (int trial = 0; trial < 8; ++trial) {
      std::vector<std::byte> mutated = block;
      mutated[at] = static_cast<std::byte>(random() & 0xFF);
      if (ReadExprCode(mutated, view)) {
        // Whatever the reader accepts, the listing can walk as well.
        EXPECT_FALSE(DisassembleExprCode(mutated).starts_with("invalid")) << at;
      }
    }
  }
}

// Walks an op stream and its sub-blocks: the stack never drops below the height it
// started at, and every non-empty stream leaves exactly one value.
void expectBalanced(base::ConstBytes code, const std::string& text) {
  int height = 0;
  for (size_t at = 1; at < code.size();) {
    DecodedExprOp op;
    ASSERT_TRUE(DecodeExprOp(code, at, op)) << text;
    ASSERT_EQ(ExprOpLength(code, at), op.end - op.start);
    const OperatorInfo* info = op.op == kExprOperator ? FindOperatorInfo(op.operatorCode) : nullptr;
    if (info != nullptr) {
      EXPECT_GE(height, info->pops) << text << " at " << at;
      size_t item = op.operand + (info->operand == OperatorOperand::SubBlocks ? 1 : 0);
      const int items = info->operand == OperatorOperand::SubBlocks  ? base::getU8(code, op.operand)
                        : info->operand == OperatorOperand::Branches ? 2
                                                                     : 0;
      for (int i = 0; i < items; ++i) {
        const size_t length = base::getU16(code, item);
        base::ConstBytes sub = code.subspan(item + 2, length);
        if (sub.size() > 1) expectBalanced(sub, text);
        item += 2 + length;
      }
    }
    height += ExprOpStackEffect(op);
    EXPECT_GE(height, 0) << text << " at " << at;
    at = op.end;
  }
  EXPECT_EQ(height, code.size() > 1 ? 1 : 0) << text;
}

TEST(ExprReader, CompiledStacksBalance) {
  const char* const texts[] = {
      kEverything,
      "a = b = 3",
      "a, b, c",
      "x->y + z->(p * q)",
      "a && b || !c",
      "f(a ? b : c, d)",
      "a[i][j] += k-- * ~m",
      "IIF(a, b, c) $ d",
      "(a + b) * (c - d) / e % 2 ** 3",
      "@x",
      "",
  };
  for (const char* text : texts) {
    ExprFixture fixture;
    CompiledExpr result = fixture.compile(text);
    ASSERT_TRUE(result.ok()) << text;
    ExprCodeView view;
    ASSERT_TRUE(ReadExprCode(result.block, view)) << text;
    expectBalanced(view.code, text);
  }
}

TEST(ExprReader, DeepNestingIsRefused) {
  // 100 nested code blocks, each wrapping the next: 9-byte ExprCode headers around op 7.
  std::vector<std::byte> block = hexBytes("00 00 00 00 01 00 08 00 00");
  for (int i = 0; i < 100; ++i) {
    const size_t inner = block.size();
    std::vector<std::byte> outer = hexBytes("00 00 00 00 00 00 08 00 00 07 00 00");
    base::putU16(outer, exprcode::kCodeLength, static_cast<uint16_t>(1 + 5 + inner));
    outer.push_back(static_cast<std::byte>(inner & 0xFF));
    outer.push_back(static_cast<std::byte>(inner >> 8));
    outer.insert(outer.end(), block.begin(), block.end());
    block = std::move(outer);
  }
  ExprCodeView view;
  std::string why;
  EXPECT_FALSE(ReadExprCode(block, view, &why));
  EXPECT_EQ(why, "nesting too deep");
}

}  // namespace
}  // namespace script
