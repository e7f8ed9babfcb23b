// Integer-only expressions in native integers: code made only of integer constants, plain
// locals holding integers, the integer fast operators and, as its last op, a step or an
// assignment of such a local. The code is read once into items (ReadQuickItems) and the
// items run on the frame (RunQuickItems); the VM reads them from the bytes on every run,
// the decoded form of a unit keeps them. Both paths run this one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytes.h"
#include "script/engine.h"
#include "script/exprcode.h"
#include "script/optable.h"

namespace script {

// Makes `cell` the integer `value`, field by field (see pushSlot on whole-cell copies).
// Type, binding and length go in one 32-bit store, aux and payload in one 16-byte store:
// the compiler merges the reads of a whole-cell copy (CopyCell) the same way, and a read
// that spans several smaller stores stalls instead of forwarding from them (the loop
// benchmark lost a third of its time there). The payload's upper half becomes zero.
[[gnu::always_inline]] inline void SetLongCell(ValueCell& cell, int32_t value) {
  static_assert(offsetof(ValueCell, type) == 0 && offsetof(ValueCell, binding) == 1 &&
                offsetof(ValueCell, length) == 2 &&
                offsetof(ValueCell, payload) == offsetof(ValueCell, aux) + 8);
  const uint32_t head = uint32_t{kTypeLong} | uint32_t{kBindingPlain} << 8;
  std::memcpy(static_cast<void*>(&cell), &head, sizeof head);
  const auto payload = static_cast<uint64_t>(static_cast<uint32_t>(value));
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&cell.aux), _mm_set_epi64x(static_cast<int64_t>(payload), 0));
#else
  cell.aux.pointer = nullptr;
  std::memcpy(&cell.payload, &payload, sizeof payload);
#endif
}

// Copies a cell field by field (see SetLongCell).
[[gnu::always_inline]] inline void CopyCell(ValueCell& destination, const ValueCell& source) {
  destination.type = source.type;
  destination.binding = source.binding;
  destination.length = source.length;
  destination.aux.pointer = source.aux.pointer;
  destination.payload.pointer = source.payload.pointer;
}

// The commonest operators on two integers (the same results as ApplyBinaryOperator gives):
// `out` gets the result. False for any other operator and for `%` by zero (the general
// path reports it).
[[gnu::always_inline]] inline bool IntegerOperator(int32_t a, int32_t b, uint8_t op, int32_t& out) {
  const auto l = static_cast<uint32_t>(a);
  const auto r = static_cast<uint32_t>(b);
  switch (op) {
    case kOpAdd:
      out = static_cast<int32_t>(l + r);
      return true;
    case kOpSubtract:
      out = static_cast<int32_t>(l - r);
      return true;
    case kOpMultiply:
      out = static_cast<int32_t>(l * r);
      return true;
    case kOpRemainder:
      if (b == 0) return false;
      out = b == -1 ? 0 : a % b;
      return true;
    case kOpLess:
      out = a < b;
      return true;
    case kOpLessEqual:
      out = a <= b;
      return true;
    case kOpGreater:
      out = a > b;
      return true;
    case kOpGreaterEqual:
      out = a >= b;
      return true;
    case kOpEqual:
      out = a == b;
      return true;
    case kOpNotEqual:
      out = a != b;
      return true;
    default:
      return false;
  }
}

// Most operands a quick expression holds at once; the run needs as many free stack cells
// (the general loop would push that many and fail when the stack is full).
inline constexpr int kMaxQuickOperands = 8;
// Code longer than this is not tried (it holds other ops in practice).
inline constexpr size_t kQuickCodeBytes = 64;
// Most items such code can hold (every op takes two bytes at least).
inline constexpr int kMaxQuickItems = static_cast<int>(kQuickCodeBytes / 2);

enum class QuickItemKind : uint8_t { Constant, Local, Operator, Final };

// Left uninitialised by default: the VM reads items into a fresh array on every run.
struct QuickItem {
  QuickItemKind kind;
  uint8_t op;        // Operator, Final: the operator code
  uint16_t local;    // Local: the local's number
  int32_t constant;  // Constant
};

