// The stored `ProcCode` format: the compiled body of one script procedure or function
// (an 8-byte header, then statement ops that carry expression code). The op table below is
// the one description of the ops that the compiler, the executor, the checker and the
// disassembler read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "script/symbols.h"

namespace script {

// Header (little-endian, offsets from the start of the block).
//   0 u16 size          offset just past the last op
//   2 u16 end line      source line of the unit's END (or its last line)
//   4 u16 statics end   offset of the first op after the STATIC initialisers
//   6 u16 start         where the next run starts: 8 when defined, field 4 after the first run
//   8                   ops
namespace proccode {
inline constexpr size_t kSize = 0;
inline constexpr size_t kEndLine = 2;
inline constexpr size_t kStaticsEnd = 4;
inline constexpr size_t kStart = 6;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kMaxSize = 0xFFFF;
}  // namespace proccode

// Statement ops: the low 4 bits of the op byte; the high 4 bits are line-marker flags.
enum ProcOpValue : uint8_t {
  kProcJump = 0,     // u16 target
  kProcExpr = 1,     // u16 n, n bytes of expression code
  kProcIfFalse = 2,  // u16 n, n bytes, u16 target
  kProcReturn = 3,   // u16 n, n bytes (n = 0: no value)
  kProcLine = 4,     // u16 line (LineMarker)
  kProcSwitch = 5,   // u16 n, n bytes
  kProcCase = 6,     // u16 n, n bytes, u16 target
};

// Line-marker flags in the high bits of the op byte.
inline constexpr uint8_t kMarkerBreakpoint = 0x10;
inline constexpr uint8_t kMarkerRunToCursor = 0x20;
inline constexpr uint8_t kMarkerReturnPoint = 0x40;

enum class ProcOperandLayout : uint8_t { Target, Expr, ExprTarget, Line };

struct ProcOpInfo {
  uint8_t op;
  const char* mnemonic;
  ProcOperandLayout layout;
};

// The row of an op (low 4 bits of the op byte), or null for a value that is no op.
[[nodiscard]] const ProcOpInfo* FindProcOpInfo(uint8_t op);

// One decoded statement op; offsets are into the ProcCode block.
struct DecodedProcOp {
  uint8_t op = 0;     // low 4 bits
  uint8_t flags = 0;  // high 4 bits
  size_t start = 0;   // the op byte
  size_t expr = 0;    // first byte of the expression code (layouts Expr, ExprTarget)
  uint16_t exprLength = 0;
  size_t targetAt = 0;  // the u16 target word (Target, ExprTarget), else 0
  uint16_t value = 0;   // target or line
  size_t end = 0;       // first byte after the op
};

// Decodes the op at `at` of the ops region [8, limit); false when it does not fit there.
[[nodiscard]] bool DecodeProcOp(base::ConstBytes code, size_t at, size_t limit, DecodedProcOp& out);

// Validates a whole block: header fields in range, every op decodes within the size, every
// target lands on an op boundary (or the end), every expression's ops decode within it.
// On failure returns false and says why.
[[nodiscard]] bool CheckProcCode(base::ConstBytes block, std::string* why = nullptr);

// Readable listing, one op per line ("+offset MNEMONIC operands"); an invalid block gives
// the reason instead.
[[nodiscard]] std::string DisassembleProcCode(base::ConstBytes block, const NameTable* names = nullptr);

// Calls `visit(code, at)` for every op 5 (symbol) in an expression's op stream (from its
// has-symbols byte), including those inside sub-blocks, code blocks and array-constant
// element expressions; `at` is the op byte. False when the stream does not decode.
template <typename Visit>
bool ForEachSymbolRef(base::Bytes code, Visit&& visit);

// Calls `visit(code, at)` for every op 0 (local) of an expression's op stream and of its
// sub-blocks, but not inside code blocks or array constants (those bind by name).
template <typename Visit>
bool ForEachLocalRef(base::Bytes code, Visit&& visit);

// The whole block of a ProcCode whose size word is trusted (code the engine built or checked).
inline base::Bytes ProcCodeBlock(std::byte* procCode) {
  return {procCode, base::getU16(base::ConstBytes(procCode, proccode::kHeaderSize), proccode::kSize)};
}

// Calls `each(expressionCode)` for the expression of every statement op of a ProcCode block
// (its size word first). False when an op does not decode.
template <typename Each>
bool ForEachStatementExpression(base::Bytes procCode, Each&& each) {
  const size_t size = base::getU16(procCode, proccode::kSize);
  if (size > procCode.size()) return false;
  size_t at = proccode::kHeaderSize;
  while (at < size) {
    DecodedProcOp op;
    if (!DecodeProcOp(procCode, at, size, op)) return false;
    if (op.exprLength > 0) each(procCode.subspan(op.expr, op.exprLength));
    at = op.end;
  }
  return true;
}

}  // namespace script

#include "script/procode_walk.h"
