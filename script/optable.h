// Operator codes of the QSC language and the three operator tables (C-like, BASIC-like,
// mixed) that map operator texts to them. The per-code table (precedences, class, stack
// effect, operand, mnemonic, and the facts the VM's fast paths use) is the one description
// that the parser, generator, disassembler, walkers and virtual machine all read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace script {

// One-byte operator codes stored in compiled code (op 2). Bit 0x40: unary, postfix and
// special operators; bit 0x20: assignments (and the increment forms), right-associative.
enum OperatorCodeValue : uint8_t {
  kOpOpenParen = 1,
  kOpCloseParen = 2,
  kOpAdd = 3,
  kOpSubtract = 4,
  kOpDivide = 5,
  kOpMultiply = 6,
  kOpRemainder = 7,
  kOpLess = 8,
  kOpLessEqual = 9,
  kOpGreater = 10,
  kOpGreaterEqual = 11,
  kOpEqual = 12,
  kOpEqualOrAssign = 13,  // mixed table `=`: becomes kOpAssign or kOpEqual before use
  kOpNotEqual = 14,
  kOpBitAnd = 15,
  kOpBitOr = 16,
  kOpBitXor = 17,
  kOpLogicalAnd = 18,
  kOpLogicalOr = 19,
  kOpShiftLeft = 20,
  kOpShiftRight = 21,
  kOpSelectArea = 22,   // `->`
  kOpRestoreArea = 23,  // generated after the operand of `->`
  kOpCloseBrace = 24,
  kOpPower = 25,
  kOpContains = 26,
  kOpMember = 27,
  kOpAssign = 32,
  kOpAddAssign = 35,
  kOpSubtractAssign = 36,
  kOpDivideAssign = 37,
  kOpMultiplyAssign = 38,
  kOpRemainderAssign = 39,
  kOpAndAssign = 47,
  kOpOrAssign = 48,
  kOpXorAssign = 49,
  kOpShiftLeftAssign = 52,
  kOpShiftRightAssign = 53,
  kOpPowerAssign = 57,
  kOpIncrement = 65,  // as read; becomes kOpPostIncrement or kOpPreIncrement
  kOpDecrement = 66,
  kOpNot = 67,
  kOpComplement = 70,
  kOpIndex = 71,
  kOpReference = 72,
  kOpSequence = 73,
  kOpConditional = 74,
  kOpElse = 75,
  kOpCall = 76,
  kOpAndTest = 77,  // short-circuit test before the right operand of `&&`
  kOpOrTest = 78,   // short-circuit test before the right operand of `||`
  kOpPostIncrement = 97,
  kOpPostDecrement = 98,
  kOpPreIncrement = 100,
  kOpPreDecrement = 101,
  kOpBottom = 127,  // bottom of the operator stack; BASIC-like `#`
};

[[nodiscard]] constexpr bool IsUnaryClass(uint8_t code) {
  return (code & 0x40) != 0;
}
[[nodiscard]] constexpr bool IsAssignmentClass(uint8_t code) {
  return (code & 0x20) != 0;
}

// What an operator code does to the value stack and which operand follows it in op 2.
enum class OperatorOperand : uint8_t {
  None,        // nothing follows the code byte
  SubBlocks,   // u8 count, then count sub-blocks, the last index / argument first
  Branches,    // then-branch sub-block, else-branch sub-block (conditional)
  JumpOffset,  // i16: first byte after the matching `&&` / `||`, minus the offset of this i16
};

// What the VM, the generator and the walkers rely on about a code beyond its shape.
enum OperatorFact : uint8_t {
  kOpFactIntegerFast = 0x01,  // on two integers the VM computes it natively (+ - * % and comparisons)
  kOpFactComparison = 0x02,   // gives 1 or 0 from comparing its operands
  kOpFactStepUp = 0x04,       // an increment (else, for the four step forms, a decrement)
  kOpFactPostfix = 0x08,      // a step form whose value is the operand's old value
};