// Reads expression code (from its has-symbols byte) into items when it has the quick shape,
// checking everything that does not depend on the frame: the op sequence, the operand
// counts and where a step or an assignment may stand. The number of items, or 0.
[[gnu::always_inline]] inline int ReadQuickItems(base::ConstBytes code, QuickItem (&out)[kMaxQuickItems]) {
  if (code.size() < 2 || code.size() > kQuickCodeBytes) return 0;
  int count = 0;
  int operands = 0;
  bool fromLocal[kMaxQuickOperands];  // an operand read from a local (not computed)
  size_t at = 1;                      // past the has-symbols byte
  while (at < code.size()) {
    const uint8_t op = base::getU8(code, at++);
    QuickItem& item = out[count];
    if (op == kExprInteger || op == kExprLocal) {
      if (operands == kMaxQuickOperands) return 0;
      if (op == kExprInteger) {
        if (!base::spanFits(code.size(), at, 4)) return 0;
        item = QuickItem{QuickItemKind::Constant, 0, 0, base::getI32(code, at)};
        at += 4;
      } else {
        if (!base::spanFits(code.size(), at, 2)) return 0;
        item = QuickItem{QuickItemKind::Local, 0, base::getU16(code, at), 0};
        at += 2;
      }
      fromLocal[operands++] = op == kExprLocal;
      ++count;
      continue;
    }
    if (op != kExprOperator || !base::spanFits(code.size(), at, 1)) return 0;
    const uint8_t code8 = base::getU8(code, at++);
    if (IsIntegerFastOperator(code8)) {
      if (operands < 2) return 0;
      item = QuickItem{QuickItemKind::Operator, code8, 0, 0};
      fromLocal[--operands - 1] = false;
      ++count;
      continue;
    }
    if (at != code.size() || operands < 1) return 0;
    if (code8 == kOpPreIncrement || code8 == kOpPostIncrement || code8 == kOpPreDecrement ||
        code8 == kOpPostDecrement) {
      if (!fromLocal[operands - 1]) return 0;
    } else {
      // An assignment: a local below and one operand on top.
      if (operands != 2 || !fromLocal[0]) return 0;
      if (code8 != kOpAssign) {
        const uint8_t base = CompoundAssignmentBase(code8);
        if (!IsIntegerFastOperator(base) || IsComparisonOperator(base)) return 0;
      }
    }
    item = QuickItem{QuickItemKind::Final, code8, 0, 0};
    return count + 1;
  }
  // The value is the one operand left (damaged code may leave more: the VM then gives the top).
  return operands == 1 ? count : 0;
}

