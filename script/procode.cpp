// The ProcCode op table, the decoder of one statement op, the block checker and the
// disassembler (the checker and the listing share the decoder, so they cannot disagree).
#include "script/procode.h"

#include <array>
#include <cstdio>
#include <vector>

namespace script {
namespace {

using base::getU16;
using base::getU8;
using base::spanFits;

constexpr std::array kProcOps = {
    ProcOpInfo{kProcJump, "JUMP", ProcOperandLayout::Target},
    ProcOpInfo{kProcExpr, "EXPR", ProcOperandLayout::Expr},
    ProcOpInfo{kProcIfFalse, "IFFALSE", ProcOperandLayout::ExprTarget},
    ProcOpInfo{kProcReturn, "RETURN", ProcOperandLayout::Expr},
    ProcOpInfo{kProcLine, "LINE", ProcOperandLayout::Line},
    ProcOpInfo{kProcSwitch, "SWITCH", ProcOperandLayout::Expr},
    ProcOpInfo{kProcCase, "CASE", ProcOperandLayout::ExprTarget},
};

// Whether `code` (has-symbols byte, then ops) decodes op by op to its end.
bool exprDecodes(base::ConstBytes code) {
  if (code.empty() || getU8(code, 0) > 1) return false;
  size_t at = 1;
  while (at < code.size()) {
    DecodedExprOp op;
    if (!DecodeExprOp(code, at, op)) return false;
    at = op.end;
  }
  return true;
}

// Walks every op of a block; `each` is called per decoded op. Fills `why` on failure.
template <typename Each>
bool walkBlock(base::ConstBytes block, std::string& why, Each&& each) {
  if (block.size() < proccode::kHeaderSize) {
    why = "block shorter than its header";
    return false;
  }
  const size_t size = getU16(block, proccode::kSize);
  if (size < proccode::kHeaderSize || size > block.size()) {
    why = "size field out of range";
    return false;
  }
  const size_t staticsEnd = getU16(block, proccode::kStaticsEnd);
  const size_t start = getU16(block, proccode::kStart);
  if (staticsEnd < proccode::kHeaderSize || staticsEnd > size || start < proccode::kHeaderSize ||
      start > size) {
    why = "start offsets out of range";
    return false;
  }
  size_t at = proccode::kHeaderSize;
  while (at < size) {
    DecodedProcOp op;
    if (!DecodeProcOp(block, at, size, op)) {
      why = "bad op at " + std::to_string(at);
      return false;
    }
    if (!each(op)) return false;
    at = op.end;
  }
  return true;
}

std::string hexBytes(base::ConstBytes bytes) {
  std::string text;
  char two[4];
  for (std::byte b : bytes) {
    std::snprintf(two, sizeof two, " %02X", static_cast<unsigned>(b));
    text += two;
  }
  return text;
}

}  // namespace

const ProcOpInfo* FindProcOpInfo(uint8_t op) {
  return op < kProcOps.size() ? &kProcOps[op] : nullptr;
}

bool DecodeProcOp(base::ConstBytes code, size_t at, size_t limit, DecodedProcOp& out) {
  if (limit > code.size() || at >= limit) return false;
  const uint8_t byte = getU8(code, at);
  const ProcOpInfo* info = FindProcOpInfo(byte & 0x0F);
  if (info == nullptr) return false;
  out = DecodedProcOp{};
  out.op = info->op;
  out.flags = byte & 0xF0;
  out.start = at;
  if (out.flags != 0 && info->op != kProcLine) return false;
  size_t next = at + 1;
  if (info->layout == ProcOperandLayout::Expr || info->layout == ProcOperandLayout::ExprTarget) {
    if (!spanFits(limit, next, 2)) return false;
    out.exprLength = getU16(code, next);
    out.expr = next + 2;
    if (!spanFits(limit, out.expr, out.exprLength)) return false;
    next = out.expr + out.exprLength;
  }
  if (info->layout != ProcOperandLayout::Expr) {
    if (!spanFits(limit, next, 2)) return false;
    out.value = getU16(code, next);
    if (info->layout != ProcOperandLayout::Line) out.targetAt = next;
    next += 2;
  }
  out.end = next;
  return true;
}

bool CheckProcCode(base::ConstBytes block, std::string* why) {
  std::string reason;
  std::vector<size_t> starts;
  std::vector<std::pair<size_t, uint16_t>> targets;
  bool ok = walkBlock(block, reason, [&](const DecodedProcOp& op) {
    starts.push_back(op.start);
    if (op.targetAt != 0) targets.emplace_back(op.start, op.value);
    const bool needsExpr = op.op != kProcReturn;
    if (op.expr != 0 && (op.exprLength != 0 || needsExpr) &&
        !exprDecodes(block.subspan(op.expr, op.exprLength))) {
      reason = "bad expression in op at " + std::to_string(op.start);
      return false;
    }
    return true;
  });
  if (ok) {
    const size_t size = getU16(block, proccode::kSize);
    starts.push_back(size);
    auto boundary = [&](size_t offset) {
      for (size_t s : starts)
        if (s == offset) return true;
      return false;
    };
    for (auto [from, target] : targets) {
      if (!boundary(target)) {
        reason = "jump at " + std::to_string(from) + " lands off an op";
        ok = false;
        break;
      }
    }
    if (ok &&
        (!boundary(getU16(block, proccode::kStaticsEnd)) || !boundary(getU16(block, proccode::kStart)))) {
      reason = "start offset off an op";
      ok = false;
    }
  }
  if (!ok && why != nullptr) *why = reason;
  return ok;
}

std::string DisassembleProcCode(base::ConstBytes block, const NameTable* names) {
  (void)names;
  std::string out;
  std::string why;
  if (!CheckProcCode(block, &why)) return "invalid: " + why + "\n";
  out = "size " + std::to_string(getU16(block, proccode::kSize)) + " line " +
        std::to_string(getU16(block, proccode::kEndLine)) + " statics " +
        std::to_string(getU16(block, proccode::kStaticsEnd)) + " start " +
        std::to_string(getU16(block, proccode::kStart)) + "\n";
  (void)walkBlock(block, why, [&](const DecodedProcOp& op) {
    const ProcOpInfo* info = FindProcOpInfo(op.op);
    out += "+" + std::to_string(op.start) + " " + info->mnemonic;
    if (op.op == kProcLine) {
      out += " " + std::to_string(op.value);
      if (op.flags & kMarkerReturnPoint) out += " return";
      if (op.flags & kMarkerBreakpoint) out += " break";
      if (op.flags & kMarkerRunToCursor) out += " cursor";
    }
    if (op.expr != 0) out += " [" + hexBytes(block.subspan(op.expr, op.exprLength)) + " ]";
    if (op.targetAt != 0) out += " -> " + std::to_string(op.value);
    out += "\n";
    return true;
  });
  return out;
}

}  // namespace script