struct OperatorInfo {
  uint8_t code;
  const char* mnemonic;      // disassembler name
  uint16_t stackPrecedence;  // for an operator already on the parser's stack
  uint16_t incomingPrecedence;
  int8_t pops;    // cells taken from the value stack (-1: never appears in compiled code)
  int8_t pushes;  // cells left on the value stack
  OperatorOperand operand;
  uint8_t facts = 0;       // OperatorFact bits
  uint8_t assignBase = 0;  // a compound assignment's binary operator (`+=`: `+`), else 0
};

// Bytes of an operator's operand before any sub-blocks: the count byte, the jump offset.
[[nodiscard]] constexpr size_t OperandFixedBytes(OperatorOperand operand) {
  switch (operand) {
    case OperatorOperand::SubBlocks:
      return 1;
    case OperatorOperand::JumpOffset:
      return 2;
    default:
      return 0;
  }
}

namespace detail {
using enum OperatorOperand;
// The per-code table: code, mnemonic, stack / incoming precedence, pops, pushes, operand,
// facts, compound-assignment base. Codes that never reach compiled code have pops = -1.
inline constexpr std::array kOperatorInfo = {
    OperatorInfo{kOpOpenParen, "(", 0, 990, -1, 0, None},
    OperatorInfo{kOpCloseParen, ")", 0, 0, -1, 0, None},
    OperatorInfo{kOpAdd, "+", 140, 140, 2, 1, None, kOpFactIntegerFast},
    OperatorInfo{kOpSubtract, "-", 140, 140, 2, 1, None, kOpFactIntegerFast},
    OperatorInfo{kOpDivide, "/", 160, 160, 2, 1, None},
    OperatorInfo{kOpMultiply, "*", 160, 160, 2, 1, None, kOpFactIntegerFast},
    OperatorInfo{kOpRemainder, "%", 160, 160, 2, 1, None, kOpFactIntegerFast},
    OperatorInfo{kOpLess, "<", 100, 100, 2, 1, None, kOpFactIntegerFast | kOpFactComparison},
    OperatorInfo{kOpLessEqual, "<=", 100, 100, 2, 1, None, kOpFactIntegerFast | kOpFactComparison},
    OperatorInfo{kOpGreater, ">", 100, 100, 2, 1, None, kOpFactIntegerFast | kOpFactComparison},
    OperatorInfo{kOpGreaterEqual, ">=", 100, 100, 2, 1, None, kOpFactIntegerFast | kOpFactComparison},
    OperatorInfo{kOpEqual, "==", 100, 100, 2, 1, None, kOpFactIntegerFast | kOpFactComparison},
    OperatorInfo{kOpEqualOrAssign, "=?", 0, 0, -1, 0, None},
    OperatorInfo{kOpNotEqual, "!=", 100, 100, 2, 1, None, kOpFactIntegerFast | kOpFactComparison},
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
    OperatorInfo{kOpAddAssign, "+=", 20, 20, 2, 1, None, 0, kOpAdd},
    OperatorInfo{kOpSubtractAssign, "-=", 20, 20, 2, 1, None, 0, kOpSubtract},
    OperatorInfo{kOpDivideAssign, "/=", 20, 20, 2, 1, None, 0, kOpDivide},
    OperatorInfo{kOpMultiplyAssign, "*=", 20, 20, 2, 1, None, 0, kOpMultiply},
    OperatorInfo{kOpRemainderAssign, "%=", 20, 20, 2, 1, None, 0, kOpRemainder},
    OperatorInfo{kOpAndAssign, "&=", 20, 20, 2, 1, None, 0, kOpBitAnd},
    OperatorInfo{kOpOrAssign, "|=", 20, 20, 2, 1, None, 0, kOpBitOr},
    OperatorInfo{kOpXorAssign, "^=", 20, 20, 2, 1, None, 0, kOpBitXor},
    OperatorInfo{kOpShiftLeftAssign, "<<=", 20, 20, 2, 1, None, 0, kOpShiftLeft},
    OperatorInfo{kOpShiftRightAssign, ">>=", 20, 20, 2, 1, None, 0, kOpShiftRight},
    OperatorInfo{kOpPowerAssign, "**=", 20, 20, 2, 1, None, 0, kOpPower},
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
    OperatorInfo{kOpPostIncrement, "x++", 185, 185, 1, 1, None, kOpFactPostfix | kOpFactStepUp},
    OperatorInfo{kOpPostDecrement, "x--", 185, 185, 1, 1, None, kOpFactPostfix},
    OperatorInfo{kOpPreIncrement, "++x", 180, 180, 1, 1, None, kOpFactStepUp},
    OperatorInfo{kOpPreDecrement, "--x", 180, 180, 1, 1, None},
    OperatorInfo{kOpBottom, "#", 0, 0, 1, 1, None},
};

inline constexpr uint8_t kNoOperatorRow = 0xFF;
inline constexpr std::array<uint8_t, 256> kOperatorRowOfCode = [] {
  std::array<uint8_t, 256> rows{};
  rows.fill(kNoOperatorRow);
  for (size_t i = 0; i < kOperatorInfo.size(); ++i) rows[kOperatorInfo[i].code] = static_cast<uint8_t>(i);
  return rows;
}();
inline constexpr std::array<uint8_t, 256> kFactsOfCode = [] {
  std::array<uint8_t, 256> facts{};
  for (const OperatorInfo& info : kOperatorInfo) facts[info.code] = info.facts;
  return facts;
}();
inline constexpr std::array<uint8_t, 256> kAssignBaseOfCode = [] {
  std::array<uint8_t, 256> bases{};
  for (const OperatorInfo& info : kOperatorInfo) bases[info.code] = info.assignBase;
  return bases;
}();
}  // namespace detail

