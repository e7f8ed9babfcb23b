// Operator codes of the QSC language and the three operator tables (C-like, BASIC-like,
// mixed) that map operator texts to them. The per-code table (precedences, class, stack
// effect, mnemonic) is the one description that the parser, generator, disassembler and
// virtual machine all read.
#pragma once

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

struct OperatorInfo {
  uint8_t code;
  const char* mnemonic;      // disassembler name
  uint16_t stackPrecedence;  // for an operator already on the parser's stack
  uint16_t incomingPrecedence;
  int8_t pops;    // cells taken from the value stack (-1: never appears in compiled code)
  int8_t pushes;  // cells left on the value stack
  OperatorOperand operand;
};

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
