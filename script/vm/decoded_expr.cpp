// Decoding expression streams: one pass over the ops with the stream's own op decoder; the
// sub-blocks of indexing and calls decoded in turn, to a bounded depth (deeper ones run
// from their bytes).
#include "script/vm/decoded_expr.h"

#include <cstring>

#include "base/bytes.h"
#include "script/exprcode.h"
#include "script/optable.h"

namespace script {
namespace {

// Sub-blocks nested deeper than this run from their bytes.
constexpr int kMaxDecodedNesting = 16;

uint32_t decodeStream(DecodedCode& out, const std::byte* code, size_t length, int nesting);

// Whether an operator is one the op loop treats apart from its class (and so runs raw).
bool specialForm(uint8_t op) {
  return op == kOpSequence || op == kOpConditional || op == kOpAndTest || op == kOpOrTest ||
         op == kOpSelectArea || op == kOpRestoreArea;
}

// The shape of a sub-block's bytes, read as the VM's sub-block quick path reads them.
void readSubShape(DecodedSub& sub) {
  const base::ConstBytes code(sub.bytes, sub.length);
  if (sub.length == 6 && sub.bytes[1] == std::byte{kExprInteger}) {
    sub.shape = SubShape::Constant;
    sub.constant = base::getI32(code, 2);
    return;
  }
  if ((sub.length != 4 && sub.length != 11) || sub.bytes[1] != std::byte{kExprLocal}) return;
  sub.local = base::getU16(code, 2);
  if (sub.length == 4) {
    sub.shape = SubShape::Local;
    return;
  }
  if (base::getU8(code, 4) != kExprInteger || base::getU8(code, 9) != kExprOperator ||
      !IsIntegerFastOperator(base::getU8(code, 10)))
    return;
  sub.shape = SubShape::LocalConstant;
  sub.constant = base::getI32(code, 5);
  sub.op = base::getU8(code, 10);
}

// Reads the sub-blocks of an index or call operand at `at` (its count byte) into `subs`;
// false when the count or a sub-block is one the op loop reports as an error.
bool readSubs(DecodedCode& out, base::ConstBytes code, size_t at, int nesting,
              std::vector<DecodedSub>& subs) {
  const uint8_t count = base::getU8(code, at++);
  if (count == 0 || count > kMaxExprSubLists) return false;
  for (uint8_t i = 0; i < count; ++i) {
    if (!base::spanFits(code.size(), at, 2)) return false;
    const size_t length = base::getU16(code, at);
    if (length < 1 || !base::spanFits(code.size(), at + 2, length)) return false;
    DecodedSub sub;
    sub.bytes = code.data() + at + 2;
    sub.length = static_cast<uint16_t>(length);
    readSubShape(sub);
    sub.expr =
        nesting < kMaxDecodedNesting ? decodeStream(out, sub.bytes, length, nesting + 1) : kNoDecodedExpr;
    subs.push_back(sub);
    at += 2 + length;
  }
  return true;
}

// Whether `symbol` and the instruction after it are a call step of a symbol whose arguments
// all have a sub-block quick shape.
bool quickCall(const DecodedCode& out, const ExprInstruction* symbol) {
  const ExprInstruction& call = symbol[1];
  if (symbol->step != ExprStep::SymbolCall || call.site == kNoCallSite) return false;
  for (uint32_t i = 0; i < call.count; ++i)
    if (out.subs[call.subs + i].shape == SubShape::None) return false;
  return true;
}

// The call form of a stream's instructions (see CallForm).
CallForm callFormOf(const DecodedCode& out, const std::vector<ExprInstruction>& in) {
  if (in.size() == 2 && quickCall(out, in.data())) return CallForm::Alone;
  if (in.size() == 4 && in[0].step == ExprStep::Local && quickCall(out, in.data() + 1) &&
      in[3].step == ExprStep::Assign && in[3].op == kOpAssign && in[3].pops == 2)
    return CallForm::Assign;
  if (in.size() == 5 && quickCall(out, in.data()) && quickCall(out, in.data() + 2) &&
      in[4].step == ExprStep::Binary && in[4].pops == 2)
    return CallForm::TwoCalls;
  return CallForm::None;
}

uint32_t decodeStream(DecodedCode& out, const std::byte* code, size_t length, int nesting) {
  if (code == nullptr || length < 1 || length > UINT16_MAX) return kNoDecodedExpr;
  const base::ConstBytes bytes(code, length);
  std::vector<ExprInstruction> instructions;
  for (size_t at = 1; at < length;) {
    DecodedExprOp op;
    if (!DecodeExprOp(bytes, at, op)) return kNoDecodedExpr;
    ExprInstruction in;
    in.at = static_cast<uint16_t>(op.start);
    in.next = static_cast<uint16_t>(op.end);
    switch (op.op) {
      case kExprLocal:
        in.step = ExprStep::Local;
        in.local = base::getU16(bytes, op.operand);
        break;
      case kExprInteger:
        in.step = ExprStep::Constant;
        in.op = kTypeLong;
        in.bits = static_cast<uint32_t>(base::getI32(bytes, op.operand));
        break;
      case kExprDouble: {
        in.step = ExprStep::Constant;
        in.op = kTypeDouble;
        const double real = base::getF64(bytes, op.operand);
        std::memcpy(&in.bits, &real, sizeof real);
        break;
      }
      case kExprSymbol:
        in.step = ExprStep::Symbol;
        in.op = kTypeSymbol | kNotOwned;
        break;
      case kExprNil:
        in.step = ExprStep::Constant;
        in.op = kTypeNil;
        break;
      case kExprOperator: {
        const uint8_t code8 = op.operatorCode;
        const OperatorInfo* info = FindOperatorInfo(code8);
        if (info == nullptr || info->pops < 0 || specialForm(code8)) break;
        in.op = code8;
        in.pops = static_cast<uint8_t>(info->pops);
        if (IsUnaryClass(code8)) {
          if (code8 == kOpIndex || code8 == kOpCall) {
            std::vector<DecodedSub> subs;
            if (!readSubs(out, bytes, op.operand, nesting, subs)) break;
            in.step = code8 == kOpIndex ? ExprStep::Index : ExprStep::Call;
            if (in.step == ExprStep::Call && out.sites.size() < kNoCallSite) {
              in.site = static_cast<uint16_t>(out.sites.size());
              out.sites.emplace_back();
            }
            in.count = static_cast<uint8_t>(subs.size());
            in.subs = static_cast<uint32_t>(out.subs.size());
            out.subs.insert(out.subs.end(), subs.begin(), subs.end());
          } else if (code8 == kOpPreIncrement || code8 == kOpPostIncrement || code8 == kOpPreDecrement ||
                     code8 == kOpPostDecrement) {
            in.step = ExprStep::Step;
          }
        } else {
          in.step = IsAssignmentClass(code8) ? ExprStep::Assign : ExprStep::Binary;
        }
        break;
      }
      default:
        break;  // raw
    }
    instructions.push_back(in);
    at = op.end;
  }
  for (size_t i = 0; i + 1 < instructions.size(); ++i) {
    if (instructions[i].step == ExprStep::Local && instructions[i + 1].step == ExprStep::Index)
      instructions[i].step = ExprStep::LocalIndex;
    if (instructions[i].step == ExprStep::Symbol && instructions[i + 1].step == ExprStep::Call &&
        instructions[i + 1].pops <= 1)
      instructions[i].step = ExprStep::SymbolCall;
  }
  DecodedExpr expr;
  expr.code = code;
  expr.length = static_cast<uint16_t>(length);
  expr.callForm = callFormOf(out, instructions);
  QuickItem items[kMaxQuickItems];
  if (const int count = ReadRunQuickItems(code, length, items); count > 0) {
    expr.itemCount = static_cast<uint8_t>(count);
    expr.items = static_cast<uint32_t>(out.items.size());
    out.items.insert(out.items.end(), items, items + count);
  }
  expr.first = static_cast<uint32_t>(out.instructions.size());
  expr.count = static_cast<uint32_t>(instructions.size());
  out.instructions.insert(out.instructions.end(), instructions.begin(), instructions.end());
  out.exprs.push_back(expr);
  return static_cast<uint32_t>(out.exprs.size() - 1);
}

}  // namespace

int ReadRunQuickItems(const std::byte* code, size_t length, QuickItem (&items)[kMaxQuickItems]) {
  if (length < 2 || length > kQuickCodeBytes ||
      (code[1] != std::byte{kExprLocal} && code[1] != std::byte{kExprInteger}))
    return 0;
  return ReadQuickItems(base::ConstBytes(code, length), items);
}

uint32_t DecodeExprStream(DecodedCode& out, const std::byte* code, size_t length) {
  return decodeStream(out, code, length, 0);
}

}  // namespace script