// Runs items read by ReadQuickItems on the frame at `frameBase`: the result, the local
// changed and the stack are what the general loop leaves. False, with nothing changed, when
// the frame does not fit the shape (a local below the frame's depth, bound otherwise, a
// reference or not an integer where one is computed with, `%` by zero, the stack within
// kMaxQuickOperands of full); the general loop then runs the code, errors included.
[[gnu::always_inline]] inline bool RunQuickItems(Engine& engine, const QuickItem* item, int count,
                                                 uint16_t frameBase) {
  int32_t values[kMaxQuickOperands];
  int32_t locals[kMaxQuickOperands];  // the frame index an operand was read from, or -1
  bool known[kMaxQuickOperands];      // false for a local that holds no integer (only assignable)
  int items = 0;                      // operands
  const uint16_t depth = engine.depth;
  if (size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  for (const QuickItem* end = item + count; item != end; ++item) {
    switch (item->kind) {
      case QuickItemKind::Constant:
        values[items] = item->constant;
        known[items] = true;
        locals[items++] = -1;
        continue;
      case QuickItemKind::Local: {
        const uint32_t local = uint32_t{frameBase} + item->local;
        if (local >= depth) return false;
        const ValueCell& cell = engine.stack[local];
        // A plain variable (the general loop stores into it directly).
        if (cell.binding != kBindingPlain || BaseType(cell) == kTypeReference) return false;
        known[items] = BaseType(cell) == kTypeLong;
        values[items] = cell.payload.integer;
        locals[items++] = static_cast<int32_t>(local);
        continue;
      }
      case QuickItemKind::Operator:
        if (!known[items - 2] || !known[items - 1] ||
            !IntegerOperator(values[items - 2], values[items - 1], item->op, values[items - 2]))
          return false;
        locals[items - 2] = -1;
        --items;
        continue;
      case QuickItemKind::Final:
        break;
    }
    const uint8_t code8 = item->op;
    if (code8 == kOpPreIncrement || code8 == kOpPostIncrement || code8 == kOpPreDecrement ||
        code8 == kOpPostDecrement) {
      if (!known[items - 1]) return false;
      ValueCell& target = engine.stack[locals[items - 1]];
      const auto old = static_cast<uint32_t>(values[items - 1]);
      const uint32_t now = IsStepUpOperator(code8) ? old + 1 : old - 1;
      SetLongCell(target, static_cast<int32_t>(now));
      SetLongCell(engine.result, static_cast<int32_t>(IsPostfixStepOperator(code8) ? old : now));
      return true;
    }
    // An assignment: the local below and the integer on top.
    if (!known[1]) return false;
    ValueCell& variable = engine.stack[locals[0]];
    if (code8 == kOpAssign) {
      if (locals[1] >= 0) {
        // A local's value is copied whole, as the general loop copies it.
        ValueCell copy = engine.stack[locals[1]];
        copy.type = BaseType(copy);
        copy.binding = kBindingPlain;
        variable = copy;
        CopyCell(engine.result, copy);
      } else {
        SetLongCell(variable, values[1]);
        SetLongCell(engine.result, values[1]);
      }
      return true;
    }
    int32_t out = 0;
    if (!known[0] || !IntegerOperator(values[0], values[1], CompoundAssignmentBase(code8), out)) return false;
    SetLongCell(variable, out);
    SetLongCell(engine.result, out);
    return true;
  }
  if (items == 0 || !known[items - 1]) return false;
  // A local read as the result is copied whole, as the general loop copies it.
  if (locals[items - 1] >= 0) {
    CopyCell(engine.result, engine.stack[locals[items - 1]]);
  } else {
    SetLongCell(engine.result, values[items - 1]);
  }
  return true;
}

// RunQuickItems for items that end in an operator (no step, no assignment: nothing is
// written but the result register), in fewer steps: each local must hold an integer, as
// every operand of such items reaches an operator. The same result, or false when
// RunQuickItems gives false.
[[gnu::always_inline]] inline bool RunOperatorQuickItems(Engine& engine, const QuickItem* item, int count,
                                                         uint16_t frameBase) {
  int32_t values[kMaxQuickOperands];
  int items = 0;
  const uint16_t depth = engine.depth;
  if (size_t{depth} + kMaxQuickOperands > kValueStackCells) return false;
  for (const QuickItem* end = item + count; item != end; ++item) {
    switch (item->kind) {
      case QuickItemKind::Constant:
        values[items++] = item->constant;
        continue;
      case QuickItemKind::Local: {
        const uint32_t local = uint32_t{frameBase} + item->local;
        if (local >= depth) return false;
        const ValueCell& cell = engine.stack[local];
        if (cell.binding != kBindingPlain || BaseType(cell) != kTypeLong) return false;
        values[items++] = cell.payload.integer;
        continue;
      }
      case QuickItemKind::Operator:
        if (!IntegerOperator(values[items - 2], values[items - 1], item->op, values[items - 2])) return false;
        --items;
        continue;
      case QuickItemKind::Final:
        return false;
    }
  }
  SetLongCell(engine.result, values[0]);
  return true;
}
// The quick items' runner that fits them: RunOperatorQuickItems when they end in an operator.
[[gnu::always_inline]] inline bool RunFittingQuickItems(Engine& engine, const QuickItem* item, int count,
                                                        uint16_t frameBase) {
  return item[count - 1].kind == QuickItemKind::Operator
             ? RunOperatorQuickItems(engine, item, count, frameBase)
             : RunQuickItems(engine, item, count, frameBase);
}

}  // namespace script
