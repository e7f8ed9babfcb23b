// The per-code operator table and the three operator text tables.
#include "script/optable.h"

#include <array>

namespace script {
namespace {

using enum OperatorOperand;

// code, mnemonic, stack / incoming precedence, pops, pushes, operand.
// Codes that never reach compiled code have pops = -1.
constexpr std::array kOperatorInfo = {
    OperatorInfo{kOpOpenParen, "(", 0, 990, -1, 0, None},
    OperatorInfo{kOpCloseParen, ")", 0, 0, -1, 0, None},
    OperatorInfo{kOpAdd, "+", 140, 140, 2, 1, None},
    OperatorInfo{kOpSubtract, "-", 140, 140, 2, 1, None},
    OperatorInfo{kOpDivide, "/", 160, 160, 2, 1, None},
    OperatorInfo{kOpMultiply, "*", 160, 160, 2, 1, None},
    OperatorInfo{kOpRemainder, "%", 160, 160, 2, 1, None},
    OperatorInfo{kOpLess, "<", 100, 100, 2, 1, None},
    OperatorInfo{kOpLessEqual, "<=", 100, 100, 2, 1, None},
    OperatorInfo{kOpGreater, ">", 100, 100, 2, 1, None},
    OperatorInfo{kOpGreaterEqual, ">=", 100, 100, 2, 1, None},
    OperatorInfo{kOpEqual, "==", 100, 100, 2, 1, None},
    OperatorInfo{kOpEqualOrAssign, "=?", 0, 0, -1, 0, None},
    OperatorInfo{kOpNotEqual, "!=", 100, 100, 2, 1, None},
    OperatorInfo{kOpBitAnd, "&", 80, 80, 2, 1, None},
    OperatorInfo{kOpBitOr, "|", 50, 50, 2, 1, None},
    OperatorInfo{kOpBitXor, "^", 60, 60, 2, 1, None},
    OperatorInfo{kOpLogicalAnd, "&&", 40, 40, 2, 1, None},
    OperatorInfo{kOpLogicalOr, "||", 30, 30, 2, 1, None},
    OperatorInfo{kOpShiftLeft, "<<", 120, 120, 2, 1, None},
    OperatorInfo{kOpShiftRight, ">>", 120, 120, 2, 1, None},
    OperatorInfo{kOpSelectArea, "->", 200, 200, 1, 0, None},
    OperatorInfo{kOpRestoreArea, "<-", 200, 200, 0, 0, None},
    OperatorInfo{kOpCloseBrace, "}", 0, 0, -1, 0, None},
    OperatorInfo{kOpPower, "**", 165, 165, 2, 1, None},
    OperatorInfo{kOpContains, "$", 160, 160, 2, 1, None},
    OperatorInfo{kOpMember, ".", 197, 197, 2, 1, None},
    OperatorInfo{kOpAssign, ":=", 20, 20, 2, 1, None},
    OperatorInfo{kOpAddAssign, "+=", 20, 20, 2, 1, None},
    OperatorInfo{kOpSubtractAssign, "-=", 20, 20, 2, 1, None},
    OperatorInfo{kOpDivideAssign, "/=", 20, 20, 2, 1, None},
    OperatorInfo{kOpMultiplyAssign, "*=", 20, 20, 2, 1, None},
    OperatorInfo{kOpRemainderAssign, "%=", 20, 20, 2, 1, None},
    OperatorInfo{kOpAndAssign, "&=", 20, 20, 2, 1, None},
    OperatorInfo{kOpOrAssign, "|=", 20, 20, 2, 1, None},
    OperatorInfo{kOpXorAssign, "^=", 20, 20, 2, 1, None},
    OperatorInfo{kOpShiftLeftAssign, "<<=", 20, 20, 2, 1, None},
    OperatorInfo{kOpShiftRightAssign, ">>=", 20, 20, 2, 1, None},
    OperatorInfo{kOpPowerAssign, "**=", 20, 20, 2, 1, None},
    OperatorInfo{kOpIncrement, "++", 0, 0, -1, 0, None},
    OperatorInfo{kOpDecrement, "--", 0, 0, -1, 0, None},
    OperatorInfo{kOpNot, "!", 170, 170, 1, 1, None},
    OperatorInfo{kOpComplement, "~", 170, 170, 1, 1, None},
    OperatorInfo{kOpIndex, "[]", 195, 195, 1, 1, SubBlocks},
    OperatorInfo{kOpReference, "@", 190, 190, 1, 1, None},
    OperatorInfo{kOpSequence, ",", 10, 10, 1, 0, None},
    OperatorInfo{kOpConditional, "?:", 25, 25, 1, 1, Branches},
    OperatorInfo{kOpElse, ":", 25, 25, -1, 0, None},
    OperatorInfo{kOpCall, "()", 196, 196, 1, 1, SubBlocks},
    OperatorInfo{kOpAndTest, "&&?", 0, 0, 0, 0, JumpOffset},
    OperatorInfo{kOpOrTest, "||?", 0, 0, 0, 0, JumpOffset},
    OperatorInfo{kOpPostIncrement, "x++", 185, 185, 1, 1, None},
    OperatorInfo{kOpPostDecrement, "x--", 185, 185, 1, 1, None},
    OperatorInfo{kOpPreIncrement, "++x", 180, 180, 1, 1, None},
    OperatorInfo{kOpPreDecrement, "--x", 180, 180, 1, 1, None},
    OperatorInfo{kOpBottom, "#", 0, 0, 1, 1, None},
};

constexpr std::array<OperatorRow, 51> kCLikeRows = {{
    {22, "->"}, {65, "++"}, {66, "--"}, {35, "+="},  {36, "-="},  {38, "*="},  {37, "/="}, {47, "&="},
    {48, "|="}, {49, "^="}, {39, "%="}, {52, "<<="}, {53, ">>="}, {57, "**="}, {9, "<="},  {11, ">="},
    {12, "=="}, {14, "!="}, {14, "<>"}, {14, "#"},   {18, "&&"},  {19, "||"},  {20, "<<"}, {21, ">>"},
    {15, "&"},  {16, "|"},  {17, "^"},  {8, "<"},    {10, ">"},   {25, "**"},  {3, "+"},   {4, "-"},
    {5, "/"},   {6, "*"},   {7, "%"},   {32, "="},   {32, ":="},  {67, "!"},   {71, "["},  {70, "~"},
    {26, "$"},  {1, "("},   {2, ")"},   {2, "]"},    {24, "}"},   {75, ":"},   {74, "?"},  {27, "."},
    {72, "@"},  {73, ","},  {127, "#"},
}};

constexpr std::array<OperatorRow, 48> kBasicRows = {{
    {22, "->"}, {65, "++"}, {66, "--"},  {35, "+="},  {36, "-="},  {38, "*="},  {37, "/="}, {47, "&="},
    {48, "|="}, {49, "^="}, {39, "%="},  {52, "<<="}, {53, ">>="}, {57, "**="}, {9, "<="},  {11, ">="},
    {12, "="},  {14, "<>"}, {18, "AND"}, {19, "OR"},  {20, "<<"},  {21, ">>"},  {15, "&"},  {16, "|"},
    {17, "^"},  {8, "<"},   {10, ">"},   {25, "**"},  {3, "+"},    {4, "-"},    {5, "/"},   {6, "*"},
    {7, "%"},   {32, ":="}, {67, "NOT"}, {71, "["},   {70, "~"},   {26, "$"},   {1, "("},   {2, ")"},
    {2, "]"},   {24, "}"},  {74, "?"},   {75, ":"},   {27, "."},   {72, "@"},   {73, ","},  {127, "#"},
}};

constexpr std::array<OperatorRow, 54> kMixedRows = {{
    {22, "->"}, {65, "++"}, {66, "--"}, {35, "+="},  {36, "-="},  {38, "*="},  {37, "/="}, {47, "&="},
    {48, "|="}, {49, "^="}, {39, "%="}, {52, "<<="}, {53, ">>="}, {57, "**="}, {9, "<="},  {11, ">="},
    {12, "=="}, {13, "="},  {14, "<>"}, {14, "!="},  {14, "#"},   {18, "AND"}, {19, "OR"}, {18, "&&"},
    {19, "||"}, {20, "<<"}, {21, ">>"}, {15, "&"},   {16, "|"},   {17, "^"},   {8, "<"},   {10, ">"},
    {25, "**"}, {3, "+"},   {4, "-"},   {5, "/"},    {6, "*"},    {7, "%"},    {32, ":="}, {67, "NOT"},
    {67, "!"},  {71, "["},  {70, "~"},  {26, "$"},   {1, "("},    {2, ")"},    {2, "]"},   {24, "}"},
    {75, "?:"}, {74, "?"},  {27, ":"},  {72, "@"},   {73, ","},   {127, "#"},
}};

constexpr char foldUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

const OperatorInfo* FindOperatorInfo(uint8_t code) {
  for (const OperatorInfo& info : kOperatorInfo) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

uint16_t StackPrecedence(uint8_t code) {
  const OperatorInfo* info = FindOperatorInfo(code);
  return info ? info->stackPrecedence : 0;
}

uint16_t IncomingPrecedence(uint8_t code) {
  const OperatorInfo* info = FindOperatorInfo(code);
  return info ? info->incomingPrecedence : 0;
}

std::span<const OperatorRow> OperatorTableRows(OperatorTableId table) {
  switch (table) {
    case OperatorTableId::CLike:
      return kCLikeRows;
    case OperatorTableId::BasicLike:
      return kBasicRows;
    case OperatorTableId::Mixed:
      return kMixedRows;
  }
  return kCLikeRows;
}

void SelectOperatorTable(OperatorTableId& current, int n) {
  if (n >= 1 && n <= 3) current = static_cast<OperatorTableId>(n);
}

uint8_t OperatorCode(OperatorTableId table, std::string_view token, bool expectingOperand) {
  for (const OperatorRow& row : OperatorTableRows(table)) {
    if (row.text != token) continue;
    switch (row.code) {
      case kOpIncrement:
        return expectingOperand ? kOpPreIncrement : kOpPostIncrement;
      case kOpDecrement:
        return expectingOperand ? kOpPreDecrement : kOpPostDecrement;
      case kOpComplement:
        return expectingOperand ? kOpComplement : 0;
      default:
        return row.code;
    }
  }
  return 0;
}

OperatorMatch MatchOperatorText(OperatorTableId table, std::string_view text) {
  for (const OperatorRow& row : OperatorTableRows(table)) {
    if (row.text.size() > text.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < row.text.size() && equal; ++i) equal = foldUpper(text[i]) == row.text[i];
    if (equal) return {row.text.size(), row.code};
  }
  return {0, 0};
}

}  // namespace script
