// Walkers over the op stream of compiled expressions, used to renumber locals when an
// expression is merged into a unit and to rewrite symbol slots. Included by procode.h.
#pragma once

#include "script/exprcode.h"
#include "script/optable.h"

namespace script::walk {

inline constexpr int kMaxDepth = 64;

template <typename Visit>
bool ops(base::Bytes code, uint8_t wanted, bool deep, Visit& visit, int depth);

// A full ExprCode block (header, names, code) nested in an op stream.
template <typename Visit>
bool nestedBlock(base::Bytes block, uint8_t wanted, Visit& visit, int depth) {
  if (block.size() < exprcode::kHeaderSize) return false;
  const size_t offset = base::getU16(block, exprcode::kCodeOffset);
  const size_t length = base::getU16(block, exprcode::kCodeLength);
  if (!base::spanFits(block.size(), offset, length) || length == 0) return false;
  return ops(block.subspan(offset, length), wanted, true, visit, depth + 1);
}

template <typename Visit>
bool arrayConstant(base::Bytes code, size_t at, uint8_t wanted, Visit& visit, int depth) {
  if (depth > kMaxDepth) return false;
  return ForEachArrayElement(code, at, [&](const ArrayElementView& element) {
    switch (element.type) {
      case kElementArray:
        return arrayConstant(code.first(element.end), element.payload, wanted, visit, depth + 1);
      case kElementCodeBlock:
      case kElementExpression:
        return nestedBlock(code.subspan(element.payload + 4, element.end - element.payload - 4), wanted,
                           visit, depth);
      default:
        return true;
    }
  });
}

template <typename Visit>
bool item(base::Bytes code, size_t at, uint8_t wanted, bool deep, Visit& visit, int depth, size_t& next) {
  if (!base::spanFits(code.size(), at, 2)) return false;
  const size_t length = base::getU16(code, at);
  if (length == 0 || !base::spanFits(code.size(), at + 2, length)) return false;
  next = at + 2 + length;
  return ops(code.subspan(at + 2, length), wanted, deep, visit, depth + 1);
}

template <typename Visit>
bool ops(base::Bytes code, uint8_t wanted, bool deep, Visit& visit, int depth) {
  if (depth > kMaxDepth || code.empty()) return false;
  size_t at = 1;  // past the has-symbols byte
  while (at < code.size()) {
    DecodedExprOp op;
    if (!DecodeExprOp(code, at, op)) return false;
    if (op.op == wanted) visit(code, at);
    if (op.op == kExprCodeBlock && deep) {
      const size_t size = base::getU16(code, op.operand + 2);
      if (!nestedBlock(code.subspan(op.operand + 4, size), wanted, visit, depth)) return false;
    } else if (op.op == kExprArray && deep) {
      if (!arrayConstant(code.first(op.end), op.operand, wanted, visit, depth + 1)) return false;
    } else if (op.op == kExprOperator) {
      const OperatorInfo* info = FindOperatorInfo(op.operatorCode);
      size_t next = op.operand;
      if (info->operand == OperatorOperand::SubBlocks) {
        const uint8_t count = base::getU8(code, op.operand);
        next = op.operand + 1;
        for (uint8_t i = 0; i < count; ++i) {
          if (!item(code.first(op.end), next, wanted, deep, visit, depth, next)) return false;
        }
      } else if (info->operand == OperatorOperand::Branches) {
        for (int i = 0; i < 2; ++i) {
          if (!item(code.first(op.end), next, wanted, deep, visit, depth, next)) return false;
        }
      }
    }
    at = op.end;
  }
  return true;
}

}  // namespace script::walk

namespace script {

template <typename Visit>
bool ForEachSymbolRef(base::Bytes code, Visit&& visit) {
  return walk::ops(code, kExprSymbol, true, visit, 0);
}

template <typename Visit>
bool ForEachLocalRef(base::Bytes code, Visit&& visit) {
  return walk::ops(code, kExprLocal, false, visit, 0);
}

}  // namespace script
