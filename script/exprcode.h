// The stored `ExprCode` format: one compiled expression (header, local-name table, has-
// symbols flag, postfix op stream). The op table below is the single description of the
// op stream that the generator, the reader, the disassembler and the virtual machine use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "script/symbols.h"

namespace script {

// Most sub-lists of one op: the arguments of a call, the indexes of `[`.
inline constexpr size_t kMaxExprSubLists = 32;

// Header of an ExprCode block (little-endian, offsets from the start of the block).
//   0 u16 n            number of local names
//   2 u16 name bytes   sum over names of (name length + 2)
//   4 u16 code length  bytes from the code offset to the end (flag byte and ops)
//   6 u16 code offset  8 + 2n + name bytes
//   8 u16 x n          offset of each name entry from the start of the block
//   8+2n               name entries: u8 kind (0 for expression locals), upper-case name, NUL
//   code offset        u8 has-symbols flag, then the op stream
namespace exprcode {
inline constexpr size_t kNameCount = 0;
inline constexpr size_t kNameBytes = 2;
inline constexpr size_t kCodeLength = 4;
inline constexpr size_t kCodeOffset = 6;
inline constexpr size_t kNameOffsets = 8;
inline constexpr size_t kHeaderSize = 8;
inline constexpr uint8_t kLocalNameKind = 0;
}  // namespace exprcode

// Op bytes of the op stream.
enum ExprOpValue : uint8_t {
  kExprLocal = 0,      // u16 local index
  kExprInteger = 1,    // i32
  kExprOperator = 2,   // u8 operator code, then the operand of that code (optable.h)
  kExprString = 4,     // u16 n, n bytes: text and NUL
  kExprSymbol = 5,     // u16 slot number
  kExprDouble = 6,     // 8-byte IEEE double
  kExprCodeBlock = 7,  // u16 parameter count, u16 size, ExprCode of that size
  kExprArray = 8,      // array constant
  kExprNil = 9,        // none
  kExprField = 11,     // u16 n, n bytes: field name and NUL
};

enum class ExprOperandLayout : uint8_t {
  None,
  U16,
  I32,
  F64,
  CountedText,
  Operator,
  CodeBlock,
  ArrayConstant
};

struct ExprOpInfo {
  uint8_t op;
  const char* mnemonic;
  ExprOperandLayout layout;
  int8_t pushes;  // cells the op pushes; for op 2 the operator's row decides
};

// The row of an op byte, or null for a byte that is no op.
[[nodiscard]] const ExprOpInfo* FindExprOpInfo(uint8_t op);

// Array constant: u16 total size (including that word), then elements, each
// u16 index (1-based), u8 type, payload.
enum ArrayElementType : uint8_t {
  kElementEmpty = 0,        // no payload
  kElementInteger = 1,      // i32
  kElementString = 2,       // u16 n, n bytes text and NUL
  kElementDouble = 3,       // 8 bytes
  kElementArray = 6,        // nested array constant
  kElementCodeBlock = 8,    // u16 parameter count, u16 size, ExprCode
  kElementExpression = 14,  // u16 0, u16 size, ExprCode (evaluated when the array is built)
};

// One element of an array constant, as offsets into the bytes it was decoded from.
struct ArrayElementView {
  uint16_t index = 0;
  uint8_t type = 0;    // ArrayElementType
  size_t payload = 0;  // first payload byte
  size_t end = 0;      // first byte after the element
};

// Decodes the element at `at` of an array constant whose elements end at `end`, checking the
// payload's shape by type: i32, f64, a string with its NUL, a nested constant of at least
// its size word, a block's parameter and size words with the code in bounds. Null when it
// decodes, else what is wrong.
[[nodiscard]] const char* DecodeArrayElement(base::ConstBytes code, size_t at, size_t end,
                                             ArrayElementView& out);

// The one walk over an array constant's elements: calls `each(element)` (true to go on) for
// every element of the constant at `at` (its u16 total size first), in order. False when the
// constant is damaged (`why`, when given, says how) or when `each` stops (`why` left null).
template <typename Each>
bool ForEachArrayElement(base::ConstBytes code, size_t at, Each&& each, const char** why = nullptr) {
  const char* fault = nullptr;
  if (!base::spanFits(code.size(), at, 2)) {
    fault = "array constant truncated";
  } else if (const size_t total = base::getU16(code, at);
             total < 2 || !base::spanFits(code.size(), at, total)) {
    fault = "array constant size out of range";
  } else {
    for (size_t element = at + 2, end = at + total; element < end;) {
      ArrayElementView view;
      fault = DecodeArrayElement(code, element, end, view);
      if (fault != nullptr) break;
      if (!each(view)) return false;
      element = view.end;
    }
  }
  if (why != nullptr) *why = fault;
  return fault == nullptr;
}

// A sub-block (call argument, index, conditional branch): u16 length, then length bytes
// starting with their own has-symbols byte; it uses the enclosing block's locals.

// One decoded op of an op stream. Offsets are into the span given to DecodeExprOp.
struct DecodedExprOp {
  uint8_t op = 0;
  uint8_t operatorCode = 0;  // for kExprOperator
  size_t start = 0;          // the op byte
  size_t operand = 0;        // first operand byte (after the op byte, and the code for op 2)
  size_t end = 0;            // first byte after the op and its operand
};

// Decodes the op at `at` of `code`; false when the op byte is unknown or its operand does
// not fit (every length inside is checked against the span).
[[nodiscard]] bool DecodeExprOp(base::ConstBytes code, size_t at, DecodedExprOp& out);

// Length of the op at `at` with its operand, or 0 when no valid op is there.
[[nodiscard]] size_t ExprOpLength(base::ConstBytes code, size_t at);

// Net change of the value stack made by a decoded op (sub-blocks run nested and leave
// one value each, consumed by the operator).
[[nodiscard]] int ExprOpStackEffect(const DecodedExprOp& op);

// The header fields and the local names of a block.
struct ExprCodeView {
  uint16_t nameCount = 0;
  uint16_t nameBytes = 0;
  uint16_t codeLength = 0;
  uint16_t codeOffset = 0;
  std::vector<std::string_view> names;  // views into the block
  base::ConstBytes code;                // the flag byte and the ops
};

// Reads and fully validates a block (header, names, every op, sub-block, nested block and
// array constant, local indexes and jump distances). On failure returns false and says why.
[[nodiscard]] bool ReadExprCode(base::ConstBytes block, ExprCodeView& view, std::string* why = nullptr);

// Readable listing of a block, one op per line, sub-blocks indented below their operator.
// With a name table, symbol slots are shown with their names. Invalid blocks give the
// reason instead of a listing.
[[nodiscard]] std::string DisassembleExprCode(base::ConstBytes block, const NameTable* names = nullptr);

}  // namespace script
