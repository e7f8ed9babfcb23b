// The per-code operator table and the three operator text tables.
#include "script/optable.h"

#include <array>

namespace script {
namespace {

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
  const uint8_t row = detail::kOperatorRowOfCode[code];
  return row == detail::kNoOperatorRow ? nullptr : &kOperatorInfo[row];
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