using detail::kOperatorInfo;

// The facts of a code as constant lookups (0 for codes without the fact).
[[nodiscard]] constexpr bool IsIntegerFastOperator(uint8_t code) {
  return (detail::kFactsOfCode[code] & kOpFactIntegerFast) != 0;
}
[[nodiscard]] constexpr bool IsComparisonOperator(uint8_t code) {
  return (detail::kFactsOfCode[code] & kOpFactComparison) != 0;
}
[[nodiscard]] constexpr bool IsStepUpOperator(uint8_t code) {
  return (detail::kFactsOfCode[code] & kOpFactStepUp) != 0;
}
[[nodiscard]] constexpr bool IsPostfixStepOperator(uint8_t code) {
  return (detail::kFactsOfCode[code] & kOpFactPostfix) != 0;
}
// The binary operator a compound assignment applies, or 0 for any other code.
[[nodiscard]] constexpr uint8_t CompoundAssignmentBase(uint8_t code) {
  return detail::kAssignBaseOfCode[code];
}

// The row of a code, or null for a code the language does not define.
[[nodiscard]] const OperatorInfo* FindOperatorInfo(uint8_t code);

// Precedence of a code on the operator stack / as just read; 0 for unknown codes.
[[nodiscard]] uint16_t StackPrecedence(uint8_t code);
[[nodiscard]] uint16_t IncomingPrecedence(uint8_t code);

// The three operator tables. The selection is program-wide (the engine keeps it).
enum class OperatorTableId : uint8_t { CLike = 1, BasicLike = 2, Mixed = 3 };

struct OperatorRow {
  uint8_t code;
  std::string_view text;
};

// Rows of a table in search order (first match wins).
[[nodiscard]] std::span<const OperatorRow> OperatorTableRows(OperatorTableId table);

// n = 1, 2 or 3 selects that table into `current`; any other value leaves it.
void SelectOperatorTable(OperatorTableId& current, int n);

// Code of a token equal (exactly, case included) to an operator text of `table`, or 0.
// `++` / `--` become the prefix codes when an operand is expected and the postfix codes
// otherwise; `~` after an operand is not an operator (0).
[[nodiscard]] uint8_t OperatorCode(OperatorTableId table, std::string_view token, bool expectingOperand);

// Length of the first row of `table` whose text matches the start of `text` ignoring
// case, and that row's code; length 0 when no row matches.
struct OperatorMatch {
  size_t length;
  uint8_t code;
};
[[nodiscard]] OperatorMatch MatchOperatorText(OperatorTableId table, std::string_view text);

}  // namespace script
